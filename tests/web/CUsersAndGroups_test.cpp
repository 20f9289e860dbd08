// Users, groups and guest lists over a real preference store, and the
// access lists' questions about users answered through them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

#include "CHandleStream.h"
#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CUsersAndGroupsBuiltin.h"
#include "CUsersAndGroupsDatabase.h"
#include "CUsersAndGroupsFactory.h"
#include "support/SettingsFolder.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// The destructor's body runs before the member folder is destroyed, so the service is disposed
// while the temporary settings folder still exists. Each test, or each case, that makes its own
// Fixture therefore starts with no users left over from the one before.
struct Fixture {
    tqtest::SettingsFolder folder;
    ~Fixture() { CUsersAndGroupsFactory::Dispose(); }
    // The factory is asked on each call and no pointer is held here. A pointer taken before a
    // Dispose or Reload must not be used after it; the tests call Db() or Service() again instead.
    CUsersAndGroupsBuiltin* Service() { return CUsersAndGroupsFactory::GetUsersAndGroups(); }
    CUsersAndGroupsDatabase* Db() { return Service()->GetDatabase(); }
    // Saves, forgets the service and makes it again from the preferences.
    void Reload() {
        // The save has to come first, since the next Service() or Db() call builds its tables from
        // what the preferences hold at that moment.
        CUsersAndGroupsFactory::SavePrefSettings();
        CUsersAndGroupsFactory::Dispose();
    }
    // Returns a copy of the stored bytes, or an empty string when there is no handle. The length
    // comes from the handle and not from a terminator, because the tables are binary and contain
    // zero bytes.
    std::string Pref(SInt16 number) {
        Handle h = folder.Prefs()->GetPrefHandle(number);
        std::string bytes = h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string();
        if (h) XDisposeHandle(h);
        return bytes;
    }
    // Plants raw bytes as a preference. It affects a test only if no service exists yet, so call
    // it before the first Db() or after a Dispose. The handle made here is also disposed here.
    void SetPref(SInt16 number, const std::string& bytes) {
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        folder.Prefs()->SetPrefHandle(number, h);
        XDisposeHandle(h);
    }
};

// The buffer is read only when a guest was found, as it is not initialised; "-" stands for no
// guest.
std::string Guest(CUsersAndGroupsBuiltin* service, UInt32 address) {
    Str255 user;
    return service->IdentifyGuest(address, user) ? P(user) : std::string("-");
}

}  // namespace

// The two literal results pin the stored form itself. A round trip alone would still pass if both
// directions changed together, yet names and passwords already in a preferences file would no
// longer be readable.
TEST(CUsersAndGroups, ScramblesAreFixedAndReversible) {
    Str255 out, back;
    CUsersAndGroupsDatabase::Encode("Administrators"_p, out);
    // The count out[0] + 1 takes in the length byte, so the 14 letters of the name give 15 bytes,
    // the first of them 0e.
    EXPECT_EQ(tqtest::Hex(std::string(reinterpret_cast<char*>(out), out[0] + 1u)), "0e9d50ba70c42f1fb87030e64bb163");
    CUsersAndGroupsDatabase::Encrypt("secret"_p, out);
    EXPECT_EQ(tqtest::Hex(std::string(reinterpret_cast<char*>(out), out[0] + 1u)), "068c1ca14d9f76");
    // The lengths run 0, 51, 102, 153, 204 and 255, which includes both ends of what a Pascal
    // string can hold.
    for (int len = 0; len <= 255; len += 51) {
        Str255 plain;
        plain[0] = UInt8(len);
        // Multiplying by 7 modulo 256 repeats no value within 255 steps, so the longest string
        // holds each byte from 1 to 255 once, with control bytes and bytes above 127 among them.
        for (int i = 1; i <= len; i++) plain[i] = UInt8(i * 7);
        CUsersAndGroupsDatabase::Encrypt(plain, out);
        CUsersAndGroupsDatabase::Decrypt(out, back);
        EXPECT_EQ(P(back), P(plain));
        CUsersAndGroupsDatabase::Encode(plain, out);
        CUsersAndGroupsDatabase::Decode(out, back);
        EXPECT_EQ(P(back), P(plain));
    }
}

TEST(CUsersAndGroups, MembershipPasswordsAndNames) {
    Fixture f;
    CUsersAndGroupsDatabase* db = f.Db();
    // A fresh database: no users and the group "Administrators".
    ASSERT_EQ(db->GetUserCount(), 0);
    ASSERT_EQ(db->GetGroupCount(), 1);
    UInt32 ann = db->AddUser("Ann"_p, "Se7ret"_p);
    ASSERT_NE(ann, 0u);
    UInt32 bob = db->AddUser("bob"_p, ""_p);
    // Both names are matched ignoring case. The same pair in another spelling is then refused as
    // already a member, and an unknown user is refused too.
    EXPECT_TRUE(db->AddUserToGroup("ANN"_p, "administrators"_p));
    EXPECT_FALSE(db->AddUserToGroup("Ann"_p, "Administrators"_p));
    EXPECT_FALSE(db->AddUserToGroup("nobody"_p, "Administrators"_p));

    CUsersAndGroupsBuiltin* s = f.Service();
    EXPECT_TRUE(s->IsGroupMember("ann"_p, "Administrators"_p));
    EXPECT_FALSE(s->IsGroupMember("bob"_p, "Administrators"_p));
    // A name equal to the group's counts, existing or not.
    EXPECT_TRUE(s->IsGroupMember("administrators"_p, "Administrators"_p));
    // FindGroupID heeds case, while FindUserID and AddUserToGroup do not. Code that looks up a
    // group's id must pass the name as it is stored.
    EXPECT_EQ(db->FindGroupID("administrators"_p), 0u);
    EXPECT_NE(db->FindGroupID("Administrators"_p), 0u);
    EXPECT_EQ(db->FindUserID("ANN"_p), ann);

    EXPECT_TRUE(s->AuthenticateUser("ann"_p, "Se7ret"_p));
    // The next three tries differ from the password in one letter's case, by one letter more and
    // by one letter less, so a comparison that ignores case or stops at the shorter length would
    // fail here.
    EXPECT_FALSE(s->AuthenticateUser("ann"_p, "se7ret"_p));
    EXPECT_FALSE(s->AuthenticateUser("ann"_p, "Se7ret!"_p));
    EXPECT_FALSE(s->AuthenticateUser("ann"_p, "Se7re"_p));
    EXPECT_FALSE(s->AuthenticateUser("bob"_p, ""_p));  // an empty password never passes
    EXPECT_FALSE(s->AuthenticateUser("nobody"_p, "x"_p));
    // These static questions take no service. They reach the one the factory holds, which is why
    // they see the users added through db.
    EXPECT_TRUE(CStreamAccessList::IsValidPassword("Ann"_p, "Se7ret"_p));
    EXPECT_TRUE(CStreamAccessList::IsAdministrator("Ann"_p));
    // Ann counts as a web administrator through "Administrators" alone, as "FullWebAccess" does
    // not exist yet. Further down bob gets the same right through "FullWebAccess", and that group
    // gives him no telnet right.
    EXPECT_TRUE(CStreamAccessList::IsWebAdmin("Ann"_p));
    EXPECT_FALSE(CStreamAccessList::IsWebAdmin("bob"_p));
    UInt32 fullWeb = db->AddGroup("FullWebAccess"_p);
    ASSERT_NE(fullWeb, 0u);
    db->AddUserToGroup("bob"_p, "FullWebAccess"_p);
    EXPECT_TRUE(CStreamAccessList::IsWebAdmin("bob"_p));
    EXPECT_FALSE(CStreamAccessList::IsTelnetAdmin("bob"_p));

    // Names already taken, by a user or a group, in any case, are refused.
    tqtest::CapturingDebug debug;
    // A refused add returns 0, which is therefore no valid id. Users and groups share one set of
    // names, so a user cannot take a group's name nor a group a user's, and an empty name is
    // refused as well.
    EXPECT_EQ(db->AddUser("Administrators"_p, "x"_p), 0u);
    EXPECT_EQ(db->AddUser("BOB"_p, "x"_p), 0u);
    EXPECT_EQ(db->AddGroup("ann"_p), 0u);
    EXPECT_EQ(db->AddUser(""_p, "x"_p), 0u);
    EXPECT_FALSE(db->ChangeUser(bob, "fullwebaccess"_p, "x"_p));
    EXPECT_FALSE(db->ChangeGroup(fullWeb, "Ann"_p));
    EXPECT_TRUE(db->ChangeUser(bob, "Bob"_p, "pw"_p));  // its own name in another case
    EXPECT_NE(debug.itsText.find("is already the name of a user or group"), std::string::npos);
    // Still Ann and bob: the refused adds left no record behind, and the renaming changed a record
    // without adding one.
    EXPECT_EQ(db->GetUserCount(), 2);

    // The caller owns the returned handle. A carriage return follows each name, the last one
    // included, and "Bob" shows the spelling given by the renaming above.
    Handle users = s->BuildUserList();
    EXPECT_EQ(std::string(*users, size_t(XGetHandleSize(users))), "Ann\rBob\r");
    XDisposeHandle(users);

    // The XML carries the password's length only, and escapes names.
    db->AddUser("a\"b"_p, "12345"_p);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    db->SaveUsersAndGroupsXML(out);
    Handle xml = out->GetStreamHandle();
    // The text is copied out before the stream is disposed, and the checks then work on the copy.
    std::string text(*xml, size_t(XGetHandleSize(xml)));
    out->Dispose();
    // The 5 is the length of "12345", and the quote inside the name becomes an entity so that it
    // cannot end the attribute.
    EXPECT_NE(text.find("name=\"a&quot;b\" password=\"5\" guest=\"\"/>"), std::string::npos) << text;
    EXPECT_EQ(text.find("12345"), std::string::npos);
    EXPECT_NE(text.find("name=\"Administrators\">Ann\n</group>"), std::string::npos) << text;

    // The id of the removed user is returned, and its memberships go with it: Ann was the only
    // member, so the group is left with none.
    EXPECT_EQ(db->RemoveUser("ann"_p), ann);
    EXPECT_EQ(db->GetUserCountInGroup("Administrators"_p), 0);
}

TEST(CUsersAndGroups, GuestsByTheNarrowestPattern) {
    Fixture f;
    CUsersAndGroupsDatabase* db = f.Db();
    db->AddUser("wide"_p, "x"_p);
    db->AddUser("net"_p, "x"_p);
    db->AddUser("one"_p, "x"_p);
    db->AddUser("net2"_p, "x"_p);
    EXPECT_TRUE(db->SetUserGuestList("wide"_p, "*.*.*.*"_p));
    // Each pattern of a list competes by itself. The user "net" can win an address through its
    // second pattern although its first is wider.
    EXPECT_TRUE(db->SetUserGuestList("net"_p, "192.168.*.*, 10.0.0.*"_p));
    EXPECT_TRUE(db->SetUserGuestList("one"_p, "10.0.0.5"_p));
    EXPECT_TRUE(db->SetUserGuestList("net2"_p, "10.0.0.*"_p));
    EXPECT_FALSE(db->SetUserGuestList("ghost"_p, "1.2.3.4"_p));
    Str255 list;
    db->GetUserGuestList("net"_p, list);
    EXPECT_EQ(P(list), "192.168.*.*,10.0.0.*");  // white space removed

    CUsersAndGroupsBuiltin* s = f.Service();
    // Addresses are numbers with the first part in the highest byte, so 0x0A000005 is 10.0.0.5.
    // All four users match it, and the pattern without a wildcard wins.
    EXPECT_EQ(Guest(s, 0x0A000005), "one");
    EXPECT_EQ(Guest(s, 0x0A000006), "net");   // ties keep the earlier record
    EXPECT_EQ(Guest(s, 0xC0A80101), "net");
    EXPECT_EQ(Guest(s, 0x08080808), "wide");  // "*.*.*.*" is the largest
    db->SetUserGuestList("wide"_p, ""_p);
    EXPECT_EQ(Guest(s, 0x08080808), "-");
    db->RemoveUser("one"_p);
    // With "one" gone, "net" and "net2" tie on 10.0.0.* and the earlier record is found again.
    EXPECT_EQ(Guest(s, 0x0A000005), "net");
}

// The local administrator ("Admin" without a password) is a guest of
// 127.0.0.1 alone, however wide its list; a narrower guest of the address
// or a wider one is found instead. With a password it is a user as any.
TEST(CUsersAndGroups, ThePasswordlessAdminIsAGuestOf127001Only) {
    Fixture f;
    CUsersAndGroupsDatabase* db = f.Db();
    db->AddUser("ADMIN"_p, ""_p);
    db->AddUser("wide"_p, "x"_p);
    EXPECT_TRUE(db->SetUserGuestList("ADMIN"_p, "127.0.0.1,10.0.0.*"_p));
    EXPECT_TRUE(db->SetUserGuestList("wide"_p, "*.*.*.*"_p));
    CUsersAndGroupsBuiltin* s = f.Service();
    struct Case {
        UInt32 address;
        const char* guest;
    } cases[] = {{0x7F000001, "ADMIN"}, {0x0A000001, "wide"}, {0x7F000002, "wide"}, {0x00000000, "wide"}};
    for (const Case& c : cases) EXPECT_EQ(Guest(s, c.address), c.guest) << std::hex << c.address;
    db->SetUserGuestList("wide"_p, ""_p);
    EXPECT_EQ(Guest(s, 0x0A000001), "-");
    EXPECT_TRUE(CUsersAndGroups::IsLocalAdmin("admin"_p, ""_p));
    EXPECT_FALSE(CUsersAndGroups::IsLocalAdmin("Admin"_p, "pw"_p));
    EXPECT_FALSE(CUsersAndGroups::IsLocalAdmin("Admins"_p, ""_p));
    // Only the password changes here. The guest list set earlier stays, and its 10.0.0.* now
    // counts.
    db->ChangeUser(db->FindUserID("ADMIN"_p), "ADMIN"_p, "pw"_p);
    EXPECT_EQ(Guest(s, 0x0A000001), "ADMIN");
}

TEST(CUsersAndGroups, TablesSurviveThePreferencesAndDamageIsRepaired) {
    Fixture f;
    f.Db()->AddUser("ann"_p, "topsecret"_p);
    f.Db()->AddGroup("ops"_p);
    f.Db()->AddUserToGroup("ann"_p, "ops"_p);
    f.Db()->SetUserGuestList("ann"_p, "127.0.0.2"_p);
    // Removed before the save, so that finding the group after the reload shows it was added on
    // loading and not read back.
    f.Db()->RemoveGroup("Administrators"_p);
    f.Reload();
    // Reload leaves the saved tables in the preference store; this writes the store out so that
    // the file read next holds them.
    f.folder.Prefs()->WritePrefsToDisk();
    // Neither the password nor the name is in the file in the clear, and
    // the file is the daemon's alone.
    std::string file = tqtest::ReadFileBytes(f.folder.Item("Topowatcher Prefs"));
    EXPECT_EQ(file.find("topsecret"), std::string::npos);
    EXPECT_EQ(file.find("ann"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(f.folder.Item("Topowatcher Prefs").c_str(), &st), 0);
    // The mask keeps the permission bits alone; 0600 lets the owner read and write and gives group
    // and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CUsersAndGroupsDatabase* db = f.Db();
    EXPECT_TRUE(db->IsGroupMember("ANN"_p, "ops"_p));
    EXPECT_NE(db->FindGroupID("Administrators"_p), 0u);  // re-added
    EXPECT_TRUE(f.Service()->AuthenticateUser("ann"_p, "topsecret"_p));
    EXPECT_EQ(Guest(f.Service(), 0x7F000002), "ann");
    // A sound users table is kept as raw bytes for the damage below. The service is then disposed,
    // so that the next Db() has to read the planted tables.
    std::string users = f.Pref(CUsersAndGroupsDatabase::kPrefUsers);
    CUsersAndGroupsFactory::Dispose();

    // Damaged tables: cut short, a count past the end, a zero id, a guest
    // list of a missing user and one that does not parse.
    tqtest::CapturingDebug debug;
    // Three bytes less leave the only user record incomplete, so it is dropped and the count below
    // is 0.
    f.SetPref(CUsersAndGroupsDatabase::kPrefUsers, users.substr(0, users.size() - 3));
    // The table claims five records, but only four bytes follow, a zero id. The explicit length is
    // needed because a plain C string would end at the first zero byte.
    f.SetPref(CUsersAndGroupsDatabase::kPrefGroups, std::string("\x00\x00\x00\x05\x00\x00\x00\x00", 8));
    // Two records: id 99 (0x63) with the one-letter list "A", then id 100 (0x64) with a list of
    // length 0. That makes 4 + 4 + 2 + 4 + 1 = 15 bytes.
    f.SetPref(CUsersAndGroupsDatabase::kPrefGuestLists,
              std::string("\x00\x00\x00\x02\x00\x00\x00\x63\x01\x41\x00\x00\x00\x64\x00", 15));
    db = f.Db();
    EXPECT_EQ(db->GetUserCount(), 0);
    EXPECT_EQ(db->GetGroupCount(), 1);
    EXPECT_NE(db->FindGroupID("Administrators"_p), 0u);
    EXPECT_NE(debug.itsText.find("the users table of the preferences is damaged"), std::string::npos);
    EXPECT_NE(debug.itsText.find("the groups table of the preferences is damaged"), std::string::npos);
    EXPECT_NE(debug.itsText.find("user 99 removed\r"), std::string::npos) << debug.itsText;
    EXPECT_EQ(Guest(f.Service(), 0x7F000002), "-");
}

// A stored table of (id, links, name) records; users get the password "pw".
std::string StoredTable(const std::vector<std::tuple<UInt32, std::vector<UInt32>, std::string>>& records,
                        Boolean users) {
    std::string out;
    // Writes the highest byte first whatever the machine's own order: 258 becomes 00 00 01 02.
    auto putLong = [&out](UInt32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
    };
    putLong(UInt32(records.size()));
    for (const auto& [id, links, name] : records) {
        putLong(id);
        // Links are ids in the other table: groups for a user, users for a group. The record {3,
        // {}, "bob"} starts with 00 00 00 03 and 00 00 00 00, followed directly by its name.
        putLong(UInt32(links.size()));
        for (UInt32 link : links) putLong(link);
        Str255 scrambled;
        CUsersAndGroupsDatabase::Encode(MakeP(name).data(), scrambled);
        out.append(reinterpret_cast<char*>(scrambled), scrambled[0] + 1u);
        // Names go through Encode and passwords through Encrypt, and the two are not
        // interchangeable. A group has the second string too, an empty one, so both tables share
        // one record layout.
        CUsersAndGroupsDatabase::Encrypt(users ? "pw"_p : ""_p, scrambled);
        out.append(reinterpret_cast<char*>(scrambled), scrambled[0] + 1u);
    }
    return out;
}

TEST(CUsersAndGroups, ARepeatedStoredNameIsDamage) {
    struct Case {
        const char* what;
        std::vector<std::tuple<UInt32, std::vector<UInt32>, std::string>> users, groups;
        const char* kept;     // "users | groups" in their order
        const char* damaged;  // the table reported
    };
    // Reading ends at the first record whose name is taken; those before it stay, those after it
    // go. In "user twice" ANN repeats ann, so bob is lost as well, and the group's link to user 2
    // is dropped, leaving ann its only member. In "group twice" the second OPS goes, and the
    // missing "Administrators" is added behind ops. A built-in group stored in another case is not
    // kept: a new one without members takes its place.
    const Case cases[] = {
        {"user twice", {{1, {9}, "ann"}, {2, {9}, "ANN"}, {3, {}, "bob"}}, {{9, {1, 2}, "Administrators"}},
         "ann | Administrators:ann", "users"},
        {"group named as a user", {{1, {8}, "ann"}}, {{9, {}, "Administrators"}, {8, {1}, "Ann"}, {7, {}, "ops"}},
         "ann | Administrators", "groups"},
        {"group twice", {{1, {8, 7}, "ann"}}, {{8, {1}, "ops"}, {7, {1}, "OPS"}}, "ann | ops:ann Administrators",
         "groups"},
        {"user named as the built-in group", {{1, {}, "ann"}, {2, {}, "administrators"}}, {},
         "ann | Administrators", "users"},
        {"built-in group in another case", {{1, {5}, "ann"}}, {{5, {1}, "ADMINISTRATORS"}},
         "ann | Administrators", "groups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.SetPref(CUsersAndGroupsDatabase::kPrefUsers, StoredTable(c.users, TRUE));
        f.SetPref(CUsersAndGroupsDatabase::kPrefGroups, StoredTable(c.groups, FALSE));
        // The capture must exist before Db() is called, since the damage is reported while the
        // tables are loaded.
        tqtest::CapturingDebug debug;
        CUsersAndGroupsDatabase* db = f.Db();
        std::string kept;
        Str255 name, member;
        for (SInt32 n = 1; n <= db->GetUserCount(); n++) {
            db->GetNthUser(n, name);
            kept += tqtest::Cat(n > 1 ? " " : "", P(name));
        }
        kept += " |";
        for (SInt32 n = 1; n <= db->GetGroupCount(); n++) {
            db->GetNthGroup(n, name);
            kept += tqtest::Cat(" ", P(name));
            for (SInt32 m = 1; m <= db->GetUserCountInGroup(name); m++) {
                // The member needs a buffer of its own, because name still holds the group for the
                // loop's condition and the next call.
                db->GetNthUserInGroup(m, name, member);
                kept += tqtest::Cat(m == 1 ? ":" : ",", P(member));
            }
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_NE(debug.itsText.find(std::string("the ") + c.damaged + " table of the preferences is damaged"),
                  std::string::npos)
            << debug.itsText;
        // A look-up by name and the memberships agree on one record.
        EXPECT_EQ(db->IsGroupMember("ann"_p, "Administrators"_p), db->GetUserCountInGroup("Administrators"_p) == 1);
    }
}

TEST(CUsersAndGroups, AccessListsAskTheServiceAboutUsers) {
    Fixture f;
    CUsersAndGroupsDatabase* db = f.Db();
    db->AddUser("ann"_p, "x"_p);
    db->AddUser("bob"_p, "x"_p);
    db->AddUserToGroup("ann"_p, "Administrators"_p);
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    // The arguments are the action, the address pattern, whether a log-in is required, the kind of
    // name, the name, and read-write access. Had this entry counted, bob would get read-write
    // access below, and he does not.
    list->AddPermission(kAllow, "*.*.*.*"_p, FALSE, kUser, "bob"_p, TRUE);           // needs no log-in: ignored
    list->AddPermission(kDeny, "*.*.*.*"_p, TRUE, kUser, "bob"_p, TRUE);             // deny: ignored
    list->AddPermission(kAllow, "10.0.0.1"_p, TRUE, kGroup, "Administrators"_p, TRUE);
    list->AddPermission(kAllow, "10.0.0.1"_p, TRUE, kUser, "BOB"_p, FALSE);
    Boolean rw = TRUE;
    EXPECT_TRUE(list->IsPermitted("ann"_p, &rw));
    EXPECT_TRUE(rw);
    // This match comes from the entry "BOB", so names are compared ignoring case. It also turns rw
    // from TRUE to FALSE, which shows that the call writes the answer.
    EXPECT_TRUE(list->IsPermitted("bob"_p, &rw));
    EXPECT_FALSE(rw);
    EXPECT_FALSE(list->IsPermitted("carl"_p, &rw));
    EXPECT_FALSE(list->IsPermitted(""_p, &rw));

    // The XML forms name users and groups by id, and read ids back.
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    list->SaveShortXML(out);
    Handle xml = out->GetStreamHandle();
    std::string text(*xml, size_t(XGetHandleSize(xml)));
    out->Dispose();
    Str255 id;
    // In the XML a user is the letter u and its id in hexadecimal, so an id of 26 would be written
    // "u1a".
    UString::Printf(id, "u%x", db->FindUserID("bob"_p));
    EXPECT_NE(text.find("<access user=\"" + P(id) + "\" readwrite=\"false\"/>"), std::string::npos) << text;
    std::string in = "<accesslist><access address='1.2.3.4' user='" + P(id) +
                     "' usertype='user' requireauth='true'/><access address='1.2.3.4' user='u0'/></accesslist>";
    Handle h = XNewHandle(in.data(), SInt32(in.size()));
    list->LoadXML(h);
    XDisposeHandle(h);
    Str255 name;
    list->NthUserName(1, name);
    EXPECT_EQ(P(name), "bob");
    list->NthUserName(2, name);
    // No user has the id 0, so the text is kept as the name. That it stands second also shows that
    // loading replaced the four earlier entries, the second of which named bob.
    EXPECT_EQ(P(name), "u0");
    list->Dispose();
}

// Member lists as the editors send them: one name per line, read whole or
// not at all; "Administrators" never left without a member.
TEST(CUsersAndGroups, MemberListsAreOneNamePerLineAndKeepAnAdministrator) {
    Fixture f;
    CUsersAndGroupsDatabase* db = f.Db();
    db->AddUser("ann"_p, "pw"_p);
    db->AddUser("bob"_p, "pw"_p);
    // A name with a comma in it shows that commas do not separate members; only line ends do.
    db->AddUser("a,b"_p, "pw"_p);
    db->AddGroup("Ops"_p);
    using Check = CUsersAndGroupsDatabase::MembersCheck;
    // The cases share one database and build on each other, so their order matters. After the
    // first, "Administrators" holds ann, and each refused list must leave exactly that:
    // "bob\nghost\n" does not add bob, although bob exists. Blank lines count for nothing, so a
    // list of line ends alone is refused as one without an administrator, while "Ops" may be
    // emptied.
    struct Case {
        const char* group;
        std::string members;
        Check check;
        std::string bad;
        std::vector<std::string> after;  // the members, newest first
    } cases[] = {
        {"Administrators", "ann\n", Check::kMembersOkay, "", {"ann"}},
        {"Administrators", "ann,bob", Check::kUnknownMember, "ann,bob", {"ann"}},
        {"Administrators", "ann, bob\n", Check::kUnknownMember, "ann, bob", {"ann"}},
        {"Administrators", "bob\nghost\n", Check::kUnknownMember, "ghost", {"ann"}},
        {"Administrators", "", Check::kNoAdministrator, "", {"ann"}},
        {"administrators", "\r\n\n", Check::kNoAdministrator, "", {"ann"}},
        {"Administrators", "ANN\r\nbob", Check::kMembersOkay, "", {"bob", "ann"}},
        {"Ops", "a,b\n", Check::kMembersOkay, "", {"a,b"}},
        {"Ops", "", Check::kMembersOkay, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + (": " + c.members));
        // The "-" shows whether the string was touched: it is to be replaced only for an unknown
        // member, by the whole line that named no user.
        std::string bad = "-";
        EXPECT_EQ(db->SetGroupMembers(MakeP(c.group).data(), c.members, &bad), c.check);
        EXPECT_EQ(bad, c.check == Check::kUnknownMember ? c.bad : "-");
        std::vector<std::string> members;
        for (SInt32 n = 1; n <= db->GetUserCountInGroup(MakeP(c.group).data()); ++n) {
            Str255 name;
            db->GetNthUserInGroup(n, MakeP(c.group).data(), name);
            members.push_back(P(name));
        }
        EXPECT_EQ(members, c.after);
    }

    // Only the last member of "Administrators" holds it up.
    EXPECT_FALSE(db->IsLastAdministrator("ann"_p));
    // The list replaces the members and does not add to them, so ann is out and bob remains alone.
    // A caller that does not want the faulty name may pass a null pointer.
    ASSERT_EQ(db->SetGroupMembers("Administrators"_p, "bob", nullptr), Check::kMembersOkay);
    EXPECT_TRUE(db->IsLastAdministrator("BOB"_p));
    // Being no member is enough for a no, whether the user exists, as ann does, or not.
    EXPECT_FALSE(db->IsLastAdministrator("ann"_p));
    EXPECT_FALSE(db->IsLastAdministrator("ghost"_p));
}
