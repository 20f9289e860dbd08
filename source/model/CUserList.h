// The notification recipients of the program, as the maps and device
// lists see them: gUserList (NULL while there is none) finds a recipient
// by name and names a recipient by ID. The notification subsystem brings
// the list itself, with its settings file and its delivery; every
// recipient has a unique non-zero 32-bit ID.
#pragma once

#include "CObject.h"

class CUserMessage;

class XWaitSet;
class CUserList : public CObject {
public:
    void IUserList() {}
    // The ID of the recipient with that name (any case), 0 when none.
    virtual UInt32 FindUserID(const unsigned char* name) = 0;
    // The recipient's name into out; false (out empty) when no recipient
    // has the ID.
    virtual Boolean GetUserName(UInt32 userID, unsigned char* out) = 0;
    // Delivers due notifications.
    virtual void Poll() {}
    // What makes Poll have work, for the main loop's wait: nothing here; a
    // list whose Poll works says when.
    virtual void AddWaits(XWaitSet&) {}
    // Hands message to the recipient's notification methods; the caller
    // keeps the message. Nothing here: the senders come with the
    // recipients' own list.
    virtual void NotifyByUserID(UInt32 /*userID*/, CUserMessage* /*message*/) {}

protected:
    ~CUserList() override = default;
};

extern CUserList* gUserList;
