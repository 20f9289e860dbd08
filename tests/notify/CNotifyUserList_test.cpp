/*
 * Takes the notification list from loading to saving: what fills it, which ids and values survive,
 * how names are sorted and copied, what it broadcasts and when it is written. The tests work on
 * the fixture's itsList, except the rewrite test, which makes a list for each case so that no
 * dirty mark carries over. That mark ties the parts together: a load that alters the data or a
 * later change sets it, and Poll clears it by writing, timed by the fixture's itsTicks. A user
 * taken out with RemoveUser still exists, and the test disposes of it.
 */
#include "CNotifyUserList.h"

#include <gtest/gtest.h>

#include "CRadioPagerNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CUser.h"
#include "CWeeklySchedule.h"
#include "NotifyFixture.h"
#include "support/SettingsFolder.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

class CNotifyUserListTest : public tqtest::NotifyFixture {};

// Copies the names in list order, counting from 1, so that a comparison checks the sorting as well
// as the contents.
std::vector<std::string> Names(CNotifyUserList* list) {
    std::vector<std::string> names;
    for (SInt32 i = 1; i <= list->GetNumItems(); ++i) names.push_back(P(list->GetUser(i)->GetNamePtr()));
    return names;
}

TEST_F(CNotifyUserListTest, WithNothingStoredTheBuiltInListIsLoaded) {
    itsList->LoadPrefSettings();
    ASSERT_EQ(itsList->GetNumItems(), 1);
    CUser* sounds = itsList->GetUser(1);
    EXPECT_EQ(sounds->GetID(), 374036u);
    EXPECT_EQ(sounds->GetNotifyMethod(), CUser::kMethodSound);
    Str255 text;
    sounds->GetSoundInfo()->GetSound(CSoundNotifier::kDown, text);
    EXPECT_EQ(P(text), "Klaxon");
    sounds->GetSoundInfo()->GetSound(CSoundNotifier::kUp, text);
    EXPECT_EQ(P(text), "Yahoo!");
    EXPECT_EQ(sounds->GetSoundInfo()->GetVolume(CSoundNotifier::kDown), 10) << "256 is the loudest";
    tqtest::TempDir dir;
    // The list is saved and read by xmllint, so the built-in user is checked in its written form
    // too, independently of the program's own parser.
    tqtest::WriteFileBytes(dir.File("list.xml"), ListXML());
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'count(/notificationlist/notification)' " + dir.File("list.xml")), "1");
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'string(//notification/@name)' " + dir.File("list.xml")),
              "Default Sounds");
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'string(//audible/@down)' " + dir.File("list.xml")), "Klaxon");
}

// A stored list is written again at start only when loading changed it: a
// replaced id must reach the store, or it would be new at every start.
TEST_F(CNotifyUserListTest, AStoredListIsRewrittenOnlyWhenAnIDWasReplaced) {
    tqtest::SettingsFolder settings;
    struct Case {
        const char* ids[2];
        // With 11 and 12 nothing changes. With 11 twice the second user needs a new id, and 0 is
        // not accepted as an id, so both of these cases leave the list dirty.
        bool rewritten;
    } cases[] = {{{"11", "12"}, false}, {{"11", "11"}, true}, {{"0", "12"}, true}};
    for (const Case& c : cases) {
        std::string xml = "<notificationlist>";
        for (const char* id : c.ids) xml += std::string("<notification id='") + id + "' name='n" + id + "' method='audible'/>";
        xml += "</notificationlist>";
        Handle stored = NewText(xml);
        gPrefs->SetPrefHandle(CNotifyUserList::kPrefUserListXML, stored);
        XDisposeHandle(stored);
        CNotifyUserList* list = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        list->LoadPrefSettings();
        // A clash of ids costs no user: both are kept, and only the id is replaced.
        EXPECT_EQ(list->GetNumItems(), 2) << xml;
        EXPECT_EQ(bool(list->IsDirty()), c.rewritten) << xml;
        list->Dispose();
    }
}

// Records of every version, written by Python's struct module.
TEST_F(CNotifyUserListTest, OlderRecordsOfEveryVersionLoad) {
    tqtest::TempDir dir;
    // One run of the script writes a file for each version, named "v" and the number, such as v0
    // or v6.
    tqtest::RunOracle(std::string("python3 ") + TQ_TEST_DATA_DIR + "/user_records.py versions " + dir.Path());
    for (int version = 0; version <= 6; ++version) {
        std::string bytes = tqtest::ReadFileBytes(dir.File(tqtest::Cat("v", std::to_string(version))));
        Handle data = NewText(bytes);
        itsList->LoadUserListResource(data);
        XDisposeHandle(data);
        // Each round removes its user at the end, so a count of 1 shows that this version's record
        // alone was loaded.
        ASSERT_EQ(itsList->GetNumItems(), 1) << version;
        CUser* pat = itsList->GetUser(1);
        EXPECT_EQ(pat->GetID(), 77u);
        EXPECT_EQ(P(pat->GetNamePtr()), "Pat");
        EXPECT_EQ(pat->GetNotifyMethod(), CUser::kMethodNetworkPager);
        Str255 text;
        pat->GetMacPagerInfo()->GetSubscriber(text);
        EXPECT_EQ(P(text), "Pat's pager");
        // Version 0 has no signature to offer, so the field reads as 0. Each later check follows
        // the same pattern: below a certain version the default stands, and from that version on
        // the record's own value does.
        EXPECT_EQ(pat->GetMacPagerInfo()->GetServerSignature(), version >= 1 ? 0x584D6163u : 0u) << version;
        pat->GetSoundInfo()->GetSound(CSoundNotifier::kDown, text);
        // Sounds are taken from the record from version 2 on. Older users get the default, Klaxon
        // at volume 10.
        EXPECT_EQ(P(text), version >= 2 ? "Bell" : "Klaxon") << version;
        EXPECT_EQ(pat->GetSoundInfo()->GetVolume(CSoundNotifier::kDown), version >= 2 ? 5 : 10) << version;
        // The schedule is on for users from versions 0 to 3, and off in the test records from
        // version 4 on.
        EXPECT_EQ(pat->GetScheduleAlive(), version < 4) << version;
        pat->GetSoundInfo()->GetSound(CSoundNotifier::kWarning, text);
        EXPECT_EQ(P(text), version >= 5 ? "Wa3" : "") << version;
        if (version >= 5) {
            EXPECT_EQ(pat->GetSoundInfo()->GetVolume(CSoundNotifier::kUp), 1);
            EXPECT_EQ(pat->GetSoundInfo()->GetVolume(CSoundNotifier::kWarning), 10) << "300 is beyond the loudest";
            EXPECT_EQ(pat->GetSoundInfo()->GetVolume(CSoundNotifier::kOK), 1);
        }
        pat->GetTrapInfo()->GetCommunity(text);
        EXPECT_EQ(P(text), version >= 6 ? "s3cret" : "brackenfold") << version;
        // The user has to leave the list before it is disposed of, or the list would keep a
        // pointer to it when the next version loads.
        itsList->RemoveUser(pat);
        pat->Dispose();
    }
}

TEST_F(CNotifyUserListTest, RecordsOfUnknownVersionsAreRefused) {
    tqtest::TempDir dir;
    tqtest::RunOracle(std::string("python3 ") + TQ_TEST_DATA_DIR + "/user_records.py versions " + dir.Path());
    // These are the two neighbours of the accepted range, 0 to 6. Version 7 must be called newer
    // and -1 older, which also shows that the number is read as signed.
    for (int version : {7, -1}) {
        tqtest::CapturingDebug debug;
        Handle data = NewText(tqtest::ReadFileBytes(dir.File(tqtest::Cat("v", std::to_string(version)))));
        itsList->LoadUserListResource(data);
        XDisposeHandle(data);
        EXPECT_EQ(itsList->GetNumItems(), 0);
        EXPECT_TRUE(itsList->IsDirty()) << "so that the empty list is written";
        EXPECT_NE(debug.itsText.find(version > 6 ? "created by a newer version" : "created by an older version"),
                  std::string::npos)
            << debug.itsText;
    }
    // A hostile count or a record cut short throws the stream's error and
    // keeps what was read.
    Handle cut = NewText(std::string("\xF5\x00\x06\xF3\x00\xF5\x7F\xFF\xF7\x00\x00\x00\x01", 13));
    // The handle was built with an explicit length of 13, because the bytes include zeros that
    // would otherwise end the string early. The macro catches the exception, so the handle is
    // still disposed of afterwards.
    EXPECT_XTHROW(itsList->LoadUserListResource(cut), kStreamErrDataEnded);
    XDisposeHandle(cut);
    EXPECT_EQ(itsList->GetNumItems(), 0);
}

TEST_F(CNotifyUserListTest, NamesSortWithoutCaseAndDuplicatesCountUp) {
    AddUser("bob", 1);
    AddUser("Alice", 1);
    AddUser("Carol", 1);
    CUser* second = AddUser("BOB", 4);
    EXPECT_EQ(Names(itsList), (std::vector<std::string>{"Alice", "BOB", "bob", "Carol"})) << "equal names go in front";
    // "BOB" was added last but stands second, directly before the equal "bob".
    EXPECT_EQ(itsList->GetUser(2), second);
    Str255 name;
    UString::CopyPString("Bob"_p, name);
    // DuplicateName changes the buffer in place and adds no user, so "Bob copy" is still free when
    // the copies below are made.
    itsList->DuplicateName(name);
    EXPECT_EQ(P(name), "Bob copy");
    // The search ignores case and stops at the first match. That is "BOB", which is why the copies
    // carry capitals.
    CUser* bob = itsList->FindUserByName("bob"_p);
    CUser* copy = itsList->DuplicateUser(bob);
    EXPECT_EQ(P(copy->GetNamePtr()), "BOB copy");
    // "BOB copy" is taken by now, so a number follows it. Copying the copy continues that count
    // with 2 and does not add a second " copy".
    EXPECT_EQ(P(itsList->DuplicateUser(bob)->GetNamePtr()), "BOB copy1");
    EXPECT_EQ(P(itsList->DuplicateUser(copy)->GetNamePtr()), "BOB copy2");
    EXPECT_NE(copy->GetID(), bob->GetID());
    // A long name is cut to make room for the number.
    std::string longName(255, 'x');
    UString::CopyPString(MakeP(longName).data(), name);
    itsList->AddUser(itsList->NewUser(name));
    itsList->DuplicateName(name);
    // 255 characters is the most a Pascal string can hold. The name is cut to 250 and gets the
    // number straight away, without " copy", for a length of 251.
    EXPECT_EQ(P(name), std::string(250, 'x') + "1");
}

// Records only the codes, in order of arrival. The destructor is protected, so an instance has to
// be made on the heap and ended with Dispose.
class Broadcasts : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 code, void*) override { itsCodes.push_back(code); }
    std::vector<SInt32> itsCodes;

protected:
    ~Broadcasts() override = default;
};

TEST_F(CNotifyUserListTest, ChangesAreBroadcastInOrder) {
    Broadcasts* seen = New<Broadcasts>(&Broadcasts::ICollaborator);
    seen->DependUpon(itsList);
    CUser* ann = AddUser("Ann", CUser::kMethodSound);
    CUser* bea = AddUser("Bea", CUser::kMethodEmail);
    // Ann uses sound and gives 1, 5, 8. Bea uses e-mail and gives only 1 and 8, so 5 marks a sound
    // user joining.
    EXPECT_EQ(seen->itsCodes, (std::vector<SInt32>{1, 5, 8, 1, 8}));
    seen->itsCodes.clear();
    ann->SetNotifyMethod(CUser::kMethodEmail);
    itsList->UpdateUser(ann);
    bea->SetNotifyMethod(CUser::kMethodSound);
    itsList->UpdateUser(bea);
    bea->SetNotifyMethod(CUser::kMethodSound);
    itsList->UpdateUser(bea);
    // Three updates give three codes each, and the middle one tells what became of the sound
    // users: Ann leaves them (6), Bea joins them (5), then Bea stays among them (7).
    EXPECT_EQ(seen->itsCodes, (std::vector<SInt32>{4, 6, 10, 4, 5, 10, 4, 7, 10}));
    seen->itsCodes.clear();
    itsList->RemoveUser(bea);
    itsList->RemoveUser(ann);
    // Bea still uses sound, so her removal includes 6. Ann had moved to e-mail, and hers does not.
    EXPECT_EQ(seen->itsCodes, (std::vector<SInt32>{2, 6, 9, 2, 9}));
    ann->Dispose();
    bea->Dispose();
    seen->Dispose();
}

TEST_F(CNotifyUserListTest, AChangeEveryTickIsWrittenOncePer300Ticks) {
    std::vector<UInt32> writes;
    for (UInt32 tick = 1; tick <= 1000; ++tick) {
        itsTicks.Set(tick);
        itsList->SetDirtyFlag();
        itsList->Poll();
        // The list was made dirty just before Poll, so a clean list here means that this tick
        // wrote it.
        if (!itsList->IsDirty()) writes.push_back(tick);
    }
    // The first save time is the start: the first change goes at once.
    ASSERT_EQ(writes, (std::vector<UInt32>{1, 302, 603, 904}));
    for (size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i] - writes[i - 1], 300u);
}

TEST_F(CNotifyUserListTest, UnknownIDsAreDroppedWithADebugLine) {
    tqtest::CapturingDebug debug;
    MakeMap();
    CRouter* d = Add("127.0.0.6");
    CUserMessage* m = New<CUserMessage>(&CUserMessage::IUserMessage, UInt16(1), d, SInt16(0));
    // No user has this id, so the message reaches nobody, and the debug line is the only trace of
    // it.
    itsList->NotifyByUserID(12345, m);
    m->Dispose();
    EXPECT_NE(debug.itsText.find("CUserList::Unknown user id = 12345"), std::string::npos);
}

}  // namespace
