#include "XSocketInterfaces.h"

#include <cstring>

#include "XPlatform.h"

void XSocketInterfaces::GetEthernetAddressIOCTL(unsigned char* address) {
    memset(address, 0, 6);
    XImpossible();
}
