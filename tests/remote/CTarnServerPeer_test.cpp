// The remote-access server against real clients on loopback: an
// independent Python client of the protocol (data/tarn_client.py, plain
// and TLS), openssl s_client, and Python UDP for service location.
#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CList.h"
#include "CLoginFailures.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnUpdate.h"
#include "RStreamPlaces.h"
#include "UTarnTables.h"
#include "support/FakeTicks.h"
#include "support/LoginFailuresMade.h"
#include "support/TarnWorld.h"

namespace {

using tarntest::TarnWorld;

const tarntest::Rules kLoopback = {{kAllow, "127.0.0.1-2"}, {kDeny, "127.0.0.3"}, {kDeny, "*.*.*.*"}};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) { return tqtest::SplitLines(text); }

std::string Version() {
    Str255 version;
    CTarnConnection::GetServerVersion(version);
    return tqtest::P(version);
}

// The live client connections of the server.
std::vector<CTarnConnection*> Clients(CTarnServer* server) {
    std::vector<CTarnConnection*> out;
    server->DoForConnections1(
        [](CObject* o, void* data) {
            auto* c = static_cast<CTarnConnection*>(o);
            if (c->GetStreamState() == kStreamConnected)
                static_cast<std::vector<CTarnConnection*>*>(data)->push_back(c);
        },
        &out);
    return out;
}

void AddUser(TarnWorld& w, const char* name, const char* password, const char* guests = "", bool admin = false) {
    w.Users()->AddUser(tqtest::MakeP(name).data(), tqtest::MakeP(password).data());
    if (guests[0] != 0) w.Users()->SetUserGuestList(tqtest::MakeP(name).data(), tqtest::MakeP(guests).data());
    if (admin) {
        if (w.Users()->FindGroupID("Administrators"_p) == 0) w.Users()->AddGroup("Administrators"_p);
        w.Users()->AddUserToGroup(tqtest::MakeP(name).data(), "Administrators"_p);
    }
}

// A map whose remote access list lets these users in.
void AddMap(TarnWorld& w, const char* name, const std::vector<const char*>& users) {
    webtest::WebDoc* doc = w.itsApp.AddDoc(name);
    for (const char* user : users)
        doc->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, tqtest::MakeP(user).data(), FALSE);
}

// Answers names with themselves and sends files as data replies, as the
// objects built later will; everything else is unknown.
class FileDispatcher : public CTarnDispatcher {
public:
    void DoTarnEvent(CTarnEvent* event) override {
        CTarnConnection* c = event->GetConnection();
        if (event->GetEventCode() == 0x10023) {
            Str255 text;
            event->GetNthParam(1, text);
            c->KRMessage(event, kTarnRespOkay, text);
        } else if (event->GetEventCode() == 0x1001A) {
            Str255 name;
            event->GetNthParam(1, name);
            c->QueueDataSource(event->GetEventID(), name, itsFolder + "/" + tqtest::P(name));
        } else {
            c->KRUnknown(event);
        }
    }
    std::string itsFolder;

protected:
    ~FileDispatcher() override = default;
};

}  // namespace

TEST(CTarnServerPeer, VersionsPropertiesAndTheChallenge) {
    TarnWorld w;
    AddUser(w, "bob", "s3cret");
    AddMap(w, "Net", {"bob"});
    w.Start(kLoopback);
    std::string out = w.Client(
        {}, {"send:<KC_getproperty id='1' name='VERSION'/><KC_openmap id='2' name='Net'/>"
             "<KE_translate id='3' name='Net' dx='1' dy='2'>v1</KE_translate><KC_version id='4'>0.4</KC_version>"
             "<KC_version id='5'>1.0</KC_version><KC_version id='6'>0.6</KC_version><KC_version>0.5</KC_version>"
             "<KC_authenticate id='8' user='bob'>0123456789abcdef0123456789abcdef</KC_authenticate>",
             "recv:7", "login:9:bob:s3cret", "replay", "send:<KC_openmap id='10' name='Net'/><KC_foo id='3'/>",
             "recv:1", "send:<KC_logout id='11' user='bob'/><KC_logout id='12' user='bob'/>", "recv:2",
             "send:<KC_quit id='13'/>", "rest"});
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 14u) << out;
    EXPECT_EQ(lines[0], "KR id=1 response=200|" + Version());
    EXPECT_TRUE(Has(lines[0], "/daemon")) << lines[0];
    // Before a log-in: other commands 301, edits nothing at all.
    EXPECT_EQ(lines[1], "KR id=2 response=301|");
    EXPECT_EQ(lines[2], "KR id=4 response=200|0.4");
    EXPECT_EQ(lines[3], "KR id=5 response=501|Unknown client protocol version \"1.0\".");
    EXPECT_EQ(lines[4], "KR id=6 response=501|Unknown client protocol version \"0.6\".");
    EXPECT_EQ(lines[5], "KR id=0 response=200|0.5");
    // No challenge was asked for.
    EXPECT_EQ(lines[6], "KR id=8 response=305|Invalid Password.");
    ASSERT_EQ(lines[7].size(), std::string("KR id=9 response=301|").size() + 22) << lines[7];
    EXPECT_EQ(lines[8], "KR id=9 response=200|" + Version());
    // The same response again: the challenge served once.
    EXPECT_EQ(lines[9], "KR id=9 response=305|Invalid Password.");
    // Logged in, other commands go to the dispatcher.
    EXPECT_EQ(lines[10], "KR id=10 response=404|Map 'Net' not found.");
    EXPECT_EQ(lines[11], "KR id=11 response=200|");
    EXPECT_EQ(lines[12], "KR id=12 response=403|Not logged in.");
    EXPECT_EQ(lines[13], "[closed]");
    EXPECT_TRUE(TarnWorld::Logged("tqrm|Remote - Accepted user connection from 127.0.0.1."));
    w.PollFor(200);
    EXPECT_TRUE(TarnWorld::Logged("tqrm|Remote - Closed connection from 127.0.0.1."));
}

TEST(CTarnServerPeer, GuestsLogInByAddress) {
    TarnWorld w;
    AddUser(w, "viewer", "pw", "127.0.0.2");
    AddUser(w, "alice", "pw2");
    AddMap(w, "Net", {"viewer", "alice"});
    w.Start(kLoopback);
    struct Case {
        std::string send;
        int replies;
        std::string expected;
    } cases[] = {
        {"<KC_login id='1' user=''/>", 1, "KR id=1 response=201|viewer"},
        {"<KC_version id='1'>0.4</KC_version><KC_login id='2' user='VIEWER'/>", 2,
         "KR id=2 response=200|" + Version()},
        {"<KC_login id='1' user='viewer'/><KC_login id='3'/>", 2,
         "KR id=3 response=403|Super-user not allowed to be guest."},
    };
    for (const Case& c : cases) {
        std::string out = w.Client({"--source", "127.0.0.2"},
                                   {"send:" + c.send, "recv:" + std::to_string(c.replies), "send:<KC_quit/>", "rest"});
        EXPECT_TRUE(Has(out, c.expected + "\n")) << c.send << "\n" << out;
    }
    // Another user than the guest: a challenge.
    std::string other = w.Client({"--source", "127.0.0.2"}, {"login:4:alice:pw2", "send:<KC_quit/>", "rest"});
    std::vector<std::string> lines = Lines(other);
    ASSERT_EQ(lines.size(), 3u) << other;
    EXPECT_EQ(lines[0].size(), std::string("KR id=4 response=301|").size() + 22) << other;
    EXPECT_EQ(lines[1], "KR id=4 response=200|" + Version());
    // From an address in no guest list, even the guest's name asks.
    std::string local = w.Client({}, {"send:<KC_login id='5' user='viewer'/>", "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(local, "KR id=5 response=301|")) << local;
}

// A guesser over the remote protocol: a connection ends at its third
// failed authentication; once the address has failed three times, a new
// connection's log-in is not read before the address's wait is over, and
// an authenticate sent anyway behind it in the same block is refused
// unread. The right password after the wait lets the user in and clears
// the address.
TEST(CTarnServerPeer, AGuessingAddressWaitsAndEachConnectionEndsAtItsThirdFailure) {
    tqtest::FakeTicks ticks(1000);
    tqtest::LoginFailuresMade record;
    const UInt32 loopback = 0x7F000001;
    TarnWorld w;
    AddUser(w, "bob", "s3cret");
    AddMap(w, "Net", {"bob"});
    w.Start(kLoopback);
    std::vector<std::string> lines = Lines(w.Client({}, {"login:1:bob:a", "login:2:bob:b", "login:3:bob:c", "rest"}));
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 1; i < 6; i += 2)
        EXPECT_EQ(lines[i], "KR id=" + std::to_string(i / 2 + 1) + " response=305|Invalid Password.");
    EXPECT_EQ(lines[6], "KU_goodbye|Too many failed log-ins.");
    EXPECT_EQ(lines[7], "[closed]");
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 60u);

    // A new client is not read until the wait is over; then its first
    // authenticate fails and the one behind it in the same block is refused
    // unread. A wrong user counts as well, and is its connection's third.
    tqtest::PeerProcess second(w.ClientArgv(
        {}, {"send:<KC_authenticate id='4' user='bob'>00</KC_authenticate>"
             "<KC_authenticate id='5' user='bob'>00</KC_authenticate>",
             "recv:2", "login:6:nobody:x", "rest"}));
    w.PollFor(300);
    EXPECT_EQ(second.Output(), "");
    const UInt32 now = XTickCount() - ticks.At(0);
    ticks.Set(now + 59);
    w.PollFor(300);
    EXPECT_EQ(second.Output(), "");
    ticks.Set(now + 60);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Lines(second.Output()).size() < 2 && std::chrono::steady_clock::now() < end) w.PollFor(20);
    w.PollFor(300);
    EXPECT_EQ(second.Output(), "KR id=4 response=305|Invalid Password.\n"
                               "KR id=5 response=305|Too many failed log-ins; try again later.\n");
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 120u);
    ticks.Set(now + 60 + 120);
    while (second.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    lines = Lines(second.Output());
    ASSERT_EQ(lines.size(), 6u) << second.Output();
    EXPECT_EQ(lines[3], "KR id=6 response=303|Invalid user.");
    EXPECT_EQ(lines[4], "KU_goodbye|Too many failed log-ins.");
    // The fifth failure: four seconds, for the right password too.
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 240u);
    tqtest::PeerProcess third(w.ClientArgv({}, {"login:7:bob:s3cret", "send:<KC_quit/>", "rest"}));
    ticks.Set(now + 60 + 120 + 239);
    w.PollFor(300);
    EXPECT_EQ(third.Output(), "");
    ticks.Set(now + 60 + 120 + 240);
    while (third.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    lines = Lines(third.Output());
    ASSERT_EQ(lines.size(), 3u) << third.Output();
    EXPECT_EQ(lines[1], "KR id=7 response=200|" + Version());
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 5);
    EXPECT_TRUE(TarnWorld::Logged("tqrm|1 failed log-in from 127.0.0.1"));
}

// A password nobody set is known to everyone: the remote log-in refuses
// it, except for the local administrator ("Admin" without a password) at
// 127.0.0.1. Nor does the local administrator's guest list let anyone in
// from another address, whatever it holds.
TEST(CTarnServerPeer, AnEmptyPasswordLetsOnlyTheLocalAdministratorInAndOnlyFromTheMachine) {
    TarnWorld w;
    AddUser(w, "ops", "", "", true);
    AddUser(w, "Admin", "", "", true);
    w.Start(kLoopback);
    struct Case {
        const char* user;
        const char* source;
        std::string reply;
    } cases[] = {
        {"ops", "127.0.0.1", "KR id=1 response=305|Invalid Password."},
        {"Admin", "127.0.0.2", "KR id=1 response=305|Invalid Password."},
        {"admin", "127.0.0.2", "KR id=1 response=305|Invalid Password."},
        {"Admin", "127.0.0.1", "KR id=1 response=200|" + Version()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines =
            Lines(w.Client({"--source", c.source}, {std::string("login:1:") + c.user + ":", "send:<KC_quit/>", "rest"}));
        ASSERT_EQ(lines.size(), 3u) << c.user << " " << c.source;
        EXPECT_EQ(lines[1], c.reply) << c.user << " " << c.source;
    }
    w.Users()->SetUserGuestList("Admin"_p, "127.0.0.*"_p);
    std::string guest = w.Client({}, {"send:<KC_login id='2' user=''/>", "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(guest, "KR id=2 response=201|Admin\n")) << guest;
    std::string other = w.Client({"--source", "127.0.0.2"},
                                 {"send:<KC_login id='3' user=''/>", "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(other, "KR id=3 response=301|")) << other;
}

TEST(CTarnServerPeer, AdmissionLimitsAndTheirEventLines) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    w.Start(kLoopback, false, 1);
    // With a maximum of one: a user logged in, and a client that is not,
    // which takes no user's place.
    tqtest::PeerProcess a(w.ClientArgv({}, {"login:1:ann:pw", "hold:300"}));
    tqtest::PeerProcess b(w.ClientArgv({}, {"send:<KC_version id='1'>0.5</KC_version>", "recv:1", "hold:300"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!Has(a.Output(), "KR id=1 response=200") || !Has(b.Output(), "KR id=1")) &&
           std::chrono::steady_clock::now() < end)
        w.PollFor(20);
    ASSERT_EQ(Clients(w.itsServer).size(), 2u);
    // A third client is served until its log-in, which is turned away
    // before its credentials are looked at.
    std::string third = w.Client({"--source", "127.0.0.2"}, {"send:<KC_version id='1'>0.4</KC_version>", "recv:1",
                                                              "send:<KC_login id='2' user='ann'/>", "rest"});
    EXPECT_EQ(third,
              "KR id=1 response=200|0.4\nKU_goodbye|Connection failed.\\nThe server cannot accept any more connections because there are too "
              "many users.\n[closed]\n");
    std::string denied = w.Client({"--source", "127.0.0.3"}, {"send:<KC_version id='1'>0.4</KC_version>", "rest"});
    EXPECT_EQ(denied, "KU_goodbye|Access not allowed for 127.0.0.3.\n[closed]\n");

    // Out to a client that waits for the server.
    UInt16 port = 0;
    int listener = tqtest::ListenLoopbackTcp(&port);
    ASSERT_GE(listener, 0);
    ASSERT_NE(w.itsServer->ConnectToRemoteClient("127.0.0.1"_p, port), nullptr);
    int peer = -1;
    for (int i = 0; i < 2000 && peer < 0; i++) {
        w.PollFor(5);
        peer = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    }
    ASSERT_GE(peer, 0);
    w.PollFor(200);
    close(peer);
    close(listener);
    a.Stop();
    b.Stop();
    w.PollFor(500);
    w.itsServer->StopListening();
    int squatter = tqtest::ListenLoopbackTcp(&port);
    w.itsServer->StartListening(port);
    close(squatter);

    std::string p = std::to_string(w.itsPort), q = std::to_string(port);
    for (const std::string& line :
         {"****|Starting Topowatcher-Remote server on port " + p,
          std::string("tqrm|Remote - Accepted user connection from 127.0.0.1."),
          std::string("tqrm|Remote - 127.0.0.2 denied; too many connections."),
          std::string("tqrm|Remote - 127.0.0.3 denied access."),
          std::string("tqrm|Remote - Closed connection from 127.0.0.1."),
          std::string("tqrm|Remote - Connection established to 127.0.0.1."),
          std::string("tqrm|Remote - Closed connection to 127.0.0.1."),
          "****|Stopping Topowatcher-Remote server on port " + p,
          "ERR!|Failed to start Topowatcher-Remote server on port " + q +
              ": Another process on this computer is already using port " + q + "."})
        EXPECT_TRUE(TarnWorld::Logged(line)) << line;
}

// One read-only user's sessions from many addresses used to fill all ten
// places and keep every administrator out, 127.0.0.1 included: now a user
// holds half the places at most, and the last is kept for an
// administrator, who gets it from an address that holds sessions too.
TEST(CTarnServerPeer, OneUsersSessionsLeaveAnAdministratorAPlace) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    AddUser(w, "reader", "pw");
    AddUser(w, "viewer", "pw");
    AddMap(w, "Net", {"reader", "viewer"});
    w.Start({{kAllow, "127.0.0.1-20"}, {kDeny, "*.*.*.*"}});
    std::vector<std::unique_ptr<tqtest::PeerProcess>> readers;
    for (int n = 2; n <= 11; n++)
        readers.push_back(std::make_unique<tqtest::PeerProcess>(
            w.ClientArgv({"--source", "127.0.0." + std::to_string(n)}, {"login:1:reader:pw", "hold:60"})));
    auto answered = [&](const std::string& text) {
        size_t count = 0;
        for (auto& r : readers) count += Has(r->Output(), text) ? 1 : 0;
        return count;
    };
    const std::string in = "KR id=1 response=200|", out = "too many users.";
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered(in) + answered(out) < readers.size() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    const size_t share = size_t(RStreamPlaces::SessionShare(CStreamServer::kDefaultMaxConnections));
    EXPECT_EQ(answered(in), share);
    EXPECT_EQ(answered(out), readers.size() - share);
    // Another read-only user still gets in.
    std::string viewer =
        w.Client({"--source", "127.0.0.12"}, {"login:1:viewer:pw", "send:<KC_quit id='2'/>", "rest"});
    EXPECT_TRUE(Has(viewer, "KR id=1 response=200|")) << viewer;
    std::string admin = w.Client({}, {"login:1:ann:pw", "send:<KC_quit id='2'/>", "rest"});
    EXPECT_TRUE(Has(admin, "KR id=1 response=200|" + Version())) << admin;
    // From the address of a reader's session too.
    admin = w.Client({"--source", "127.0.0.2"}, {"login:1:ann:pw", "send:<KC_quit id='2'/>", "rest"});
    EXPECT_TRUE(Has(admin, "KR id=1 response=200|" + Version())) << admin;
    size_t denied = 0;
    for (int n = 2; n <= 11; n++)
        denied += TarnWorld::Logged("tqrm|Remote - 127.0.0." + std::to_string(n) + " denied; too many connections.");
    EXPECT_EQ(denied, readers.size() - share);
}

TEST(CTarnServerPeer, TheLocalHostPassesADenyAllListButNotAnExplicitDeny) {
    for (bool explicitDeny : {false, true}) {
        TarnWorld w;
        tarntest::Rules rules = {{kDeny, "*.*.*.*"}};
        if (explicitDeny) rules.insert(rules.begin(), {kDeny, "127.0.0.1"});
        w.Start(rules);
        std::string out = w.Client({}, {"send:<KC_version id='1'>0.4</KC_version>", "recv:1", "send:<KC_quit/>", "rest"});
        if (explicitDeny)
            EXPECT_EQ(out, "KU_goodbye|Access not allowed for 127.0.0.1.\n[closed]\n");
        else
            EXPECT_EQ(out, "KR id=1 response=200|0.4\n[closed]\n");
    }
}

TEST(CTarnServerPeer, DataRepliesArriveInOrderThroughASlowTLSReader) {
    TarnWorld w;
    std::string ca = w.InstallCertificate();
    AddUser(w, "ann", "pw", "", true);
    w.Start(kLoopback, true);
    auto* files = New<FileDispatcher>(&FileDispatcher::ITarnDispatcher);
    files->itsFolder = w.Scratch("");
    CObject::ForgetCObject(&gTarnDispatcher);
    gTarnDispatcher = files;
    std::string big;
    for (UInt32 i = 0; i < (1u << 20); i++) big.push_back(char((i * 7919u) >> 3));
    tqtest::WriteFileBytes(w.Scratch("big"), big);
    tqtest::WriteFileBytes(w.Scratch("empty"), "");
    std::string sha = tqtest::OracleLine("sha256sum " + w.Scratch("big") + " | cut -d' ' -f1");
    std::string out = w.Client({"--tls", "--ca", ca, "--slow"},
                               {"login:1:ann:pw",
                                "send:<KC_nametoaddr id='2'>a</KC_nametoaddr><KC_getsound id='3' name='big'/>"
                                "<KC_nametoaddr id='4'>b</KC_nametoaddr><KC_getsound id='5' name='empty'/>"
                                "<KC_getsound id='6' name='missing'/><KC_nametoaddr id='7'>c</KC_nametoaddr>",
                                "recv:6", "send:<KC_quit/>", "rest"});
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 9u) << out;
    EXPECT_EQ(lines[2], "KR id=2 response=200|a");
    EXPECT_EQ(lines[3], "KR id=3 response=200 base64 name=big bytes=1048576 sha256=" + sha);
    EXPECT_EQ(lines[4], "KR id=4 response=200|b");
    EXPECT_EQ(lines[5], "KR id=5 response=200 base64 name=empty bytes=0 sha256="
                        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(lines[6], "KR id=6 response=200 base64 name=missing bytes=0 sha256="
                        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(lines[7], "KR id=7 response=200|c");
    EXPECT_EQ(lines[8], "[closed]");

    // openssl's own client reaches the listener as well.
    TQ_REQUIRE_TOOL("openssl");
    tqtest::PeerProcess s_client({"sh", "-c",
                                  "(printf \"<KC_getproperty id='1' name='version'/>\"; sleep 2) | openssl s_client "
                                  "-quiet -verify_return_error -CAfile " + ca + " -connect 127.0.0.1:" +
                                      std::to_string(w.itsPort)});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s_client.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    EXPECT_TRUE(Has(s_client.Output(), "<KR id='1' response='200'>")) << s_client.Output();
}

TEST(CTarnServerPeer, OversizedMessagesEndTheConnection) {
    TarnWorld w;
    AddUser(w, "ann", "pw");
    w.Start(kLoopback);
    // Text beyond 1 MB; a file (of a client logged in) may be larger, but
    // not beyond 16 MB.
    std::string text = w.Client({}, {"big:text:2000000", "rest"});
    EXPECT_TRUE(Has(text, "KU_goodbye|Protocol Error: message too large\n[closed]")) << text;
    std::string file = w.Client({}, {"login:1:ann:pw", "big:file:20000000", "rest"});
    EXPECT_TRUE(Has(file, "KU_goodbye|Protocol Error: message too large\n[closed]")) << file;
    // Eleven parameters.
    std::string many = w.Client({}, {"send:<KC_setproperty id='1' name='n'><a/><b/><c/><d/><e/><f/><g/><h/><i/>"
                                     "</KC_setproperty><KC_version id='2'>0.4</KC_version>",
                                     "rest"});
    EXPECT_EQ(many, "KU_goodbye|Protocol Error: too many parameters\n[closed]\n");
}

TEST(CTarnServerPeer, ServiceLocationAnswersAdmittedSourcesOnly) {
    TarnWorld w;
    gPrefs->SetPrefString(CTarnServer::kPrefServerName, "Lab One"_p);
    w.Start(kLoopback);
    auto ask = [&](const char* source, int size) {
        tqtest::PeerProcess client({"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/slp_client.py",
                                    std::to_string(w.itsPort), source, std::to_string(size), "4660"});
        while (client.Running()) w.PollFor(10);
        return client.Output();
    };
    EXPECT_EQ(ask("127.0.0.1", 16), "none\n");
    std::string reply = ask("127.0.0.1", 17);
    EXPECT_TRUE(Has(reply, "version=2 function=2 xid=4660 error=0 count=1 url=service:topowatcher://")) << reply;
    EXPECT_TRUE(Has(reply, ":" + std::to_string(w.itsPort) + "?NAME=Lab%20One lifetime=10")) << reply;
    EXPECT_EQ(ask("127.0.0.3", 40), "none\n");
}

TEST(CTarnServerPeer, IdleClientsGetAVersionNoticeThenTheGoodbye) {
    TarnWorld w;
    AddUser(w, "viewer", "pw", "127.0.0.1");
    AddMap(w, "Net", {"viewer"});
    w.Start(kLoopback);
    tqtest::FakeTicks ticks(1000);
    const std::string in = "KR id=1 response=200|0.4\nKR id=2 response=200|" + Version() + "\n";
    tqtest::PeerProcess client(
        w.ClientArgv({}, {"send:<KC_version id='1'>0.4</KC_version><KC_login id='2' user=''/>", "rest"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Has(client.Output(), "KR id=2") && std::chrono::steady_clock::now() < end) w.PollFor(20);
    ticks.Set(7199);
    w.PollFor(200);
    EXPECT_EQ(client.Output(), in);
    ticks.Set(7300);
    w.PollFor(300);
    ticks.Set(7300 + 7199);
    w.PollFor(200);
    EXPECT_EQ(client.Output(), in + "KU_version|0.4\n");
    ticks.Set(7300 + 7300);
    while (client.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    EXPECT_EQ(client.Output(), in + "KU_version|0.4\nKU_goodbye|Connection idle for too long.\n[closed]\n");
}

// A plain client from 127.0.0.n that says nothing.
int SilentFrom(int n, UInt16 port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u + UInt32(n));
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

// What the server sent a silent client until it closed ("[open]" when it
// has not closed).
std::string ReadSilent(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            text.append(buffer, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return text + "[closed]";
        return text + "[open]";
    }
}

TEST(CTarnServerPeer, SilentClientsHaveTheirOwnFewPlacesAndTenSecondsToLogIn) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    w.Start({{kAllow, "127.0.0.1-20"}, {kDeny, "*.*.*.*"}});
    tqtest::FakeTicks ticks(1000);
    // Twelve silent clients from twelve addresses, and six from one more.
    std::vector<int> crowd, loners;
    for (int i = 0; i < 6; i++) crowd.push_back(SilentFrom(2, w.itsPort));
    for (int n = 3; n <= 14; n++) loners.push_back(SilentFrom(n, w.itsPort));
    // Real time only bounds the waits: a loaded machine takes its time.
    auto until = [&](size_t clients) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Clients(w.itsServer).size() != clients && std::chrono::steady_clock::now() < end) w.PollFor(20);
        w.PollFor(200);
    };
    // The listener's queue is served in order: once the last loner is in,
    // the crowd has had its answer.
    until(size_t(CTarnServer::kMostWaitingPerAddress + 12));
    std::vector<std::string> states;
    for (int fd : crowd) states.push_back(ReadSilent(fd));
    // One address holds four places; the others are closed unheard.
    EXPECT_EQ(std::count(states.begin(), states.end(), "[open]"), CTarnServer::kMostWaitingPerAddress);
    EXPECT_EQ(std::count(states.begin(), states.end(), "[closed]"), 6 - CTarnServer::kMostWaitingPerAddress);
    for (int fd : loners) EXPECT_EQ(ReadSilent(fd), "[open]");
    ASSERT_EQ(Clients(w.itsServer).size(), size_t(CTarnServer::kMostWaitingPerAddress + 12));

    // Another logs in: the silent ones are no users.
    tqtest::PeerProcess user(w.ClientArgv({}, {"login:1:ann:pw", "count:60"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Has(user.Output(), "KR id=1 response=200") && user.Running() && std::chrono::steady_clock::now() < end)
        w.PollFor(20);
    EXPECT_TRUE(Has(user.Output(), "KR id=1 response=200|" + Version())) << user.Output();

    // Ten seconds on, the silent ones are let go; the user stays.
    ticks.Set(CTarnConnection::kLogInTicks - 10);
    w.PollFor(200);
    for (int fd : loners) EXPECT_EQ(ReadSilent(fd), "[open]");
    ticks.Set(CTarnConnection::kLogInTicks + 1);
    until(1);
    for (int fd : loners) EXPECT_EQ(ReadSilent(fd), "<KU_goodbye>Log-in time expired.</KU_goodbye>[closed]");
    std::vector<CTarnConnection*> left = Clients(w.itsServer);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0]->IsLoggedIn());
    EXPECT_TRUE(user.Running());
    for (int fd : crowd) close(fd);
    for (int fd : loners) close(fd);
}

TEST(CTarnServerPeer, AClientThatLogsOutHasTenSecondsToLogInAgain) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    w.Start(kLoopback);
    tqtest::FakeTicks ticks(1000);
    tqtest::PeerProcess client(
        w.ClientArgv({}, {"login:1:ann:pw", "send:<KC_logout id='2' user='ann'/>", "recv:1", "rest"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Has(client.Output(), "KR id=2") && std::chrono::steady_clock::now() < end) w.PollFor(20);
    ticks.Set(CTarnConnection::kLogInTicks - 10);
    w.PollFor(200);
    EXPECT_FALSE(Has(client.Output(), "KU_goodbye")) << client.Output();
    ticks.Set(CTarnConnection::kLogInTicks + 1);
    while (client.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    EXPECT_TRUE(Has(client.Output(), "KR id=2 response=200|\nKU_goodbye|Log-in time expired.\n[closed]\n"))
        << client.Output();
}

TEST(CTarnServerPeer, UploadsOfClientsNotLoggedInLeaveNoFile) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    w.Start(kLoopback);
    std::string before = tqtest::RunOracle("find '" + w.Settings() + "' | sort");
    // Before a log-in file content is not even written for a while, and a
    // file is held to the bound of other messages.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, (w.Settings() + "/Remote Uploads").c_str(), IN_CREATE), 0);
    std::string early = w.Client({}, {"upload:1:evil.map:300000", "recv:1", "big:file:2000000", "rest"});
    EXPECT_EQ(early, "KR id=1 response=301|\nKU_goodbye|Protocol Error: message too large\n[closed]\n");
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a file was made in Remote Uploads";
    close(watch);
    std::string out = w.Client({}, {"upload:1:evil.map:300000", "recv:1", "login:2:ann:pw", "upload:3:map2:1000",
                                    "recv:1", "send:<KC_quit/>", "rest"});
    EXPECT_TRUE(Has(out, "KR id=1 response=301|\n")) << out;
    // The administrator's import is the one file kept, in the disabled
    // maps; nothing else is left anywhere.
    EXPECT_TRUE(Has(out, "KR id=3 response=200|f0\n")) << out;
    EXPECT_EQ(tqtest::ReadFileBytes(w.Settings() + "/Maps (Disabled)/map2").size(), 1000u);
    EXPECT_EQ(tqtest::RunOracle("find '" + w.Settings() + "' | grep -v '/Maps (Disabled)' | sort"), before);
    EXPECT_TRUE(Has(before, "/Remote Uploads\n")) << before;
}

// What the kernel still holds for the client at the other end of a
// server connection: bytes the client has not yet read.
int UnreadBy(UInt16 serverPort, CTarnConnection* c) {
    for (int fd = 0; fd < 1024; fd++) {
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local, plen = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) continue;
        if (ntohs(local.sin_port) != serverPort || ntohs(peer.sin_port) != c->GetRemotePort()) continue;
        int queued = 0;
        return ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    return -1;
}

TEST(CTarnServerPeer, AClientThatStopsReadingIsCutAtTheOutputCapAndAReaderKeepsItsUpdates) {
    TarnWorld w;
    AddUser(w, "ann", "pw", "", true);
    w.Start(kLoopback);
    tqtest::CapturingDebug debug;
    // The reader counts what arrives until the server says goodbye; the
    // other one (from 127.0.0.2) logs in and then reads nothing, into a
    // small buffer.
    tqtest::PeerProcess reader(w.ClientArgv({}, {"login:1:ann:pw", "count:300"}));
    tqtest::PeerProcess idle(w.ClientArgv({"--rcvbuf", "4096", "--source", "127.0.0.2"}, {"login:1:ann:pw", "hold:300"}));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<CTarnConnection*> clients;
    while (std::chrono::steady_clock::now() < end) {
        w.PollFor(20);
        clients = Clients(w.itsServer);
        if (clients.size() == 2 && clients[0]->GetAuthLevel() != kTarnAuthLevelNone &&
            clients[1]->GetAuthLevel() != kTarnAuthLevelNone)
            break;
    }
    ASSERT_EQ(clients.size(), 2u);
    if (clients[0]->GetRemoteAddress() != 0x7F000001) std::swap(clients[0], clients[1]);
    CTarnConnection* reading = clients[0];
    // Each turn 256 KB of updates of 4 KB go out in one poll, and the next
    // turn waits until the reader has taken all the server handed to its
    // socket: a reader that keeps up, whatever its speed. 24 MB in all,
    // far beyond the cap and what the kernel holds for the other client.
    const int kUpdates = 6000, kPerTurn = 64;
    std::string text(4000, 'x');
    int sent = 0;
    while (sent < kUpdates) {
        CTarnUpdate* update = New<CTarnUpdate>(&CTarnUpdate::ITarnUpdate, TarnEventCode(0x4000B),
                                               static_cast<CTarnConnection*>(nullptr));
        update->AddParam("Event Log", 9);
        update->AddParam(text.data(), SInt32(text.size()));
        for (int i = 0; i < kPerTurn && sent < kUpdates; i++, sent++) {
            for (CTarnConnection* c : Clients(w.itsServer)) c->DoTarnUpdate(update);
        }
        update->Dispose();
        w.Poll();
        std::vector<CTarnConnection*> now = Clients(w.itsServer);
        if (std::find(now.begin(), now.end(), reading) == now.end()) break;
        auto turnEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (UnreadBy(w.itsPort, reading) != 0 && std::chrono::steady_clock::now() < turnEnd) usleep(200);
    }
    std::vector<CTarnConnection*> left = Clients(w.itsServer);
    ASSERT_EQ(left.size(), 1u) << debug.itsText;
    ASSERT_EQ(left[0], reading) << debug.itsText;
    EXPECT_TRUE(Has(debug.itsText, "over 8388608 bytes; the client is dropped.")) << debug.itsText;
    reading->KU_Goodbye("done");
    reading->OrderlyClose();
    end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reader.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    EXPECT_TRUE(Has(reader.Output(), "KR id=1 response=200|" + Version() + "\nKU_goodbye x1\nKU_log x6000\n[closed]\n"))
        << reader.Output();
}

// Outgoing connections to another server are shared by host text and port
// as a whole: one to 127.0.0.10 never serves 127.0.0.1, nor the other way
// round, whichever was made first.
TEST(CTarnServerPeer, AnOutgoingConnectionIsReusedOnlyForTheSameHostAndPort) {
    TarnWorld w;
    w.Start(kLoopback);
    CTarnServer* s = w.itsServer;
    CTarnConnection* ten = s->ConnectToRemoteServer("127.0.0.10"_p, w.itsPort, FALSE);
    CTarnConnection* one = s->ConnectToRemoteServer("127.0.0.1"_p, w.itsPort, FALSE);
    ASSERT_NE(ten, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, ten);
    EXPECT_EQ(s->ConnectToRemoteServer("127.0.0.10"_p, w.itsPort, FALSE), ten);
    EXPECT_EQ(s->ConnectToRemoteServer("127.0.0.1"_p, w.itsPort, FALSE), one);
    UInt16 otherPort = 0;
    int other = tqtest::ListenLoopbackTcp(&otherPort);
    ASSERT_GE(other, 0);
    CTarnConnection* elsewhere = s->ConnectToRemoteServer("127.0.0.1"_p, otherPort, FALSE);
    EXPECT_NE(elsewhere, one);
    EXPECT_EQ(s->FindRemoteServerConnection("127.0.0.1"_p, otherPort), elsewhere);
    close(other);
}
