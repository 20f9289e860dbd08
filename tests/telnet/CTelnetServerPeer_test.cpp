// The telnet server on a free loopback port against a raw-socket Python
// client of the protocol (data/telnet_client.py), which checks exact bytes:
// the log-in with the client's echo turned off, refusals, guests by
// address, the connection limit and the commands over a map of the test's
// own. The clock is the map fixture's: it moves only when the test says.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AccessListPrefs.h"
#include "CEventLogFileList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLoginFailures.h"
#include "CLink.h"
#include "CModemPageServer.h"
#include "CModemPageService.h"
#include "CNetworkServices.h"
#include "CNetwork.h"
#include "CNetworkList.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "ModemPeer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/LoginFailuresMade.h"
#include "support/WebMapWorld.h"

namespace {

using webtest::Has;
using webtest::WebWorld;
using Rules = std::vector<std::pair<StreamAccess, std::string>>;

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Bytes as C escapes, for failure messages.
std::string Shown(const std::string& bytes) {
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += char(c);
    }
    return out;
}

// A client of the test's own for what must stay connected while others
// come and go.
class RawClient {
public:
    // From 127.0.0.n.
    explicit RawClient(UInt16 port, int n = 1) {
        itsFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u + UInt32(n));
        EXPECT_EQ(bind(itsFd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(itsFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        fcntl(itsFd, F_SETFL, O_NONBLOCK);
    }
    ~RawClient() { close(itsFd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    void Send(const std::string& line) {
        std::string data = line + "\r\n";
        EXPECT_EQ(write(itsFd, data.data(), data.size()), ssize_t(data.size()));
    }
    // Reads what arrived; false once the server closed.
    bool Read() {
        char buf[4096];
        for (;;) {
            ssize_t n = read(itsFd, buf, sizeof buf);
            if (n > 0) itsReceived.append(buf, size_t(n));
            if (n == 0) return false;
            if (n < 0) return true;
        }
    }
    std::string itsReceived;

private:
    int itsFd = -1;
};

// The event log list: the tail comes from the test's text.
class FakeLogList : public CEventLogFileList {
public:
    void IFakeLogList() { IList(); }
    void Dispose() override { CList::Dispose(); }
    Handle CopyEventLogText(SInt32) override {
        Handle h = XNewHandle(SInt32(itsText.size()));
        memcpy(*h, itsText.data(), itsText.size());
        return h;
    }
    std::string itsText;

protected:
    ~FakeLogList() override = default;
};

class TelnetPeerTest : public webtest::WebMapTest {
protected:
    void SetUp() override {
        WebMapTest::SetUp();
        W().Users()->AddGroup("FullTelnetAccess"_p);
        W().Users()->AddUser("ops"_p, "secret"_p);
        W().Users()->AddUserToGroup("ops"_p, "FullTelnetAccess"_p);
    }
    void TearDown() override {
        CObject::ForgetCObject(&gTarnServer);
        if (itsTarnPort != 0) CNetworkServices::Destroy();
        CObject::ForgetCObject(&gModemPageServer);
        gTelnetStreamServer = nullptr;
        gTelnetServer = nullptr;
        CObject::ForgetCObject(&itsTelnet);
        gEventLogList = nullptr;
        CObject::ForgetCObject(&itsLogs);
        WebMapTest::TearDown();
    }
    void StartTelnet(const Rules& rules, SInt16 most = 0) {
        tqtest::StoreAccessListPref(gPrefs, CTelnetServer::kPrefTelnetAccessList, rules);
        itsPort = tqtest::FreeTcpPort();
        gPrefs->SetPrefShort(CTelnetServer::kPrefTelnetPort, SInt16(itsPort));
        gPrefs->SetPrefBoolean(CTelnetServer::kPrefTelnetOn, TRUE);
        gPrefs->SetPrefShort(CTelnetServer::kPrefTelnetMaxConnections, most);
        itsTelnet = New<CTelnetServer>(&CTelnetServer::ITelnetServer);
        gTelnetServer = itsTelnet;
        gTelnetStreamServer = itsTelnet;
        ASSERT_TRUE(itsTelnet->IsListening());
    }
    // The remote-access server on a free port, for loopback clients.
    void StartTarn() {
        CNetworkServices::Initialize();
        itsTarnPort = tqtest::FreeTcpPort();
        gPrefs->SetPrefShort(CTarnServer::kPrefTarnPort, SInt16(itsTarnPort));
        gPrefs->SetPrefBoolean(CTarnServer::kPrefTarnOn, TRUE);
        gTarnServer = New<CTarnServer>(&CTarnServer::ITarnServer);
        ASSERT_TRUE(gTarnServer->IsListening());
    }
    void Poll() {
        if (gTarnServer != nullptr) {
            gTarnServer->Poll();
            CNetworkServices::Poll();
        }
        if (gModemPageServer != nullptr) gModemPageServer->Poll();
        itsTelnet->Poll();
        if (W().itsServer != nullptr) W().itsServer->Poll();
    }
    // Runs the Python client to its end while the servers are polled (and
    // eachPoll runs); the bytes it received. A step that failed fails the
    // test.
    std::string Client(const std::vector<std::string>& steps, const std::string& bind = "",
                       const std::function<void()>& eachPoll = nullptr) {
        std::vector<std::string> argv{"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/telnet_client.py"};
        if (!bind.empty()) argv.insert(argv.end(), {"--bind", bind});
        argv.push_back(std::to_string(itsPort));
        argv.insert(argv.end(), steps.begin(), steps.end());
        std::string output = RunPolling(argv, eachPoll);
        EXPECT_FALSE(Has(output, "FAILED")) << output;
        size_t at = output.find("RECEIVED ");
        if (at == std::string::npos) return "";
        size_t endLine = output.find('\n', at);
        return Unhex(output.substr(at + 9, endLine - at - 9));
    }
    // Runs a peer program to its end while the servers are polled; its
    // output.
    std::string RunPolling(const std::vector<std::string>& argv, const std::function<void()>& eachPoll = nullptr) {
        tqtest::PeerProcess peer(argv);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (peer.Running() && std::chrono::steady_clock::now() < end) {
            Poll();
            if (eachPoll) eachPoll();
            usleep(300);
        }
        EXPECT_FALSE(peer.Running());
        return peer.Output();
    }
    // Polls until done says so, for a minute at most; what done says last.
    bool PollUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Poll();
            usleep(300);
        }
        return done();
    }
    void PollFor(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Poll();
            usleep(300);
        }
    }
    static std::vector<std::string> LogIn(const char* user, const char* password) {
        return {"expect:Name: ", std::string("send:") + user, "expect:\\xff\\xfb\\x01Password: ",
                std::string("send:") + password};
    }
    static std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static bool AnyLineHas(const std::string& text) {
        for (const std::string& line : webtest::EventLines())
            if (Has(line, text)) return true;
        return false;
    }
    CTelnetServer* itsTelnet = nullptr;
    FakeLogList* itsLogs = nullptr;
    UInt16 itsPort = 0;
    UInt16 itsTarnPort = 0;
};

const Rules kLoopbackOnly = {{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}};

TEST_F(TelnetPeerTest, AnAdministratorLogsInWithTheEchoOffAndTheAnswersAreExact) {
    StartTelnet(kLoopbackOnly);
    std::string got = Client(Then(LogIn("ann", "pw"), {"expect:\\xff\\xfc\\x01\\r\\n\\r\\nWelcome", "expect:> ",
                                                       "send:foo", "send:help full", "send:help quit", "send:?",
                                                       "raw:\\xff\\xfd\\x01quit\\r\\n", "eof"}));
    Str255 version;
    XGetApplicationVersionStr(version);
    std::string start = std::string("Name: \xff\xfb\x01Password: \xff\xfc\x01\r\n\r\nWelcome to the Topowatcher ") +
                        tqtest::P(version) + " operations interface.\r\n";
    EXPECT_EQ(got.substr(0, start.size()), start) << Shown(got);
    // Each answer ends with the prompt; the client's IAC DO ECHO in front of
    // "quit" is refused (IAC WONT ECHO) and the word still runs. The client
    // sends without waiting, and the server answers a negotiation as it
    // reads it, so the refusal may land anywhere after the welcome, even
    // before the first command's answer: the answers are compared without it.
    std::string answers = got;
    const size_t welcome = answers.find("Welcome");
    for (size_t at; welcome != std::string::npos && (at = answers.find("\xff\xfc\x01", welcome)) != std::string::npos;)
        answers.erase(at, 3);
    for (const char* part : {" operations interface.\r\nEnter 'help' for command list.\r\n> Unrecognized command "
                             "\"foo\". Type '?' for help.\r\n> ",
                             "\r\nThe ERROR, FULL, NODE, and BUS commands", "report.\r\n\r\n> No help for this topic.\r\n> ",
                             "> Commands\r\n========\r\n", "-   End the telnet session and disconnect.\r\n\r\n> "})
        EXPECT_TRUE(Has(answers, part)) << part << "\n" << Shown(got);
    EXPECT_NE(got.find("\xff\xfc\x01", got.find("Welcome")), std::string::npos) << Shown(got);
    // The password never comes back.
    EXPECT_FALSE(Has(got, "pw")) << Shown(got);
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - Accepted connection from 127.0.0.1. Prompting user for password."));
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - 127.0.0.1 authenticated as \"ann\"."));
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - Closed connection from 127.0.0.1."));
    EXPECT_FALSE(AnyLineHas("pw\"")) << "a password reached an event line";
}

TEST_F(TelnetPeerTest, ThreeWrongPasswordsCloseAndOnlyAdministratorsGetIn) {
    StartTelnet(kLoopbackOnly);
    std::vector<std::string> steps;
    for (int i = 0; i < 2; i++) steps = Then(steps, Then(LogIn("ann", "wrong"), {"expect:Login incorrect.\\r\\n\\r\\n"}));
    steps = Then(steps, Then(LogIn("ann", "wrong"), {"expect:Login incorrect.\\r\\n\\r\\n", "eof"}));
    std::string got = Client(steps);
    const std::string last = "\xff\xfc\x01\r\n\r\nLogin incorrect.\r\n\r\n";
    ASSERT_GE(got.size(), last.size());
    EXPECT_EQ(got.substr(got.size() - last.size()), last) << Shown(got);
    EXPECT_EQ(got.find("Name: ", got.rfind("Login incorrect.")), std::string::npos) << Shown(got);
    // A user of no administrator group, with the right password.
    got = Client(Then(LogIn("bob", "pw"), {"expect:Login incorrect.\\r\\n\\r\\nName: ", "send:ops",
                                           "expect:Password: ", "send:secret", "expect:Welcome", "send:quit", "eof"}));
    EXPECT_FALSE(Has(got, "Welcome") && got.find("Welcome") < got.find("Login incorrect.")) << Shown(got);
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - 127.0.0.1 authenticated as \"ops\"."));
    EXPECT_FALSE(WebWorld::Logged("tlnt|TELNET - 127.0.0.1 authenticated as \"bob\"."));
}

TEST_F(TelnetPeerTest, GuestsByAddressDeniedAddressesAndTheConnectionLimit) {
    StartTelnet({{kDeny, "127.0.0.6"}, {kAllow, "127.0.0.*"}, {kDeny, "*.*.*.*"}}, 1);
    W().Users()->SetUserGuestList("ops"_p, "127.0.0.2"_p);
    W().Users()->SetUserGuestList("bob"_p, "127.0.0.3"_p);
    // An administrator's guest address logs in at once.
    std::string got = Client({"expect:> ", "send:telnet", "expect:> ", "send:quit", "eof"}, "127.0.0.2");
    EXPECT_EQ(got.substr(0, 27), "Welcome to the Topowatcher ") << Shown(got);
    EXPECT_TRUE(Has(got, "ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@\r\n")) << Shown(got);
    EXPECT_TRUE(Has(got, " ops          127.0.0.2:")) << Shown(got);
    EXPECT_TRUE(Has(got, " <listener>   <server-port " + std::to_string(itsPort) + ">")) << Shown(got);
    EXPECT_TRUE(WebWorld::Logged(
        "tlnt|TELNET - Accepted connection from 127.0.0.2. Auto-identified user as \"ops\"."));
    // Another user's guest address is asked for a name.
    got = Client({"expect:Name: "}, "127.0.0.3");
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - Accepted connection from 127.0.0.3. Prompting user for password "
                                 "since \"bob\" is not an Administrator."));
    // A refused address hears why before anything is read.
    got = Client({"eof"}, "127.0.0.6");
    EXPECT_EQ(got, "Telnet access not allowed for 127.0.0.6.\r\n");
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - 127.0.0.6 denied access."));
    // One session at most. A client that has not logged in takes none;
    // a second log-in is turned away before its password is looked at.
    RawClient silent(itsPort), first(itsPort);
    ASSERT_TRUE(PollUntil([&] { return silent.Read() && silent.itsReceived == "Name: "; }));
    ASSERT_TRUE(PollUntil([&] { return first.Read() && first.itsReceived == "Name: "; }));
    first.Send("ops");
    first.Send("secret");
    ASSERT_TRUE(PollUntil([&] { return first.Read() && Has(first.itsReceived, "> "); })) << Shown(first.itsReceived);
    got = Client(Then(LogIn("ops", "wrong"), {"eof"}));
    const std::string refused = "\xff\xfc\x01\r\n\r\nSorry, there are too many connections.\r\n";
    ASSERT_GE(got.size(), refused.size()) << Shown(got);
    EXPECT_EQ(got.substr(got.size() - refused.size()), refused) << Shown(got);
    EXPECT_TRUE(WebWorld::Logged("tlnt|TELNET - 127.0.0.1 denied access because there are too many connections."));
    // Refused unread: no failed log-in.
    EXPECT_FALSE(AnyLineHas("failed log-in"));
    EXPECT_TRUE(silent.Read());
}

// Ten silent clients from one address used to take all ten places of the
// limit: now clients that have not logged in have four places an address
// (the others are closed unheard) and 10 s to log in, while a user from
// elsewhere logs in and stays. The time runs at each prompt's answer too.
TEST_F(TelnetPeerTest, SilentClientsHaveFewPlacesAndTenSecondsToLogIn) {
    StartTelnet({{kAllow, "127.0.0.*"}, {kDeny, "*.*.*.*"}});
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 10; i++) silent.push_back(std::make_unique<RawClient>(itsPort, 2));
    auto greeted = [&] {
        size_t n = 0;
        for (auto& c : silent) n += (c->Read() && c->itsReceived == "Name: ") ? 1 : 0;
        return n;
    };
    auto closed = [&] {
        size_t n = 0;
        for (auto& c : silent) n += c->Read() ? 0 : 1;
        return n;
    };
    ASSERT_TRUE(PollUntil([&] { return greeted() == size_t(CStreamServer::kMostWaitingPerAddress) && closed() == 6; }))
        << greeted() << " greeted, " << closed() << " closed";
    // The refused ones heard nothing.
    for (auto& c : silent) EXPECT_TRUE(c->Read() || c->itsReceived.empty()) << Shown(c->itsReceived);
    RawClient slow(itsPort, 3);
    ASSERT_TRUE(PollUntil([&] { return slow.Read() && slow.itsReceived == "Name: "; }));

    RawClient user(itsPort, 4);
    ASSERT_TRUE(PollUntil([&] { return user.Read() && user.itsReceived == "Name: "; }));
    user.Send("ops");
    user.Send("secret");
    ASSERT_TRUE(PollUntil([&] { return user.Read() && Has(user.itsReceived, "> "); })) << Shown(user.itsReceived);
    EXPECT_TRUE(Has(user.itsReceived, "Welcome")) << Shown(user.itsReceived);

    // The slow one names itself at once and is then silent at the password.
    itsTicks.Set(CStreamConnection::kLogInTicks - 100);
    slow.Send("ops");
    ASSERT_TRUE(PollUntil([&] { return slow.Read() && Has(slow.itsReceived, "Password: "); }));
    itsTicks.Set(CStreamConnection::kLogInTicks - 10);
    PollFor(200);
    EXPECT_EQ(closed(), 6u);
    EXPECT_TRUE(slow.Read());
    itsTicks.Set(CStreamConnection::kLogInTicks + 1);
    ASSERT_TRUE(PollUntil([&] { return closed() == 10 && !slow.Read(); }));
    for (auto& c : silent)
        EXPECT_TRUE(c->itsReceived.empty() || c->itsReceived == "Name: \r\nLog-in time expired.\r\n")
            << Shown(c->itsReceived);
    EXPECT_EQ(slow.itsReceived, "Name: \xff\xfb\x01Password: \xff\xfc\x01\r\nLog-in time expired.\r\n")
        << Shown(slow.itsReceived);
    // The user stays, as long as he likes.
    itsTicks.Set(100 * CStreamConnection::kLogInTicks);
    user.itsReceived.clear();
    user.Send("telnet");
    EXPECT_TRUE(PollUntil([&] { return user.Read() && Has(user.itsReceived, "\r\n> "); }));
    EXPECT_TRUE(Has(user.itsReceived, " ops          127.0.0.4:")) << Shown(user.itsReceived);
}

// A guesser who opens a new connection after every third wrong password
// gains nothing: once the address has failed three times, no connection of
// it that is not logged in reads a line (the name neither) before the
// address's wait is over, and the wait doubles with each failure. The
// right password after the wait lets the administrator in and clears the
// address; the failures make one event line, not one each.
TEST_F(TelnetPeerTest, AGuessingAddressWaitsOnEveryConnectionLongerAfterEachFailure) {
    tqtest::LoginFailuresMade record;
    const UInt32 loopback = 0x7F000001;
    StartTelnet(kLoopbackOnly);
    auto pollUntil = [&](const std::function<bool()>& done) { return PollUntil(done); };
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    };
    RawClient first(itsPort);
    ASSERT_TRUE(pollUntil([&] { return first.Read() && first.itsReceived == "Name: "; }));
    for (const char* guess : {"a", "b", "c"}) {
        first.Send("ann");
        first.Send(guess);
    }
    ASSERT_TRUE(pollUntil([&] { return !first.Read(); }));
    EXPECT_EQ(count(first.itsReceived, "Login incorrect."), 3u) << Shown(first.itsReceived);
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 3);
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 60u);

    // A new connection is greeted, but nothing it sends is read yet.
    RawClient second(itsPort);
    ASSERT_TRUE(pollUntil([&] { return second.Read() && second.itsReceived == "Name: "; }));
    second.Send("ann");
    second.Send("d");
    PollFor(300);
    second.Read();
    EXPECT_EQ(second.itsReceived, "Name: ");
    const UInt32 now = XTickCount() - itsTicks.At(0);
    itsTicks.Set(now + 59);
    PollFor(300);
    second.Read();
    EXPECT_EQ(second.itsReceived, "Name: ");
    itsTicks.Set(now + 60);
    ASSERT_TRUE(pollUntil([&] { return second.Read() && count(second.itsReceived, "Name: ") == 2; }));
    EXPECT_TRUE(Has(second.itsReceived, "Login incorrect.")) << Shown(second.itsReceived);
    // The fourth failure: two seconds now, and the right password waits too.
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 120u);
    second.Send("ann");
    second.Send("pw");
    PollFor(300);
    second.Read();
    EXPECT_FALSE(Has(second.itsReceived, "Welcome")) << Shown(second.itsReceived);
    itsTicks.Set(now + 60 + 120);
    ASSERT_TRUE(pollUntil([&] { return second.Read() && Has(second.itsReceived, "> "); })) << Shown(second.itsReceived);
    EXPECT_TRUE(Has(second.itsReceived, "Welcome")) << Shown(second.itsReceived);
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 4);

    size_t lines = 0;
    for (const std::string& line : webtest::EventLines()) lines += Has(line, "failed log-in") ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(WebWorld::Logged("tlnt|1 failed log-in from 127.0.0.1"));
}

TEST_F(TelnetPeerTest, ReportsRefreshFollowAndStop) {
    AddMap("Lab");
    CRouter* r1 = Add("10.0.0.1", kPing, "router-1");
    CRouter* r2 = Add("10.0.0.2", kPing, "router-2");
    CRouter* core = Add("10.0.0.3", kPing, "core");
    r1->SetUserDefinedName("router-1"_p);
    r2->SetUserDefinedName("router-2"_p);
    core->SetUserDefinedName("core"_p);
    core->SetStatusDOWN();
    StartTelnet(kLoopbackOnly);
    std::string got = Client(Then(LogIn("ann", "pw"),
                                  {"expect:> ", "send:Full", "expect:To abort response, type 'stop' and press return.",
                                   "expect:Device ", "expect:\\r\\n\\r\\n", "send:", "expect:Device ",
                                   "expect:\\r\\n\\r\\n", "send:stop", "expect:Unrecognized command \"stop\".",
                                   "expect:> ", "send:node rout", "expect:\\r\\n> ", "send:n zzz",
                                   "expect:Error: No device matches that name.\\r\\n> ", "send:down",
                                   "expect:  DOWN      core\\r\\n> ", "send:bus", "expect:Link    ", "send:stop",
                                   "expect:> ", "send:node core", "expect:\\r\\n\\r\\n", "send:quit", "eof"}));
    // Full, its refresh, and the stop: three reports of four devices.
    size_t full = got.find("To abort response");
    ASSERT_NE(full, std::string::npos) << Shown(got);
    std::string rest = got.substr(full);
    EXPECT_TRUE(Has(rest, "\r\nrouter-1            UP ") || Has(rest, "\r\nrouter-1           Unkn")) << rest;
    // NODE rout: both routers, no follow (the prompt came back).
    size_t node = got.find("> \r\n", got.find("Unrecognized command \"stop\""));
    ASSERT_NE(node, std::string::npos) << Shown(got);
    std::string nodeReport = got.substr(node, got.find("\r\n> ", node + 4) - node);
    EXPECT_TRUE(Has(nodeReport, "\r\nrouter-1 ")) << nodeReport;
    EXPECT_TRUE(Has(nodeReport, "\r\nrouter-2 ")) << nodeReport;
    EXPECT_FALSE(Has(nodeReport, "\r\ncore ")) << nodeReport;
}

TEST_F(TelnetPeerTest, LogFollowsNewLinesWithoutTheirControlBytes) {
    AddMap("Lab");
    // The maps' dispatcher; the device list already follows it.
    CInternetDispatcher* dispatcher = itsMapDispatcher;
    const SInt32 followers = dispatcher->GetDependentCount();
    itsLogs = New<FakeLogList>(&FakeLogList::IFakeLogList);
    gEventLogList = itsLogs;
    itsLogs->itsText = "01/01 10:00:00  okay  first\r01/01 10:00:01  okay  second\r";
    CRouter* evil = Add("10.0.0.9", kPing, "evil");
    evil->SetUserDefinedName("\x1b[2J\x1b]0;owned\x07gw"_p);
    StartTelnet(kLoopbackOnly);
    bool sent = false;
    std::string got = Client(Then(LogIn("ann", "pw"),
                                  {"expect:> ", "send:log 5", "expect:[Last 5 log lines...]\\r\\n01/01 10:00:00  okay  "
                                                              "first\\r\\n01/01 10:00:01  okay  second\\r\\n",
                                   "expect:is down\\r\\n", "send:", "expect:> ", "send:quit", "eof"}),
                             "", [&] {
                                 // Once the connection follows the log, a device goes down.
                                 if (!sent && dispatcher->GetDependentCount() > followers) {
                                     sent = true;
                                     dispatcher->RouterLogMessage("down"_p, evil, "Device is down"_p);
                                 }
                             });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(Has(got, "  down  ?[2J?]0;owned?gw::  Device is down\r\n")) << Shown(got);
    EXPECT_EQ(got.find('\x1b'), std::string::npos) << Shown(got);
    EXPECT_EQ(got.find('\x07'), std::string::npos) << Shown(got);
}

TEST_F(TelnetPeerTest, ServerCommandsStartTheWebServerAndKeepTelnet) {
    StartTelnet(kLoopbackOnly);
    W().Start({{kAllow, "127.0.0.1"}, {kDeny, "*.*.*.*"}});
    gWebServer = W().itsServer;
    UInt16 webPort = tqtest::FreeTcpPort();
    std::string got = Client(Then(LogIn("ann", "pw"),
                                  {"expect:> ", "send:server status", "expect:----- Remote Server -----\\r\\n> ",
                                   "send:server telnet stop",
                                   "expect:You are not allowed to stop the telnet server.\\r\\n> ",
                                   "send:server ftp start 1", "expect:Unrecognized 2nd argument: 'ftp'; must be one of "
                                                              "'web', 'telnet', 'remote' or 'status'\\r\\n> ",
                                   "send:server web begin", "expect:Unrecognized 3rd argument: 'begin'; must be one "
                                                            "of 'start' or 'stop'\\r\\n> ",
                                   "send:server web start x", "expect:Invalid port number (4th argument): 'x'\\r\\n> ",
                                   "send:server web start " + std::to_string(webPort), "expect:> ", "send:quit",
                                   "eof"}));
    EXPECT_TRUE(Has(got, "----- Web Server -----\r\nID       USER")) << Shown(got);
    EXPECT_TRUE(Has(got, "----- Telnet Server -----\r\nID       USER")) << Shown(got);
    EXPECT_EQ(W().itsServer->GetPortNumber(), webPort);
    EXPECT_EQ(UInt16(gPrefs->GetPrefShort(CWebServer::kPrefWebPort)), webPort);
    // curl finds the web server on its new port.
    W().itsPort = webPort;
    std::string page = W().Curl({W().URL("/~guest/index.html")});
    EXPECT_TRUE(Has(page, "HTTP/1.0 200") || Has(page, "HTTP/1.1 200")) << page;
    EXPECT_TRUE(itsTelnet->IsListening());
    gWebServer = nullptr;
}

// TARN lists the remote-access connections by serial number, follows one
// (the bytes it receives and sends) and ends another with a goodbye; TARND
// lists the open objects with the connections that hold them.
TEST_F(TelnetPeerTest, TarnListsFollowsAndKillsRemoteConnectionsAndTarndListsOpenObjects) {
    StartTelnet(kLoopbackOnly);
    StartTarn();
    // A logged-in client holding the map list, reading until it is closed.
    tqtest::PeerProcess held({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/tests/remote/data/tarn_client.py",
                              std::to_string(itsTarnPort), "login:1:ann:pw",
                              "send:<KC_openmaplist id='2' user='ann'/>", "recv:1", "rest"});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Has(held.Output(), "KR id=2 ") && std::chrono::steady_clock::now() < end) PollFor(10);
    ASSERT_TRUE(Has(held.Output(), "KR id=2 response=200")) << held.Output();
    // A second one of the test's own, not logged in.
    RawClient raw(itsTarnPort);
    CTarnConnection* annTarn = gTarnServer->FindTarnConnection("ann"_p);
    ASSERT_NE(annTarn, nullptr);
    CTarnConnection* rawTarn = nullptr;
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rawTarn == nullptr && std::chrono::steady_clock::now() < end) {
        PollFor(10);
        rawTarn = static_cast<CTarnConnection*>(gTarnServer->FindConnection1(
            [](CObject* item, void* held) -> Boolean {
                auto* c = static_cast<CStreamConnection*>(item);
                return c != held && c->GetStreamState() == kStreamConnected;
            },
            annTarn));
    }
    ASSERT_NE(rawTarn, nullptr);
    char annSerial[16], rawSerial[16];
    snprintf(annSerial, sizeof annSerial, "%lx", static_cast<unsigned long>(annTarn->GetSerial()));
    snprintf(rawSerial, sizeof rawSerial, "%lx", static_cast<unsigned long>(rawTarn->GetSerial()));

    bool sent = false;
    std::string got = Client(
        Then(LogIn("ann", "pw"),
             {"expect:> ", "send:tarn", "expect:\\r\\n> ", "send:TARND", "expect:\\r\\n> ",
              "send:tarn " + std::string(rawSerial), "expect:<<<(", "expect:</KR>", "send:",
              "expect:> ", "send:tarn " + std::string(annSerial) + " kill", "expect:> ", "send:quit", "eof"}),
        "", [&] {
            // Once telnet follows the raw connection, it sends a command.
            if (!sent && rawTarn->GetDependentCount() > 0) {
                sent = true;
                raw.Send("<KC_getproperty id='7' name='VERSION'/>");
            }
        });
    EXPECT_TRUE(sent);
    // The listing: one row per connection, by serial, with its user.
    size_t list = got.find("ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@\r\n");
    ASSERT_NE(list, std::string::npos) << Shown(got);
    std::string rows = got.substr(list, got.find("\r\n> ", list) - list);
    size_t annRow = rows.find(std::string("\r\n") + annSerial + " ");
    ASSERT_NE(annRow, std::string::npos) << Shown(rows);
    std::string annLine = rows.substr(annRow + 2, rows.find("\r\n", annRow + 2) - annRow - 2);
    EXPECT_TRUE(Has(annLine, " ann ") && Has(annLine, " 127.0.0.1:")) << Shown(annLine);
    EXPECT_TRUE(Has(rows, std::string("\r\n") + rawSerial + " ")) << Shown(rows);
    EXPECT_TRUE(Has(rows, " <listener>   <server-port " + std::to_string(itsTarnPort) + ">")) << Shown(rows);
    // TARND: the map list, held by ann's connection.
    EXPECT_TRUE(Has(got, "+ CTarnOpenMapList [")) << Shown(got);
    EXPECT_TRUE(Has(got, std::string("  - [") + annSerial + "]  ann@127.0.0.1")) << Shown(got);
    // The command as it came in, and the answer as it went out.
    EXPECT_TRUE(Has(got, ">>>(41)>>> <KC_getproperty id='7' name='VERSION'/>\n")) << Shown(got);
    size_t reply = got.find(")<<< <KR id='7' response='200'>");
    ASSERT_NE(reply, std::string::npos) << Shown(got);
    EXPECT_EQ(got.rfind("\r\n<<<(", reply), got.rfind("(", reply) - 5) << Shown(got);
    // The killed client heard why, and was closed.
    end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (held.Running() && std::chrono::steady_clock::now() < end) PollFor(10);
    EXPECT_TRUE(Has(held.Output(), "KU_goodbye|Killed by Telnet Client\n[closed]")) << held.Output();
    EXPECT_EQ(gTarnServer->FindTarnConnection("ann"_p), nullptr);
    // The followed one is still served.
    raw.itsReceived.clear();
    raw.Send("<KC_getproperty id='8' name='VERSION'/>");
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Has(raw.itsReceived, "id='8'") && raw.Read() && std::chrono::steady_clock::now() < end) PollFor(10);
    EXPECT_TRUE(Has(raw.itsReceived, "id='8'")) << raw.itsReceived;
}

// PAGE pages the subscriber "Telnet Page 1" at once and "Telnet Page 2" once
// a second (60 ticks) has passed, from the connection's own poll, which leaves the
// other commands served meanwhile; the modem peer sees both pages.
TEST_F(TelnetPeerTest, PageSendsTheSecondTestPageASecondAfterTheFirst) {
    tqtest::ModemPeer modem;
    ASSERT_FALSE(modem.Path().empty()) << modem.Output();
    gModemPageServer = New<CModemPageServer>(&CModemPageServer::IModemPageServer);
    auto* service = New<CModemPageService>(&CModemPageService::IModemPageService, 5, "Paging"_p);
    service->SetTelNo("5551234"_p);
    service->SetDeviceID(tqtest::MakeP(modem.Path()).data());
    service->SetPassword("s3cret"_p);
    gModemPageServer->AddPageService(service);
    const std::vector<std::pair<std::string, std::string>> pagers = {{"Telnet Page 1", "111"}, {"Telnet Page 2", "222"}};
    for (const auto& [name, number] : pagers) {
        auto* user = New<CModemPageUser>(&CModemPageUser::IModemPageUser);
        user->SetUserNumID(gModemPageServer->NewUserNumID());
        user->SetUserID(tqtest::MakeP(name).data());
        user->SetPagerNumber(tqtest::MakeP(number).data());
        user->SetServiceID(5);
        gModemPageServer->AddPageUser(user);
    }
    StartTelnet(kLoopbackOnly);
    RawClient admin(itsPort);
    auto pollUntil = [&](const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Poll();
            admin.Read();
            usleep(300);
        }
        return done();
    };
    auto received = [&](const std::string& text) { return [&admin, text] { return Has(admin.itsReceived, text); }; };
    ASSERT_TRUE(pollUntil(received("Name: ")));
    admin.Send("ann");
    ASSERT_TRUE(pollUntil(received("Password: ")));
    admin.Send("pw");
    ASSERT_TRUE(pollUntil(received("> ")));
    const UInt32 start = XTickCount();
    admin.Send("page");
    ASSERT_TRUE(pollUntil(received("Test page 1 sent.\r\n> "))) << Shown(admin.itsReceived);
    admin.Send("telnet");
    ASSERT_TRUE(pollUntil(received("<listener>"))) << Shown(admin.itsReceived);
    itsTicks.Set(start + 59);
    PollFor(300);
    EXPECT_FALSE(Has(admin.itsReceived, "Test page 2")) << Shown(admin.itsReceived);
    itsTicks.Set(start + 61);
    EXPECT_TRUE(pollUntil(received("Test page 2 sent.\r\n"))) << Shown(admin.itsReceived);
    // Both pages reach the paging terminal, each to its own pager.
    std::vector<std::string> fields;
    EXPECT_TRUE(pollUntil([&] {
        fields.clear();
        for (const std::string& e : modem.Events())
            if (e.rfind("BLOCK ", 0) == 0) {
                std::vector<std::string> parts;
                std::istringstream in(e);
                for (std::string part; in >> part;) parts.push_back(part);
                if (parts.size() >= 3) fields.push_back(Unhex(parts[2]));
            }
        return fields.size() >= 2;
    })) << modem.Output();
    std::string all;
    for (const std::string& f : fields) all += f + "|";
    EXPECT_TRUE(Has(all, "111\rThis is a test.\r")) << Shown(all);
    EXPECT_TRUE(Has(all, "222\rThis is another test.\r")) << Shown(all);
}

// The system's telnet client on a terminal, as an operator uses it: the
// password typed never shows on the screen, the listing does, and QUIT
// ends the session. socat from a refused source address hears why.
TEST_F(TelnetPeerTest, TheSystemsTelnetClientNeverShowsThePasswordAndSocatFromARefusedAddressHearsWhy) {
    W().Users()->AddUser("eve"_p, "s3cr3t-word"_p);
    W().Users()->AddUserToGroup("eve"_p, "Administrators"_p);
    StartTelnet({{kDeny, "127.0.0.6"}, {kAllow, "127.0.0.*"}, {kDeny, "*.*.*.*"}});
    std::string out = RunPolling({"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/telnet_smoke.py",
                                  std::to_string(itsPort), "eve", "s3cr3t-word"});
    EXPECT_FALSE(Has(out, "FAILED")) << out;
    size_t at = out.find("SCREEN ");
    ASSERT_NE(at, std::string::npos) << out;
    std::string screen = Unhex(out.substr(at + 7, out.find('\n', at) - at - 7));
    EXPECT_TRUE(Has(screen, "Welcome to the Topowatcher ")) << Shown(screen);
    EXPECT_TRUE(Has(screen, " eve          127.0.0.1:")) << Shown(screen);
    EXPECT_FALSE(Has(screen, "s3cr3t")) << Shown(screen);

    out = RunPolling({"/usr/bin/socat", "-T", "5", "-", "TCP:127.0.0.1:" + std::to_string(itsPort) + ",bind=127.0.0.6"});
    EXPECT_EQ(out, "Telnet access not allowed for 127.0.0.6.\r\n");
}

}  // namespace
