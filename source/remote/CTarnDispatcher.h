// The command dispatcher of the remote-access server: every command and
// edit of a logged-in client that the connection does not answer itself
// comes here. Until the open objects are built on it, it answers each one
// 599 "Unknown Tarn Event" (an edit gets that reply too, as every command
// does) and nothing is ever open, so closing finds nothing.
//
// IsPermittedUser is already real: a user is permitted when the remote
// access list of at least one open map lets him in. One instance,
// gTarnDispatcher, owned by gTarnServer. Main thread only.
#pragma once

#include "CCollaborator.h"

class CTarnConnection;
class CTarnEvent;

class CTarnDispatcher : public CCollaborator {
public:
    void ITarnDispatcher();
    virtual void DoTarnEvent(CTarnEvent* event);
    virtual Boolean IsPermittedUser(const unsigned char* user);
    // Closes every object the connection has open.
    virtual void CloseAll(CTarnConnection*) {}
    // Closes every object of every connection.
    virtual void CloseAllTarnConnections() {}

protected:
    ~CTarnDispatcher() override = default;
};

inline CTarnDispatcher* gTarnDispatcher = nullptr;
