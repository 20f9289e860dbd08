// The lists the settings editor reads and replaces, fed the XML a client
// sends through the protocol's own reader: event logs and their rotation
// texts, recipients (one set with a mail block then notified through
// aiosmtpd), modem paging services and subscribers, map colours; malformed
// or unknown entries refused before anything changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CColorDefinitions.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CWeeklySchedule.h"
#include "CMailServer.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CNotifyUserList.h"
#include "CSMTPMailNotifier.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTQPrefs.h"
#include "CTarnEvent.h"
#include "CUser.h"
#include "RTarnParamReaders.h"
#include "RTarnXmlHandler.h"
#include "SmtpPeer.h"
#include "TestSupport.h"
#include "UString.h"
#include "UTarnPreferences.h"
#include "UTarnSettingsLists.h"
#include "XMemory.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using tqtest::MakeP;
using tqtest::P;
using Writer = Boolean (*)(CTarnEvent*, Boolean*, std::string*);

// A connection without a socket whose replies stay in its output, and the
// protocol reader in front of the writer under test.
class SettingsListsTest : public testing::Test, public RTarnEventTarget {
protected:
    // The order matters here. The connection is built on the server, the log folder override is in
    // force before the event log list is made, and gUserList points at the fixture's own recipient
    // list, so the writers and the tests look at the same objects.
    void SetUp() override {
        itsServer = New<CStreamServer>(&CStreamServer::IStreamServer);
        itsConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, itsServer);
        CEventLogFile::SetLogFolderOverride(itsWorld.Scratch("logs").c_str());
        CEventLogFileList::InitEventLogList();
        itsUsers = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        gUserList = itsUsers;
        gModemPageServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    }
    // Undoes SetUp roughly in reverse. gUserList is cleared before the list it points at goes, the
    // log list is disposed while the folder override still holds, and the connection goes before
    // the server it was built on.
    void TearDown() override {
        CObject::ForgetCObject(&gModemPageServer);
        gUserList = nullptr;
        CObject::ForgetCObject(&itsUsers);
        CEventLogFileList::DisposeEventLogList();
        CEventLogFile::SetLogFolderOverride(nullptr);
        CObject::ForgetCObject(&itsConnection);
        CObject::ForgetCObject(&itsServer);
    }
    // Called back by the protocol reader for the command that Set parsed. The writer's own Boolean
    // result is dropped: only the answered flag and the text decide the reply, so a test sees a
    // refusal solely through what lands in the connection's output.
    void DoTarnEvent(CTarnEvent* event) override {
        Boolean answered = FALSE;
        std::string text;
        itsWriter(event, &answered, &text);
        // The editor's part of the convention.
        if (answered) return;
        // With nothing to report the reply is the self-closing form that Okay() returns. Text,
        // such as the ids of new entries, travels inside a 200 reply, which Reply(200, ...)
        // matches.
        if (text.empty())
            itsConnection->KROkay(event);
        else
            itsConnection->KRMessageC(event, kTarnRespOkay, text.c_str());
    }
    // A parse error means that the test's own XML is broken, so it fails the test instead of being
    // mistaken for a refusal by the writer.
    void DoTarnError(const char* text) override { ADD_FAILURE() << text; }

    // The reply to KC_setproperty of the name with the content.
    std::string Set(Writer writer, const std::string& name, const std::string& content) {
        // The writer has to be in place before Parse, which calls DoTarnEvent during the call.
        // Content goes into the XML as it stands, so callers escape their own markup. Taking the
        // stream's text afterwards leaves just this command's reply to compare.
        itsWriter = writer;
        std::string xml = "<KC_setproperty id='1' name='" + name + "'>" + content + "</KC_setproperty>";
        RTarnXmlHandler handler(itsConnection, this);
        handler.Parse(xml.data(), SInt32(xml.size()));
        return tqtest::TakeStreamText(itsConnection->GetOutputStream());
    }
    // The reply of a reader.
    std::string Get(void (*reader)(CTarnEvent*)) {
        // A reader takes nothing from the XML, so the event is made by hand. It gets id 1, the
        // same id Set sends, and is disposed here because no protocol handler owns it.
        CTarnEvent* event = New<CTarnEvent>(&CTarnEvent::ITarnEvent, itsConnection);
        event->SetEventID(1);
        reader(event);
        event->Dispose();
        return tqtest::TakeStreamText(itsConnection->GetOutputStream());
    }
    // The text is not escaped here. A test expecting markup in a reply passes it already escaped,
    // as with "&lt;sixteen chars!&gt;".
    static std::string Reply(int code, const std::string& text) {
        return "<KR id='1' response='" + std::to_string(code) + "'>" + text + "</KR>";
    }
    static std::string Okay() { return "<KR id='1' response='200'/>"; }
    CEventLogFile* Log(const std::string& name) { return gEventLogList->FindEventLog(MakeP(name).data(), FALSE); }
    // Builds the id as the list writes it: an L and the number in lower-case hexadecimal without
    // padding, so 31 becomes "L1f". The longest is an L, eight digits and the closing null, ten
    // bytes of the sixteen.
    static std::string Id(CEventLogFile* log) {
        char id[16];
        snprintf(id, sizeof id, "L%x", unsigned(log->GetLogID()));
        return id;
    }
    // An empty id asks for a new log and a known one changes that log. The extra text holds whole
    // attributes and lands just before the closing slash. Removal needs a hand-written element,
    // because delete is fixed to false here.
    static std::string LogXML(const std::string& id, const std::string& name, const std::string& rotate,
                              const std::string& extra = "") {
        return "<logfile id='" + id + "' name='" + name + "' delete='false' rotate='" + rotate + "' " + extra + "/>";
    }

    // As a member it is complete before SetUp asks it for the log folder, and it is destroyed only
    // after TearDown has finished with the objects that used that folder.
    tarntest::TarnWorld itsWorld;
    CStreamServer* itsServer = nullptr;
    CTarnConnection* itsConnection = nullptr;
    CNotifyUserList* itsUsers = nullptr;
    Writer itsWriter = nullptr;
};

TEST(UTarnSettingsLists, RotationTexts) {
    // After ok come the daily and weekly counts, then the first hour, minute and day, then the
    // second hour and minute. Columns left out are zero, so each refused row also demands zero
    // counts. For example "2,12:30:7,08:15:3" gives two weekly times, 12:30 on day 7 and 08:15;
    // its second day is not compared in this test.
    const struct {
        const char* text;
        bool ok;
        int perDay = 0, perWeek = 0;
        int hour0 = 0, minute0 = 0, day0 = 0, hour1 = 0, minute1 = 0;
    } cases[] = {
        {"", true, 0, 0},
        {"0", true, 0, 0},
        {"2,06:00,18:00", true, 2, 0, 6, 0, 1, 18, 0},
        {"1,23:59", true, 1, 0, 23, 59, 1},
        // Day 0 is Sunday, as is the 1 the list writes; 7 is Saturday.
        {"1,00:00:0", true, 0, 1, 0, 0, 1},
        {"1,00:00:1", true, 0, 1, 0, 0, 1},
        {"2,12:30:7,08:15:3", true, 0, 2, 12, 30, 7, 8, 15},
        {"3,00:00,01:00,02:00", false},
        {"-1", false},
        {"-1,00:00", false},
        {"1,24:00", false},
        {"1,00:60", false},
        {"1,00:00:8", false},
        {"1", false},
        {"1,00:00,01:00", false},
        {"1,7", false},
        {"x", false},
        {"1,0a:00", false},
    };
    for (const auto& c : cases) {
        // A fresh Rotation for each text keeps one row's result from hiding another's. Both "" and
        // "0" decode successfully yet leave enabled off, so success alone does not mean that a
        // rotation was set.
        UTarnSettingsLists::Rotation r;
        EXPECT_EQ(bool(UTarnSettingsLists::DecodeRotation(c.text, &r)), c.ok) << c.text;
        EXPECT_EQ(r.enabled, c.ok && (c.perDay + c.perWeek) > 0) << c.text;
        EXPECT_EQ(r.perDay, c.perDay) << c.text;
        EXPECT_EQ(r.perWeek, c.perWeek) << c.text;
        // Times are compared only where the text gave some; a refused or empty rotation promises
        // nothing about the hour, minute and day slots.
        if (!c.ok || c.perDay + c.perWeek == 0) continue;
        EXPECT_EQ(r.hour[0], c.hour0) << c.text;
        EXPECT_EQ(r.minute[0], c.minute0) << c.text;
        // The day counts only for weekly times. Daily rows carry a 1 in that column, but it is
        // never compared.
        if (c.perWeek > 0) {
            EXPECT_EQ(r.day[0], c.day0) << c.text;
        }
        if (c.perDay + c.perWeek == 2) {
            EXPECT_EQ(r.hour[1], c.hour1) << c.text;
            EXPECT_EQ(r.minute[1], c.minute1) << c.text;
        }
    }
}

TEST_F(SettingsListsTest, LogsAreRenamedMadeRotatedAndRemovedAndReadBackAsWritten) {
    CEventLogFile* outages = Log("Outages");
    ASSERT_NE(outages, nullptr);
    std::string outagesId = Id(outages), debugId = Id(Log("Debug"));
    // One list carries all the cases: a known id with a new name renames, two empty ids make logs,
    // and delete='true' removes Debug, which needs no name. Mail's 'True' is there to show that
    // the flag is compared with its case.
    std::string reply = Set(&UTarnSettingsLists::SetLogFileList, "logfilelist",
                            "<logfilelist>" + LogXML(outagesId, "Down Times", "2,06:00,18:00",
                                                     "deletefile='true' deletefileafter='7'") +
                                LogXML("", "Web", "1,00:00:0") + LogXML("", "Mail", "", "deletefile='True' deletefileafter='3'") +
                                "<logfile id='" + debugId + "' delete='true'/></logfilelist>");
    CEventLogFile* web = Log("Web");
    CEventLogFile* mail = Log("Mail");
    ASSERT_NE(web, nullptr);
    ASSERT_NE(mail, nullptr);
    // Only logs made by the list are named in the reply, in list order and each followed by a
    // comma. The renamed and the removed log add nothing.
    EXPECT_EQ(reply, Reply(200, Id(web) + "," + Id(mail) + ","));
    EXPECT_EQ(Log("Debug"), nullptr);
    // The same pointer under the new name proves that the log was renamed in place, not removed
    // and made again.
    EXPECT_EQ(Log("Down Times"), outages);
    EXPECT_EQ(outages->GetKeepLastCount(), 7);
    // An exact "true" only.
    EXPECT_EQ(mail->GetKeepLastCount(), CEventLogFile::kKeepAll);
    EXPECT_FALSE(mail->IsCloseEnabled());

    // The list written back reads the same: the days as it writes them.
    std::string list = Get(&UTarnSettingsLists::GetLogFileList);
    EXPECT_NE(list.find("name='Down Times' rotate='2,06:00,18:00' deletefile='true' deletefileafter='7'"),
              std::string::npos)
        << list;
    // The day was sent as 0 and comes back as 1; both stand for Sunday, so a client that returns
    // the list unchanged sets the same rotation.
    EXPECT_NE(list.find("name='Web' rotate='1,00:00:1'"), std::string::npos) << list;
    Str255 times;
    web->GetRotateTimes(times);
    EXPECT_EQ(P(times), "Weekly on Sun at 00:00");
    reply = Set(&UTarnSettingsLists::SetLogFileList, "logfilelist",
                "<logfilelist>" + LogXML(Id(web), "Web", "2,12:30:7,08:15:3") + "</logfilelist>");
    // No log was made, so there are no ids to report and the reply is the plain one.
    EXPECT_EQ(reply, Okay());
    web->GetRotateTimes(times);
    // Day 7 is Saturday and day 3 is Tuesday, counting from Sunday as 1. The times keep the order
    // in which they were sent, not the order of the week.
    EXPECT_EQ(P(times), "Twice Weekly: Sat 12:30, Tue 08:15");
    EXPECT_NE(Get(&UTarnSettingsLists::GetLogFileList).find("name='Web' rotate='2,12:30:7,08:15:3'"),
              std::string::npos);
}

TEST_F(SettingsListsTest, ABadRotationIsOneRefusalThatStillNamesTheLogsMade) {
    // Three times are more than a rotation holds, yet the bad text costs only the rotation: both
    // logs are still made. The reply is a 406 whose sentence is followed by the new ids, so the
    // client can still tell which logs now exist.
    std::string reply = Set(&UTarnSettingsLists::SetLogFileList, "logfilelist",
                            "<logfilelist>" + LogXML("", "Odd", "3,00:00,01:00,02:00") + LogXML("", "Even", "0") +
                                "</logfilelist>");
    ASSERT_NE(Log("Odd"), nullptr);
    ASSERT_NE(Log("Even"), nullptr);
    EXPECT_EQ(reply, Reply(406, "Badly formed rotate parameter. No rotation set. " + Id(Log("Odd")) + "," +
                                    Id(Log("Even")) + ","));
    EXPECT_FALSE(Log("Odd")->IsCloseEnabled());
}

TEST_F(SettingsListsTest, LogListsThatNameNothingOrRepeatANameChangeNothing) {
    std::string outages = Id(Log("Outages"));
    // Where "New" comes first it is a valid entry, so its absence afterwards shows that the whole
    // list is checked before anything is made. "Twice" and "TWICE" clash although neither exists
    // yet: names are compared within the list too, ignoring case. The last row's name is escaped
    // again on its way back.
    const struct {
        std::string content;
        std::string text;
    } cases[] = {
        {"", "Badly formed logfilelist XML. Did you forget the logfilelist tags?"},
        {LogXML("", "New", "0") + LogXML("L7fffffff", "Gone", "0"), "Log 'L7fffffff' not found."},
        {LogXML("", "New", "0") + LogXML("", "event log", "0"), "A log named \"event log\" already exists."},
        {LogXML("", "Twice", "0") + LogXML("", "TWICE", "0"), "A log named \"TWICE\" already exists."},
        {LogXML(outages, "Debug", "0"), "A log named \"Debug\" already exists."},
        {LogXML("", "a/b", "0"), "The name \"a/b\" is not a valid log name."},
        {LogXML("", "&lt;sixteen chars!&gt;", "0"), "The name \"&lt;sixteen chars!&gt;\" is not a valid log name."},
    };
    for (const auto& c : cases) {
        // Empty content is sent with no logfilelist tags at all, which is the fault the first row
        // names; an empty pair of tags would be a different case.
        std::string reply = c.content.empty()
                                ? Set(&UTarnSettingsLists::SetLogFileList, "logfilelist", "")
                                : Set(&UTarnSettingsLists::SetLogFileList, "logfilelist",
                                      "<logfilelist>" + c.content + "</logfilelist>");
        EXPECT_EQ(reply, Reply(406, c.text)) << c.content;
        EXPECT_EQ(Log("New"), nullptr) << c.content;
        EXPECT_EQ(Log("Twice"), nullptr) << c.content;
        // Guards the row that tries to rename Outages to the taken name Debug: the log must still
        // be found under its old name.
        EXPECT_NE(Log("Outages"), nullptr) << c.content;
    }
}

TEST_F(SettingsListsTest, RecipientsAreMadeChangedAndRemovedAndAMailRecipientIsNotified) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::SmtpPeer peer(itsWorld.Scratch("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    // The peer has to be listening first, since its port is given to the mail service. The same
    // object serves as gMailServer and gMailSender, so the recipient's mail goes through the
    // service that this test polls.
    CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
    gMailServer = mail;
    gMailSender = mail;
    mail->SetEmailAddress("watcher@example.test"_p);
    mail->SetMailServerAddr("127.0.0.1"_p);
    mail->SetEmailPort(peer.Port());

    CUser* old = itsUsers->NewUser("Old"_p);
    itsUsers->AddUser(old);
    CUser* gone = itsUsers->NewUser("Gone"_p);
    itsUsers->AddUser(gone);
    // One stream makes, changes and removes a recipient. The bitmap has 42 hexadecimal digits of
    // four bits each, 168 bits, one for each hour of seven days, and all F switches every hour on.
    // The escaped name, subject and body must each be decoded once.
    std::string reply =
        Set(&UTarnSettingsLists::SetNotificationList, "notificationlist",
            "<notificationlist>"
            "<notification id='' name='Ops &lt;1&gt;' method='SMTPMail' delete='false'>"
            "<weeklyschedule active='true' bitmap='" + std::string(42, 'F') + "'/>"
            "<smtpmail address='ops@example.test'><message subject='Test &amp; more'>Body &lt;b&gt;</message></smtpmail>"
            "</notification>"
            "<notification id='" + std::to_string(old->GetID()) + "' name='Renamed' method='whistle' delete='false'>"
            "<snpppager pagerid='77'/><snmptrap address='127.0.0.1' community='c&lt;'/></notification>"
            "<notification id='" + std::to_string(gone->GetID()) + "' name='' method='' delete='true'/>"
            "</notificationlist>");
    CUser* ops = itsUsers->FindUserByName("Ops <1>"_p);
    ASSERT_NE(ops, nullptr) << reply;
    // New ids are written signed, as every reply writes recipient ids.
    EXPECT_EQ(reply, Reply(200, std::to_string(SInt32(ops->GetID())) + ","));
    EXPECT_EQ(ops->GetNotifyMethod(), CUser::kMethodEmail);
    // Every hour of the week is on, as the bitmap says: its hexadecimal text
    // is read from its first digit, not from its length byte.
    for (SInt32 hour = 0; hour < 24; ++hour)
        for (SInt32 day = 0; day < 7; ++day)
            EXPECT_TRUE(ops->GetWeeklySchedule()->GetScheduleHour(hour, day)) << hour << " " << day;
    EXPECT_EQ(itsUsers->FindUserByName("Gone"_p), nullptr);
    // The pointer is the one added above, so the id selected the existing recipient and the new
    // name was put on it.
    EXPECT_EQ(itsUsers->FindUserByName("Renamed"_p), old);
    // A word the table does not know is audible.
    EXPECT_EQ(old->GetNotifyMethod(), CUser::kMethodSound);

    // The mail block's subject and message, as sent.
    Handle subject = ops->GetEmailInfo()->GetEmailSubject();
    // The subject's length comes from the handle's size; nothing here relies on a terminating
    // null.
    EXPECT_EQ(std::string(*subject, size_t(XGetHandleSize(subject))), "Test & more");
    const std::string text = "from the settings editor";
    ops->CustomNotify("Test notification"_p, text.data(), SInt32(text.size()));
    // The message moves only while the mail service is polled, so the test drives it until the
    // peer has stored something or fifteen seconds have passed. The exact count is checked after
    // the loop.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (peer.NewMail().empty() && std::chrono::steady_clock::now() < end) {
        mail->Poll();
        usleep(1000);
    }
    std::vector<std::string> got = peer.NewMail();
    ASSERT_EQ(got.size(), 1u) << peer.Output();
    EXPECT_NE(got[0].find("ops@example.test"), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("from the settings editor"), std::string::npos) << got[0];
    // Both globals are cleared before the service is disposed, so TearDown and later tests do not
    // meet a pointer to a dead object.
    gMailSender = nullptr;
    gMailServer = nullptr;
    mail->Dispose();
}

// Replies write recipient ids signed, the recipient list unsigned: both
// forms of one id name the same recipient.
TEST(UTarnSettingsLists, RecipientIDsAreWrittenSignedAndReadInEitherForm) {
    // Ids of 0x80000000 and above come out negative: 0xFFFFFFF0 is 4294967280, and less 4294967296
    // that is -16.
    const struct {
        UInt32 id;
        const char* text;
    } written[] = {{5, "5"}, {0x7FFFFFFF, "2147483647"}, {0x80000000, "-2147483648"}, {0xFFFFFFF0, "-16"}};
    for (const auto& w : written) EXPECT_EQ(UTarnSettingsLists::RecipientIDText(w.id), w.text) << w.id;
    // The accepted range runs from -2147483648 to 4294967295, the signed and unsigned forms
    // together. Zero names no recipient in either spelling, and one step past either end is
    // refused instead of wrapping. A plus sign, a leading space, trailing letters and a lone minus
    // are refused as well.
    const struct {
        const char* text;
        bool ok;
        UInt32 id;
    } read[] = {{"5", true, 5},          {"-16", true, 0xFFFFFFF0}, {"4294967280", true, 0xFFFFFFF0},
                {"-2147483648", true, 0x80000000}, {"4294967295", true, 0xFFFFFFFF},
                {"0", false, 0},         {"-0", false, 0},          {"4294967296", false, 0},
                {"-2147483649", false, 0}, {"+5", false, 0},        {" 5", false, 0},
                {"5x", false, 0},        {"", false, 0},            {"-", false, 0}};
    for (const auto& r : read) {
        UInt32 id = 0;
        EXPECT_EQ(bool(UTarnSettingsLists::ReadRecipientID(r.text, &id)), r.ok) << r.text;
        // The id is compared only after a success; callers must not rely on its value after a
        // refusal.
        if (r.ok) {
            EXPECT_EQ(id, r.id) << r.text;
        }
    }
}

// A recipient whose id is above 0x7FFFFFFF is found by the signed form the
// replies give and by the unsigned form the list gives.
TEST_F(SettingsListsTest, ARecipientIsFoundByTheSignedAndTheUnsignedFormOfItsId) {
    CUser* high = itsUsers->NewUser("High"_p);
    high->SetID(0xFFFFFFF0);
    itsUsers->AddUser(high);
    // Each pass gives the recipient a different name, so the second form cannot pass on the
    // strength of the rename done by the first.
    for (const char* id : {"-16", "4294967280"}) {
        const std::string name = std::string("Named ") + id;
        EXPECT_EQ(Set(&UTarnSettingsLists::SetNotificationList, "notificationlist",
                      "<notificationlist><notification id='" + std::string(id) + "' name='" + name +
                          "' method='audible' delete='false'></notification></notificationlist>"),
                  Okay())
            << id;
        EXPECT_EQ(itsUsers->FindUserByName(tqtest::MakeP(name).data()), high) << id;
    }
}

TEST_F(SettingsListsTest, MalformedRecipientStreamsAndUnknownIdsChangeNothing) {
    CUser* kept = itsUsers->NewUser("Kept"_p);
    itsUsers->AddUser(kept);
    // The element is left open on purpose, and each case closes it in its own way. It is a valid
    // request for a new recipient placed ahead of the fault, so finding no "Fresh" afterwards
    // proves that the whole stream is checked before the first change.
    const std::string fresh = "<notification id='' name='Fresh' method='audible' delete='false'>";
    // The id 4000000000 lies inside the range that ReadRecipientID accepts, so that row tests an
    // unknown id and not a malformed one. With an empty id and delete='true' the refusal quotes
    // the name instead. In Mac Roman ç is 0x8D and ä is 0x8A; without the top bit they are 0x0D
    // and 0x0A.
    const struct {
        std::string content;
        std::string text;
    } cases[] = {
        {fresh + "<applescript/></notification>",
         "Badly formed notificationlist XML. Unexpected value in notification stream."},
        {fresh + "</notification><notification id='' name='x' method='audible' delete='true'><audible/></notification>",
         "Badly formed notificationlist XML. Unexpected value in notification stream."},
        {fresh + "</notification><notification id='4000000000' name='x' method='audible' delete='false'/>",
         "Recipient '4000000000' not found."},
        {fresh + "</notification><notification id='' name='Nobody' method='' delete='true'/>",
         "Recipient 'Nobody' not found."},
        // "ç" and "ä": CR and LF once their top bit goes.
        {fresh + "</notification><notification id='' name='x' method='smtpmail' delete='false'>"
                 "<smtpmail address='ops@example.com\xC3\xA7\xC3\xA4RSET'/></notification>",
         "An e-mail address may hold printable ASCII characters only."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Set(&UTarnSettingsLists::SetNotificationList, "notificationlist",
                      "<notificationlist>" + c.content + "</notificationlist>"),
                  Reply(406, c.text))
            << c.content;
        EXPECT_EQ(itsUsers->FindUserByName("Fresh"_p), nullptr) << c.content;
    }
    EXPECT_EQ(Set(&UTarnSettingsLists::SetNotificationList, "notificationlist", ""),
              Reply(406, "Badly formed notificationlist XML. Did you forget the notification tags?"));
    EXPECT_EQ(itsUsers->GetUserCount(), 1);
}

// The sender and errors-to preferences refuse an address that is not
// printable ASCII with the protocol's error and keep what they held.
TEST_F(SettingsListsTest, MailAddressPreferencesHoldPrintableASCIIOnly) {
    ASSERT_NE(gPrefs, nullptr);
    // The editor's preference writer, reading its list as the editor does.
    const Writer setPrefs = [](CTarnEvent* event, Boolean* answered, std::string*) -> Boolean {
        // The third parameter is the property's content. It is copied out by its size, since the
        // handle's bytes are not taken to end in a null.
        Handle h = event->GetNthParam(3);
        const std::string bytes(*h, size_t(event->GetNthParamSize(3)));
        RTarnTokenReader reader(bytes);
        Str255 key;
        std::string text;
        Boolean ok = TRUE;
        while (ok && reader.NextToken(key)) {
            reader.NextText(&text);
            Str255 value;
            // A Str255 keeps its length in one byte, so the text is cut to 255 bytes before it is
            // copied.
            UString::CopyFromVoidPtr(text.data(), SInt32(std::min<size_t>(text.size(), 255)), value);
            // A refused preference ends the loop, and SetOne has by then written the 406 itself.
            // The answered flag then keeps DoTarnEvent from adding a second reply to the same
            // command.
            ok = UTarnPreferences::SetOne(event, key, value);
        }
        *answered = !ok;
        return ok;
    };
    const struct {
        const char* key;
        SInt16 pref;
    } prefs[] = {{"pref.email.smtp.sender", CMailServer::kPrefSender},
                 {"pref.email.smtp.errorsto", CMailServer::kPrefErrorsTo}};
    for (const auto& p : prefs) {
        auto list = [&](const std::string& value) {
            return "<preflist><pref key='" + std::string(p.key) + "'>" + value + "</pref></preflist>";
        };
        // A good address is stored first, so the refusals that follow have a value to leave
        // untouched.
        EXPECT_EQ(Set(setPrefs, "pref.list", list("Watcher &lt;w@example.test&gt;")), Okay()) << p.key;
        for (const char* bad : {"ops@example.com\xC3\xA7\xC3\xA4RSET", "j\xC3\xA4ger@example.test"})
            EXPECT_EQ(Set(setPrefs, "pref.list", list(bad)),
                      Reply(406, "An e-mail address may hold printable ASCII characters only."))
                << p.key << " " << bad;
        Str255 stored;
        gPrefs->GetPrefString(p.pref, stored);
        EXPECT_EQ(P(stored), "Watcher <w@example.test>") << p.key;
    }
}

TEST_F(SettingsListsTest, ModemServicesTakeDefaultsAndSubscribersFindTheirServiceByName) {
    // An id of '0' and an empty id both ask for a new entry. The subscriber's service number is 0
    // too, so it can only be tied to its service by name, and that service is itself made earlier
    // in the same list.
    std::string reply = Set(&UTarnSettingsLists::SetModemPageSettings, "modempagesettings",
                            "<modempagesettings>"
                            "<modempageservice id='0' delete='false' name='Pager Co' parity='Even?' phone='555'/>"
                            "<modempageservice id='' delete='false' name='Other' databits='8' parity='odd' "
                            "stopbits='2' baud='9600'/>"
                            "<modempageuser id='' delete='false' name='ann' service='0' servicename='Pager Co' "
                            "pagerid='123'/>"
                            "</modempagesettings>");
    CModemPageService* service = gModemPageServer->FindPageService("Pager Co"_p);
    CModemPageService* other = gModemPageServer->FindPageService("Other"_p);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(gModemPageServer->GetPageUserCount(), 1);
    CModemPageUser* ann = gModemPageServer->FindPageUser("ann"_p);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(reply, Reply(200, std::to_string(service->GetServiceID()) + "," + std::to_string(other->GetServiceID()) +
                                    "," + std::to_string(ann->GetUserNumID()) + ","));
    // "Pager Co" gives no speed, data bits or stop bits, and its parity word "Even?" is not one
    // the writer knows, so these are the defaults: 300 baud, 7 bits, parity 1, one stop bit.
    // "Other" sets all four, and odd parity is stored as 2.
    EXPECT_EQ(service->GetBaudRate(), 300u);
    EXPECT_EQ(service->GetBits(), 7);
    EXPECT_EQ(service->GetParity(), 1);
    EXPECT_EQ(service->GetStopBits(), 1);
    EXPECT_EQ(other->GetBaudRate(), 9600u);
    EXPECT_EQ(other->GetBits(), 8);
    EXPECT_EQ(other->GetParity(), 2);
    EXPECT_EQ(other->GetStopBits(), 2);
    EXPECT_EQ(ann->GetServiceID(), service->GetServiceID());

    const struct {
        std::string content;
        std::string text;
    } refused[] = {
        {"<modempageservice id='0' delete='false' name=''/>",
         "Badly formed modempagesettings XML. Name attribute required."},
        {"<modempageuser id='' delete='false' name='' service='0' servicename='Other'/>",
         "Badly formed modempagesettings XML. Name attribute required."},
        {"<modempageuser id='' delete='false' name='bob' service='' servicename=''/>",
         "Badly formed modempagesettings XML. User has neither valid service id or valid service name."},
        {"<modempageservice id='12345' delete='true' name='x'/>", "Modem paging service '12345' not found."},
    };
    // Every refused entry follows a valid new service, "Third". Not finding it afterwards shows
    // that one bad entry stops the whole list before anything is added.
    for (const auto& c : refused) {
        EXPECT_EQ(Set(&UTarnSettingsLists::SetModemPageSettings, "modempagesettings",
                      "<modempagesettings><modempageservice id='0' delete='false' name='Third'/>" + c.content +
                          "</modempagesettings>"),
                  Reply(406, c.text))
            << c.content;
        EXPECT_EQ(gModemPageServer->FindPageService("Third"_p), nullptr) << c.content;
    }
}

TEST_F(SettingsListsTest, ColoursChangeOnlyTheColoursTheyName) {
    CColorDefinitions::MakeGlobal();
    RGBColor background, down;
    gColorDefs->GetColor(CColorDefinitions::kBackground, &background);
    gColorDefs->GetColor(CColorDefinitions::kDown, &down);
    // Writes an entry in the form the list itself uses, with parts from 0 to 255, so the same text
    // serves for sending a colour and for finding it in the list read back.
    auto color = [](SInt16 code, UInt32 r, UInt32 g, UInt32 b) {
        return "<color name='" + std::string(CColorDefinitions::LookupColorName(code)) + "' r='" + std::to_string(r) +
               "' g='" + std::to_string(g) + "' b='" + std::to_string(b) + "'/>";
    };
    // The background at its present value, a new colour for "down", and
    // a name no colour has.
    std::string table = color(CColorDefinitions::kBackground, background.red >> 8, background.green >> 8,
                              background.blue >> 8) +
                        color(CColorDefinitions::kUp, 26, 43, 60) + "<color name='nosuch' r='1' g='2' b='3'/>";
    // The entry with the unknown name "nosuch" is passed over: the reply is still the plain one,
    // and the colours beside it take effect.
    EXPECT_EQ(Set(&UTarnSettingsLists::SetMapColors, "mapcolors", "<colortable>" + table + "</colortable>"), Okay());
    RGBColor changed, after;
    gColorDefs->GetColor(CColorDefinitions::kUp, &changed);
    // An eight-bit part is widened by repeating its byte: 26 is 0x1a and becomes 0x1a1a, which is
    // 26 times 257. Shifting right by eight gives back 26, so a colour survives being read and
    // written again.
    EXPECT_EQ(changed.red, 0x1a1a);
    EXPECT_EQ(changed.green, 0x2b2b);
    EXPECT_EQ(changed.blue, 0x3c3c);
    gColorDefs->GetColor(CColorDefinitions::kDown, &after);
    EXPECT_EQ(after.red, down.red);
    EXPECT_NE(Get(&UTarnSettingsLists::GetMapColors).find(color(CColorDefinitions::kUp, 26, 43, 60)),
              std::string::npos);
    EXPECT_EQ(Set(&UTarnSettingsLists::SetMapColors, "mapcolors", ""),
              Reply(406, "Badly formed colortable XML. Did you forget the colortable tags?"));
    CColorDefinitions::DisposeGlobal();
}

// Through the dispatcher: the lock owner reads each list, another
// administrator is refused reading and writing alike.
TEST_F(SettingsListsTest, OnlyTheEditorsOwnerReadsAndWritesTheLists) {
    // The rules and the colour table must be up before the clients log in and ask. Both clients
    // log in as administrators, so a later refusal cannot come from a lack of that right.
    itsWorld.Start({{kAllow, "127.0.0.1"}});
    CColorDefinitions::MakeGlobal();
    tarntest::Unconnected owner, other;
    owner.LogIn("ann"_p, TRUE);
    other.LogIn("bob"_p, TRUE);
    // The owner has to take the lock before the loop; it is what sets this client apart from the
    // other administrator.
    ASSERT_EQ(owner.Command(0x10007, {}), "<KR id='1' response='200'/>");
    const struct {
        const char* name;
        const char* list;
    } lists[] = {{"mapcolors", "<colortable"},
                 {"logfilelist", "<logfilelist><logfile id='L"},
                 {"notificationlist", "<notificationlist"},
                 {"modempagesettings", "<modempagesettings"}};
    for (const auto& l : lists) {
        std::string read = owner.Command(0x10005, {l.name, ""});
        // Searching backwards from position 0 can match only at the very start, so this compares
        // the reply's opening and leaves the rest of the list, which depends on the settings,
        // unchecked.
        EXPECT_EQ(read.rfind("<KR id='" + std::to_string(owner.itsID) + "' response='200'>" + l.list, 0), 0u)
            << l.name << ": " << read.substr(0, 120);
        for (UInt32 code : {0x10005u, 0x10006u}) {
            std::string refused = other.Command(code, {l.name, "", ""});
            EXPECT_EQ(refused, "<KR id='" + std::to_string(other.itsID) + "' response='401'>Permission denied.</KR>")
                << l.name;
        }
    }
    // An empty colour table changes nothing and is the plain reply.
    std::string plain = owner.Command(0x10006, {"MapColors", "", ""});
    // The mixed-case "MapColors" is accepted as the property's name. Empty content gets a plain
    // 200 through the dispatcher, whereas the writer called directly, as in the colour test above,
    // answers it with a 406.
    EXPECT_EQ(plain, "<KR id='" + std::to_string(owner.itsID) + "' response='200'/>");
    CColorDefinitions::DisposeGlobal();
}

}  // namespace
