// The program's notification recipients, gUserList once installed: the
// CUser objects in name order (case-insensitive; a new recipient goes in
// front of those of an equal name). It gives recipients their ids, finds
// them by id or name, hands due notifications to them by id, follows
// their schedules (read once a minute: they turn on the hour), and keeps
// itself in preference 2011 as XML, writing at most once every 300 ticks
// (at once when asked, and at disposal).
//
// Broadcasts, info the recipient: 5 sound recipient added (or changed to
// sound), 6 sound recipient removed (or changed away from sound), 7 sound
// recipient changed, 8 added, 9 removed, 10 changed; and the array codes
// 1 to 4 with an index.
//
// Loading, first that exists: preference 2011 (XML); preference 2000 (the
// older tagged records, versions 0 to 6); the file "Topowatcher User
// List" of the settings folder; the built-in list (resource DUsr 128: the
// "Default Sounds" recipient). The last two are written to preference
// 2011 at once; preference 2011 itself is written again only when its
// list changes. A record of another version is refused with its alert
// text in the debug output and leaves the list empty. Stored ids that are
// 0 or repeated are replaced (and the list written): ids key the devices'
// subscriptions.
//
// Main thread only.
#pragma once

#include "CUserList.h"

class CHandleStream;
class CStream;
class CUser;
class XWaitSet;

class CNotifyUserList : public CUserList {
public:
    enum : SInt32 {
        kSoundUserAdded = 5,
        kSoundUserRemoved = 6,
        kSoundUserChanged = 7,
        kUserAdded = 8,
        kUserRemoved = 9,
        kUserChanged = 10
    };
    enum : SInt16 { kPrefUserListXML = 2011, kPrefUserListRecords = 2000, kOldestVersion = 0, kNewestVersion = 6 };
    enum : UInt32 { kSaveTicks = 300 };

    // Empty and clean; LoadPrefSettings fills it.
    void INotifyUserList();
    // Writes the list when dirty, then disposes every recipient.
    void Dispose() override;
    // The loading order above.
    void LoadPrefSettings();

    // A recipient with every default, a fresh id and the name; not added.
    CUser* NewUser(const unsigned char* name);
    CUser* GetUser(SInt32 index) const;
    CUser* FindUserByID(UInt32 id) const;
    CUser* FindUserByName(const unsigned char* name) const;
    void AddUser(CUser* user);
    // A recipient read from outside: a fresh id when its own is 0 or
    // taken, then AddUser.
    void AddLoadedUser(CUser* user);
    // Removes without disposing.
    void RemoveUser(CUser* user);
    // After an editor changed user: its place, then 5, 6 or 7, then 10.
    void UpdateUser(CUser* user);
    CUser* DuplicateUser(CUser* user);
    // name + " copy" (unless it ends so), then 1, 2, ... until free.
    void DuplicateName(unsigned char* name) const;
    SInt32 EqualNameCount(const unsigned char* name, const CUser* excepted) const;
    UInt32 AssignUniqueID() const;
    Boolean GetUserAlive(SInt32 index) const;
    void SetUserAlive(SInt32 index, Boolean alive);

    // CUserList
    UInt32 FindUserID(const unsigned char* name) override;
    Boolean GetUserName(UInt32 userID, unsigned char* out) override;
    SInt16 GetUserMethod(UInt32 userID) override;
    SInt16 GetUserIconByID(UInt32 userID) override;
    SInt32 GetUserCount() override { return GetNumItems(); }
    UInt32 GetUserIDAt(SInt32 n) override;
    void Poll() override;
    void AddWaits(XWaitSet& wait) override;
    void NotifyByUserID(UInt32 userID, CUserMessage* message) override;

    void SaveImmediately();
    void SetDirtyFlag() { itsDirty = TRUE; }
    Boolean IsDirty() const { return itsDirty; }
    void UpdatePrefsOnDisk();

    // The recipients of the XML in the handle, added; how many.
    SInt32 LoadUserListXML(Handle xml);
    void SaveUserListXML(CStream* stream) const;
    void SaveUserListNotificationXML(CStream* stream) const;
    void SaveSoundSetListXML(CStream* stream) const;
    // The older tagged form (throws the stream's error on a damaged one).
    void LoadUserListResource(Handle data);
    void LoadUserList(CStream* stream);
    void LoadDefaultUserList();
    // False when there is no such file.
    Boolean LoadOldUserFile();
    void SortUsers();

    // Installs the list as the server core's gUserList subsystem.
    static void InstallInServerCore();

protected:
    ~CNotifyUserList() override = default;

private:
    void SiftUser(CUser* user);
    // Ids key the subscriptions: a stored 0 or a repeat is never trusted
    // but replaced by a fresh id.
    void ReplaceUntrustedID(CUser* user);
    void BroadcastUser(SInt32 code, CUser* user) { BroadcastChange(code, user); }

    Boolean itsDirty = FALSE;
    UInt32 itsNextSave = 0;
    UInt32 itsIDsReplaced = 0;
    // The date minute in which the schedules were last read; a change to
    // the list has them read at the next turn.
    static constexpr UInt32 kReadSchedulesNow = 0xFFFFFFFF;
    UInt32 itsScheduleMinute = kReadSchedulesNow;
};

// gUserList as the notification layer's list (NULL when it is not one).
CNotifyUserList* GetNotifyUserList();
