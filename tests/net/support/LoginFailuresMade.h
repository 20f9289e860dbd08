// The shared record of failed log-ins (gLoginFailures) for the life of the
// object, as the server core makes it for the servers.
#pragma once

#include "CLoginFailures.h"
#include "XDateTime.h"

namespace tqtest {

class LoginFailuresMade {
public:
    LoginFailuresMade() { CLoginFailures::MakeGlobal(); }
    ~LoginFailuresMade() { CLoginFailures::DisposeGlobal(); }
    LoginFailuresMade(const LoginFailuresMade&) = delete;
    LoginFailuresMade& operator=(const LoginFailuresMade&) = delete;

    // Ticks from now until the address may go on with a credential for
    // the user (NULL: not known yet; 0: it may now).
    static UInt32 WaitOf(UInt32 address, const unsigned char* user = nullptr) {
        UInt32 ready = gLoginFailures->GetReadyTick(address, user);
        return ready == 0 ? 0 : ready - XTickCount();
    }
};

}  // namespace tqtest
