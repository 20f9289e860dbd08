/*
 * Holds users, groups and guest address lists in memory, loads them from three preference tables
 * and answers lookups and changes on them. Changes stay in memory until SavePrefSettings writes
 * the tables back. A membership is kept twice, as the group's id in the user's links and the
 * user's id in the group's, so a change must touch both sides. Names are unique over users and
 * groups together, in any case; ids are nonzero and unique only within their own table. Reading
 * takes users, groups and guest lists in this order, then repairs links and checks the guest
 * entries.
 */
#include "CUsersAndGroupsDatabase.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CStream.h"
#include "CStreamAccessList.h"
#include "CUsersAndGroups.h"
#include "RXMLWriter.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XPrefsReader.h"

namespace {

// The scrambles' keys. Changing a byte here makes every stored table
// unreadable: the test vector in the tests guards them.
constexpr UInt8 kNameKey[16] = {0x3B, 0xC1, 0x72, 0x0E, 0x95, 0x5D, 0xE8, 0x27,
                                0xA4, 0x19, 0x6F, 0xD3, 0x80, 0x4A, 0xBE, 0x13};
constexpr UInt8 kPasswordKey[16] = {0x9E, 0x24, 0xD7, 0x61, 0x0B, 0xF3, 0x4C, 0xA8,
                                    0x35, 0xEA, 0x17, 0x8D, 0x52, 0xC6, 0x79, 0x2F};

// Each byte is XORed with a key byte, then raised by step times its position, modulo 256; the
// length byte stays as it is. Positions start at 1, so byte 1 uses key[1] and byte 16 uses key[0].
// With step 29, byte 9 gets 261 added, which is 5 after the wrap.
void Scramble(const unsigned char* in, unsigned char* out, const UInt8* key, UInt8 step) {
    out[0] = in[0];
    for (SInt32 i = 1; i <= in[0]; i++) out[i] = UInt8((in[i] ^ key[i % 16]) + step * i);
}

// Undoes Scramble in reverse order, first the position's offset, then the XOR; key and step must
// be the same.
void Unscramble(const unsigned char* in, unsigned char* out, const UInt8* key, UInt8 step) {
    out[0] = in[0];
    for (SInt32 i = 1; i <= in[0]; i++) out[i] = UInt8(UInt8(in[i] - step * i) ^ key[i % 16]);
}

// Reads the stored tables without trusting them.
class TableReader {
public:
    // The bytes are copied, so the caller may dispose the handle once the reader is made; a null
    // handle reads as an empty table.
    explicit TableReader(Handle h) {
        if (h != nullptr) bytes.assign(*h, size_t(XGetHandleSize(h)));
    }
    Boolean Long(UInt32* v) {
        if (pos + 4 > bytes.size()) return FALSE;
        *v = GetBE32(reinterpret_cast<const UInt8*>(bytes.data()) + pos);
        pos += 4;
        return TRUE;
    }
    Boolean Str(unsigned char* s) {
        if (pos + 1 > bytes.size()) return FALSE;
        size_t len = UInt8(bytes[pos]);
        // A length that runs past the table fails before anything is copied. One that fits needs
        // at most 256 bytes with its length byte, the size of a Str255.
        if (pos + 1 + len > bytes.size()) return FALSE;
        memcpy(s, bytes.data() + pos, len + 1);
        pos += len + 1;
        return TRUE;
    }
    Boolean AtEnd() const { return pos == bytes.size(); }
    Boolean Empty() const { return bytes.empty(); }

private:
    std::string bytes;
    size_t pos = 0;
};

void PutLong(std::string* out, UInt32 v) {
    UInt8 b[4];
    PutBE32(b, v);
    out->append(reinterpret_cast<const char*>(b), 4);
}

void PutStr(std::string* out, const unsigned char* s) { out->append(reinterpret_cast<const char*>(s), s[0] + 1u); }

Handle ToHandle(const std::string& bytes) {
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    XThrowIfNULL(h);
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scrambles

void CUsersAndGroupsDatabase::Encode(const unsigned char* plain, unsigned char* out) {
    Scramble(plain, out, kNameKey, 29);
}

void CUsersAndGroupsDatabase::Decode(const unsigned char* scrambled, unsigned char* out) {
    Unscramble(scrambled, out, kNameKey, 29);
}

void CUsersAndGroupsDatabase::Encrypt(const unsigned char* plain, unsigned char* out) {
    Scramble(plain, out, kPasswordKey, 53);
}

void CUsersAndGroupsDatabase::Decrypt(const unsigned char* scrambled, unsigned char* out) {
    Unscramble(scrambled, out, kPasswordKey, 53);
}

// ---------------------------------------------------------------------------
// Reading and storing

void CUsersAndGroupsDatabase::IUsersAndGroupsDatabase() {
    // Reading comes first, because a stored "Administrators" group must keep its id and members.
    // The group is added just when none has exactly this name, which includes having no
    // preferences to read.
    ReadTables();
    if (FindGroupID("Administrators"_p) == 0) {
        Record admins{};
        admins.id = NewID(itsGroups);
        UString::CopyPString("Administrators"_p, admins.name);
        itsGroups.push_back(admins);
    }
}

void CUsersAndGroupsDatabase::ReadTables() {
    itsUsers.clear();
    itsGroups.clear();
    itsGuests.clear();
    if (gPrefsReader == nullptr) return;
    // Users are read before groups, so a group whose name a user already holds is refused by
    // NameTakenOnReading.
    for (SInt32 which = 0; which < 2; which++) {
        SInt16 number = which == 0 ? kPrefUsers : kPrefGroups;
        const char* what = which == 0 ? "users" : "groups";
        std::vector<Record>& table = which == 0 ? itsUsers : itsGroups;
        Handle h = gPrefsReader->GetPrefHandle(number);
        TableReader in(h);
        if (h != nullptr) XDisposeHandle(h);
        if (in.Empty()) continue;
        UInt32 count = 0;
        Boolean ok = in.Long(&count) && SInt32(count) >= 0;
        // The first bad record, a duplicate included, ends the reading of this table; the records
        // before it are kept.
        for (UInt32 n = 0; ok && n < count; n++) {
            Record r{};
            UInt32 links = 0;
            ok = in.Long(&r.id) && r.id != 0 && in.Long(&links);
            // Each link takes 4 bytes: a count beyond the table is damage.
            for (UInt32 k = 0; ok && k < links; k++) {
                UInt32 link = 0;
                ok = in.Long(&link);
                if (ok) r.links.push_back(link);
            }
            Str255 scrambled;
            ok = ok && in.Str(scrambled);
            if (ok) Decode(scrambled, r.name);
            ok = ok && in.Str(scrambled);
            // Both tables have this second string; a group's is read to reach the next record and
            // then ignored.
            if (ok && which == 0) Decrypt(scrambled, r.password);
            if (ok && (r.name[0] == 0 || FindByID(table, r.id) != nullptr || NameTakenOnReading(r.name, which == 0)))
                ok = FALSE;
            if (ok) table.push_back(r);
        }
        if (!ok || !in.AtEnd())
            gDebug->Printf("CUsersAndGroupsDatabase: the %s table of the preferences is damaged; %ld records kept\r",
                           what, SInt32(table.size()));
    }
    Handle h = gPrefsReader->GetPrefHandle(kPrefGuestLists);
    TableReader in(h);
    if (h != nullptr) XDisposeHandle(h);
    if (!in.Empty()) {
        UInt32 count = 0;
        Boolean ok = in.Long(&count) && SInt32(count) >= 0;
        for (UInt32 n = 0; ok && n < count; n++) {
            Guest g{};
            Str255 scrambled;
            ok = in.Long(&g.userID) && in.Str(scrambled);
            if (ok) {
                Decode(scrambled, g.list);
                itsGuests.push_back(g);
            }
        }
        if (!ok || !in.AtEnd())
            gDebug->Printf("CUsersAndGroupsDatabase: the guest lists of the preferences are damaged; %ld kept\r",
                           SInt32(itsGuests.size()));
    }
    // Repair needs both tables complete, as users link to groups and groups to users. Guest lists
    // are checked against the users that were kept, so the list of a dropped user goes too.
    Repair();
    CheckGuestListRecords();
}

Boolean CUsersAndGroupsDatabase::NameTakenOnReading(const unsigned char* name, Boolean isUser) const {
    // A user may not be called "administrators" in any spelling, while a group passes with exactly
    // "Administrators", as long as no earlier record has the name.
    if (FindUser(name) != nullptr || FindGroup(name) != nullptr) return TRUE;
    // The group "Administrators" is added after reading when it is
    // missing, so no other record may have its name in any case.
    return UString::EqualsCaseInsens(name, "Administrators"_p) &&
           (isUser || !UString::EqualsExactMatch(name, "Administrators"_p));
}

void CUsersAndGroupsDatabase::Repair() {
    // Two passes over both tables: prune leaves just links to existing records, then mirror makes
    // each link two-sided. If user 5 links to group 9 but group 9 does not list 5, then 5 is
    // appended there.
    Boolean repaired = FALSE;
    // Links to records that do not exist go, and so do repeated ones.
    auto prune = [&repaired](std::vector<Record>& table, const std::vector<Record>& other) {
        for (Record& r : table) {
            std::vector<UInt32> kept;
            for (UInt32 id : r.links)
                if (FindByID(other, id) != nullptr && std::find(kept.begin(), kept.end(), id) == kept.end())
                    kept.push_back(id);
            if (kept.size() != r.links.size()) repaired = TRUE;
            r.links = kept;
        }
    };
    prune(itsUsers, itsGroups);
    prune(itsGroups, itsUsers);
    // A membership that only one side lists is taken as meant by both.
    auto mirror = [&repaired](const std::vector<Record>& table, std::vector<Record>& other) {
        for (const Record& r : table)
            for (UInt32 id : r.links) {
                // Never null here, because prune has already dropped the links without a record;
                // mirror must not run first.
                Record* peer = FindByID(other, id);
                if (std::find(peer->links.begin(), peer->links.end(), r.id) == peer->links.end()) {
                    peer->links.push_back(r.id);
                    repaired = TRUE;
                }
            }
    };
    mirror(itsUsers, itsGroups);
    mirror(itsGroups, itsUsers);
    if (repaired) gDebug->Printf("CUsersAndGroupsDatabase: group memberships of the preferences repaired\r");
}

void CUsersAndGroupsDatabase::CheckGuestListRecords() {
    // Drops a guest entry when its user is gone or when one of its comma-separated parts is no
    // address pattern; one bad part costs the whole entry, but the user record stays. Running
    // backwards keeps an erase from moving entries still to be visited.
    for (size_t i = itsGuests.size(); i-- > 0;) {
        const Guest& g = itsGuests[i];
        const Record* user = FindByID(itsUsers, g.userID);
        Boolean bad = FALSE;
        if (user == nullptr) {
            gDebug->Printf("No name found for %ld: %#s\r", SInt32(g.userID), g.list);
            bad = TRUE;
        } else {
            SInt32 index = 1;
            Str255 part;
            while (!bad && UString::GetToken(g.list, ',', part, &index)) {
                if (!CStreamAccessList::CheckAddress(part)) {
                    gDebug->Printf("Can't parse address for %#s: %#s\r", user->name, g.list);
                    bad = TRUE;
                }
            }
        }
        if (bad) {
            // g refers into itsGuests, so its id is logged before the erase.
            gDebug->Printf("user %ld removed\r", SInt32(g.userID));
            itsGuests.erase(itsGuests.begin() + SInt32(i));
        }
    }
}

Handle CUsersAndGroupsDatabase::MakeTable(const std::vector<Record>& table, Boolean passwords) {
    // Writes what ReadTables reads: a count, then for each record the id, the number of links, the
    // links, the scrambled name and a second string. One user with one group, a 3-byte name and a
    // 4-byte password takes 4 + 4 + 4 + 4 + 4 + 5 = 25 bytes. An empty table still takes 4.
    std::string out;
    PutLong(&out, UInt32(table.size()));
    for (const Record& r : table) {
        PutLong(&out, r.id);
        PutLong(&out, UInt32(r.links.size()));
        for (UInt32 id : r.links) PutLong(&out, id);
        Str255 scrambled;
        Encode(r.name, scrambled);
        PutStr(&out, scrambled);
        // A group's record ends with an empty string where a user's has
        // its password.
        if (passwords)
            Encrypt(r.password, scrambled);
        else
            scrambled[0] = 0;
        PutStr(&out, scrambled);
    }
    return ToHandle(out);
}

Handle CUsersAndGroupsDatabase::MakeUserData() const { return MakeTable(itsUsers, TRUE); }

Handle CUsersAndGroupsDatabase::MakeGroupData() const { return MakeTable(itsGroups, FALSE); }

Handle CUsersAndGroupsDatabase::MakeGuestListData() const {
    std::string out;
    PutLong(&out, UInt32(itsGuests.size()));
    for (const Guest& g : itsGuests) {
        PutLong(&out, g.userID);
        Str255 scrambled;
        Encode(g.list, scrambled);
        PutStr(&out, scrambled);
    }
    return ToHandle(out);
}

void CUsersAndGroupsDatabase::SavePrefSettings() {
    XAssert(gPrefsReader);
    const SInt16 numbers[3] = {kPrefUsers, kPrefGroups, kPrefGuestLists};
    // All three tables are built before the first is stored, so a failed allocation leaves the
    // stored preferences as they were.
    Handle tables[3] = {MakeUserData(), MakeGroupData(), MakeGuestListData()};
    for (SInt32 i = 0; i < 3; i++) {
        gPrefsReader->SetPrefHandle(numbers[i], tables[i]);
        // The copies held a password scramble: not left in freed memory.
        memset(*tables[i], 0, size_t(XGetHandleSize(tables[i])));
        XDisposeHandle(tables[i]);
    }
}

// ---------------------------------------------------------------------------
// Lookups

CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindByID(std::vector<Record>& table, UInt32 id) {
    // The pointer goes stale once a record is added to or removed from the table. As no record has
    // id 0, looking for 0 gives null.
    for (Record& r : table)
        if (r.id == id) return &r;
    return nullptr;
}

const CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindByID(const std::vector<Record>& table,
                                                                          UInt32 id) {
    for (const Record& r : table)
        if (r.id == id) return &r;
    return nullptr;
}

const CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindUser(const unsigned char* name) const {
    // Names match in any case; as no two records share a name, the first hit is the only one.
    for (const Record& r : itsUsers)
        if (UString::EqualsCaseInsens(r.name, name)) return &r;
    return nullptr;
}

const CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindGroup(const unsigned char* name) const {
    for (const Record& r : itsGroups)
        if (UString::EqualsCaseInsens(r.name, name)) return &r;
    return nullptr;
}

CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindUser(const unsigned char* name) {
    return const_cast<Record*>(static_cast<const CUsersAndGroupsDatabase*>(this)->FindUser(name));
}

CUsersAndGroupsDatabase::Record* CUsersAndGroupsDatabase::FindGroup(const unsigned char* name) {
    return const_cast<Record*>(static_cast<const CUsersAndGroupsDatabase*>(this)->FindGroup(name));
}

UInt32 CUsersAndGroupsDatabase::NewID(const std::vector<Record>& table) const {
    // Starts from the clock and the tick count and steps on until the id is nonzero and free: with
    // 7 and 8 taken, a start of 7 gives 9. Only this table is searched, so a user and a group may
    // share an id.
    UInt32 id = XDateTime::GetUnixDateTime() ^ (XTickCount() << 16);
    while (id == 0 || FindByID(table, id) != nullptr) id++;
    return id;
}

Boolean CUsersAndGroupsDatabase::NameRefused(const unsigned char* name, const Record* except, const char* what) const {
    if (name[0] == 0) {
        gDebug->Printf("CUsersAndGroupsDatabase::%s -- a name is required\r", what);
        return TRUE;
    }
    // Users and groups share one set of names, so both tables are searched. except is the record
    // being renamed, or null for a new one, when any match refuses: "bob" may become "Bob", but
    // not the name of a group.
    const Record* user = FindUser(name);
    const Record* group = FindGroup(name);
    // A record may keep its own name, in any case.
    if ((user != nullptr && user != except) || (group != nullptr && group != except)) {
        gDebug->Printf("CUsersAndGroupsDatabase::%s -- \"%#s\" is already the name of a user or group\r", what, name);
        return TRUE;
    }
    return FALSE;
}

UInt32 CUsersAndGroupsDatabase::GetNthUser(SInt32 n, unsigned char* name) const {
    name[0] = 0;
    // n counts from 1; outside 1 to the count, the name comes back empty and the id is 0.
    if (n < 1 || n > GetUserCount()) return 0;
    UString::CopyPString(itsUsers[size_t(n - 1)].name, name);
    return itsUsers[size_t(n - 1)].id;
}

UInt32 CUsersAndGroupsDatabase::GetNthGroup(SInt32 n, unsigned char* name) const {
    name[0] = 0;
    if (n < 1 || n > GetGroupCount()) return 0;
    UString::CopyPString(itsGroups[size_t(n - 1)].name, name);
    return itsGroups[size_t(n - 1)].id;
}

UInt32 CUsersAndGroupsDatabase::FindUserID(const unsigned char* name) const {
    const Record* r = FindUser(name);
    return r != nullptr ? r->id : 0;
}

UInt32 CUsersAndGroupsDatabase::FindGroupID(const unsigned char* name) const {
    // Unlike FindGroup this compares the exact spelling, so "administrators" gives 0 although
    // FindGroup finds that group.
    for (const Record& r : itsGroups)
        if (UString::EqualsExactMatch(r.name, name)) return r.id;
    return 0;
}

Boolean CUsersAndGroupsDatabase::FindUserName(UInt32 id, unsigned char* name) const {
    const Record* r = FindByID(itsUsers, id);
    // Emptied before the test, so that a caller who ignores the result, such as GetUserName, gets
    // an empty name for an unknown id.
    name[0] = 0;
    if (r == nullptr) return FALSE;
    UString::CopyPString(r->name, name);
    return TRUE;
}

Boolean CUsersAndGroupsDatabase::FindGroupName(UInt32 id, unsigned char* name) const {
    const Record* r = FindByID(itsGroups, id);
    name[0] = 0;
    if (r == nullptr) return FALSE;
    UString::CopyPString(r->name, name);
    return TRUE;
}

void CUsersAndGroupsDatabase::GetUserName(UInt32 id, unsigned char* name) const { FindUserName(id, name); }

void CUsersAndGroupsDatabase::GetGroupName(UInt32 id, unsigned char* name) const { FindGroupName(id, name); }

Boolean CUsersAndGroupsDatabase::NameExists(const unsigned char* name) const {
    return FindUser(name) != nullptr || FindGroup(name) != nullptr;
}

Boolean CUsersAndGroupsDatabase::IsGroupMember(const unsigned char* user, const unsigned char* group) const {
    const Record* u = FindUser(user);
    const Record* g = FindGroup(group);
    // Looking at the user's side suffices, since both sides of a membership are kept in step.
    return u != nullptr && g != nullptr && std::find(u->links.begin(), u->links.end(), g->id) != u->links.end();
}

SInt32 CUsersAndGroupsDatabase::GetUserCountInGroup(const unsigned char* group) const {
    const Record* g = FindGroup(group);
    return g != nullptr ? SInt32(g->links.size()) : 0;
}

UInt32 CUsersAndGroupsDatabase::GetNthUserInGroup(SInt32 n, const unsigned char* group, unsigned char* name) const {
    name[0] = 0;
    const Record* g = FindGroup(group);
    if (g == nullptr || n < 1 || n > SInt32(g->links.size())) return 0;
    UInt32 id = g->links[size_t(n - 1)];
    FindUserName(id, name);
    return id;
}

Boolean CUsersAndGroupsDatabase::GetUserPassword(const unsigned char* user, unsigned char* password) const {
    // An unknown user gives FALSE and an empty password; a known user without a password gives
    // TRUE and an empty one. The password is returned in clear.
    password[0] = 0;
    const Record* u = FindUser(user);
    if (u == nullptr) return FALSE;
    UString::CopyPString(u->password, password);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Changes

UInt32 CUsersAndGroupsDatabase::AddRecord(std::vector<Record>* table, const unsigned char* name,
                                          const unsigned char* password, const char* what) {
    if (NameRefused(name, nullptr, what)) return 0;
    Record r{};
    r.id = NewID(*table);
    UString::CopyPString(name, r.name);
    if (password != nullptr) UString::CopyPString(password, r.password);
    // May move the whole table: Record pointers taken earlier are invalid after this.
    table->push_back(r);
    return r.id;
}

UInt32 CUsersAndGroupsDatabase::RemoveRecord(std::vector<Record>* table, std::vector<Record>* other, const Record* r) {
    // r must point into *table, because its index is worked out from its address; null, for a name
    // not found, gives 0. The id is copied before the erase and taken out of the other table's
    // links, so that none is left dangling.
    if (r == nullptr) return 0;
    UInt32 id = r->id;
    for (Record& o : *other) o.links.erase(std::remove(o.links.begin(), o.links.end(), id), o.links.end());
    table->erase(table->begin() + (r - table->data()));
    return id;
}

UInt32 CUsersAndGroupsDatabase::AddUser(const unsigned char* name, const unsigned char* password) {
    return AddRecord(&itsUsers, name, password, "AddUser");
}

UInt32 CUsersAndGroupsDatabase::RemoveUser(const unsigned char* name) {
    UInt32 id = RemoveRecord(&itsUsers, &itsGroups, FindUser(name));
    // The removed user's guest entry has lost its record now and is dropped by this check.
    if (id != 0) CheckGuestListRecords();
    return id;
}

Boolean CUsersAndGroupsDatabase::ChangeUser(UInt32 id, const unsigned char* name, const unsigned char* password) {
    Record* u = FindByID(itsUsers, id);
    if (u == nullptr || NameRefused(name, u, "ChangeUser")) return FALSE;
    // Memberships and guest entries refer to the id, so they survive a new name.
    UString::CopyPString(name, u->name);
    UString::CopyPString(password, u->password);
    return TRUE;
}

UInt32 CUsersAndGroupsDatabase::AddGroup(const unsigned char* name) { return AddRecord(&itsGroups, name, nullptr, "AddGroup"); }

UInt32 CUsersAndGroupsDatabase::RemoveGroup(const unsigned char* name) {
    return RemoveRecord(&itsGroups, &itsUsers, FindGroup(name));
}

Boolean CUsersAndGroupsDatabase::ChangeGroup(UInt32 id, const unsigned char* name) {
    Record* g = FindByID(itsGroups, id);
    if (g == nullptr || NameRefused(name, g, "ChangeGroup")) return FALSE;
    UString::CopyPString(name, g->name);
    return TRUE;
}

Boolean CUsersAndGroupsDatabase::AddUserToGroup(const unsigned char* user, const unsigned char* group) {
    Record* u = FindUser(user);
    Record* g = FindGroup(group);
    if (u == nullptr || g == nullptr) return FALSE;
    // A repeated membership is refused, so an id stands once in a list. Both sides then change
    // together, as IsGroupMember and the member counts rely on.
    if (std::find(u->links.begin(), u->links.end(), g->id) != u->links.end()) return FALSE;
    u->links.insert(u->links.begin(), g->id);
    g->links.insert(g->links.begin(), u->id);
    return TRUE;
}

void CUsersAndGroupsDatabase::RemoveUserFromGroup(const unsigned char* user, const unsigned char* group) {
    Record* u = FindUser(user);
    Record* g = FindGroup(group);
    if (u == nullptr || g == nullptr) return;
    u->links.erase(std::remove(u->links.begin(), u->links.end(), g->id), u->links.end());
    g->links.erase(std::remove(g->links.begin(), g->links.end(), u->id), g->links.end());
}

// ---------------------------------------------------------------------------
// Member lists

namespace {
// The non-empty lines of a member list.
std::vector<std::string> MemberLines(const std::string& members) {
    std::vector<std::string> lines;
    size_t start = 0;
    // CR, LF and CR LF all separate lines. With "ann", CR LF, "bob" the first line ends at 3, the
    // search from 4 finds the LF at once and adds no empty line, and "bob" starts at 5.
    while (start < members.size()) {
        size_t end = members.find_first_of("\r\n", start);
        if (end == std::string::npos) end = members.size();
        // Cut to 255 bytes, the most a length byte can hold: LineToP does not check, and a longer
        // line would overrun its Str255.
        if (end > start) lines.push_back(members.substr(start, std::min<size_t>(end - start, 255)));
        start = end + 1;
    }
    return lines;
}

void LineToP(const std::string& line, unsigned char* out) {
    out[0] = UInt8(line.size());
    memcpy(out + 1, line.data(), line.size());
}
}  // namespace

CUsersAndGroupsDatabase::MembersCheck CUsersAndGroupsDatabase::CheckGroupMembers(const unsigned char* group,
                                                                                 const std::string& members,
                                                                                 std::string* bad) const {
    std::vector<std::string> lines = MemberLines(members);
    for (const std::string& line : lines) {
        Str255 name;
        LineToP(line, name);
        if (FindUser(name) == nullptr) {
            if (bad != nullptr) *bad = line;
            return kUnknownMember;
        }
    }
    // Groups are found in any case: "administrators" names that group too.
    const Record* g = FindGroup(group);
    // An empty list is accepted for another group, but may not clear Administrators.
    if (lines.empty() && g != nullptr && g->id == FindGroupID("Administrators"_p)) return kNoAdministrator;
    return kMembersOkay;
}

CUsersAndGroupsDatabase::MembersCheck CUsersAndGroupsDatabase::SetGroupMembers(const unsigned char* group,
                                                                               const std::string& members,
                                                                               std::string* bad) {
    // Checking every name first keeps the group as it was when one is unknown.
    MembersCheck check = CheckGroupMembers(group, members, bad);
    if (check != kMembersOkay) return check;
    // Counts down because each removal shortens the list; counting up would skip members.
    for (SInt32 n = GetUserCountInGroup(group); n >= 1; n--) {
        Str255 member;
        GetNthUserInGroup(n, group, member);
        RemoveUserFromGroup(member, group);
    }
    for (const std::string& line : MemberLines(members)) {
        Str255 name;
        LineToP(line, name);
        // A name listed twice is refused the second time and so stands once. Each new member goes
        // to the front, so "ann", "bob" ends up as bob, ann.
        AddUserToGroup(name, group);
    }
    return kMembersOkay;
}

Boolean CUsersAndGroupsDatabase::IsLastAdministrator(const unsigned char* user) const {
    const Record* u = FindUser(user);
    // FindGroupID gives 0 when the group is missing; no record has that id, so admins is null and
    // the answer FALSE.
    const Record* admins = FindByID(itsGroups, FindGroupID("Administrators"_p));
    return u != nullptr && admins != nullptr && admins->links.size() == 1 && admins->links[0] == u->id;
}

// ---------------------------------------------------------------------------
// Guest lists

void CUsersAndGroupsDatabase::GetUserGuestList(const unsigned char* user, unsigned char* list) const {
    list[0] = 0;
    const Record* u = FindUser(user);
    if (u == nullptr) return;
    for (const Guest& g : itsGuests)
        if (g.userID == u->id) UString::CopyPString(g.list, list);
}

Boolean CUsersAndGroupsDatabase::SetUserGuestList(const unsigned char* user, const unsigned char* list) {
    const Record* u = FindUser(user);
    if (u == nullptr) return FALSE;
    Str255 clean;
    UString::CopyPString(list, clean);
    // White space goes before the test for empty, so a list of blanks removes the entry just as an
    // empty one does.
    UString::RemoveWhiteSpace(clean);
    for (size_t i = 0; i < itsGuests.size(); i++) {
        if (itsGuests[i].userID != u->id) continue;
        if (clean[0] == 0)
            itsGuests.erase(itsGuests.begin() + SInt32(i));
        else
            UString::CopyPString(clean, itsGuests[i].list);
        return TRUE;
    }
    if (clean[0] != 0) {
        Guest g{};
        g.userID = u->id;
        UString::CopyPString(clean, g.list);
        itsGuests.push_back(g);
    }
    return TRUE;
}

UInt32 CUsersAndGroupsDatabase::GuestPatternSize(const UInt8* low, const UInt8* high) {
    // Counts the addresses in a pattern as the product of its four ranges: 10.0.1-2.0-255 gives 1
    // * 1 * 2 * 256 = 512. The full range is 2^32, one more than a UInt32 holds, so the product is
    // formed in 64 bits and given as 0xFFFFFFFF. No low may exceed its high.
    UInt64 size = 1;
    Boolean all = TRUE;
    for (SInt32 octet = 0; octet < 4; octet++) {
        size *= UInt64(high[octet] - low[octet] + 1);
        if (low[octet] != 0 || high[octet] != 255) all = FALSE;
    }
    return all ? 0xFFFFFFFF : UInt32(std::min<UInt64>(size, 0xFFFFFFFF));
}

Boolean CUsersAndGroupsDatabase::CheckGuestLists(UInt32 address, unsigned char* user) const {
    // For each entry the smallest matching pattern counts, and over the entries the smallest wins,
    // the earlier on a tie. An address that fits one user's range of 256 and another's single
    // address goes to the latter. user stays empty when nothing matches.
    user[0] = 0;
    const Guest* best = nullptr;
    UInt32 bestSize = 0;
    for (const Guest& g : itsGuests) {
        // The password-less administrator stays at the machine, whatever
        // its list was made to say.
        if (address != CUsersAndGroups::kLocalAdminAddress) {
            const Record* u = FindByID(itsUsers, g.userID);
            if (u != nullptr && CUsersAndGroups::IsLocalAdmin(u->name, u->password)) continue;
        }
        Boolean matched = FALSE;
        UInt32 size = 0;
        SInt32 index = 1;
        Str255 part;
        while (UString::GetToken(g.list, ',', part, &index)) {
            UInt8 low[4], high[4];
            // A part that does not parse is passed over here, while CheckGuestListRecords drops
            // the whole entry for it.
            if (!CStreamAccessList::ParseAddress(part, low, high)) continue;
            Boolean inside = TRUE;
            for (SInt32 octet = 0; octet < 4; octet++) {
                // The first octet is the top byte: 0x0A000105 gives 10, 0, 1 and 5 by shifts of
                // 24, 16, 8 and 0.
                UInt8 value = UInt8(address >> (24 - 8 * octet));
                if (value < low[octet] || value > high[octet]) inside = FALSE;
            }
            if (!inside) continue;
            UInt32 s = GuestPatternSize(low, high);
            if (!matched || s < size) size = s;
            matched = TRUE;
        }
        if (!matched) continue;
        if (best == nullptr || size < bestSize) {
            best = &g;
            bestSize = size;
        }
        // No pattern covers less than one address and a tie keeps the earlier entry, so the rest
        // cannot win.
        if (bestSize == 1) break;
    }
    return best != nullptr && FindUserName(best->userID, user);
}

// ---------------------------------------------------------------------------
// XML

void CUsersAndGroupsDatabase::SaveUsersAndGroupsXML(CStream* stream) const {
    stream->Printf("<usersgroups>");
    for (const Record& u : itsUsers) {
        Str255 name, guest;
        // EncodeString works in the given buffer, so a copy is encoded and the record keeps its
        // plain name.
        UString::CopyPString(u.name, name);
        RXMLWriter::EncodeString(name);
        GetUserGuestList(u.name, guest);
        RXMLWriter::EncodeString(guest);
        // Instead of the password just its length is written. The letters u and h keep user and
        // group ids apart, which may be equal.
        stream->Printf("<user id=\"u%lx\" name=\"%#s\" password=\"%d\" guest=\"%#s\"/>", u.id, name,
                       SInt32(u.password[0]), guest);
    }
    for (const Record& g : itsGroups) {
        Str255 name;
        UString::CopyPString(g.name, name);
        RXMLWriter::EncodeString(name);
        stream->Printf("<group id=\"h%lx\" name=\"%#s\">", g.id, name);
        for (UInt32 id : g.links) {
            Str255 member;
            // Links hold ids, so each member's name is looked up, then encoded like the others.
            FindUserName(id, member);
            RXMLWriter::EncodeString(member);
            stream->Printf("%#s\n", member);
        }
        stream->Printf("</group>");
    }
    stream->Printf("</usersgroups>");
}
