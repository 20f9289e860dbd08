// The notification recipients of the program, as the maps and devices see
// them: gUserList (NULL while there is none). The recipients themselves,
// with their delivery methods, schedules and stored forms, live in the
// notification layer above, whose list derives from this one and is
// installed at start-up; the model reaches it only through these calls.
//
// Every recipient has a unique non-zero 32-bit id (the key of the devices'
// subscriptions) and a name that compares without regard to case. The
// list is a CList in name order; the real list broadcasts the array codes
// 1 to 4 when recipients are added, removed, moved or changed, which the
// devices' subscription lists follow.
#pragma once

#include "CList.h"

class CUserMessage;
class XWaitSet;

class CUserList : public CList {
public:
    enum : SInt16 { kMethodAudible = 4 };

    void IUserList() { IList(); }
    // The id of the recipient with that name (any case), 0 when none.
    virtual UInt32 FindUserID(const unsigned char* name) = 0;
    // The recipient's name into out; false (out empty) when no recipient
    // has the id.
    virtual Boolean GetUserName(UInt32 userID, unsigned char* out) = 0;
    // The recipient's delivery method (1 to 8), 0 when there is none.
    virtual SInt16 GetUserMethod(UInt32 /*userID*/) { return 0; }
    // The recipient's icon, 0 when there is none.
    virtual SInt16 GetUserIconByID(UInt32 /*userID*/) { return 0; }
    // Recipients in list (name) order: how many, and the id of the n-th
    // (1-based; 0 out of range).
    virtual SInt32 GetUserCount() { return 0; }
    virtual UInt32 GetUserIDAt(SInt32 /*n*/) { return 0; }
    // Delivers due notifications and follows the schedules.
    virtual void Poll() {}
    // What makes Poll have work, for the main loop's wait.
    virtual void AddWaits(XWaitSet&) {}
    // Hands message to the recipient's delivery method; the caller keeps
    // the message. An unknown id only writes a debug line.
    virtual void NotifyByUserID(UInt32 /*userID*/, CUserMessage* /*message*/) {}

protected:
    ~CUserList() override = default;
};

extern CUserList* gUserList;
