// The recipient list: order, ids, broadcasts and the stored forms.
#include "CNotifyUserList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CHandleStream.h"
#include "CSoundNotifier.h"
#include "CTQPrefs.h"
#include "CSNMPTrapNotifier.h"
#include "XSoundPlayer.h"
#include "CUser.h"
#include "CUserMessage.h"
#include "CWeeklySchedule.h"
#include "RUserLoadContentHandler.h"
#include "RXMLParser.h"
#include "UResource.h"
#include "UString.h"
#include "URandom.h"
#include "UTQGlobals.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XMemory.h"
#include "XString.h"
#include "XWaitSet.h"

// NULL when there is no list yet or gUserList is a list of another class, so callers must test the
// result.
CNotifyUserList* GetNotifyUserList() { return dynamic_cast<CNotifyUserList*>(gUserList); }

// ---------------------------------------------------------------------------
// Life

void CNotifyUserList::INotifyUserList() {
    IUserList();
    itsDirty = FALSE;
    // The first save is due at once; later ones are spaced by kSaveTicks in Poll.
    itsNextSave = XTickCount();
}

void CNotifyUserList::Dispose() {
    // Must come before the list is emptied, or pending changes would be stored as a list without
    // recipients.
    UpdatePrefsOnDisk();
    while (GetNumItems() > 0) {
        CUser* user = GetUser(GetNumItems());
        // Each recipient leaves the list before it is disposed, so the list holds no dead pointer.
        // Working from the end keeps the remaining indexes valid, and no removal is broadcast.
        DeleteItem(GetNumItems());
        user->Dispose();
    }
    CUserList::Dispose();
}

void CNotifyUserList::LoadPrefSettings() {
    // The sources are tried from newest to oldest: the XML preference, the record preference, the
    // old file and last the built-in default. Without gPrefs only the default is left.
    Handle xml = gPrefs ? gPrefs->GetPrefHandle(kPrefUserListXML) : nullptr;
    if (xml) {
        // Reset here because the load counts replaced ids in it, and the count decides afterwards
        // whether the list differs from what is stored.
        itsIDsReplaced = 0;
        LoadUserListXML(xml);
        XDisposeHandle(xml);
        // The list is what is stored, unless an id had to be replaced.
        itsDirty = itsIDsReplaced > 0;
    } else if (Handle records = gPrefs ? gPrefs->GetPrefHandle(kPrefUserListRecords) : nullptr) {
        // Recipients are inserted one by one, so a failure in the middle keeps those read before
        // it.
        try {
            LoadUserListResource(records);
        } catch (...) {
            XCatchLog();
        }
        XDisposeHandle(records);
    } else {
        if (!LoadOldUserFile()) LoadDefaultUserList();
        // Both loads leave the list marked as changed, so this writes the XML form now and the
        // next start finds it first.
        UpdatePrefsOnDisk();
    }
}

// The new recipient isn't in the list yet: the caller passes it to AddUser or disposes it.
CUser* CNotifyUserList::NewUser(const unsigned char* name) {
    UInt32 id = AssignUniqueID();
    return New<CUser>([](CUser* u, const unsigned char* n, UInt32 i) { u->IUser(n, i); }, name, id);
}

// ---------------------------------------------------------------------------
// Finding

CUser* CNotifyUserList::GetUser(SInt32 index) const { return static_cast<CUser*>(NthItem(index)); }

CUser* CNotifyUserList::FindUserByID(UInt32 id) const {
    // List indexes run from 1 to GetNumItems, here and in the other loops.
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (GetUser(i)->GetID() == id) return GetUser(i);
    return nullptr;
}

CUser* CNotifyUserList::FindUserByName(const unsigned char* name) const {
    XAssertText(name, "name != NULL");
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (GetUser(i)->EqualName(name)) return GetUser(i);
    return nullptr;
}

// 0 can stand for "not found" because AssignUniqueID doesn't give it out.
UInt32 CNotifyUserList::FindUserID(const unsigned char* name) {
    CUser* user = FindUserByName(name);
    return user ? user->GetID() : 0;
}

Boolean CNotifyUserList::GetUserName(UInt32 userID, unsigned char* out) {
    // Emptied first, so an unknown id leaves an empty name and not the buffer's old content.
    out[0] = 0;
    CUser* user = FindUserByID(userID);
    if (user) user->GetName(out);
    return user != nullptr;
}

SInt16 CNotifyUserList::GetUserMethod(UInt32 userID) {
    CUser* user = FindUserByID(userID);
    return user ? user->GetNotifyMethod() : 0;
}

SInt16 CNotifyUserList::GetUserIconByID(UInt32 userID) {
    CUser* user = FindUserByID(userID);
    return user ? user->GetIconID() : 0;
}

UInt32 CNotifyUserList::GetUserIDAt(SInt32 n) {
    CUser* user = GetUser(n);
    return user ? user->GetID() : 0;
}

UInt32 CNotifyUserList::AssignUniqueID() const {
    // Starts at a random number and steps up past 0 and ids in use; after 4294967295 it wraps to
    // 0, which is skipped. The id isn't reserved until its recipient is in the list.
    UInt32 id = UInt32(URandom::NewUniqueSInt32());
    while (id == 0 || FindUserByID(id)) ++id;
    return id;
}

// Pass a recipient as excepted to leave it out when its own name is tested; NULL counts the whole
// list.
SInt32 CNotifyUserList::EqualNameCount(const unsigned char* name, const CUser* excepted) const {
    SInt32 count = 0;
    for (SInt32 i = 1; i <= GetNumItems(); ++i)
        if (GetUser(i) != excepted && GetUser(i)->EqualName(name)) ++count;
    return count;
}

void CNotifyUserList::DuplicateName(unsigned char* name) const {
    // "Anna" becomes "Anna copy", then "Anna copy1" and "Anna copy2" while the name is taken. A
    // name already ending in " copy" gets only the number, but "Anna copy1" becomes "Anna copy1
    // copy".
    if (!UString::HasSuffixExactMatch(name, " copy"_p)) UString::ConcatPStrings(name, " copy"_p);
    Str255 base;
    UString::CopyPString(name, base);
    for (UInt32 n = 1; EqualNameCount(name, nullptr) > 0; ++n) {
        // Starts again from base, so numbers replace each other instead of piling up. The cut at
        // 250 leaves five bytes of a Str255 for the digits.
        UString::CopyPString(base, name, 250);
        UString::Concatf(name, "%lu", n);
    }
}

Boolean CNotifyUserList::GetUserAlive(SInt32 index) const {
    CUser* user = GetUser(index);
    XAssertText(user, "user");
    return user->GetScheduleAlive();
}

void CNotifyUserList::SetUserAlive(SInt32 index, Boolean alive) {
    CUser* user = GetUser(index);
    XAssertText(user, "user");
    // Setting the same state again must not mark the list for another save.
    if (user->GetScheduleAlive() == alive) return;
    user->SetScheduleAlive(alive);
    itsDirty = TRUE;
    // This value stands for no real minute, so the next Poll reads the schedules without waiting
    // for the minute to change.
    itsScheduleMinute = kReadSchedulesNow;
    SetArrayItem(&user, index);
}

// ---------------------------------------------------------------------------
// Changing

void CNotifyUserList::SiftUser(CUser* user) {
    // Moves one recipient to its place by name, provided the others are already in order. With A,
    // C, D and a new B at 4, the first loop steps past D and C and stops at 2. Only if it didn't
    // move does the second loop look towards the end.
    SInt32 index = FindIndex(user);
    // 0 means the recipient isn't in this list, so there is nothing to move.
    if (index == 0) return;
    SInt32 to = index;
    while (to > 1 && GetUser(to - 1)->CompareName(user) >= 0) --to;
    if (to == index)
        while (to < GetNumItems() && GetUser(to + 1)->CompareName(user) <= 0) ++to;
    if (to != index) MoveItemToIndex(index, to);
}

void CNotifyUserList::AddUser(CUser* user) {
    XAssertText(user, "user");
    Append(user);
    itsDirty = TRUE;
    itsScheduleMinute = kReadSchedulesNow;
    // Sorted in before the broadcasts, so listeners find the recipient at its final index. The
    // sound message goes out before the general one, as in RemoveUser and UpdateUser.
    SiftUser(user);
    if (user->GetNotifyMethod() == CUser::kMethodSound) BroadcastUser(kSoundUserAdded, user);
    BroadcastUser(kUserAdded, user);
}

void CNotifyUserList::ReplaceUntrustedID(CUser* user) {
    // Call this before the recipient is inserted; afterwards the search would find the recipient
    // itself and replace a good id.
    if (user->GetID() != 0 && !FindUserByID(user->GetID())) return;
    user->SetID(AssignUniqueID());
    // LoadPrefSettings reads this count to decide whether the loaded list must be stored again.
    ++itsIDsReplaced;
}

void CNotifyUserList::AddLoadedUser(CUser* user) {
    ReplaceUntrustedID(user);
    AddUser(user);
}

void CNotifyUserList::RemoveUser(CUser* user) {
    XAssertText(user, "user");
    // A recipient that isn't in the list causes no broadcast and no save.
    if (!Includes(user)) return;
    // Only taken out, not disposed: the broadcasts below still pass the pointer, and the caller
    // decides what becomes of it.
    Remove(user);
    itsDirty = TRUE;
    if (user->GetNotifyMethod() == CUser::kMethodSound) BroadcastUser(kSoundUserRemoved, user);
    BroadcastUser(kUserRemoved, user);
}

void CNotifyUserList::UpdateUser(CUser* user) {
    XAssertText(user, "user");
    itsScheduleMinute = kReadSchedulesNow;
    SiftUser(user);
    // Looked up after SiftUser, which may have moved the recipient.
    SInt32 index = FindIndex(user);
    if (index) SetArrayItem(&user, index);
    // Listeners for sound see a recipient join or leave their group: a change from sound to
    // another method sends kSoundUserRemoved, the reverse kSoundUserAdded, and sound on both sides
    // kSoundUserChanged.
    Boolean now = user->GetNotifyMethod() == CUser::kMethodSound;
    Boolean before = user->GetPreviousNotifyMethod() == CUser::kMethodSound;
    if (now && before)
        BroadcastUser(kSoundUserChanged, user);
    else if (now)
        BroadcastUser(kSoundUserAdded, user);
    else if (before)
        BroadcastUser(kSoundUserRemoved, user);
    BroadcastUser(kUserChanged, user);
}

CUser* CNotifyUserList::DuplicateUser(CUser* user) {
    XAssertText(user, "user");
    Str255 name;
    user->GetName(name);
    DuplicateName(name);
    CUser* copy = NewUser(name);
    try {
        copy->CopyUser(user);
    } catch (...) {
        // The copy isn't in the list yet, so nobody else would dispose it.
        copy->Dispose();
        throw;
    }
    // Added last, so listeners get a recipient that is already filled in.
    AddUser(copy);
    return copy;
}

void CNotifyUserList::SortUsers() {
    // The array's elements are pointers, so the comparison receives pointers to CUser pointers.
    SortArray([](const void* a, const void* b) -> SInt32 {
        return (*static_cast<CUser* const*>(a))->CompareName(*static_cast<CUser* const*>(b));
    });
}

// ---------------------------------------------------------------------------
// Delivery and turns

void CNotifyUserList::NotifyByUserID(UInt32 userID, CUserMessage* message) {
    CUser* user = FindUserByID(userID);
    // The message is dropped with a line in the log, and the caller isn't told.
    if (!user) {
        gDebug->Printf("CUserList::Unknown user id = %lu\r", userID);
        return;
    }
    user->Notify(message);
}

void CNotifyUserList::Poll() {
    // A schedule turns on the hour: reading every recipient's at every turn
    // would only repeat the answer of the minute before.
    UInt32 minute = XDateTime(XDateTime::kNow).GetSeconds() / 60;
    // Tests for a different minute, not a later one, so a clock set back and kReadSchedulesNow
    // both lead to a new reading.
    if (minute != itsScheduleMinute) {
        itsScheduleMinute = minute;
        for (SInt32 i = 1; i <= GetNumItems(); ++i) GetUser(i)->Poll();
    }
    if (RTickCount::IsPast(itsNextSave)) {
        // Changes made in between are gathered into one write per kSaveTicks.
        itsNextSave = XTickCount() + kSaveTicks;
        UpdatePrefsOnDisk();
    }
}

void CNotifyUserList::AddWaits(XWaitSet& wait) {
    // An unchanged list needs no wake-up for saving.
    if (itsDirty) wait.WakePast(itsNextSave);
    // A schedule turns on the hour: look again at the next full minute.
    if (GetNumItems() > 0) {
        UInt32 now = XDateTime(XDateTime::kNow).GetSeconds();
        // The seconds left in this minute, times 60 ticks per second: at 45 seconds past, 15 * 60
        // = 900 ticks. On the full minute it gives 3600, not 0, so the loop doesn't spin.
        wait.WakeAt(XTickCount() + (60 - now % 60) * 60);
    }
}

// ---------------------------------------------------------------------------
// Storing

void CNotifyUserList::SaveImmediately() {
    // Without the mark UpdatePrefsOnDisk would return at once.
    itsDirty = TRUE;
    UpdatePrefsOnDisk();
}

void CNotifyUserList::UpdatePrefsOnDisk() {
    if (!itsDirty) return;
    itsDirty = FALSE;
    if (!gPrefs) return;
    CHandleStream* out = nullptr;
    try {
        out = CHandleStream::OpenOutputStream(nullptr, 2048);
        SaveUserListXML(out);
        // The handle comes from the stream, so the stream is kept until the preferences are
        // written.
        gPrefs->SetPrefHandle(kPrefUserListXML, out->GetStreamHandle());
        gPrefs->WritePrefsToDisk();
    } catch (...) {
        XCatchLog();
    }
    CObject::ForgetCObject(&out);
}

void CNotifyUserList::SaveUserListXML(CStream* stream) const {
    XAssertText(stream, "stream");
    stream->Printf("<notificationlist>");
    for (SInt32 i = 1; i <= GetNumItems(); ++i) GetUser(i)->SaveXML(stream);
    stream->Printf("</notificationlist>");
}

void CNotifyUserList::SaveUserListNotificationXML(CStream* stream) const {
    XAssertText(stream, "stream");
    stream->Printf("<ronotificationlist>");
    for (SInt32 i = 1; i <= GetNumItems(); ++i) GetUser(i)->SaveNotificationXML(stream);
    stream->Printf("</ronotificationlist>");
}

void CNotifyUserList::SaveSoundSetListXML(CStream* stream) const {
    XAssertText(stream, "stream");
    stream->Printf("<soundsetlist>");
    for (SInt32 i = 1; i <= GetNumItems(); ++i) GetUser(i)->SaveSoundSetXML(stream);
    stream->Printf("</soundsetlist>");
}

SInt32 CNotifyUserList::LoadUserListXML(Handle xml) {
    XAssertText(xml, "dataH");
    RUserLoadContentHandler handler(this);
    RXMLParser parser(&handler, kXMLParseDocInit);
    // The parser works on a copy, so it doesn't depend on the handle's memory while recipients are
    // being added.
    std::string copy(*xml, size_t(XGetHandleSize(xml)));
    try {
        parser.Parse(copy.data(), SInt32(copy.size()));
    } catch (...) {
        // A failure inside one recipient keeps the ones read before it.
        XCatchLog();
    }
    // Also reached after a failed parse, with the number added until then.
    return handler.GetAddedCount();
}

// The handle stays the caller's. Errors close the stream and are passed on, so the caller decides
// how to log them.
void CNotifyUserList::LoadUserListResource(Handle data) {
    XAssertText(data, "dataH");
    CHandleStream* in = CHandleStream::OpenInputStream(data, 2048);
    if (!in) XThrow(-108);
    try {
        LoadUserList(in);
    } catch (...) {
        CObject::ForgetCObject(&in);
        throw;
    }
    CObject::ForgetCObject(&in);
}

void CNotifyUserList::LoadUserList(CStream* stream) {
    SInt16 version = stream->SafeGetShort();
    Str255 writer;
    // Read only to move the stream on to the count; the text isn't used.
    stream->SafeGetStr255(writer);
    // A version outside the range returns normally with nothing added, so callers see no
    // exception.
    if (version > kNewestVersion || version < kOldestVersion) {
        gDebug->Printf(version > kNewestVersion
                           ? "The file \xD2Topowatcher User List\xD3 cannot be read because it was created by a newer "
                             "version of Topowatcher.\r"
                           : "The file \xD2Topowatcher User List\xD3 cannot be read because it was created by an older "
                             "version of Topowatcher.  This file format is no longer supported.\r");
        itsDirty = TRUE;
        return;
    }
    SInt16 count = stream->SafeGetShort();
    // A zero or negative count reads no recipients.
    for (SInt16 i = 0; i < count; ++i) {
        // Each recipient takes its own bytes from the stream in a layout that depends on version,
        // so they can only be read one after the other.
        CUser* user = New<CUser>([](CUser* u, CStream* s, SInt16 v) { u->IUser(s, v); }, stream, version);
        ReplaceUntrustedID(user);
        // Appends in stored order, without the sorting and broadcasts of AddLoadedUser.
        InsertAtEnd(&user);
    }
}

void CNotifyUserList::LoadDefaultUserList() {
    // Without the resource the list stays empty.
    if (Handle data = UResource::GetResource(FourCC("DUsr"), 128)) {
        try {
            LoadUserListResource(data);
        } catch (...) {
            XCatchLog();
        }
    }
    itsDirty = TRUE;
}

// TRUE once the file could be opened, even if its content can't be read; LoadPrefSettings then
// doesn't add the default list.
Boolean CNotifyUserList::LoadOldUserFile() {
    if (!gPrefs) return FALSE;
    XFile file;
    gPrefs->GetPrefFolderItem("Topowatcher User List"_p, &file);
    XString path(SInt32(1024));
    file.GetFullPath(&path);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from hanging on a pipe without a writer.
    int fd = open(path.GetCStr(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FALSE;
    struct stat st;
    std::string bytes;
    // Only a plain file of sensible size: the name is in a folder others
    // may write.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 16 * 1024 * 1024) {
        bytes.resize(size_t(st.st_size));
        ssize_t n = read(fd, bytes.data(), bytes.size());
        // Keeps only the bytes that arrived; a failed read returns -1 and leaves none.
        bytes.resize(n > 0 ? size_t(n) : 0);
    }
    close(fd);
    Handle data = XNewHandle(bytes.data(), SInt32(bytes.size()));
    try {
        // Thrown inside the try, so a failed allocation is reported like an unreadable file.
        if (!data) XThrow(-108);
        LoadUserListResource(data);
    } catch (...) {
        gDebug->Printf("An error occurred while reading the file \xD2Topowatcher User List\xD3.\r");
        XCatchLog();
    }
    XDisposeHandle(data);
    itsDirty = TRUE;
    // The records were inserted in file order, and SiftUser relies on a sorted list.
    SortUsers();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Start-up

void CNotifyUserList::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    steps.make = [] {
        // The CUser settings are loaded before the first recipient is made.
        CUser::LoadPrefSettings();
        CNotifyUserList* list = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        // Set before the load, so code that runs while recipients are added can already reach the
        // list.
        gUserList = list;
        list->LoadPrefSettings();
    };
    steps.poll = [] {
        // The pointer can be NULL before make and after dispose, while the trap lookups and sound
        // players below need their turn anyway.
        if (gUserList) gUserList->Poll();
        CSNMPTrapNotifier::PollLookups();
        // Sound players that ended are collected, never waited for.
        XSoundPlayer::Reap();
    };
    steps.addWaits = [](XWaitSet& wait) {
        if (gUserList) gUserList->AddWaits(wait);
        // A trap waits for its target's name.
        if (CSNMPTrapNotifier::HasLookups()) wait.WakeSoon();
    };
    // Disposing the list stores changes still waiting for their save time.
    steps.dispose = [] { CObject::ForgetCObject(&gUserList); };
    UTQGlobals::InstallSubsystem(UTQGlobals::kUserList, steps);
}
