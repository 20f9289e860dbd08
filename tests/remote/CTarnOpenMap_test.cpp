// The edit lock of an open map, decided without a server: two connections
// that never connected (each with a serial of its own) over one small map.
// Who owns the lock follows the serial and the name it was granted under,
// never the name alone and never the serial alone.
#include <gtest/gtest.h>

#include <string>

#include "CTarnConnection.h"
#include "CTarnOpenMap.h"
#include "TestSupport.h"
#include "support/MapFixture.h"
#include "support/TestMapDoc.h"
#include "support/Unconnected.h"

namespace {

// googletest builds a new fixture for each test, so a lock left behind by one test can't reach
// another. Within a single test the map is shared, and the test has to clear the lock itself.
class CTarnOpenMapLockTest : public ::testing::Test {
protected:
    // The user list goes into gUserList before the document and the map are made, and the
    // connections come later still, in the test body. The map is built over the document, so the
    // document has to exist first.
    void SetUp() override {
        itsUsers = New<tqtest::FakeUserList>(&tqtest::FakeUserList::IUserList);
        gUserList = itsUsers;
        itsDoc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
        itsMap = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, RTQDoc(itsDoc));
    }
    // Tears down in the reverse order: the map goes before the document it was built over, and
    // gUserList is cleared before its list is disposed, so the global never points at a disposed
    // object.
    void TearDown() override {
        itsMap->Dispose();
        itsDoc->Dispose();
        gUserList = nullptr;
        itsUsers->Dispose();
    }
    // Sets names and level independently, with no password or server involved. That lets a row
    // keep a name while the level no longer backs it, as after a log-out.
    static void LogIn(tarntest::Unconnected& c, TarnAuthLevel level, const std::string& base, const std::string& super) {
        c.itsConnection->SetBaseUserName(tqtest::MakeP(base).data());
        c.itsConnection->SetSuperUserName(tqtest::MakeP(super).data());
        c.itsConnection->SetAuthLevel(level);
    }
    // CheckLockOwner's answer: what it wrote for the event, "" when it let
    // the connection through without a word.
    std::string Check(tarntest::Unconnected& c, bool* passed) {
        c.itsEvent->Reset();
        // The increment comes first, so itsID still holds this event's ID afterwards, and the
        // caller can build the expected reply from it.
        c.itsEvent->SetEventID(++c.itsID);
        *passed = itsMap->CheckLockOwner(c.itsEvent);
        return c.Output();
    }
    tqtest::FakeUserList* itsUsers = nullptr;
    tqtest::MapDoc* itsDoc = nullptr;
    CTarnOpenMap* itsMap = nullptr;
};

TEST_F(CTarnOpenMapLockTest, OnlyTheGrantedConnectionStillLoggedInUnderTheGrantedNameOwnsTheLock) {
    enum Holder { kNobody, kAsker, kOther, kConsole };
    // Forty characters, so that its first 31 form a different, shorter name that a truncating
    // comparison would wrongly accept.
    const std::string longName(40, 'n');
    struct Row {
        const char* what;
        Holder holder;
        // Read only for kAsker and kOther; the nobody and console rows leave it empty.
        std::string grantedAs;
        // The asking connection's log-in now.
        TarnAuthLevel level;
        std::string base, super;
        bool owner;
        // The 401's text; empty for the owner, who hears nothing.
        std::string refusal;
    };
    const std::string byAnn = "Map 'Map' already locked by ann.";
    // The level decides which kept names count. With ann and root both set, a grant to root holds
    // at the super level but is refused at the base level, while a grant to ann holds at both. At
    // level none even a matching name is refused.
    const Row rows[] = {
        {"unlocked", kNobody, "", kTarnAuthLevelBase, "ann", "", false, "Map 'Map' is not locked."},
        {"the holder as granted", kAsker, "ann", kTarnAuthLevelBase, "ann", "", true, ""},
        {"the granted name in other letters", kAsker, "ann", kTarnAuthLevelBase, "ANN", "", true, ""},
        {"logged out and in again as another user", kAsker, "ann", kTarnAuthLevelBase, "bob", "", false, byAnn},
        {"logged out, the name still kept", kAsker, "ann", kTarnAuthLevelNone, "ann", "", false, byAnn},
        {"granted as the super-user", kAsker, "root", kTarnAuthLevelSuper, "ann", "root", true, ""},
        {"the super-user gone, the name still kept", kAsker, "root", kTarnAuthLevelBase, "ann", "root", false,
         "Map 'Map' already locked by root."},
        {"granted as the base user, a super-user since", kAsker, "ann", kTarnAuthLevelSuper, "ann", "root", true, ""},
        {"another connection of the same user", kOther, "ann", kTarnAuthLevelBase, "ann", "", false, byAnn},
        {"the console", kConsole, "", kTarnAuthLevelBase, "ann", "", false, "Map 'Map' already locked by [Console]."},
        {"a holder's name with markup", kOther, "a<b&c", kTarnAuthLevelBase, "ann", "", false,
         "Map 'Map' already locked by a&lt;b&amp;c."},
        {"a name longer than 31 characters", kAsker, longName, kTarnAuthLevelBase, longName, "", true, ""},
        {"the first 31 characters of a longer holder's name", kAsker, longName,
         kTarnAuthLevelBase, longName.substr(0, 31), "", false, "Map 'Map' already locked by " + longName + "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh connections for each row, so no log-in carries over from the row before.
        tarntest::Unconnected asker, other;
        // With equal serials, the row for another connection of the same user would prove nothing.
        ASSERT_NE(asker.itsConnection->GetSerial(), other.itsConnection->GetSerial());
        LogIn(asker, row.level, row.base, row.super);
        // The other connection is ann in every row, even where the lock is granted as a<b&c, so
        // that refusal shows the name comes from the grant and not from the holder's log-in.
        LogIn(other, kTarnAuthLevelBase, "ann", "");
        switch (row.holder) {
            case kNobody: itsMap->SetLockOwner(nullptr, nullptr); break;
            case kAsker: itsMap->SetLockOwner(asker.itsConnection, tqtest::MakeP(row.grantedAs).data()); break;
            case kOther: itsMap->SetLockOwner(other.itsConnection, tqtest::MakeP(row.grantedAs).data()); break;
            case kConsole:
                itsMap->SetLockOwner(nullptr, nullptr);
                ASSERT_TRUE(itsMap->ConsoleAcquireLock(nullptr, FALSE));
                break;
        }
        EXPECT_EQ(bool(itsMap->IsLocked()), row.holder != kNobody);
        // IsLockOwner and CheckLockOwner are asked separately and must give the same verdict.
        EXPECT_EQ(bool(itsMap->IsLockOwner(asker.itsConnection)), row.owner);
        bool passed = false;
        const std::string reply = Check(asker, &passed);
        EXPECT_EQ(passed, row.owner);
        if (row.owner)
            EXPECT_EQ(reply, "");
        else
            EXPECT_EQ(reply, tarntest::Reply(asker.itsID, 401, row.refusal));
        // A release by anyone but the owner leaves the lock where it was.
        itsMap->ReleaseLock(asker.itsConnection);
        // For the holder as granted this expects true && !true, so unlocked; for another
        // connection of the same user, true && !false, so still locked.
        EXPECT_EQ(bool(itsMap->IsLocked()), row.holder != kNobody && !row.owner);
        // Refused rows leave the lock held, perhaps by a connection about to go out of scope, so
        // it is cleared before the next row.
        itsMap->SetLockOwner(nullptr, nullptr);
    }
    // The lock was just cleared with a null holder, so this also shows that a null connection
    // doesn't match an unheld lock.
    EXPECT_FALSE(itsMap->IsLockOwner(nullptr));
}

}  // namespace
