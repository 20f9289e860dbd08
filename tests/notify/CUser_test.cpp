/*
 * Checks recipients from the notification they are given through to the log lines and the saved
 * users file. Notify() is judged by the lines it leaves once the schedule, the quiet period and
 * the paging switch have been applied. The last two belong to CUser as a whole, so a test that
 * loops over recipients has to undo them between rounds. The XML tests load a list from text, save
 * it and compare, with xmllint as a second reader. Copies, the default message templates and the
 * binary record are covered at the end.
 */
#include "CUser.h"

#include <gtest/gtest.h>

#include "CAppleEventNotifier.h"
#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CPagerNotifier.h"
#include "CRadioPagerNotifier.h"
#include "CSMTPMailNotifier.h"
#include "CSNMPTrapNotifier.h"
#include "CSoundNotifier.h"
#include "CUserMessage.h"
#include "CWeeklySchedule.h"
#include "NotifyFixture.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

class CUserTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        MakeMap();
        itsDevice = Add("127.0.0.5", kPing, "gw");
        itsMessage = New<CUserMessage>(&CUserMessage::IUserMessage, UInt16(CUserMessage::kEventDown),
                                       static_cast<CRouter*>(itsDevice), SInt16(0));
    }
    void TearDown() override {
        // The message was built on the device, so it is released before the base fixture is torn
        // down.
        CObject::ForgetCObject(&itsMessage);
        NotifyFixture::TearDown();
    }
    CRouter* itsDevice = nullptr;
    CUserMessage* itsMessage = nullptr;
};

// kOffSchedule does not appear in the table below; it goes to the seven methods that a case is not
// about. kDelivered changes no setting, so the notification runs on to its channel.
enum Situation { kOffSchedule, kQuiet, kPagingOff, kDelivered };

// Every method in every situation, with exactly the lines it writes. This
// platform has no channel that accepts a message yet: every delivery but
// the sound's (which plays nothing and reports no error) fails with -1.
TEST_F(CUserTest, EveryMethodWritesItsLinesInEverySituation) {
    // Paging off stops methods 3, 6 and 7. Methods 1 and 8 go on to the delivery attempt and write
    // the same line as in kDelivered.
    struct Case {
        SInt16 method;
        Situation situation;
        std::vector<std::string> lines;
    } cases[] = {
        {1, kQuiet, {"ntfy  Silenced email notification to \"Ann\"."}},
        {1, kPagingOff, {"ERR!  Failed to send email notification to \"Ann\" for \"Down: 127.0.0.5\" event.  Check email "
                         "configuration. (err = -1)"}},
        {1, kDelivered, {"ERR!  Failed to send email notification to \"Ann\" for \"Down: 127.0.0.5\" event.  Check email "
                         "configuration. (err = -1)"}},
        {2, kQuiet, {"ntfy  Silenced apple event notification to \"Ann\"."}},
        {2, kDelivered, {"ERR!  Failed to send apple event notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {3, kQuiet, {"ntfy  Silenced pager message notification to \"Ann\"."}},
        {3, kPagingOff, {"ntfy  Silenced pager message notification to \"Ann\". Paging is disabled."}},
        {3, kDelivered, {"ERR!  Failed to send pager notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {4, kQuiet, {"****  Silenced sound notification to \"Ann\"."}},
        {4, kDelivered, {}},
        {5, kQuiet, {"ntfy  Silenced SNMP trap notification to \"Ann\"."}},
        {5, kDelivered, {"ERR!  Failed to send SNMP trap notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {6, kQuiet, {"ntfy  Silenced pager message notification to \"Ann\"."}},
        {6, kPagingOff, {"ntfy  Silenced pager message notification to \"Ann\". Paging is disabled."}},
        {6, kDelivered, {"ERR!  Failed to send pager notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {7, kPagingOff, {"ntfy  Silenced pager message notification to \"Ann\". Paging is disabled."}},
        {7, kDelivered, {"ERR!  Failed to send pager notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {8, kQuiet, {"ntfy  Silenced WinPopup notification to \"Ann\"."}},
        {8, kPagingOff, {"ERR!  Failed to send WinPopup notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
        {8, kDelivered, {"ERR!  Failed to send WinPopup notification to \"Ann\" for \"Down: 127.0.0.5\". (err = -1)"}},
    };
    // The 20 cases each run through eight fresh recipients, 160 in all: the method under test gets
    // the situation, and the other seven are off schedule and must write nothing.
    for (const Case& c : cases) {
        for (SInt16 m = 1; m <= 8; ++m) {
            CUser* user = AddUser("Ann", m);
            Situation situation = m == c.method ? c.situation : kOffSchedule;
            if (situation == kOffSchedule) user->SetScheduleAlive(FALSE);
            if (situation == kQuiet) CUser::StartQuietPeriod(5);
            if (situation == kPagingOff) CUser::SetPagingEnabled(FALSE);
            // Starting a quiet period writes a line of its own, which must not be counted as the
            // notification's.
            TakeLines();
            user->Notify(itsMessage);
            std::vector<std::string> lines = TakeLines();
            if (situation == kOffSchedule)
                EXPECT_TRUE(lines.empty()) << "method " << m << " off schedule";
            else
                EXPECT_EQ(lines, c.lines) << "method " << m << " situation " << situation;
            // Both settings are static and outlive the recipient; left as they are, they would
            // silence the next one too.
            CUser::EndQuietPeriod();
            CUser::SetPagingEnabled(TRUE);
            // The recipient leaves the list before it is disposed of, so that the list does not
            // keep a pointer to a dead object.
            itsList->RemoveUser(user);
            user->Dispose();
        }
    }
}

TEST_F(CUserTest, PagingOffSilencesPagersEvenInAQuietPeriod) {
    CUser* user = AddUser("Ann", CUser::kMethodModemPager);
    CUser::StartQuietPeriod(1);
    EXPECT_EQ(TakeLines().size(), 1u) << "the quiet period's own line";
    CUser::SetPagingEnabled(FALSE);
    // Both reasons for silence hold at this point; the words "Paging is disabled." in the line
    // show that the paging switch is the one reported.
    user->Notify(itsMessage);
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"ntfy  Silenced pager message notification to \"Ann\". Paging is disabled."});
    // No minutes, no quiet period: what an operator typed never asserts.
    CUser::EndQuietPeriod();
    CUser::StartQuietPeriod(0);
    CUser::StartQuietPeriod(-5);
    EXPECT_FALSE(CUser::IsQuietPeriod());
    EXPECT_TRUE(TakeLines().empty());
}

// A recipient whose schedule turns on hears the present problems of the
// devices of every open map, found through the device list; a map that was
// never opened is not asked.
TEST_F(CUserTest, ARecipientThatBecomesActiveHearsTheOpenMapsProblems) {
    CUser* ann = AddUser("Ann", CUser::kMethodEmail);
    ann->SetScheduleAlive(FALSE);
    // This poll takes in the inactive state, so that the later one sees the schedule change from
    // off to on.
    ann->Poll();
    itsDispatcher->DependUponInternet(itsMap);
    CDeviceList::MakeGlobal();
    CInternet* open = itsMap;
    CRouter* down = Add("127.0.0.6", kPing, "down");
    CInternet* closed = New<CInternet>(&CInternet::IInternet, RTQDoc());
    // Add() works on itsMap, so the pointer is switched for one device and then put back for the
    // fixture.
    itsMap = closed;
    CRouter* unseen = Add("127.0.0.7", kPing, "unseen");
    itsMap = open;
    // All three devices get the same filter for Ann, so state and map are what separate them:
    // itsDevice is not down, unseen is down but in a map that is not open, and down alone is left
    // to report.
    for (CRouter* d : {itsDevice, down, unseen}) d->GetUserList()->AddUserFilter(ann->GetID(), RUserFilter{1, 0, 0, 0});
    down->SetStatusDOWN();
    unseen->SetStatusDOWN();
    TakeLines();

    ann->SetScheduleAlive(TRUE);
    ann->Poll();
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"ERR!  Failed to send email notification to \"Ann\" for \"Down: "
                                                    "127.0.0.6\" event.  Check email configuration. (err = -1)"});
    // Only a change of the schedule asks again.
    ann->Poll();
    EXPECT_TRUE(TakeLines().empty());
    CDeviceList::DisposeGlobal();
    // The test made this map beside the fixture's own, so it disposes of it itself.
    closed->Dispose();
}

TEST_F(CUserTest, QuietPeriodEndsOnTheDateClock) {
    CUser::StartQuietPeriod(2);
    std::vector<std::string> lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    // The first 39 characters are fixed text; the end time behind them depends on the clock and is
    // not compared.
    EXPECT_EQ(lines[0].substr(0, 39), "****  Silenced all notifications until ");
    EXPECT_TRUE(CUser::IsQuietPeriod());
    // Two minutes are 120 seconds and the end is inclusive: second 120 is still quiet, second 121
    // is not.
    AtSecond(120);
    EXPECT_TRUE(CUser::IsQuietPeriod()) << "the last second still counts";
    AtSecond(121);
    EXPECT_FALSE(CUser::IsQuietPeriod());
    // A period that would run past the end of the date range ends there.
    CUser::StartQuietPeriod(0x7FFFFFFF);
    // 0x7FFFFFFF minutes are 128,849,018,820 seconds, more than 32 bits hold. A sum that wrapped
    // could land in the past and end the period at once.
    EXPECT_TRUE(CUser::IsQuietPeriod());
}

// The lookups are static, so they need no fixture, map or recipient. A name that is not known
// gives 0, which is no method's number.
TEST(CUserStatic, MethodNamesAndIcons) {
    EXPECT_EQ(CUser::LookupMethod("winpopup"_p), 8);
    EXPECT_EQ(CUser::LookupMethod("smtpmail"_p), 1);
    EXPECT_EQ(CUser::LookupMethod("SMTPMAIL"_p), 0) << "case matters";
    Str255 name;
    CUser::LookupMethod(3, name);
    EXPECT_EQ(P(name), "macpager");
    EXPECT_EQ(CUser::LookupIconID(7, TRUE), 5006);
    EXPECT_EQ(CUser::LookupIconID(4, FALSE), 4001);
    EXPECT_EQ(CUser::LookupIconID(8, TRUE), 5000);
}

// A recipient with all eight children, none at its default.
const char kFull[] =
    "<notificationlist><notification id='4242' name='Ann &amp; Bob' method='winpopup'>"
    "<weeklyschedule active='false' bitmap='0102030405060708090A0B0C0D0E0F1011121314FF'/>"
    "<smtpmail address='a@b.c, d@e.f'><message subject='Hey ${Event}'>Line 1&#13;Name: ${Name} &lt;x></message></smtpmail>"
    "<applescript><script>alis0102A0FF</script></applescript>"
    "<macpager subscriber='Pat&apos;s' signature='XMac'><server>sign584D6163</server><message>Page ${Name}</message></macpager>"
    "<audible down='Bell' up_vol='3' alarm='Horn' alarm_vol='7' okay='Chime' trap='Klaxon'/>"
    "<snmptrap address='127.0.0.9' community='s3cret'/>"
    "<snpppager pagerid='555@pager.example:444'><message>SNPP ${Event}</message></snpppager>"
    "<modempager pagerid='sub1'><message>Modem ${Event}</message></modempager>"
    "<winpopup popupid='DESK1'><message>Popup ${Name}</message></winpopup>"
    "</notification></notificationlist>";

TEST_F(CUserTest, ARecipientWithEveryChildLoadsAndSavesByteForByte) {
    Handle xml = NewText(kFull);
    EXPECT_EQ(itsList->LoadUserListXML(xml), 1);
    XDisposeHandle(xml);
    // The comparison works because kFull is written just as the saver writes: its attribute order,
    // single quotes, a CR as a numeric entity and a bare > in text. A change of that form fails
    // here even if the file would still load the same.
    EXPECT_EQ(ListXML(), kFull);
    CUser* user = itsList->FindUserByID(4242);
    ASSERT_NE(user, nullptr);
    Str255 text;
    user->GetTrapInfo()->GetCommunity(text);
    EXPECT_EQ(P(text), "s3cret");
    // "XMac" as four bytes is 58 4D 61 63, with the first character in the highest byte.
    EXPECT_EQ(user->GetMacPagerInfo()->GetServerSignature(), 0x584D6163u);
    // The outside oracle reads it as well-formed XML.
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("list.xml"), ListXML());
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'string(//notification/@name)' " + dir.File("list.xml")),
              "Ann & Bob");
}

TEST_F(CUserTest, NamesBeyondASCIIReadBackAsWritten) {
    // Mac Roman 0x8A is "\xC3\xA4" in UTF-8; CR in a subject is kept too.
    CUser* user = AddUser("J\x8Arg", CUser::kMethodSound);
    // The literal is split because c is a hex digit and would be read as part of the escape before
    // it. The name above needs no split, as r is not one.
    user->GetSoundInfo()->SetSound(CSoundNotifier::kDown, "Gl\x9F" "ck"_p);
    const std::string saved = ListXML();
    CNotifyUserList* again = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    Handle xml = NewText(saved);
    again->LoadUserListXML(xml);
    XDisposeHandle(xml);
    ASSERT_EQ(again->GetNumItems(), 1);
    EXPECT_EQ(P(again->GetUser(1)->GetNamePtr()), "J\x8Arg");
    again->Dispose();
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("list.xml"), saved);
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'string(//notification/@name)' " + dir.File("list.xml")),
              "J\xC3\xA4rg");
    EXPECT_EQ(tqtest::OracleLine("xmllint --xpath 'string(//audible/@down)' " + dir.File("list.xml")), "Gl\xC3\xBC" "ck");
}

TEST_F(CUserTest, LoaderDefaultsAndRefusals) {
    // Unknown method: audible. No id: dropped with its children. A second
    // recipient of a used id, and one of id 0, get fresh ids.
    Handle xml = NewText(
        "<userlist><user id='1' name='Odd' method='fax'/>"
        "<notification name='NoID' method='smtpmail'><smtpmail address='x'/></notification>"
        "<notification id='1' name='Twin' method='audible'/>"
        "<notification id='0' name='Zero' method='audible'/>"
        "<notification id='7' name='Sig' method='macpager'><macpager signature='XMa'/></notification></userlist>");
    // The text has five recipients and the one without an id is dropped, which leaves 4. The
    // elements userlist and user are read like notificationlist and notification.
    EXPECT_EQ(itsList->LoadUserListXML(xml), 4);
    XDisposeHandle(xml);
    // The search by name ignores case: "odd" finds "Odd".
    CUser* odd = itsList->FindUserByName("odd"_p);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetNotifyMethod(), CUser::kMethodSound);
    EXPECT_EQ(odd->GetID(), 1u);
    EXPECT_EQ(itsList->FindUserByName("NoID"_p), nullptr);
    CUser* twin = itsList->FindUserByName("Twin"_p);
    CUser* zero = itsList->FindUserByName("Zero"_p);
    ASSERT_TRUE(twin && zero);
    // The first holder of an id keeps it, here Odd with 1, and the later one has to give way.
    // Device filters refer to recipients by id, so two with the same one could not be told apart.
    EXPECT_NE(twin->GetID(), 1u);
    EXPECT_NE(zero->GetID(), 0u);
    EXPECT_NE(twin->GetID(), zero->GetID());
    EXPECT_EQ(itsList->FindUserByID(7)->GetMacPagerInfo()->GetServerSignature(), 0u) << "three characters keep 0";
}

// A users file edited by hand: an address that is not printable ASCII is
// not taken (the recipient stays, without an address); "ç" and "ä" are
// 0x8D and 0x8A, CR and LF once their top bit goes.
TEST_F(CUserTest, MailAddressesBeyondPrintableASCIIAreNotLoaded) {
    Handle xml = NewText(
        "<notificationlist><notification id='5' name='J' method='smtpmail'>"
        "<smtpmail address='j\xC3\xA4ger@example.test'/></notification>"
        "<notification id='6' name='T' method='smtpmail'><smtpmail address='ops@example.com\xC3\xA7\xC3\xA4RSET'/></notification>"
        "<notification id='7' name='Ok' method='smtpmail'><smtpmail address='ops@example.test'/></notification>"
        "</notificationlist>");
    EXPECT_EQ(itsList->LoadUserListXML(xml), 3);
    XDisposeHandle(xml);
    const struct {
        UInt32 id;
        const char* address;
    } cases[] = {{5, ""}, {6, ""}, {7, "ops@example.test"}};
    for (const auto& c : cases) {
        CUser* user = itsList->FindUserByID(c.id);
        ASSERT_NE(user, nullptr) << c.id;
        Str255 text;
        user->GetEmailInfo()->GetEmailAddress(text);
        EXPECT_EQ(P(text), c.address) << c.id;
    }
}

TEST_F(CUserTest, ARecipientOpenedInsideAnotherDropsTheUnfinishedOne) {
    // Depth 2 again inside the list (through a missing end tag the parser
    // still reports) or a document cut short: never an assertion, no leak.
    for (const char* text : {"<notificationlist><notification id='3' name='A' method='audible'>",
                             "<notificationlist><notification id='3' name='A' method='audible'><smtpmail address='q'>"
                             "<message subject='s'>cut"}) {
        Handle xml = NewText(text);
        // A recipient counts once its end tag has been read, which neither text reaches, so the
        // result is 0 and the list stays empty.
        EXPECT_EQ(itsList->LoadUserListXML(xml), 0) << text;
        XDisposeHandle(xml);
    }
    EXPECT_EQ(itsList->GetNumItems(), 0);
}

TEST_F(CUserTest, DuplicatesKeepAllButTheSNPPAndModemSettings) {
    Handle xml = NewText(kFull);
    itsList->LoadUserListXML(xml);
    XDisposeHandle(xml);
    CUser* ann = itsList->FindUserByID(4242);
    CUser* copy = itsList->DuplicateUser(ann);
    // One buffer serves the getters below and each call overwrites it, so a comparison has to stay
    // directly after its own call.
    Str255 text;
    copy->GetName(text);
    EXPECT_EQ(P(text), "Ann & Bob copy");
    EXPECT_EQ(copy->GetNotifyMethod(), CUser::kMethodWinPopup);
    EXPECT_FALSE(copy->GetScheduleAlive());
    copy->GetEmailInfo()->GetEmailAddress(text);
    EXPECT_EQ(P(text), "a@b.c, d@e.f");
    copy->GetSoundInfo()->GetSound(CSoundNotifier::kAlarm, text);
    EXPECT_EQ(P(text), "Horn");
    EXPECT_NE(copy->GetAppleEventInfo()->GetAlias(), nullptr);
    copy->GetMacPagerInfo()->GetSubscriber(text);
    EXPECT_EQ(P(text), "Pat's");
    copy->GetWinPopupInfo()->GetPopupID(text);
    EXPECT_EQ(P(text), "DESK1");
    copy->GetTrapInfo()->GetAddressStr(text);
    EXPECT_EQ(P(text), "127.0.0.9");
    copy->GetTrapInfo()->GetCommunity(text);
    EXPECT_EQ(P(text), "brackenfold") << "the community is a secret and stays behind";
    copy->GetNetworkPagerInfo()->GetPagerID(text);
    EXPECT_EQ(P(text), "") << "SNPP settings are the copy's own";
    copy->GetModemPagerInfo()->GetPagerID(text);
    EXPECT_EQ(P(text), "");
}

TEST_F(CUserTest, TestNotificationsFillTheDefaultTemplates) {
    CUser* user = AddUser("Ann", CUser::kMethodEmail);
    // Without a message there is no device to ask, so the fields come out as names in angle
    // brackets and the event reads TEST.
    Handle body = CUserNotifier::FillTemplate(user->GetEmailInfo()->GetEmailMessage(), nullptr);
    std::string text(*body, size_t(XGetHandleSize(body)));
    // The filled text is a handle of its own, which the caller disposes of; the template stays
    // with the notifier and is still measured below.
    XDisposeHandle(body);
    EXPECT_EQ(XGetHandleSize(user->GetEmailInfo()->GetEmailMessage()), 238);
    EXPECT_EQ(text,
              "<Timestamp>: Message from Topowatcher <Version>\r\rEvent: TEST\rName: <Device Name>\r"
              "Document: <Document Name>\rAddress: <Device Address>\rProbe Type: <Probe Type>\r"
              "Condition: <Device Condition>\r\rTime since last reported down: <Last Down>\r"
              "Device's up time: <SysUpTime>\r");
    Handle page = CUserNotifier::FillTemplate(user->GetWinPopupInfo()->GetMessage(), itsMessage);
    std::string paged(*page, size_t(XGetHandleSize(page)));
    XDisposeHandle(page);
    EXPECT_EQ(paged, "Down:  127.0.0.5 (127.0.0.5 via Ping)\r");
}

TEST_F(CUserTest, OldRecordsRoundTripEveryField) {
    CUser* user = New<CUser>([](CUser* u) { u->IUser("Ann"_p, 99); });
    user->GetTrapInfo()->SetCommunity("pub"_p);
    user->GetSoundInfo()->SetVolume(CSoundNotifier::kOK, 4);
    user->SetNotifyMethod(CUser::kMethodTrap);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    user->Save(out);
    Handle h = out->GetStreamHandle();
    CHandleStream* in = CHandleStream::OpenInputStream(h, 2048);
    CUser* back = New<CUser>([](CUser* u, CStream* s) { u->IUser(s, 6); }, static_cast<CStream*>(in));
    // Loading has to use up exactly the bytes that Save() wrote. A field added on one side alone
    // would leave bytes over or shift the fields after it.
    EXPECT_TRUE(in->AtEnd());
    // The schedule is not part of the record; everything in the XML else is.
    auto xml = [](CUser* u) {
        return Text([](CStream* s, const void* x) { static_cast<const CUser*>(x)->SaveXML(s); }, u);
    };
    // Comparing the XML also covers the fields that this test does not set. The schedule can match
    // although the record leaves it out, because neither user has changed it.
    EXPECT_EQ(xml(back), xml(user));
    // The input stream was opened on the output stream's handle, so the output stream goes after
    // it.
    in->Dispose();
    out->Dispose();
    back->Dispose();
    user->Dispose();
}

}  // namespace
