// Service-location registration of a server URL. Only the copy of the URL
// is kept on this platform: there is no registry to hand it to.
#include "CNSLRegisterURL.h"

#include <cstring>

#include "XMemory.h"

void CNSLRegisterURL::INSLRegisterURL(const unsigned char* urlStr) {
    XAssert(urlStr);
    XAssert(urlStr[0] > 0);
    if (IsNSLAvailable()) RegisterURL(urlStr);
}

void CNSLRegisterURL::Dispose() {
    if (IsNSLAvailable() && itsURL) UnregisterURL();
    CObject::Dispose();
}

void CNSLRegisterURL::RegisterURL(const unsigned char* urlStr) {
    XAssert(itsURL == NULL);
    itsURL = XNewPtr(urlStr[0] + 1);
    XThrowIfNULL(itsURL);
    std::memcpy(itsURL, urlStr + 1, urlStr[0]);
    itsURL[urlStr[0]] = '\0';
    // No platform registration to call: the object stays unregistered.
    itsRegistered = FALSE;
}

void CNSLRegisterURL::UnregisterURL() {
    XAssert(itsURL != NULL);
    itsRegistered = FALSE;
    XDisposePtr(itsURL);
    itsURL = nullptr;
}

Boolean CNSLRegisterURL::IsNSLAvailable() { return FALSE; }
