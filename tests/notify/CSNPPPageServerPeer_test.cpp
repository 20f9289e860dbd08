// SNPP paging against real servers on 127.0.0.1: Net::SNPP::Server (Debian's
// libnet-snpp-perl) and a scripted asyncio peer for the error replies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CPagerNotifier.h"
#include "CSNPPPageConnection.h"
#include "CSNPPPageServer.h"
#include "NotifyFixture.h"
#include "SnppPeer.h"
#include "TestPeers.h"
#include "XApplicationFlags.h"

using tqtest::MakeP;
using tqtest::SnppPeer;

namespace {

// The server is published as gSNPPServer too, so that a page can also start from a notifier
// instead of from Page(). Nothing here polls in the background; the tests move the traffic through
// PollUntil().
class SNPPPeerTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        itsServer = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
        gSNPPServer = itsServer;
    }
    void TearDown() override {
        // The global is cleared before the server is disposed of, so that it does not point at a
        // dead object during the rest of the teardown.
        gSNPPServer = nullptr;
        CObject::ForgetCObject(&itsServer);
        NotifyFixture::TearDown();
    }
    // A result of 0 means the page was accepted, not delivered: a page to a closed port also
    // returns 0, and its failure is logged later, during polling.
    SInt16 Page(const std::string& pagerID, const std::string& text) {
        return itsServer->SendPage(MakeP(pagerID).data(), text.data(), SInt32(text.size()));
    }
    // The condition is tested before the clock, so one that already holds succeeds without a poll.
    // Each further round polls once and sleeps 1 ms; past the limit, 15 seconds by default, the
    // result is false.
    bool PollUntil(const std::function<bool()>& done, int ms = 15000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            itsServer->Poll();
            usleep(1000);
        }
        return true;
    }
    bool Drained() { return itsServer->GetNumConnections() == 0; }
    // Keeps the lines that start with "ERR!" and cuts them at the first "SNPP", which drops the
    // log prefix. An error line without that word would make substr() throw. The other lines are
    // taken and lost.
    std::vector<std::string> Failures() {
        std::vector<std::string> errors;
        for (const std::string& l : TakeLines())
            if (l.rfind("ERR!", 0) == 0) errors.push_back(l.substr(l.find("SNPP")));
        return errors;
    }
    std::string Server(const SnppPeer& peer) { return "127.0.0.1:" + std::to_string(peer.Port()); }

    CSNPPPageServer* itsServer = nullptr;
};

TEST_F(SNPPPeerTest, PagesReachNetSNPPServerAndOneHostSharesOneDialogue) {
    TQ_REQUIRE_NET_SNPP();
    SnppPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    const std::string port = ":" + std::to_string(peer.Port());
    // 0xE9 without its top bit is 0x69, the letter i, so the second line arrives as "iti". The
    // third begins with a dot, which must neither end the DATA text nor go missing.
    ASSERT_EQ(Page("1234@localhost" + port, "Down:  router\r\xE9t\xE9\r.dot line"), 0);
    // The same server named in another case shares the connection.
    ASSERT_EQ(Page("5678@LocalHost" + port, "second"), 0);
    ASSERT_EQ(Page("9999@127.0.0.1" + port, "third"), 0);
    EXPECT_EQ(itsServer->GetNumConnections(), 2);
    // An empty connection list is the client's view; the peer's output can arrive later, so the
    // wait also covers the three finished pages.
    ASSERT_TRUE(PollUntil([&] { return Drained() && peer.Lines("PAGE-DONE ").size() == 3; })) << peer.Output();

    EXPECT_EQ(peer.Lines("CLIENT").size(), 2u);
    std::vector<std::string> done = peer.Lines("PAGE-DONE ");
    std::sort(done.begin(), done.end());
    // DATA keeps the lines (the server joins them with its own line ends);
    // the top bit is cleared.
    EXPECT_EQ(done, (std::vector<std::string>{"1234|Down:  router\\niti\\n.dot line\\n", "5678|second\\n",
                                              "9999|third\\n"}))
        << peer.Output();
    // Each of the three pages takes one PAGE, DATA and SEND, while QUIT comes once per connection,
    // hence 2.
    std::map<std::string, int> verbs;
    for (const std::string& c : peer.Lines("CMD ")) verbs[c.substr(0, 4)]++;
    EXPECT_EQ(verbs, (std::map<std::string, int>{{"PAGE", 3}, {"DATA", 3}, {"SEND", 3}, {"QUIT", 2}})) << peer.Output();
    EXPECT_TRUE(Failures().empty());
}

TEST_F(SNPPPeerTest, PagerIDsAreSplitCheckedAndQuoted) {
    tqtest::CapturingDebug debug;
    struct Case {
        std::string id;
        SInt16 result;
        std::string debugLine;
    } cases[] = {
        {"1234", -1, "SendPage: Bad format for pagerID: 1234\r"},
        {"1234@", -1, "SendPage: No SNPP server configured.\r"},
        {"1234@:444", -1, "SendPage: No SNPP server configured.\r"},
        {"@127.0.0.1", -1, "SendPage: Destination name is empty.\r"},
        {"1234@127.0.0.1:70000", -1, "SendPage: Bad port number in pagerID: 1234@127.0.0.1:70000\r"},
    };
    for (const Case& c : cases) {
        debug.itsText.clear();
        EXPECT_EQ(Page(c.id, "x"), c.result) << c.id;
        EXPECT_EQ(debug.itsText, c.debugLine) << c.id;
    }
    EXPECT_EQ(itsServer->GetNumConnections(), 0);

    Str255 pager, host;
    UInt16 port = 1;
    // The split is at the last @, so "a@b@host" gives pager "a@b" and host "host". The port
    // started as 1, so the 444 below is written by the parser.
    ASSERT_TRUE(CSNPPPageServer::ParsePagerID("a@b@host"_p, pager, host, &port));
    EXPECT_EQ(tqtest::P(pager), "a@b");
    EXPECT_EQ(tqtest::P(host), "host");
    EXPECT_EQ(port, 444);
    ASSERT_TRUE(CSNPPPageServer::ParsePagerID("p@host:0"_p, pager, host, &port));
    EXPECT_EQ(port, 0);
    // The colons within the brackets belong to the address; the one after them starts the port.
    // 65535 is the most a UInt16 holds, and 70000 was refused above.
    ASSERT_TRUE(CSNPPPageServer::ParsePagerID("p@[::1]:65535"_p, pager, host, &port));
    EXPECT_EQ(tqtest::P(host), "[::1]");
    EXPECT_EQ(port, 65535);

    // An argument with a blank is quoted unless it already starts with a quote. CR and LF are
    // dropped, so that an ID cannot begin a second command line, and a lone blank stays unquoted.
    EXPECT_EQ(CSNPPPageConnection::PAGEArgument("John Smith"), "\"John Smith\"");
    EXPECT_EQ(CSNPPPageConnection::PAGEArgument("\"John Smith"), "\"John Smith");
    EXPECT_EQ(CSNPPPageConnection::PAGEArgument("ab\r\nQUIT"), "abQUIT");
    EXPECT_EQ(CSNPPPageConnection::PAGEArgument(" "), " ");
}

TEST_F(SNPPPeerTest, PortZeroAndRefusedConnectionsFailOnceAndReportEachPage) {
    const UInt16 closed = tqtest::FreeTcpPort();
    const std::string server = "127.0.0.1:" + std::to_string(closed);
    ASSERT_EQ(Page("1@" + server, "one"), 0);
    ASSERT_EQ(Page("2@" + server, "two"), 0);
    ASSERT_EQ(Page("3@127.0.0.1:0", "three"), 0);
    ASSERT_TRUE(PollUntil([&] { return Drained(); }));
    std::vector<std::string> failures = Failures();
    // One connect error for each of the two servers plus one report for each of the three pages: 2
    // + 3 = 5. The two pages to the closed port share one connect error.
    ASSERT_EQ(failures.size(), 5u);
    auto notSent = [](const std::string& where, const std::string& pager) {
        return "SNPP Failure: Server \"" + where + "\" failed when sending page to " + pager +
               ".  Page not sent. (none Reply = 0)";
    };
    std::vector<std::string> reports;
    for (const std::string& f : failures) {
        if (f.rfind("SNPP Failure: Can't connect to \"", 0) == 0)
            EXPECT_NE(f.find("\". Error = "), std::string::npos) << f;
        else
            reports.push_back(f);
    }
    std::vector<std::string> expected = {notSent(server, "1"), notSent(server, "2"), notSent("127.0.0.1:0", "3")};
    std::sort(reports.begin(), reports.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reports, expected);
}

TEST_F(SNPPPeerTest, ScriptedRepliesSteerTheDialogue) {
    // DATA 500: MESS for this page and the next; PAGE 550 loses one page;
    // SEND 554 and a 421 line change nothing.
    SnppPeer peer({"DATA=500 Command Not Implemented", "PAGE=421 busy soon|250 OK", "PAGE=550 Invalid Pager ID",
                   "SEND=554 Error, failed"});
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    const std::string host = Server(peer);
    ASSERT_EQ(Page("first@" + host, "x\r\nPAGE 999\r\n" + std::string(300, 'y')), 0);
    ASSERT_EQ(Page("second@" + host, "lost"), 0);
    ASSERT_EQ(Page("third pager@" + host, "last"), 0);
    ASSERT_TRUE(PollUntil([&] { return Drained(); })) << peer.Output();

    // One MESS line: the condition's CR LF are blanks, the wrapped lines
    // are joined the same way, and the line stops at 255 bytes.
    const std::string y80(80, 'y');
    // After "MESS " come the 11 bytes of "x PAGE 999 ", three runs of 80 y with a blank each (243)
    // and a last y: 11 + 243 + 1 = 255. The limit thus counts the text without the verb.
    const std::string mess = "MESS x PAGE 999 " + y80 + " " + y80 + " " + y80 + " y";
    // The refused page has no MESS or SEND after its PAGE; the dialogue goes straight on to the
    // third page.
    EXPECT_EQ(peer.Lines("LINE "), (std::vector<std::string>{"PAGE first", "DATA", mess, "SEND", "PAGE second",
                                                             "PAGE \"third pager\"", "MESS last", "SEND", "QUIT"}))
        << peer.Output();
    std::vector<std::string> failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "SNPP Failure: Server \"127.0.0.1:" + std::to_string(peer.Port()) +
                               "\" failed when sending page to second.  Page not sent. (PAGE Reply = 550)");
}

TEST_F(SNPPPeerTest, ARefusedStepEndsTheDialogueAndEveryPageLeftIsReported) {
    SnppPeer peer({"MESS=554 nope", "DATA=500 no"});
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    ASSERT_EQ(Page("a@" + Server(peer), "one"), 0);
    ASSERT_EQ(Page("b c@" + Server(peer), "two"), 0);
    ASSERT_TRUE(PollUntil([&] { return Drained(); })) << peer.Output();
    std::vector<std::string> lines = peer.Lines("LINE ");
    EXPECT_EQ(lines, (std::vector<std::string>{"PAGE a", "DATA", "MESS one", "QUIT"})) << peer.Output();
    const std::string server = "SNPP Failure: Server \"" + Server(peer) + "\" failed when sending page to ";
    // The first report names the step that failed; the second has "none" and 0 because no command
    // was sent for that page. One connection reports in queue order, so nothing is sorted here.
    EXPECT_EQ(Failures(), (std::vector<std::string>{server + "a.  Page not sent. (MESS Reply = 554)",
                                                    server + "\"b c\".  Page not sent. (none Reply = 0)"}));
}

TEST_F(SNPPPeerTest, ANetworkPagerRecipientPagesThroughTheService) {
    TQ_REQUIRE_NET_SNPP();
    SnppPeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    CUser* user = AddUser("Ops", CUser::kMethodNetworkPager);
    CNetworkPagerNotifier* pager = user->GetNetworkPagerInfo();
    EXPECT_FALSE(pager->HasPageServer());
    pager->SetPagerID(MakeP("555@" + Server(peer)).data());
    EXPECT_TRUE(pager->HasPageServer());
    pager->SetMessage(NewText("${Name} went away"));
    EXPECT_EQ(pager->Notify(user->GetNamePtr(), nullptr), 0);
    EXPECT_EQ(pager->CustomNotify(nullptr, "free text", 9), 0);
    ASSERT_TRUE(PollUntil([&] { return Drained() && !peer.Lines("PAGE-DONE ").empty(); })) << peer.Output();
    std::vector<std::string> done = peer.Lines("PAGE-DONE ");
    // Both calls returned 0, yet one page arrives, the one filled from the message; the free text
    // makes no page of its own.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].rfind("555|", 0), 0u);
    EXPECT_NE(done[0].find(" went away"), std::string::npos) << done[0];
}

}  // namespace
