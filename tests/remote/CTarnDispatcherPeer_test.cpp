// The command dispatcher and the objects clients open, against the Python
// client of the protocol: logs shared between connections and their
// pushed lines, the log list, the map list, the recipients' lists,
// properties, sounds and icons, and names looked up through dnsmasq
// without holding up the loop; the parameter check before dispatch, on a
// connection without a socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "CEventLogArray.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CNotifyUserList.h"
#include "CRouterDefaults.h"
#include "CSoundDatabase.h"
#include "CStreamServer.h"
#include "CTQPrefs.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CUser.h"
#include "RIconID.h"
#include "SKHandleLock.h"
#include "UTarnTables.h"
#include "XDateClock.h"
#include "XDateTime.h"
#include "XFile.h"
#include "XSocketSerial.h"
#include "XString.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using namespace tarntest;


// Runs a server inside the test process and drives it with Python clients in processes of their
// own, whose printed lines are compared with the protocol's expected replies. The server moves on
// only while it is polled, so tests that start a client themselves take turns between polling and
// looking at its output. Checks of single commands go straight to the dispatcher on a connection
// without a socket. The date clock, the sound and icon stores and the recipients' list are global,
// and the tests that plant them also take them back. Several tests end by checking that no shared
// open object is left in the listing.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Polls the server until the client's output holds the text.
bool PollUntil(TarnWorld& w, tqtest::PeerProcess& client, const std::string& text, int seconds = 20) {
    // A steady clock, so that no change of the date can stretch or cut the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Has(client.Output(), text) && std::chrono::steady_clock::now() < end) w.PollFor(10);
    // Looks once more, since the text may have come in the last poll, after the deadline had
    // passed.
    return Has(client.Output(), text);
}


// The client prints the size and digest of binary replies instead of their bytes, so the expected
// lines need the same lower-case hex form.
std::string Sha256(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    std::string hex;
    // Two hex digits and the terminating zero.
    char two[3];
    for (unsigned int i = 0; i < len; i++) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The date as the event logs see it, set by the test.
UInt32 gFakeNow = 0;
// The clock hook takes a plain function, which can carry no state; that is why the date lives in a
// global.
UInt32 FakeNow() { return gFakeNow; }
// Puts the test's clock in place for its own lifetime and then restores the one before. It cannot
// be copied, as a copy's destructor would bring the old clock back too early.
struct FakeDate {
    explicit FakeDate(UInt32 now) : itsSaved(XSetDateClock(FakeNow)) { gFakeNow = now; }
    ~FakeDate() { XSetDateClock(itsSaved); }
    FakeDate(const FakeDate&) = delete;
    FakeDate& operator=(const FakeDate&) = delete;
    XDateClock itsSaved;
};
UInt32 LocalTime(int year, int month, int day, int hour, int minute, int second) {
    XDateTimeRecord rec{SInt16(year), SInt16(month), SInt16(day), SInt16(hour), SInt16(minute), SInt16(second), 0};
    return XDateTime(&rec).GetSeconds();
}

}  // namespace

// One client opens a log once, another opens the same log three times under different names; both
// must share one open object, and each hears a new line exactly once.
TEST(CTarnDispatcherPeer, ConnectionsShareAnOpenLogAndHearItsNewLines) {
    TarnWorld w;
    Logs logs(w);
    AddUser(w, "ann", true);
    AddUser(w, "carl", false);
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.Start(kLoopback);
    // The markup characters show that text is escaped on the way out: the client must get them
    // back unchanged.
    for (int i = 1; i <= 7; i++) logs.Write("Event Log", "line " + std::to_string(i) + " <&>");
    std::string id = logs.Id("Event Log");

    // The first recv takes the reply to the open, the second waits for a pushed line, so the
    // client stays connected until the test writes one.
    tqtest::PeerProcess a(w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_openlog id='2' name='Event Log' lines='5'/>",
                                            "recv:1", "recv:1", "send:<KC_quit/>", "rest"}));
    // The log must be open before anything more is written; a line written earlier would come with
    // the reply instead of being pushed.
    ASSERT_TRUE(PollUntil(w, a, "KR id=2")) << a.Output();
    // The other: the same log by another case, then by its id; then a
    // close of something it does not have open.
    tqtest::PeerProcess b(w.ClientArgv(
        {}, {"login:1:ann:pw", "send:<KC_openlog id='3' name='event LOG' lines='0'/>", "recv:1",
             "send:<KC_openlog id='4' name='" + id + "' lines='-1'/><KC_openlog id='5' name='Event Log' lines='1000000'/>",
             "recv:2", "recv:1", "send:<KC_closelog id='6' name='Nope'/>", "recv:1", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(w, b, "KR id=5")) << b.Output();
    std::string listing = Listing();
    // One object for the log and one line under it for each connection: the second client's three
    // opens count once.
    EXPECT_EQ(Count(listing, "+ CTarnOpenLog "), 1) << listing;
    EXPECT_EQ(Count(listing, "  - ["), 2) << listing;

    logs.Write("Event Log", "DOWN \"r1\" <b>");
    ASSERT_TRUE(PollUntil(w, a, "[closed]")) << a.Output();
    ASSERT_TRUE(PollUntil(w, b, "[closed]")) << b.Output();
    std::vector<std::string> la = tqtest::SplitLines(a.Output()), lb = tqtest::SplitLines(b.Output());
    // Two lines come before the first reply of interest, so replies start at index 2. With one
    // reply, one pushed line and the closing mark that makes 5.
    ASSERT_EQ(la.size(), 5u) << a.Output();
    EXPECT_EQ(la[2], "KR id=2 response=200|line 3 <&>\\nline 4 <&>\\nline 5 <&>\\nline 6 <&>\\nline 7 <&>\\n");
    EXPECT_EQ(la[3], "KU_log name=" + id + "|DOWN \"r1\" <b>");
    ASSERT_EQ(lb.size(), 8u) << b.Output();
    EXPECT_EQ(lb[2], "KR id=3 response=200|");
    // Neither a count of -1 nor one of 1000000 brings old lines, although seven are there.
    EXPECT_EQ(lb[3], "KR id=4 response=200|");
    EXPECT_EQ(lb[4], "KR id=5 response=200|");
    // Pushed once, though this connection opened the log three times.
    EXPECT_EQ(lb[5], "KU_log name=" + id + "|DOWN \"r1\" <b>");
    // Closing what is not open is no error: the status is 200 and the text tells.
    EXPECT_EQ(lb[6], "KR id=6 response=200|Log 'Nope' not open.");
    // Both gone: nothing is left open.
    w.PollFor(200);
    // The polls before this let the server notice that both clients are gone, which is what
    // releases the shared log.
    EXPECT_EQ(Listing(), "");

    // Logs are for administrators only.
    std::string other = w.Client({}, {"login:1:carl:pw", "send:<KC_openlog id='2' name='Event Log' lines='5'/>",
                                      "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(other, "KR id=2 response=401|Denied access to log 'Event Log'.\n")) << other;
    std::string missing = w.Client({}, {"login:1:ann:pw", "send:<KC_openlog id='2' name='No &amp; log' lines='5'/>",
                                        "recv:1", "send:<KC_quit/>", "rest"});
    // The entity in the name is decoded before the look-up, so the reply names the log with a
    // plain ampersand.
    EXPECT_TRUE(Has(missing, "KR id=2 response=404|Log 'No & log' not found.\n")) << missing;
}

// The log starts a new file at midnight, once from its poll and once from
// the first line of the next day; the connection following it hears the
// re-opening lines and every line after them without opening it again.
TEST(CTarnDispatcherPeer, AnOpenLogKeepsSendingLinesAcrossARotation) {
    // Made before the world, so that the world starts under the test's date and is gone before the
    // real clock returns. One minute is left until midnight.
    FakeDate date(LocalTime(2025, 1, 1, 23, 59, 0));
    TarnWorld w;
    Logs logs(w);
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    logs.Write("Event Log", "old day");
    std::string id = logs.Id("Event Log");
    tqtest::PeerProcess a(w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_openlog id='2' name='Event Log' lines='1'/>",
                                            "recv:1", "recv:5", "send:<KC_openlog id='3' name='Event Log' lines='9'/>",
                                            "recv:1", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(w, a, "KR id=2")) << a.Output();
    logs.Write("Event Log", "late <one>");
    // Kept to compare addresses only: the array belongs to the old day's file and is not read
    // after the rotation.
    CEventLogArray* first = logs.Log("Event Log")->GetEventLogArray();
    gFakeNow = LocalTime(2025, 1, 2, 0, 0, 30);
    // Thirty seconds past midnight, with no line written, the poll alone must start the new file.
    gEventLogList->Poll();
    ASSERT_NE(logs.Log("Event Log")->GetEventLogArray(), first);
    logs.Write("Event Log", "new day & more");
    // The next rotation comes with a line: the re-opening line first.
    gFakeNow = LocalTime(2025, 1, 3, 0, 1, 0);
    // No poll this time: the write itself finds that the day has changed and rotates before it
    // adds its line.
    logs.Write("Event Log", "third day");
    ASSERT_TRUE(PollUntil(w, a, "[closed]")) << a.Output();
    std::vector<std::string> la = tqtest::SplitLines(a.Output());
    // Two lines before the first reply, the reply, five pushed lines, the second reply and the
    // closing mark.
    ASSERT_EQ(la.size(), 10u) << a.Output();
    EXPECT_EQ(la[2], "KR id=2 response=200|old day\\n");
    EXPECT_EQ(la[3], "KU_log name=" + id + "|late <one>");
    // The re-opening line is stamped with midnight, and the time at which it really happened
    // stands in brackets.
    EXPECT_EQ(la[4], "KU_log name=" + id + "|01/02 00:00:00  ****  Re-opening log file. (00:00:30)");
    EXPECT_EQ(la[5], "KU_log name=" + id + "|new day & more");
    EXPECT_EQ(la[6], "KU_log name=" + id + "|01/03 00:00:00  ****  Re-opening log file. (00:01:00)");
    EXPECT_EQ(la[7], "KU_log name=" + id + "|third day");
    // Opening it again reads the new file only.
    EXPECT_EQ(la[8], "KR id=3 response=200|01/03 00:00:00  ****  Re-opening log file. (00:01:00)\\nthird day\\n");
    w.PollFor(200);
    EXPECT_EQ(Listing(), "");
}

// The serial devices of the machine, read from a planted class folder:
// only ttyS, ttyUSB and ttyACM ports with a device behind them, sorted,
// names escaped; any logged-in client may ask, without the settings
// editor.
TEST(CTarnDispatcherPeer, SerialModemDevicesListThePortsWithADeviceBehindThem) {
    TarnWorld w;
    AddUser(w, "carl", false);
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.Start(kLoopback);
    std::string folder = w.Scratch("tty");
    mkdir(folder.c_str(), 0755);
    std::string hardware = w.Scratch("hardware");
    mkdir(hardware.c_str(), 0755);
    // Every port folder is made here, but ttyS10 and ttyS2 get no device yet. The last three have
    // one and must still be left out because of their names.
    for (const char* port : {"ttyS0", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS&9", "tty5", "console", "ttyAMA0"})
        mkdir((folder + "/" + port).c_str(), 0755);
    for (const char* port : {"ttyS0", "ttyUSB0", "ttyACM1", "ttyS&9", "tty5", "console", "ttyAMA0"})
        mkdir((folder + "/" + port + "/device").c_str(), 0755);
    // A link to an existing folder counts as a device, just as a folder does.
    ASSERT_EQ(symlink(hardware.c_str(), (folder + "/ttyS10/device").c_str()), 0);
    // A link to nothing is no device.
    ASSERT_EQ(symlink((hardware + "/gone").c_str(), (folder + "/ttyS2/device").c_str()), 0);
    struct Override {
        // Undone by the destructor, so a failed check cannot leave later tests with the planted
        // folder.
        explicit Override(const std::string& path) { XSocketSerial::SetDeviceClassFolderOverride(path.c_str()); }
        ~Override() { XSocketSerial::SetDeviceClassFolderOverride(nullptr); }
    } planted(folder);
    std::string out = w.Client({}, {"login:1:carl:pw", "send:<KC_getproperty id='2' name='SerialModemDevices'/>",
                                    "recv:1", "send:<KC_quit/>", "rest"});
    // The order is that of the characters, not of the numbers: an ampersand sorts before a digit,
    // and ttyS10 would come before ttyS2 if that one had a device.
    EXPECT_TRUE(Has(out, "KR id=2 response=200|[serialmodemdevices|[serialmodem name=/dev/ttyACM1|]"
                         "[serialmodem name=/dev/ttyS&9|][serialmodem name=/dev/ttyS0|][serialmodem name=/dev/ttyS10|]"
                         "[serialmodem name=/dev/ttyUSB0|]]\n"))
        << out;
    // A folder that does not exist gives an empty list, not an error. The property is asked for in
    // lower case this time and is found all the same.
    XSocketSerial::SetDeviceClassFolderOverride((folder + "/none").c_str());
    out = w.Client({}, {"login:1:carl:pw", "send:<KC_getproperty id='2' name='serialmodemdevices'/>", "recv:1",
                        "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=2 response=200|[serialmodemdevices|]\n")) << out;
}

// A log removed as the settings editor removes it, while one connection
// follows it and another has the log list open: the follower hears
// KU_closelog, the list KU_removelog, and the server goes on.
TEST(CTarnDispatcherPeer, ALogRemovedWhileFollowedClosesForItsFollowers) {
    TarnWorld w;
    Logs logs(w);
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    // The initializer is overloaded, and New cannot choose between its forms; the cast names the
    // one that takes a name and a kind.
    CEventLogFile* extra = New<CEventLogFile>(
        static_cast<void (CEventLogFile::*)(const unsigned char*, UInt32)>(&CEventLogFile::IEventLogFile), "Extra"_p,
        UInt32(CEventLogFile::kDefaultKind));
    gEventLogList->AddEventLog(extra);
    extra->StartLogging();
    // Looked up now, because the notices name the log by its id and after the removal there is no
    // log left to ask.
    std::string id = logs.Id("Extra");
    // The second recv waits for the notice of the closing. Only then does the client try to open
    // the log again, which must fail because the log is gone.
    tqtest::PeerProcess follower(w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_openlog id='2' name='Extra' lines='5'/>",
                                                   "recv:1", "recv:1", "send:<KC_openlog id='3' name='Extra' lines='5'/>",
                                                   "recv:1", "send:<KC_quit/>", "rest"}));
    tqtest::PeerProcess lister(w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_openloglist id='2' user='ann'/>",
                                                 "recv:1", "recv:1", "send:<KC_quit/>", "rest"}));
    // Both clients must have their opens answered before the removal, or nobody would be there to
    // be told of it.
    ASSERT_TRUE(PollUntil(w, follower, "KR id=2")) << follower.Output();
    ASSERT_TRUE(PollUntil(w, lister, "KR id=2")) << lister.Output();
    gEventLogList->RemoveEventLog(extra);
    extra->Dispose();
    ASSERT_TRUE(PollUntil(w, follower, "[closed]")) << follower.Output();
    ASSERT_TRUE(PollUntil(w, lister, "[closed]")) << lister.Output();
    std::vector<std::string> lf = tqtest::SplitLines(follower.Output());
    // Two lines before the first reply, the reply, the notice, the refused second open and the
    // closing mark.
    ASSERT_EQ(lf.size(), 6u) << follower.Output();
    EXPECT_EQ(lf[3], "KU_closelog name=" + id + "|");
    EXPECT_EQ(lf[4], "KR id=3 response=404|Log 'Extra' not found.");
    EXPECT_TRUE(Has(lister.Output(), "KU_removelog name=" + id + " user=ann|\n")) << lister.Output();
    w.PollFor(200);
    // The open object must go away also when the log ends it and not the client.
    EXPECT_EQ(Listing(), "");
}

// Opens the log list as an administrator and as a plain user, adds a log and compares what each
// hears; then does the same sort of comparison for the list of maps.
TEST(CTarnDispatcherPeer, OnlyAnAdministratorsLogListNamesLogs) {
    TarnWorld w;
    Logs logs(w);
    AddUser(w, "ann", true);
    AddUser(w, "carl", false);
    AddUser(w, "dora", false);
    webtest::WebDoc* doc = w.itsApp.AddDoc("Net");
    // Map ids are sent as a "g" and the number in hex, so this one appears as g1a.
    doc->itsGraphID = 0x1a;
    doc->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    doc->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "dora"_p, FALSE);
    w.Start(kLoopback);
    // After the open's reply each client waits for one more message before it quits. For the plain
    // user that message must not come.
    std::vector<std::string> hold = {"recv:1", "send:<KC_quit/>", "rest"};
    auto steps = [&](const char* user, const char* open) {
        std::vector<std::string> s = {std::string("login:1:") + user + ":pw", std::string("send:") + open, "recv:1"};
        s.insert(s.end(), hold.begin(), hold.end());
        return s;
    };
    tqtest::PeerProcess a(w.ClientArgv({}, steps("ann", "<KC_openloglist id='2' user='ann'/>")));
    tqtest::PeerProcess c(w.ClientArgv({}, steps("carl", "<KC_openloglist id='2' user='carl'/>")));
    ASSERT_TRUE(PollUntil(w, a, "KR id=2")) << a.Output();
    ASSERT_TRUE(PollUntil(w, c, "KR id=2")) << c.Output();
    // A new log: the administrator hears of it, the other does not.
    CEventLogFile* extra = New<CEventLogFile>(
        static_cast<void (CEventLogFile::*)(const unsigned char*, UInt32)>(&CEventLogFile::IEventLogFile), "Extra"_p,
        UInt32(CEventLogFile::kDefaultKind));
    gEventLogList->AddEventLog(extra);
    ASSERT_TRUE(PollUntil(w, a, "[closed]")) << a.Output();
    // Gives a notice sent by mistake time to reach the second client before its output is judged.
    w.PollFor(300);
    // Stopped by hand, since it is still waiting for a message and would not quit by itself.
    c.Stop();
    std::vector<std::string> la = tqtest::SplitLines(a.Output());
    ASSERT_EQ(la.size(), 5u) << a.Output();
    EXPECT_EQ(la[2], "KR id=2 response=200|[loglist user=ann|[log name=Event Log id=" + logs.Id("Event Log") +
                         " format=1|][log name=Outages id=" + logs.Id("Outages") +
                         " format=2 special=true|][log name=Debug id=" + logs.Id("Debug") + " format=0 special=true|]]");
    // The name attribute carries the id here, and the log's name is the text.
    EXPECT_EQ(la[3], "KU_addlog name=" + logs.Id("Extra") + " user=ann|Extra");
    EXPECT_FALSE(Has(c.Output(), "KU_addlog")) << c.Output();
    EXPECT_TRUE(Has(c.Output(), "KR id=2 response=200|[loglist user=carl|]\n")) << c.Output();
    // An older client is never told which logs are special.
    std::string old = w.Client({}, {"login:1:ann:pw", "send:<KC_version id='2'>0.4</KC_version>", "recv:1",
                                    "send:<KC_openloglist id='3' user='ann'/>", "recv:1", "send:<KC_quit/>", "rest"});
    // The client has named itself as version 0.4, so the special marks are missing, while the
    // added log is listed like the others.
    EXPECT_TRUE(Has(old, "KR id=3 response=200|[loglist user=ann|[log name=Event Log id=" + logs.Id("Event Log") +
                             " format=1|][log name=Extra id=" + logs.Id("Extra") + " format=1|][log name=Outages id=" +
                             logs.Id("Outages") + " format=2|][log name=Debug id=" + logs.Id("Debug") +
                             " format=0|]]\n"))
        << old;

    // The map list: what the user may see, names escaped; a user who is
    // not the connection's gets 405.
    w.itsApp.AddDoc("R&D \xD2x\xD3")->itsGraphID = 0x2b;
    std::string maps = w.Client({}, {"login:1:carl:pw", "send:<KC_openmaplist id='2' user='carl'/>", "recv:1",
                                     "send:<KC_openmaplist id='3' user='ann'/><KC_closemaplist id='4' user='carl'/>"
                                     "<KC_closemaplist id='5' user='carl'/>",
                                     "recv:3", "send:<KC_quit/>", "rest"});
    std::vector<std::string> lm = tqtest::SplitLines(maps);
    // Two lines before the first reply, one reply, then three to the commands sent together, and
    // the closing mark.
    ASSERT_EQ(lm.size(), 7u) << maps;
    // The second map grants this user nothing, so only the first is listed.
    EXPECT_EQ(lm[2], "KR id=2 response=200|[maplist user=carl|[map name=Net id=g1a|]]");
    EXPECT_EQ(lm[3], "KR id=3 response=405|Not logged in as \"ann\".");
    EXPECT_EQ(lm[4], "KR id=4 response=200|");
    // The list was closed by the command just before, so the same close now finds none and gets an
    // error status.
    EXPECT_EQ(lm[5], "KR id=5 response=500|Map list not open.");
    std::string admin = w.Client({}, {"login:1:ann:pw", "send:<KC_openmaplist id='2' user='ann'/>", "recv:1",
                                      "send:<KC_quit/>", "rest"});
    // The administrator sees both maps without any permission entry. The two curly quote bytes in
    // the second name arrive as plain double quotes.
    EXPECT_TRUE(Has(admin, "KR id=2 response=200|[maplist user=ann|[map name=Net id=g1a|][map name=R&D \"x\" id=g2b|]]\n"))
        << admin;
}

// Sends a long row of commands in one go and compares all replies with the table, so a missing,
// doubled or misplaced reply shows up as a difference.
TEST(CTarnDispatcherPeer, EachCommandGetsOneReply) {
    TarnWorld w;
    AddUser(w, "ann", true);
    AddUser(w, "carl", false);
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "carl"_p, FALSE);
    w.Start(kLoopback);
    UInt32 router = 0, mask = 0;
    Str255 routerText;
    // The expected default router: the router's address if one is known, else the machine's own,
    // else the word localhost. The first call reports success by a non-zero result, the second by
    // 0.
    if ((CNetworkServices::GetIPRouterAddress(&router) && router != 0) ||
        (CNetworkServices::GetIPAddress(&router, &mask) == 0 && router != 0))
        CNodeAddr::IP2String(router, routerText);
    else
        UString::Print(routerText, "localhost");
    // The built-in sounds, expanded into a folder of the test's.
    gSoundDatabase = New<CSoundDatabase>(&CSoundDatabase::ISoundDatabase, w.Scratch("sounds"));
    std::string klaxon = tqtest::ReadFileBytes(std::string(TQ_BUILT_SOUNDS) + "/128 Klaxon.au");
    // The header of an .au file takes at least 24 bytes, so a longer file has samples in it.
    ASSERT_GT(klaxon.size(), 24u);
    Str255 communityText;
    CRouterDefaults::GetDefaultCommunity(communityText);
    // The default community is global; the old value is kept here and put back at the end of the
    // test.
    const std::string savedCommunity = tqtest::P(communityText);
    const std::string community = "tq-s3cret";
    CRouterDefaults::SetDefaultCommunity(tqtest::MakeP(community).data());
    // Each row is one command and the line the client prints for its reply. Ids start at 2, as 1
    // was used by the log-in, so a row's index is its id less 2.
    struct Case {
        std::string send, reply;
    } cases[] = {
        {"<KC_getproperty id='2' name='TelnetURL'/>", "KR id=2 response=200|"},
        {"<KC_getproperty id='3' name='pref.snmp.rocommunity'/>",
         "KR id=3 response=200|[preflist|[pref key=pref.snmp.rocommunity|" + community + "]]"},
        {"<KC_getproperty id='4' name='Pref.SNMP.rocommunity'/>", "KR id=4 response=407|Server settings not open."},
        {"<KC_getproperty id='5' name='nothing'/>", "KR id=5 response=300|Property not defined."},
        {"<KC_getproperty id='6' name='defaultrouter'/>", "KR id=6 response=200|" + tqtest::P(routerText)},
        {"<KC_getproperty id='7' name='supportednotifications'/>",
         "KR id=7 response=200|smtpmail,applescript,macpager,audible,snmptrap,snpppager,modempager,"},
        // Bound to the settings editor: its one refusal, no second reply.
        {"<KC_getproperty id='8' name='mapcolors'/>", "KR id=8 response=407|Server settings not open."},
        {"<KC_setproperty id='9' name='webserver'>x</KC_setproperty>", "KR id=9 response=407|Server settings not open."},
        {"<KC_setproperty id='10' name='other'>x</KC_setproperty>", "KR id=10 response=300|Property not defined."},
        {"<KC_getattribute id='11' name='g1' key='label'/>", "KR id=11 response=404|Map 'g1' not found/open."},
        {"<KC_getattribute id='12' name='g1' key='RemoteAccess'/>", "KR id=12 response=407|Server settings not open."},
        {"<KC_openmap id='13' name='Net' compress='false'/>", "KR id=13 response=404|Map 'Net' not found."},
        {"<KC_closemap id='14' name='a&amp;b'/>", "KR id=14 response=200|Map 'a&b' not open."},
        {"<KC_closesoundsetlist id='15'/>", "KR id=15 response=200|Sound set list not open."},
        {"<KE_translate id='16' name='g1' dx='1' dy='2'>v1</KE_translate>", "KR id=16 response=404|Map not found."},
        {"<KC_nametoaddr id='17'></KC_nametoaddr>", "KR id=17 response=406|Empty name parameter."},
        {"<KC_nametoaddr id='18'>10.1.2.3</KC_nametoaddr>", "KR id=18 response=200|10.1.2.3=10.1.2.3"},
        {"<KC_nametoaddr id='19'>localhost</KC_nametoaddr>", "KR id=19 response=200|localhost=127.0.0.1"},
        {"<KC_getsound id='20' name='x'/>", "KR id=20 response=404|Sound \"x\" not found."},
        {"<KC_geticonset id='21' name='x'/>", "KR id=21 response=404|Icon set \"x\" not found."},
        {"<KC_getsound id='22' name='Klaxon'/>", "KR id=22 response=200 base64 name=Klaxon bytes=" +
                                                     std::to_string(klaxon.size()) + " sha256=" + Sha256(klaxon)},
        {"<KC_getproperty id='23' name='DeviceLabels'/>",
         "KR id=23 response=200|NICKNAME,SHORTNICKNAME,PERSISTNAME,SYSNAME,SYSLOCATION,SYSDESCR,SYSCONTACT,SHORTNAME,"
         "ADDRESS,PROBETYPE,COMMENT,TCPPORT,"},
        {"<KC_getproperty id='24' name='networklabels'/>",
         "KR id=24 response=200|NETID,IPNETID,ATNETID,PORTID,PORTNUM,PORTNAME,PORTADDR,IFNAME,IFALIAS,IP3RDOCTET,"},
    };
    std::string send, expected;
    for (const Case& c : cases) {
        send += c.send;
        expected += c.reply + "\n";
    }
    std::string out = w.Client({}, {"login:1:ann:pw", "send:" + send,
                                    "recv:" + std::to_string(std::size(cases)), "send:<KC_quit/>", "rest"});
    std::vector<std::string> lines = tqtest::SplitLines(out);
    // Two lines before the first reply and the closing mark after the last make the three extra.
    ASSERT_EQ(lines.size(), std::size(cases) + 3) << out;
    std::string got;
    for (size_t i = 2; i < lines.size() - 1; i++) got += lines[i] + "\n";
    // The look-up of a name answers later, after what came behind it.
    std::string ordered = expected;
    // Index 17 is the command with id 19, the look-up of localhost; the numeric address in the row
    // before it is answered in its place.
    std::string lookup = cases[17].reply + "\n";
    ordered.erase(ordered.find(lookup), lookup.size());
    // Both orders are right, because the look-up may finish before or after the commands behind it
    // are answered. All other replies must keep their order.
    EXPECT_TRUE(got == expected || got == ordered + lookup) << got;

    // Mail, traps and pages through the server, and the default community,
    // are for administrators.
    std::string guest = w.Client({}, {"login:1:carl:pw", "send:<KC_testnotification id='2'/><KE_translate id='3' "
                                      "name='g1' dx='1' dy='2'>v1</KE_translate><KC_version id='4'>0.4</KC_version>"
                                      "<KE_translate id='5' name='g1' dx='1' dy='2'>v1</KE_translate>"
                                      "<KC_getproperty id='6' name='pref.snmp.rocommunity'/>",
                                      "recv:4", "send:<KC_quit/>", "rest"});
    // Four replies to five commands: the first edit is answered, but after the client has named
    // version 0.4 the same edit, with id 5, gets nothing.
    EXPECT_TRUE(Has(guest, "KR id=2 response=401|Permission denied.\nKR id=3 response=404|Map not found.\n"
                           "KR id=4 response=200|0.4\nKR id=6 response=401|Permission denied.\n[closed]\n"))
        << guest;
    // The refusal must not give the value away in any other line either.
    EXPECT_FALSE(Has(guest, community)) << guest;
    CRouterDefaults::SetDefaultCommunity(tqtest::MakeP(savedCommunity).data());
    CObject::ForgetCObject(&gSoundDatabase);
}

// Changes one recipient's notification method step by step and checks which of the two open lists
// hears of each step.
TEST(CTarnDispatcherPeer, RecipientChangesReachTheListsInOrder) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    CNotifyUserList* users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
    gUserList = users;
    // Three replies, then five notices: the client leaves only after the last change has reached
    // it.
    tqtest::PeerProcess a(w.ClientArgv({}, {"login:1:ann:pw",
                                            "send:<KC_opensoundsetlist id='2'/><KC_opennotificationlist id='3'/>"
                                            "<KC_opennotificationlist id='4'/>",
                                            "recv:3", "recv:5", "send:<KC_quit/>", "rest"}));
    ASSERT_TRUE(PollUntil(w, a, "KR id=4")) << a.Output();
    std::string listing = Listing();
    EXPECT_EQ(Count(listing, "+ CTarnOpenNotificationList"), 1) << listing;
    // One line under each of the two lists. The notification list was opened twice by the same
    // connection, which still counts as one.
    EXPECT_EQ(Count(listing, "  - ["), 2) << listing;
    CUser* user = users->NewUser("Ops"_p);
    users->AddUser(user);
    // Turning to sound makes the recipient a sound set as well, so this update sends an added
    // sound set and a changed notification. Turning to mail below sends the removal of that set
    // and another change. With the addition itself that makes five notices.
    user->SetNotifyMethod(CUser::kMethodSound);
    users->UpdateUser(user);
    user->SetNotifyMethod(CUser::kMethodEmail);
    users->UpdateUser(user);
    ASSERT_TRUE(PollUntil(w, a, "[closed]")) << a.Output();
    std::vector<std::string> lines = tqtest::SplitLines(a.Output());
    // Two lines before the first reply, three replies, five notices and the closing mark.
    ASSERT_EQ(lines.size(), 11u) << a.Output();
    std::string dec = std::to_string(user->GetID());
    char hex[16];
    // The same recipient has two ids: the plain decimal number in the notification list, and an
    // "s" with the number in hex in the sound set list.
    snprintf(hex, sizeof hex, "s%x", user->GetID());
    EXPECT_TRUE(Has(lines[5], "KU_addnotification name=" + dec + "|[ronotification id=" + dec + " name=Ops method="))
        << lines[5];
    EXPECT_TRUE(Has(lines[6], "KU_addsoundset name=" + std::string(hex) + "|")) << lines[6];
    EXPECT_TRUE(Has(lines[7], "KU_notificationchange name=" + dec + "|")) << lines[7];
    EXPECT_EQ(lines[8], "KU_removesoundset name=" + std::string(hex) + "|");
    EXPECT_TRUE(Has(lines[9], "KU_notificationchange name=" + dec + "|")) << lines[9];
    w.PollFor(200);
    EXPECT_EQ(Listing(), "");
    // The global is cleared before the list is disposed of, so that it does not point at a dead
    // object.
    gUserList = nullptr;
    users->Dispose();
}

TEST(CTarnDispatcherPeer, IconsComeFromTheIconStoreInlineUpTo65535BytesAndAsQueuedFilesAbove) {
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);
    XFile folder;
    gPrefs->GetPrefFolderItem("Custom Icons"_p, &folder);
    XString path(256);
    folder.GetFullPath(&path);
    std::string icons = path.GetCStr();
    ASSERT_EQ(mkdir(icons.c_str(), 0755), 0);
    // Image files as the store takes them (a PNG signature first); their
    // size is all that matters here.
    auto image = [](size_t size, char fill) {
        // The signature comes first, and the resize then fills up to the exact size, signature
        // included.
        std::string bytes = "\x89PNG\r\n\x1a\n";
        bytes.resize(size, fill);
        return bytes;
    };
    // The largest size that is still sent inline, the smallest that is queued, and one far above.
    std::string edge = image(65535, 'e'), over = image(65536, 'o'), large = image(300000, 'l');
    tqtest::WriteFileBytes(icons + "/edge.png", edge);
    tqtest::WriteFileBytes(icons + "/over.png", over);
    tqtest::WriteFileBytes(icons + "/large.png", large);
    // Made after the three files, so it finds them at the start; the file written next tests that
    // later ones are found too.
    gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    // One more, dropped into the folder after the store was made.
    tqtest::WriteFileBytes(icons + "/late.png", image(100, 'x'));

    // Each icon's bytes arrive whole and in order, the queued files among
    // the inline replies; a built-in icon as PNG.
    std::string out = w.Client(
        {}, {"login:1:ann:pw",
             "send:<KC_geticon id='2' name='Custom Icons.large.png'/><KC_geticon id='3' name='Custom Icons.edge.png'/>"
             "<KC_geticon id='4' name='Custom Icons.over.png'/><KC_geticon id='5' name='128.png'/>"
             "<KC_geticonset id='6' name='Custom Icons'/><KC_geticonset id='7' name='No &amp; set'/>"
             "<KC_getproperty id='8' name='IconSets'/>",
             "recv:7", "send:<KC_quit/>", "rest"});
    std::vector<std::string> lines = tqtest::SplitLines(out);
    ASSERT_EQ(lines.size(), 10u) << out;
    // The largest icon is asked for first and also answered first: a queued file is not overtaken
    // by the inline replies behind it.
    EXPECT_EQ(lines[2], "KR id=2 response=200 base64 name=Custom Icons.large.png bytes=300000 sha256=" + Sha256(large));
    EXPECT_EQ(lines[3], "KR id=3 response=200 base64 name=Custom Icons.edge.png bytes=65535 sha256=" + Sha256(edge));
    EXPECT_EQ(lines[4], "KR id=4 response=200 base64 name=Custom Icons.over.png bytes=65536 sha256=" + Sha256(over));
    // The expected bytes of the built-in icon come from the same encoding the store offers, since
    // no file holds them.
    Handle png = RIconID("128.png"_p).SaveIconAsPNG();
    ASSERT_NE(png, nullptr);
    std::string pngBytes(*png, size_t(XGetHandleSize(png)));
    XDisposeHandle(png);
    // The first byte of a PNG signature is not a letter, so the check starts at the second.
    EXPECT_EQ(pngBytes.substr(1, 3), "PNG");
    EXPECT_EQ(lines[5], "KR id=5 response=200 base64 name=128.png bytes=" + std::to_string(pngBytes.size()) +
                            " sha256=" + Sha256(pngBytes));
    // The set in the store's order, the late icon included.
    EXPECT_EQ(lines[6].rfind("KR id=6 response=200|[iconset id=Custom Icons name=Custom Icons|[icon id=", 0), 0u)
        << lines[6];
    // Three icons from the start and the late one.
    EXPECT_EQ(Count(lines[6], "[icon id="), 4) << lines[6];
    for (const char* name : {"edge", "over", "large", "late"})
        EXPECT_TRUE(Has(lines[6], std::string("[icon id=Custom Icons.") + name + ".png|]")) << lines[6];
    EXPECT_EQ(lines[7], "KR id=7 response=404|Icon set \"No & set\" not found.");
    EXPECT_EQ(lines[8], "KR id=8 response=200|Custom Icons,");

    // Where each one goes: 65535 bytes into the reply itself, one byte more
    // into the connection's queue of files, the reply left to it.
    Unconnected c;
    std::string inline_ = c.Command(0x1001C, {"Custom Icons.edge.png"});
    // Base64 turns 65535 bytes into 65535 / 3 * 4 = 87380 characters, and the tags around them
    // make the reply longer still.
    EXPECT_GT(inline_.size(), 65535u * 4 / 3);
    EXPECT_EQ(inline_.rfind("<KR id='1' response='200'><base64 name='Custom Icons.edge.png'>", 0), 0u) << inline_.substr(0, 80);
    EXPECT_EQ(c.itsConnection->AmountOfPendingData(), 0);
    EXPECT_EQ(c.Command(0x1001C, {"Custom Icons.over.png"}), "");
    // The command itself returned nothing; the one pending item is the queued file, which will
    // bring the reply.
    EXPECT_EQ(c.itsConnection->AmountOfPendingData(), 1);
    CObject::ForgetCObject(&gIconDatabase);
}

// Goes through the command and edit tables themselves, so a row added later is checked without a
// change here.
TEST(CTarnDispatcherPeer, TooFewParametersAnswer406ForACommandAndNothingForAnEdit) {
    TarnWorld w;
    w.Start(kLoopback);
    Unconnected c;
    c.itsConnection->SetBaseUserName("ann"_p);
    // A user and the administrator right are set so that no refusal for want of a log-in or a
    // right can come before the count of parameters is judged.
    c.itsConnection->SetAdminConnection(TRUE);
    // Every row that takes parameters, one short: no handler reads a
    // parameter that is not there.
    int commands = 0, edits = 0;
    for (SInt32 i = 0; i < UTarnTables::kCommandCount; i++) {
        const TarnEventInfo& row = UTarnTables::Commands()[i];
        SInt32 least = CTarnDispatcher::MinParamCount(row.code);
        // Rows that need no parameters cannot be one short; those with a minimum of exactly 0 have
        // their own loop below.
        if (least <= 0) continue;
        std::vector<std::string> params(size_t(least - 1), "x");
        // Taken before the command is sent, so the id it will get is one more than the last.
        std::string id = std::to_string(c.itsID + 1);
        EXPECT_EQ(c.Command(row.code, params), "<KR id='" + id + "' response='406'>Wrong number of parameters.</KR>")
            << row.name;
        commands++;
    }
    for (SInt32 i = 0; i < UTarnTables::kEditCount; i++) {
        const TarnEventInfo& row = UTarnTables::Edits()[i];
        SInt32 least = CTarnDispatcher::MinParamCount(row.code);
        if (least <= 0) continue;
        EXPECT_EQ(c.Command(row.code, std::vector<std::string>(size_t(least - 1), "g1")), "") << row.name;
        edits++;
    }
    // Without these bounds the loops would also pass if the tables were empty or no row asked for
    // parameters.
    EXPECT_GT(commands, 20);
    EXPECT_GT(edits, 20);
    // The rows of no parameter at all (a new map among them) get one
    // reply each, from nothing.
    int bare = 0;
    for (SInt32 i = 0; i < UTarnTables::kCommandCount; i++) {
        const TarnEventInfo& row = UTarnTables::Commands()[i];
        if (CTarnDispatcher::MinParamCount(row.code) != 0) continue;
        std::string id = std::to_string(c.itsID + 1);
        std::string reply = c.Command(row.code, {});
        // Any status will do here. What counts is that the reply belongs to this command and, by
        // the next check, that it is the only one.
        EXPECT_EQ(reply.rfind("<KR id='" + id + "' response='", 0), 0u) << row.name << ": " << reply;
        EXPECT_EQ(Count(reply, "<KR "), 1) << row.name << ": " << reply;
        bare++;
    }
    EXPECT_GT(bare, 5);
    // With all of them the command is carried out.
    std::string id = std::to_string(c.itsID + 1);
    // With its full number of parameters the command reaches its handler, which answers about the
    // log and no longer about the count.
    EXPECT_EQ(c.Command(0x10013, {"Nope", "5"}), "<KR id='" + id + "' response='404'>Log 'Nope' not found.</KR>");
}

namespace {

// A name server that answers every A question after a delay, with
// 10.9.8.6: the slow upstream of one domain.
class SlowNameServer {
public:
    // The thread is started last, when the socket and the delay are set, and also when binding
    // failed, because the destructor always joins it. The test asks Bound before it relies on the
    // server.
    SlowNameServer(const char* address, UInt16 port, int delayMs) : itsDelayMs(delayMs) {
        itsFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        inet_pton(AF_INET, address, &at.sin_addr);
        itsBound = itsFd >= 0 && bind(itsFd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        itsThread = std::thread([this] { Serve(); });
    }
    // The thread is ended before the socket is closed; the other way round it could still be using
    // the descriptor.
    ~SlowNameServer() {
        itsStop = true;
        itsThread.join();
        if (itsFd >= 0) close(itsFd);
    }
    SlowNameServer(const SlowNameServer&) = delete;
    SlowNameServer& operator=(const SlowNameServer&) = delete;
    bool Bound() const { return itsBound; }
    int Questions() const { return itsQuestions; }

private:
    // Each question is answered when its delay is up, however many wait.
    void Serve() {
        // Each question keeps its own sender and due time, so many can wait at once and each still
        // gets the same delay.
        struct Waiting {
            std::chrono::steady_clock::time_point due;
            std::string reply;
            sockaddr_in to;
        };
        std::vector<Waiting> waiting;
        while (!itsStop) {
            auto now = std::chrono::steady_clock::now();
            // The index moves on only past an entry that is not yet due; after an erase the next
            // entry has slid into the same place.
            for (size_t i = 0; i < waiting.size();) {
                if (waiting[i].due > now) {
                    i++;
                    continue;
                }
                sendto(itsFd, waiting[i].reply.data(), waiting[i].reply.size(), 0,
                       reinterpret_cast<sockaddr*>(&waiting[i].to), sizeof waiting[i].to);
                waiting.erase(waiting.begin() + ptrdiff_t(i));
            }
            pollfd p{itsFd, POLLIN, 0};
            // The short wait bounds how late a reply can be, and how long the destructor has to
            // wait for the thread.
            if (poll(&p, 1, 20) <= 0) continue;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(itsFd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // A DNS header has 12 bytes; anything shorter is no question.
            if (n < 12) continue;
            itsQuestions++;
            // The question as it came, marked a reply with one answer.
            std::string reply(reinterpret_cast<char*>(query), size_t(n));
            // These two bytes mark the packet as a response without error and with recursion
            // available. Below, the answer count is set to 1 and the counts of the two sections
            // after it to 0.
            reply[2] = char(0x81);
            reply[3] = char(0x80);
            reply[7] = 1;
            reply[8] = reply[9] = reply[10] = reply[11] = 0;
            // Reads the type from the last four bytes, type and class, so the question must end
            // the packet. Other types, such as that for IPv6, get a reply with no answers. The
            // answer's length of 16 is passed explicitly because its text contains zero bytes.
            bool a = n >= 16 && query[n - 4] == 0 && query[n - 3] == 1;
            if (!a)
                reply[7] = 0;
            else
                reply += std::string("\xC0\x0C\x00\x01\x00\x01\x00\x00\x00\x3C\x00\x04\x0A\x09\x08\x06", 16);
            waiting.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(itsDelayMs), reply, from});
        }
    }

    int itsFd = -1;
    int itsDelayMs;
    bool itsBound = false;
    std::atomic<bool> itsStop{false};
    // Counted by the server's thread and read by the test's, hence atomic, like the stop flag.
    std::atomic<int> itsQuestions{0};
    std::thread itsThread;
};

}  // namespace

// The server's own resolver is dnsmasq: the test runs again inside a
// network namespace whose resolv.conf names dnsmasq on its loopback.
TEST(CTarnDispatcherPeer, NamesAreLookedUpThroughTheResolverAndASlowOneHoldsUpNobody) {
    // The outer run prepares the namespace and starts this same program in it with the variable
    // set; the inner run then skips this block and does the real test.
    if (getenv("TQ_RESOLVER_INSIDE") == nullptr) {
        TQ_REQUIRE_TOOL("dnsmasq");
        tqtest::NetNamespace ns("resolver");
        ASSERT_TRUE(ns.Ok());
        std::string etc = "/etc/netns/" + ns.Name();
        ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", etc}), 0);
        // One attempt of 20 seconds outlasts the slow server's 8, so the resolver waits for the
        // answer and neither gives up nor asks again.
        tqtest::WriteFileBytes(etc + "/resolv.conf", "nameserver 127.0.0.1\noptions timeout:20 attempts:1\n");
        char self[4096] = {0};
        // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is
        // kept out of reach.
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        std::string output;
        // ip puts the namespace's resolv.conf in place of the system's.
        int status = tqtest::RunProgram({"ip", "netns", "exec", ns.Name(), "env", "TQ_RESOLVER_INSIDE=1", self,
                             "--gtest_filter=CTarnDispatcherPeer.NamesAreLookedUpThroughTheResolverAndASlowOneHoldsUpNobody"},
                            &output);
        // Removed before the results are checked, and so also when the inner run failed.
        tqtest::RunProgram({"rm", "-rf", etc});
        EXPECT_EQ(status, 0) << output;
        // A filter that matches no test also ends with status 0, so the summary must say that one
        // test really ran.
        EXPECT_TRUE(Has(output, "[  PASSED  ] 1 test")) << output;
        return;
    }
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("empty.conf"), "");
    // Three kinds of name: found.test is answered by dnsmasq itself, slow.test is passed on to the
    // slow server below, and the rest of .test is unknown at once.
    tqtest::PeerProcess dnsmasq({"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts",
                                 "--conf-file=" + dir.File("empty.conf"), "--log-facility=-", "--listen-address=127.0.0.1",
                                 "--bind-interfaces", "--port=53", "--log-queries", "--address=/found.test/10.9.8.7", "--local=/test/",
                                 "--server=/slow.test/127.0.0.3#5353", "--user=root", "--group=root", "--pid-file="});
    ASSERT_TRUE(dnsmasq.WaitForUdpPort(53)) << dnsmasq.Output();
    // Eight seconds leave the second client time to finish while the first is still waiting.
    SlowNameServer upstream("127.0.0.3", 5353, 8000);
    ASSERT_TRUE(upstream.Bound());
    TarnWorld w;
    AddUser(w, "ann", true);
    w.Start(kLoopback);

    // Sixteen look-ups may wait for one client; the seventeenth is
    // answered at once.
    std::string sixteen;
    // Ids 2 to 18 are seventeen look-ups, one more than may wait.
    for (int id = 2; id <= 18; id++) sixteen += "<KC_nametoaddr id='" + std::to_string(id) + "'>slow.test</KC_nametoaddr>";
    tqtest::PeerProcess slow(
        w.ClientArgv({}, {"login:1:ann:pw", "send:" + sixteen, "recv:17", "send:<KC_quit/>", "rest"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (upstream.Questions() == 0 && std::chrono::steady_clock::now() < end) w.PollFor(10);
    // Once a question has arrived at the slow server, the first client's look-ups are known to be
    // under way.
    ASSERT_GT(upstream.Questions(), 0) << dnsmasq.Output() << slow.Output();
    // While that one waits, another client is answered in full, its own
    // names included.
    std::string other = w.Client({}, {"login:1:ann:pw",
                                      "send:<KC_nametoaddr id='2'>found.test</KC_nametoaddr>"
                                      "<KC_nametoaddr id='3'>nothere.test</KC_nametoaddr>"
                                      "<KC_getproperty id='4' name='supportednotifications'/>",
                                      "recv:3", "send:<KC_quit/>", "rest"});
    // Still no reply for the first client, which proves that the second was served during the wait
    // and not after it.
    EXPECT_FALSE(Has(slow.Output(), "KR id=2")) << slow.Output();
    std::vector<std::string> lines = tqtest::SplitLines(other);
    ASSERT_EQ(lines.size(), 6u) << other;
    std::vector<std::string> replies(lines.begin() + 2, lines.end() - 1);
    // Look-ups finish in no fixed order, so the replies are sorted before they are compared; the
    // lines before the first reply and the closing mark are left out.
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{
                           "KR id=2 response=200|found.test=10.9.8.7",
                           "KR id=3 response=404|The host \"nothere.test\" could not be found.",
                           "KR id=4 response=200|smtpmail,applescript,macpager,audible,snmptrap,snpppager,modempager,"}));
    ASSERT_TRUE(PollUntil(w, slow, "[closed]", 30)) << slow.Output();
    lines = tqtest::SplitLines(slow.Output());
    // Two lines before the first reply, seventeen replies and the closing mark.
    ASSERT_EQ(lines.size(), 20u) << slow.Output();
    // Sent last but answered first, because the refusal does not wait for the sixteen look-ups
    // ahead of it. Those may then come in any order, so they are only searched for.
    EXPECT_EQ(lines[2], "KR id=18 response=404|None of the known name servers are responding.");
    for (int id = 2; id <= 17; id++)
        EXPECT_TRUE(Has(slow.Output(), "KR id=" + std::to_string(id) + " response=200|slow.test=10.9.8.6\n")) << id;
}
