// One server URL registered with the platform's service-location
// registration for as long as the object lives.
//
// The remote-access and web servers each keep one while they run. This
// platform has no such registration (Mac OS Network Services Location is
// not here): IsNSLAvailable is false, INSLRegisterURL registers nothing and
// the servers answer service requests themselves (SLPMessage). A failed
// registration is written to the debug output and leaves the object
// unregistered; nothing is thrown for it.
#pragma once

#include "CObject.h"

class CNSLRegisterURL : public CObject {
public:
    // Asserts "urlStr" and "urlStr[0] > 0"; registers the length-prefixed
    // URL when the service is available.
    void INSLRegisterURL(const unsigned char* urlStr);
    void Dispose() override;

    // Asserts "itsURL == NULL"; keeps a NUL-terminated copy (-108 when
    // memory is short) and registers it.
    void RegisterURL(const unsigned char* urlStr);
    // Asserts "itsURL != NULL"; deregisters and frees the copy.
    void UnregisterURL();
    static Boolean IsNSLAvailable();

    Boolean IsRegistered() const { return itsRegistered; }
    const char* GetURL() const { return itsURL; }

protected:
    ~CNSLRegisterURL() override = default;

private:
    char* itsURL = nullptr;
    Boolean itsRegistered = FALSE;
};
