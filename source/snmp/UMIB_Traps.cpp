// Trap texts from the shared SNMP packet.
#include "UMIB_Traps.h"

#include "RSNMPObjectID.h"
#include "UString.h"
#include "USNMPReader.h"
#include "XPlatform.h"

void UMIB_Traps::PrintTrapToString(unsigned char* str) {
    XAssert(str);
    RSNMPObjectID enterprise;
    USNMPReader::GetTrapOID(&enterprise);
    Str255 oidText;
    enterprise.GetValueAsPString(oidText);
    UString::Printf(str, "%#s, generic=%lu, specific=%lu", oidText, UInt32(USNMPReader::GetGenericTrap()),
                        UInt32(USNMPReader::GetSpecificTrap()));
}

Boolean UMIB_Traps::IsAuthenticationFailureTrap() { return USNMPReader::GetGenericTrap() == 4; }
