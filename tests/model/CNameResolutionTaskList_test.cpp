// Name-resolution tasks: query kinds, the retry cycle on a replaceable
// tick clock, reply matching and outcomes with their event lines, settings,
// and the check timer. Replies here are made by hand and handed to the list
// as the shared UDP socket would; CNameResolutionPeer_test asks dnsmasq.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDNSServerList.h"
#include "CNameResolutionTaskList.h"
#include "CNameResolutionTask.h"
#include "CNetworkServices.h"
#include "CSocket.h"
#include "DNSMessage.h"
#include "NBPUtil.h"
#include "XSocketDDP.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XSocketInterfaces.h"
#include "support/NameResolutionFakes.h"

using tqtest::MakeP;
using tqtest::P;
using namespace nrtest;

namespace {

// A socket that "receives" the datagram a test gives it.
class ReplySocket : public CSocket {
public:
    // Copies the bytes into the socket's own packet fields and calls the list directly, so the
    // whole outcome of a reply is there to check when Deliver returns. The port travels in
    // itsPktType. The copy is not bounded here: a test must keep its datagram within the packet
    // buffer.
    void Deliver(const std::vector<unsigned char>& bytes, UInt32 source, UInt16 port) {
        std::memcpy(itsPkt, bytes.data(), bytes.size());
        itsPktLen = SInt32(bytes.size());
        itsSource = source;
        itsPktType = port;
        gNameResolverTasks->ProviderChanged(this, kSocketDataReceived, this);
    }

protected:
    // Protected, so a test can neither put the socket on the stack nor delete it; it is made with
    // New and let go through ForgetCObject.
    ~ReplySocket() override = default;
};

const UInt32 kServer = 0x0A0B0C0D;  // 10.11.12.13, never sent to: UDP sends are off

// A reply to the task's question.
std::vector<unsigned char> Reply(UInt16 id, const char* name, UInt16 type, UInt16 rcode,
                                 std::vector<UInt32> addresses = {}, UInt32 ttl = 300, const char* target = nullptr) {
    DNSMessage m;
    m.SetID(id);
    // 0x8180 marks a response with recursion desired and available; the code goes into the low
    // four bits, so rcode must stay below 16. NXDOMAIN, 3, gives 0x8183.
    m.SetFlags(UInt16(0x8180 | rcode));
    m.PushQuestion(MakeP(name).data(), type, kDNSClassIN);
    // One A record per address, in the order given. The order matters to callers, because a task
    // that finds its own address nowhere in the answers takes the last one.
    for (UInt32 a : addresses) {
        DNSRecord r;
        UString::CopyPString(MakeP(name).data(), r.name);
        r.type = kDNSTypeA;
        r.rrClass = kDNSClassIN;
        r.ttl = ttl;
        r.dataLength = 4;
        // Writes the address high byte first, as it goes on the wire: 0x0A090807 is shifted by 24,
        // 16, 8 and 0 and becomes 10, 9, 8, 7.
        for (int i = 0; i < 4; ++i) r.data[i] = UInt8(a >> (24 - 8 * i));
        m.PushAnswer(r);
    }
    // A target adds one PTR record after any A records. Callers pass it along with the PTR type,
    // so that question and answer agree.
    if (target) {
        DNSRecord r;
        UString::CopyPString(MakeP(name).data(), r.name);
        r.type = kDNSTypePTR;
        r.rrClass = kDNSClassIN;
        r.ttl = ttl;
        // A scratch message is used just to encode the name. What follows its header is the
        // record's data: "alpha.test" becomes 5 alpha 4 test 0, 12 bytes.
        DNSMessage wire;  // the target's labels, as the data
        wire.PushDomainName(MakeP(target).data());
        r.dataLength = UInt16(wire.GetLength() - DNSMessage::kHeaderSize);
        std::memcpy(r.data, wire.GetBuffer() + DNSMessage::kHeaderSize, r.dataLength);
        m.PushAnswer(r);
    }
    // The bytes are copied out because the message is a local; callers may also edit the copy to
    // make a malformed reply.
    return std::vector<unsigned char>(m.GetBuffer(), m.GetBuffer() + m.GetLength());
}

// Runs the list with one known server and sending switched off. A test starts tasks, calls Poll so
// that they take identifiers and count a try, then hands in replies through itsSocket. Time moves
// by Advance alone, which makes the retry arithmetic exact.
class NameResolutionTest : public NameResolutionFixture {
protected:
    void SetUp() override {
        NameResolutionFixture::SetUp();
        // Nothing leaves: the queries go nowhere, replies are handed in.
        CNetworkServices::cUDPEnabled = FALSE;
        // Added before a test makes its tasks, since a task takes its server when it is started,
        // not when it first asks.
        gNameResolverTasks->GetDNSServers()->AddDNSServer(kServer);
        itsSocket = New<ReplySocket>(&CSocket::ISocket, 1600, CSocket::kIPUDPSocket);
    }
    void TearDown() override {
        // The socket goes first, while the fixture's list still exists. The switch below is
        // static: left off, it would silence the queries of later tests in the same process.
        CObject::ForgetCObject(&itsSocket);
        CNetworkServices::cUDPEnabled = TRUE;
        NameResolutionFixture::TearDown();
    }
    ReplySocket* itsSocket = nullptr;
};

}  // namespace

// The transport, the name and the hint together choose the query. For IP the hint says which half
// is trusted: kNameQueryName looks up the address of the name, kNameQueryAddress looks up the name
// of the address, and an empty name turns the first into the second. The other transports get no
// query here.
TEST_F(NameResolutionTest, QueryKindsByAddressAndHint) {
    struct Case {
        NodeAddrType transport;
        const char* name;
        NameQueryHint hint;
        NameQueryType kind;
    } cases[] = {
        {kIPTransport, "alpha.test", kNameQueryName, kDNRLookup},
        {kIPTransport, "", kNameQueryName, kDNRPointer},  // no name: ask for one
        {kIPTransport, "alpha.test", kNameQueryAddress, kDNRPointer},
        {kIPTransport, "alpha.test", kNameQueryNever, kNoQuery},
        {kAppleTalkTransport, "Printer:LaserWriter@Sales", kNameQueryName, kNoQuery},  // the daemon's list: no NBP
        {kAppleTalkTransport, "", kNameQueryAddress, kNoQuery},
        {kCampusTransport, "x", kNameQueryName, kNoQuery},
    };
    for (const Case& c : cases) {
        FakeNode* node = MakeNode(c.name, c.transport, 0x0A000001);
        CNameResolutionTask* task = node->StartTask(c.hint);
        EXPECT_EQ(task->GetQueryType(), c.kind) << c.name << " " << c.hint;
        // Just the two DNS kinds get a server and an identifier. The identifier has 0x00FF in its
        // upper half and the 16 bits sent on the wire in its lower half, which is why replies are
        // built with UInt16(task->GetID()).
        if (c.kind == kDNRLookup || c.kind == kDNRPointer) {
            // The identifier comes with the first query.
            EXPECT_EQ(task->GetID(), 0u);
            gNameResolverTasks->Poll();
            EXPECT_EQ(task->GetID() & 0xFFFF0000, 0x00FF0000u);
            EXPECT_EQ(task->GetDNSAddress(), kServer);
        } else {
            // A task without a query still exists and is counted by the list, but holds neither
            // identifier nor server.
            EXPECT_EQ(task->GetID(), 0u);
            EXPECT_EQ(task->GetDNSAddress(), 0u);
        }
        // Disposing the task also clears the node's pointer to it and takes it off the list, so
        // the rows do not mix and the count ends at 0.
        task->Dispose();
        EXPECT_EQ(node->itsTask, nullptr);
    }
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 0);
}

// Follows two tasks on one silent server from first try to giving up. The first task asks for an
// address and the second, having no name, for a name; both run in step.
TEST_F(NameResolutionTest, FourTriesThenNoResponse) {
    FakeNode* a = MakeNode("alpha.test", kIPTransport, 0x0A000001);
    FakeNode* b = MakeNode("", kIPTransport, 0x0A000002);
    CNameResolutionTask* ta = a->StartTask(kNameQueryName);
    CNameResolutionTask* tb = b->StartTask(kNameQueryName);
    gNameResolverTasks->Poll();
    EXPECT_EQ(ta->GetTries(), 1);
    EXPECT_EQ(tb->GetTries(), 1);
    EXPECT_NE(ta->GetID(), tb->GetID());
    // A task sends every 360 ticks at most.
    Advance(359);
    // At 359 ticks the retry is not yet due; two ticks more make 361 and both tasks ask again.
    gNameResolverTasks->Poll();
    EXPECT_EQ(ta->GetTries(), 1);
    Advance(2);
    gNameResolverTasks->Poll();
    EXPECT_EQ(ta->GetTries(), 2);
    EXPECT_EQ(tb->GetTries(), 2);
    // A retry keeps the identifier of the first try: after two tries each, two tasks hold two
    // identifiers, not four.
    EXPECT_EQ(gNameResolverTasks->GetFreeDNSIDCount(), 65536 - 2);
    // 40 turns of 91 ticks are 3640 ticks, far more than four tries 360 ticks apart need. The
    // limit just keeps a failing run from looping forever.
    for (int i = 0; i < 40 && (a->itsTask || b->itsTask); ++i) {
        Advance(91);
        gNameResolverTasks->Poll();
    }
    EXPECT_EQ(a->itsTask, nullptr);
    EXPECT_EQ(b->itsTask, nullptr);
    // The second lookup the silent server left unanswered is no news.
    EXPECT_EQ(Events(), (std::vector<std::string>{"****|DNS 10.11.12.13 stopped answering: no response when "
                                                  "resolving 'alpha.test' to an address."}));
    // Silence is not an answer: the node keeps its address and is not told that it is unknown.
    EXPECT_EQ(a->itsCalls, "");
    // Giving up returns the identifiers, so the pool is full again.
    EXPECT_EQ(gNameResolverTasks->GetFreeDNSIDCount(), 65536);
}

// A map of many devices whose server stops answering: one line per server
// when it stops, one when it answers again, whatever the number of
// lookups in between.
TEST_F(NameResolutionTest, ASilentServerWritesOneLineWhenItStopsAndOneWhenItAnswersAgain) {
    const UInt32 second = 0x0A0B0C0E;  // 10.11.12.14
    gNameResolverTasks->GetDNSServers()->AddDNSServer(second);
    // Opens the window wider than the number of tasks, so that pacing holds none of them back and
    // the lookups of an outage run together.
    gNameResolverTasks->SetQueryWindow(100000, 100000);
    // Tasks take the current server when they are made.
    auto start = [this](UInt32 count, UInt32 first) {
        std::vector<FakeNode*> nodes;
        for (UInt32 i = 0; i < count; ++i) {
            nodes.push_back(MakeNode(("host" + std::to_string(first + i) + ".test").c_str(), kIPTransport,
                                     0x0A400000 + first + i));
            nodes.back()->StartTask(kNameQueryName);
        }
        return nodes;
    };
    auto giveUp = [this] {
        // Moves time on until no task is left. 400 turns of 91 ticks are 36400, and with no reply
        // handed in the tasks can end just by giving up.
        for (int i = 0; i < 400 && gNameResolverTasks->GetTaskCount() > 0; ++i) {
            Advance(91);
            gNameResolverTasks->Poll();
        }
        ASSERT_EQ(gNameResolverTasks->GetTaskCount(), 0);
    };
    auto answer = [this](FakeNode* node, UInt32 server) {
        // Builds the matching reply from the task itself. The task must have been polled first, or
        // its identifier is still 0 and the reply would match nothing.
        CNameResolutionTask* task = node->itsTask;
        Str255 name;
        task->GetName(name);
        itsSocket->Deliver(Reply(UInt16(task->GetID()), P(name).c_str(), kDNSTypeA, 0, {0x0A090807}), server, 53);
    };
    const std::string stopped = "****|DNS 10.11.12.13 stopped answering: no response when resolving 'host0.test' to "
                                "an address.";
    // These 600 take the first server. After the skip the next 400 take the second, so two outages
    // run side by side and must be counted apart.
    start(600, 0);
    gNameResolverTasks->GetDNSServers()->SkipCurrentServer();
    start(400, 1000);
    giveUp();
    // 1000 unanswered lookups give two lines, each naming the first lookup its server failed.
    EXPECT_EQ(Events(), (std::vector<std::string>{stopped, "****|DNS 10.11.12.14 stopped answering: no response when "
                                                           "resolving 'host1000.test' to an address."}));
    ClearEvents();

    // A datagram from the server that answers no question of ours proves
    // nothing; an answer to one ends that server's outage alone.
    std::vector<FakeNode*> later = start(2, 2000);
    // The tasks ask now and get their identifiers. The second server is still the current one, as
    // nothing has skipped it since.
    gNameResolverTasks->Poll();
    ASSERT_EQ(later[0]->itsTask->GetDNSAddress(), second);
    // Flipping the lowest bit gives a wrong identifier. Should it happen to be the other task's,
    // the question still names host2000 and not host2001, so the reply matches neither.
    itsSocket->Deliver(Reply(UInt16(later[0]->itsTask->GetID() ^ 1), "host2000.test", kDNSTypeA, 0, {1}), second, 53);
    EXPECT_EQ(Events(), std::vector<std::string>{});
    answer(later[0], second);
    answer(later[1], second);
    EXPECT_EQ(later[0]->itsCalls, "address 10.9.8.7;ttl 300;");
    // The first answer ends the outage, and its line comes before the address change it brings.
    // The second answer finds the server already back and writes just its own change. The 400 are
    // this server's lookups; the other's 600 are not in it.
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "****|DNS 10.11.12.14 answers again; 400 lookups got no response.",
                            "****|Address Change: \"host2000.test\" changed from 10.64.7.208 to 10.9.8.7. (DNS "
                            "10.11.12.14)",
                            "****|Address Change: \"host2001.test\" changed from 10.64.7.209 to 10.9.8.7. (DNS "
                            "10.11.12.14)"}));
    ClearEvents();
    // The first server is still silent: its next lookups write nothing.
    gNameResolverTasks->GetDNSServers()->SkipCurrentServer();
    // With two servers the skip leads back to the first, whose outage has been reported. These 50
    // add to its count without a line of their own.
    start(50, 3000);
    giveUp();
    EXPECT_EQ(Events(), std::vector<std::string>{});
    // It answers (an error is an answer), then stops again: a new outage.
    std::vector<FakeNode*> again = start(1, 4000);
    gNameResolverTasks->Poll();
    ASSERT_EQ(again[0]->itsTask->GetDNSAddress(), kServer);
    // Code 3 says that the name does not exist, which is a final answer: it ends the task and the
    // outage. The count is 600 from the first round and 50 from the silent one, 650.
    itsSocket->Deliver(Reply(UInt16(again[0]->itsTask->GetID()), "host4000.test", kDNSTypeA, 3), kServer, 53);
    EXPECT_EQ(Events(), (std::vector<std::string>{"****|DNS 10.11.12.13 answers again; 650 lookups got no response.",
                                                  "****|No IP address for \"host4000.test\". (DNS 10.11.12.13)"}));
    ClearEvents();
    // The outage was closed by that answer, so one more unanswered lookup opens a new one and is
    // named in its line.
    start(1, 5000);
    giveUp();
    EXPECT_EQ(Events(), (std::vector<std::string>{"****|DNS 10.11.12.13 stopped answering: no response when resolving "
                                                  "'host5000.test' to an address."}));
}

// A server that answers with an error code is not silent: the task that
// gives up says what it answered, by the code's name.
TEST_F(NameResolutionTest, AnErrorAnswerIsNamedWhenTheTaskGivesUp) {
    // Codes that leave a task unfinished. Code 3 is missing on purpose, as it settles the
    // question; 9 stands for a code without a name here, which is written as its number.
    struct Case {
        UInt16 rcode;
        const char* said;
    } cases[] = {{1, "FORMERR"}, {2, "SERVFAIL"}, {4, "NOTIMP"}, {5, "REFUSED"}, {9, "RCODE 9"}};
    std::vector<std::string> want;
    std::vector<FakeNode*> nodes;
    for (const Case& c : cases) {
        const UInt32 address = 0x0A000001 + UInt32(nodes.size());
        nodes.push_back(MakeNode("", kIPTransport, address));
        CNameResolutionTask* task = nodes.back()->StartTask(kNameQueryName);
        // The task needs this turn to get its identifier before a reply can carry it. As one
        // server is listed, skipping it after an error leads back to it, and the next row asks the
        // same server.
        gNameResolverTasks->Poll();
        Str255 question;
        task->GetIPInAddrDotArpa(question);
        itsSocket->Deliver(Reply(UInt16(task->GetID()), P(question).c_str(), kDNSTypePTR, c.rcode), kServer, 53);
        EXPECT_FALSE(task->IsDone()) << c.said;
        want.push_back("****|DNS 10.11.12.13 answered " + std::string(c.said) + " when resolving '10.0.0." +
                       std::to_string(address & 0xFF) + "' to a name.");
    }
    // No more replies are handed in, so the later tries meet silence. The line at the end still
    // tells the error received earlier and does not claim that the server stopped answering.
    for (int i = 0; i < 40; ++i) {
        Advance(91);
        gNameResolverTasks->Poll();
    }
    for (FakeNode* node : nodes) EXPECT_EQ(node->itsTask, nullptr);
    // The tasks give up in the order they were started, so the lines can be compared in the order
    // of the table.
    EXPECT_EQ(Events(), want);
}

// Separates two limits: the steps one turn may take, which hold even without a server, and the
// window of unanswered queries, which grows with answers and shrinks with silence.
TEST_F(NameResolutionTest, QueriesArePacedByTheAnswersAndStepsBoundedPerTurn) {
    // Without a server nothing is sent and nothing is paced, but one turn
    // takes at most its bound of steps.
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    for (UInt32 i = 0; i < 100; ++i) MakeNode("", kIPTransport, 0x0B000001 + i)->StartTask(kNameQueryAddress);
    gNameResolverTasks->Poll();
    // A task without a server ends in one step. The two turns can clear 100 tasks just while
    // kMaxStepsPerTurn lies between 50 and 100; change the count here if the constant leaves that
    // range.
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 100 - CNameResolutionTaskList::kMaxStepsPerTurn);
    gNameResolverTasks->Poll();
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 0);

    gNameResolverTasks->GetDNSServers()->AddDNSServer(kServer);
    // Enough tasks for three rounds of one, two and four first windows, seven in all, with some
    // left over to show the single query at the end. A larger kFirstWindow may need a larger
    // number here.
    for (UInt32 i = 0; i < 400; ++i) MakeNode("", kIPTransport, 0x0A000001 + i)->StartTask(kNameQueryAddress);
    auto asking = [this] {
        // The tasks with a question out: tried at least once and not finished. Tasks still waiting
        // for the window have no tries, and nodes whose task has ended have no pointer.
        std::vector<CNameResolutionTask*> tasks;
        for (FakeNode* node : itsNodes)
            if (node->itsTask && node->itsTask->GetTries() > 0 && !node->itsTask->IsDone())
                tasks.push_back(node->itsTask);
        return tasks;
    };
    auto answerAll = [&] {
        // asking() returns its own vector, so finishing tasks inside the loop does not disturb the
        // walk. Finished tasks stay in the list until the next Poll, which keeps the pointers
        // valid.
        for (CNameResolutionTask* task : asking()) {
            Str255 question;
            task->GetIPInAddrDotArpa(question);
            itsSocket->Deliver(Reply(UInt16(task->GetID()), P(question).c_str(), kDNSTypePTR, 3), kServer, 53);
            EXPECT_TRUE(task->IsDone());
        }
    };
    // The first window at once, then nothing while no answer comes: the
    // loop may sleep until the first retry.
    gNameResolverTasks->Poll();
    EXPECT_EQ(asking().size(), size_t(CNameResolutionTaskList::kFirstWindow));
    // A second turn at the same tick starts no more tasks: the window is full and just an answer
    // or a retry can change that.
    gNameResolverTasks->Poll();
    EXPECT_EQ(asking().size(), size_t(CNameResolutionTaskList::kFirstWindow));
    UInt32 now = XTickCount(), wake = 0;
    // The signed difference stays right when the tick counter wraps. More than 300 ticks ahead
    // means that the wake-up is set for the retry, not for the tasks held back.
    ASSERT_TRUE(gNameResolverTasks->GetWakeTick(now, &wake));
    EXPECT_GT(SInt32(wake - now), 300);
    // Each answer widens the window by one, so it doubles with every round.
    answerAll();
    UInt32 wakeAfterAnswers = 0;
    // The answers made room, so the wake-up moves from the retry to the present tick; otherwise
    // waiting tasks would sleep beside an open window. The clock has not moved, so the earlier
    // `now` still serves.
    ASSERT_TRUE(gNameResolverTasks->GetWakeTick(now, &wakeAfterAnswers));
    EXPECT_EQ(wakeAfterAnswers, now);
    gNameResolverTasks->Poll();
    // With a first window of W, W answers add W and make it 2W; answering those 2W makes it 4W in
    // the next round.
    EXPECT_EQ(asking().size(), size_t(2 * CNameResolutionTaskList::kFirstWindow));
    answerAll();
    gNameResolverTasks->Poll();
    EXPECT_EQ(asking().size(), size_t(4 * CNameResolutionTaskList::kFirstWindow));
    // Each query left unanswered until its retry halves it: a server gone
    // silent gets its retries, then one query at a time.
    Advance(361);
    gNameResolverTasks->Poll();
    // 361 ticks later all 4W queries are due again. Each of them halves the window, which stops at
    // 1 and does not reach 0, so that one question can still find out whether the server is back.
    EXPECT_EQ(gNameResolverTasks->GetQueryWindow(), 1);
    // Retries are not held by the window: the queries already out stay out although the window is
    // now 1.
    EXPECT_EQ(asking().size(), size_t(4 * CNameResolutionTaskList::kFirstWindow));
    // Wait for the retried tasks to give up. No new task may start meanwhile, as the old ones fill
    // the narrow window.
    for (int i = 0; i < 40 && !asking().empty(); ++i) {
        Advance(91);
        gNameResolverTasks->Poll();
    }
    ASSERT_TRUE(asking().empty());
    gNameResolverTasks->Poll();
    EXPECT_EQ(asking().size(), 1u);
    EXPECT_EQ(gNameResolverTasks->GetQueryWindow(), 1);
}

// A map of 70,000 devices whose names are checked at once.
TEST_F(NameResolutionTest, SeventyThousandTasksWithoutServerEndWithoutIdentifiers) {
    // More tasks than the 65536 identifiers there are. If a task without a server took one, the
    // pool would run dry, so the count of free identifiers is checked after each turn.
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    const UInt32 count = 70000;
    for (UInt32 i = 0; i < count; ++i) MakeNode("", kIPTransport, 0x0A400001 + i)->StartTask(kNameQueryAddress);
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), SInt32(count));
    SInt32 turns = 0;
    UInt32 wake = 0;
    while (gNameResolverTasks->GetTaskCount() > 0 && turns < 10000) {
        // While work waits, the wake tick is the present one and the caller must come back at
        // once, although the step limit has ended the turn.
        EXPECT_TRUE(gNameResolverTasks->GetWakeTick(XTickCount(), &wake));
        EXPECT_EQ(wake, XTickCount()) << "work waiting: the loop must not sleep";
        gNameResolverTasks->Poll();
        EXPECT_EQ(gNameResolverTasks->GetFreeDNSIDCount(), 65536);
        ++turns;
    }
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 0);
    // The division rounds down; the 2 covers the last partial turn and one spare.
    EXPECT_LE(turns, SInt32(count / CNameResolutionTaskList::kMaxStepsPerTurn + 2));
    // With no task left there is nothing to wake for, and the function says so by returning false.
    EXPECT_FALSE(gNameResolverTasks->GetWakeTick(XTickCount(), &wake));
    // These nodes had no name, so ending without an answer takes nothing from them: no call and no
    // event line.
    for (FakeNode* node : itsNodes) ASSERT_EQ(node->itsCalls, "");
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(NameResolutionTest, IdentifiersAreUniqueAndExhaustionWaits) {
    // Lifts the window out of the way, so that the supply of identifiers is the one limit left.
    gNameResolverTasks->SetQueryWindow(100000, 100000);
    const UInt32 count = 70000;
    for (UInt32 i = 0; i < count; ++i) MakeNode("", kIPTransport, 0x0A400001 + i)->StartTask(kNameQueryAddress);
    // No tick passes: no task gives up or retries meanwhile.
    for (int turn = 0; turn < 2000 && gNameResolverTasks->GetFreeDNSIDCount() > 0; ++turn) gNameResolverTasks->Poll();
    // The clock has stood still, so no identifier has come back: 65536 tasks hold one each and the
    // pool is empty.
    ASSERT_EQ(gNameResolverTasks->GetFreeDNSIDCount(), 0);
    // Indexed by the lower 16 bits, the part sent on the wire, where two tasks must not share a
    // value.
    std::vector<bool> seen(65536, false);
    std::vector<CNameResolutionTask*> waiting;
    for (FakeNode* node : itsNodes) {
        CNameResolutionTask* task = node->itsTask;
        // A task that found the pool empty is not failed: it has no try and no identifier yet.
        // They are gathered in the order they were started, which is the order they should be
        // served in.
        if (task->GetTries() == 0) {
            EXPECT_EQ(task->GetID(), 0u);
            waiting.push_back(task);
            continue;
        }
        ASSERT_EQ(task->GetID() & 0xFFFF0000, 0x00FF0000u);
        ASSERT_FALSE(seen[task->GetID() & 0xFFFF]) << "identifier given twice";
        seen[task->GetID() & 0xFFFF] = true;
    }
    // 70000 less 65536 leaves 4464 tasks waiting.
    ASSERT_EQ(waiting.size(), size_t(count - 65536));
    // More turns neither spin nor start anyone, and the loop is told to
    // sleep until the first retry.
    for (int turn = 0; turn < 3; ++turn) gNameResolverTasks->Poll();
    EXPECT_EQ(waiting.front()->GetTries(), 0);
    UInt32 now = XTickCount(), wake = 0;
    ASSERT_TRUE(gNameResolverTasks->GetWakeTick(now, &wake));
    // An empty pool must not look like work to do. The next event is a retry, so the caller may
    // sleep over 300 ticks.
    EXPECT_GT(SInt32(wake - now), 300);
    // An answer frees its identifier, and the first waiting task takes it.
    CNameResolutionTask* answered = itsNodes[777]->itsTask;
    // Kept before the reply, as the task is gone after the next turn. The index must be that of a
    // task that has asked.
    UInt32 freed = answered->GetID();
    Str255 question;
    answered->GetIPInAddrDotArpa(question);
    itsSocket->Deliver(Reply(UInt16(freed), P(question).c_str(), kDNSTypePTR, 3), kServer, 53);
    EXPECT_TRUE(answered->IsDone());
    // The identifier is free as soon as the answer is taken, before the finished task is disposed.
    EXPECT_EQ(gNameResolverTasks->GetFreeDNSIDCount(), 1);
    // This one turn disposes the answered task and starts the first waiting one with the freed
    // identifier. The second waiting task stays at no tries, as just one had come free.
    gNameResolverTasks->Poll();
    EXPECT_EQ(itsNodes[777]->itsTask, nullptr);
    EXPECT_EQ(waiting.front()->GetID(), freed);
    EXPECT_EQ(waiting.front()->GetTries(), 1);
    EXPECT_EQ(waiting[1]->GetTries(), 0);
}

TEST_F(NameResolutionTest, RepliesChangeAddressesAndNames) {
    struct Case {
        const char* what;
        const char* name;
        UInt32 address;
        NameQueryHint hint;
        UInt16 rcode;
        std::vector<UInt32> answers;
        const char* target;
        std::string event, calls;
    } cases[] = {
        {"confirmed address", "alpha.test", 0x0A090807, kNameQueryName, 0, {0x0A000009, 0x0A090807, 0x0A000008},
         nullptr, "", "ttl 300;"},
        {"new address: the last one", "alpha.test", 0x0A000001, kNameQueryName, 0, {0x0A000009, 0x0A000008}, nullptr,
         "****|Address Change: \"alpha.test\" changed from 10.0.0.1 to 10.0.0.8. (DNS 10.11.12.13)",
         "address 10.0.0.8;ttl 300;"},
        {"NXDOMAIN", "nosuch.test", 0x0A000001, kNameQueryName, 3, {}, nullptr,
         "****|No IP address for \"nosuch.test\". (DNS 10.11.12.13)", "address unknown;"},
        {"name change", "old.test", 0x0A090807, kNameQueryAddress, 0, {}, "alpha.test",
         "****|Name Change: \"10.9.8.7\" changed from \"old.test\" to \"alpha.test.\". (DNS 10.11.12.13)",
         "name alpha.test.;ttl 300;"},
        {"name from none: no event line", "", 0x0A090807, kNameQueryAddress, 0, {}, "alpha.test", "",
         "name alpha.test.;ttl 300;"},
        {"same name in another case", "ALPHA.test.", 0x0A090807, kNameQueryAddress, 0, {}, "alpha.test", "",
         "ttl 300;"},
        {"no PTR name", "old.test", 0x0A090807, kNameQueryAddress, 3, {}, nullptr,
         "****|No domain name for 10.9.8.7. (DNS 10.11.12.13)", "name unknown;"},
    };
    for (const Case& c : cases) {
        ClearEvents();
        FakeNode* node = MakeNode(c.name, kIPTransport, c.address);
        CNameResolutionTask* task = node->StartTask(c.hint);
        gNameResolverTasks->Poll();
        // The reply has to repeat the question the task asked: the reversed address with type PTR
        // for a pointer query, the node's name with type A otherwise. A mismatch would be dropped
        // and the row would fail.
        Str255 question;
        UInt16 type = kDNSTypeA;
        if (task->GetQueryType() == kDNRPointer) {
            task->GetIPInAddrDotArpa(question);
            type = kDNSTypePTR;
        } else {
            UString::CopyPString(MakeP(c.name).data(), question);
        }
        itsSocket->Deliver(Reply(UInt16(task->GetID()), P(question).c_str(), type, c.rcode, c.answers, 300, c.target),
                           kServer, 53);
        // The reply finishes the task at once, but the object stays in the list until the next
        // Poll, so it may still be looked at here.
        EXPECT_TRUE(task->IsDone()) << c.what;
        EXPECT_EQ(node->itsCalls, c.calls) << c.what;
        EXPECT_EQ(Events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event})
            << c.what;
        gNameResolverTasks->Poll();  // the list disposes the finished task
        Advance(91);
        EXPECT_EQ(node->itsTask, nullptr) << c.what;
    }
}

// One task stays open through all the rows, so a reply accepted by mistake also shows in the rows
// after it. Source, identifier, name and type must all fit, and after the table one good reply
// proves that the task was still able to take it.
TEST_F(NameResolutionTest, ForeignAndMalformedRepliesTouchNoTask) {
    FakeNode* node = MakeNode("alpha.test", kIPTransport, 0x0A000001);
    CNameResolutionTask* task = node->StartTask(kNameQueryName);
    gNameResolverTasks->Poll();
    UInt16 id = UInt16(task->GetID());
    tqtest::CapturingDebug debug;
    // Clearing the top bit of the third byte turns a reply into a query. Cutting two bytes leaves
    // half of the four address bytes the record announces, hence a bad format. The last row is
    // well formed but answers nothing: the task goes on waiting, without any text.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        UInt32 source;
        UInt16 port;
        std::string debugText, event;
    } cases[] = {
        {"not a listed server", Reply(id, "alpha.test", 1, 0, {0x0A000005}), 0x0A0B0C0E, 53,
         " Not a DNS Message.  source addr = 10.11.12.14, source port = 53\r", ""},
        {"another identifier", Reply(UInt16(id + 1), "alpha.test", 1, 0, {0x0A000005}), kServer, 53,
         " DNSMessage discarded: itemID = ", ""},
        {"another name", Reply(id, "evil.test", 1, 0, {0x0A000005}), kServer, 53, " DNSMessage discarded: itemID = ",
         ""},
        {"another type", Reply(id, "alpha.test", 12, 0, {0x0A000005}), kServer, 53,
         " DNSMessage discarded: itemID = ", ""},
        {"a query, not a reply", [&] { auto b = Reply(id, "alpha.test", 1, 0); b[2] &= 0x7F; return b; }(), kServer,
         53, " DNSMessage not a response.\r", ""},
        {"cut short", [&] { auto b = Reply(id, "alpha.test", 1, 0, {0x0A000005}); b.erase(b.end() - 2, b.end()); return b; }(),
         kServer, 53, "", "dbug|DNS packet with bad format from 10.11.12.13"},
        {"shorter than a header", {0x12, 0x34, 0x81}, kServer, 53, "", "dbug|DNS packet with bad format from 10.11.12.13"},
        {"no address in the answers", Reply(id, "alpha.test", 1, 0), kServer, 53, "", ""},
    };
    for (const Case& c : cases) {
        debug.itsText.clear();
        ClearEvents();
        itsSocket->Deliver(c.bytes, c.source, c.port);
        EXPECT_FALSE(task->IsDone()) << c.what;
        // An empty debugText is found at position 0, so those rows ask nothing of the debug
        // output.
        EXPECT_NE(debug.itsText.find(c.debugText), std::string::npos) << c.what << ": " << debug.itsText;
        EXPECT_EQ(Events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event})
            << c.what;
    }
    EXPECT_EQ(node->itsCalls, "");
    // From another port the list does not even look.
    debug.itsText.clear();
    // Nothing in the debug text shows that the port is looked at before the message is: a wrong
    // source on port 53 still gets a line.
    itsSocket->Deliver(Reply(id, "alpha.test", 1, 0, {0x0A000005}), kServer, 5353);
    EXPECT_EQ(debug.itsText, "");
    EXPECT_FALSE(task->IsDone());
    // A final dot and another case in the question still match.
    itsSocket->Deliver(Reply(id, "ALPHA.test.", 1, 0, {0x0A000005}), kServer, 53);
    // The match ignores case and the final dot, so the good reply ends the task that the foreign
    // ones left alone.
    EXPECT_TRUE(task->IsDone());
}

// Shows that an error moves the list's current server, which later tasks take, while the task that
// met the error keeps asking its own.
TEST_F(NameResolutionTest, ServerErrorsRotateTheCurrentServer) {
    gNameResolverTasks->GetDNSServers()->AddDNSServer(0x0A0B0C0E);
    EXPECT_EQ(gNameResolverTasks->AssignDNSAddress(), kServer);
    FakeNode* node = MakeNode("alpha.test", kIPTransport, 0x0A000001);
    CNameResolutionTask* task = node->StartTask(kNameQueryName);
    gNameResolverTasks->Poll();
    tqtest::CapturingDebug debug;
    for (UInt16 rcode : {2, 5}) {  // SERVFAIL, REFUSED
        // Both errors come from the task's own server, the first one. The second error rotates the
        // list although the other server is current by then, so two errors bring a list of two
        // back to its start.
        itsSocket->Deliver(Reply(UInt16(task->GetID()), "alpha.test", 1, rcode), task->GetDNSAddress(), 53);
        EXPECT_NE(debug.itsText.find(" DNSMessage ignored.  RCODE = " + std::to_string(rcode) + "\r"),
                  std::string::npos);
        EXPECT_FALSE(task->IsDone());
    }
    // Skipped twice: back at the first; once more and the next task asks
    // the second.
    EXPECT_EQ(gNameResolverTasks->AssignDNSAddress(), kServer);
    itsSocket->Deliver(Reply(UInt16(task->GetID()), "alpha.test", 1, 2), kServer, 53);
    EXPECT_EQ(gNameResolverTasks->AssignDNSAddress(), 0x0A0B0C0Eu);
    EXPECT_EQ(task->GetDNSAddress(), kServer);  // the task keeps its server
}

// Three tasks that cannot ask. Two have names that are no valid question, one without a dot and
// one with a label of 64 characters where DNS allows 63. They are made while a server is listed;
// the third is made after its removal.
TEST_F(NameResolutionTest, WithoutServerOrValidNameTheTaskEndsAtOnce) {
    FakeNode* bad = MakeNode("no-dot", kIPTransport, 0x0A000001);
    CNameResolutionTask* t1 = bad->StartTask(kNameQueryName);
    FakeNode* longLabel = MakeNode((std::string(64, 'x') + ".test").c_str(), kIPTransport, 0x0A000001);
    CNameResolutionTask* t2 = longLabel->StartTask(kNameQueryName);
    gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
    FakeNode* noServer = MakeNode("old.test", kIPTransport, 0x0A000003);
    CNameResolutionTask* t3 = noServer->StartTask(kNameQueryAddress);
    EXPECT_EQ(t3->GetDNSAddress(), 0u);
    for (int i = 0; i < 3; ++i) {
        gNameResolverTasks->Poll();
        Advance(91);
    }
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 0);
    (void)t1, (void)t2;
    // An invalid name ends the task without a word to the node: nothing was asked, so nothing is
    // known to be wrong.
    EXPECT_EQ(bad->itsCalls, "");
    EXPECT_EQ(longLabel->itsCalls, "");
    // This node had a name that could not be confirmed, so it is told that its name is unknown. A
    // node without a name hears nothing in the same situation.
    EXPECT_EQ(noServer->itsCalls, "name unknown;");
    EXPECT_EQ(Events(), std::vector<std::string>{"****|No domain name for 10.0.0.3. (DNS 0.0.0.0)"});
}

TEST_F(NameResolutionTest, SettingsComeFromThePreferences) {
    // A stored interval of 0 is not used as it is: it comes out as 1800 ticks.
    itsPrefs.itsLongs[XPrefsReader::kPrefMinDNSCheckTicks] = 0;
    itsPrefs.itsLongs[XPrefsReader::kPrefDNSServer] = 0x0A010101;
    gNameResolverTasks->LoadPrefSettings();
    EXPECT_EQ(gNameResolverTasks->GetMinDNSCheckTicks(), 1800);
    EXPECT_TRUE(gNameResolverTasks->IsDNSServer(0x0A010101));

    // Return, space, tab and line feed all separate entries. The 127 address and the word that is
    // no address are left out, so two servers remain, in the order written.
    itsPrefs.SetHandleText(XPrefsReader::kPrefDNSServerList, "10.2.2.2\r127.0.0.1 10.3.3.3\tjunk\n");
    itsPrefs.itsLongs[XPrefsReader::kPrefMinDNSCheckTicks] = 7200;
    gNameResolverTasks->LoadPrefSettings();
    EXPECT_EQ(gNameResolverTasks->GetMinDNSCheckTicks(), 7200);
    // The single-server preference is still set, but the list takes its place, and loading again
    // drops the server of the first load.
    EXPECT_FALSE(gNameResolverTasks->IsDNSServer(0x0A010101));
    EXPECT_EQ(gNameResolverTasks->GetFirstDNSServer(), 0x0A020202u);
    EXPECT_TRUE(gNameResolverTasks->IsDNSServer(0x0A030303));

    gNameResolverTasks->SetMinDNSCheckTicks(3600);
    gNameResolverTasks->SavePrefSettings();
    EXPECT_EQ(itsPrefs.itsLongs[XPrefsReader::kPrefMinDNSCheckTicks], 3600);
    // Saving writes the servers the list accepted, not the text it was read from: the refused
    // entries are gone and each address ends with a return.
    EXPECT_EQ(itsPrefs.HandleText(XPrefsReader::kPrefDNSServerList), "10.2.2.2\r10.3.3.3\r");
}

TEST_F(NameResolutionTest, WhenThePreferencesNameNoServerTheResolversServersAreAsked) {
    tqtest::TempDir dir;
    std::string conf = dir.File("resolv.conf");
    XSocketInterfaces::SetResolverConfPath(conf.c_str());
    // Just the last line gives a server: the first is a comment, the second a 127 address and the
    // third is not IPv4.
    const std::string resolver = "# made by hand\nnameserver 127.0.0.53\nnameserver ::1\nnameserver 10.4.4.4\n";
    struct Case {
        const char* what;
        SInt32 server;     // preference 1023
        const char* list;  // preference 1601, when not null
        std::string conf;  // the resolver's file, none when empty
        std::string servers;
    } cases[] = {
        {"nothing in the preferences", 0, nullptr, resolver, "10.4.4.4 "},
        {"only the local stub", 0, nullptr, "nameserver 127.0.0.53\noptions edns0 trust-ad\n", ""},
        {"no resolver file", 0, nullptr, "", ""},
        {"one server in the preferences", 0x0A010101, nullptr, resolver, "10.1.1.1 "},
        {"a list in the preferences", 0, "10.2.2.2 10.3.3.3", resolver, "10.2.2.2 10.3.3.3 "},
        {"a list naming no usable server", 0, "127.0.0.1 junk", resolver, "10.4.4.4 "},
        {"a refused server", 0x7F000001, nullptr, resolver, "10.4.4.4 "},
    };
    for (const Case& c : cases) {
        itsPrefs.itsLongs.clear();
        // The map holds bare handles, so they are disposed before it is cleared; clearing alone
        // would leak them.
        for (auto& h : itsPrefs.itsHandles) XDisposeHandle(h.second);
        itsPrefs.itsHandles.clear();
        itsPrefs.itsLongs[XPrefsReader::kPrefDNSServer] = c.server;
        if (c.list) itsPrefs.SetHandleText(XPrefsReader::kPrefDNSServerList, c.list);
        // Removed for each row and written again just when the row has text, so that the row
        // without a file does not read the one before it.
        unlink(conf.c_str());
        if (!c.conf.empty()) tqtest::WriteFileBytes(conf, c.conf);
        // Start from an empty list, so that what is compared below comes from this load alone.
        gNameResolverTasks->GetDNSServers()->RemoveAllDNSServers();
        gNameResolverTasks->LoadPrefSettings();
        // The given character follows each address, the last included, hence the space at the end
        // of the expected text. The handle belongs to the caller, who disposes it below.
        Handle text = gNameResolverTasks->GetDNSServerHandle(' ');
        EXPECT_EQ(std::string(*text, size_t(XGetHandleSize(text))), c.servers) << c.what;
        XDisposeHandle(text);
    }
    // The path outlives the test and its temporary directory, so it is set back to a file that
    // names no server.
    XSocketInterfaces::SetResolverConfPath("/dev/null");
}

// The period is the longest of the TTL, the interval at 60 ticks a second, and 120 seconds. A
// check that is due also restarts it, so asking IsTimeToCheck changes the timer.
TEST_F(NameResolutionTest, TimerChecksAfterTheLongerOfTTLAndInterval) {
    CNameResolutionTimer* timer = New<CNameResolutionTimer>(&CNameResolutionTimer::INameResolutionTimer);
    EXPECT_EQ(timer->GetQueryHint(), kNameQueryName);
    EXPECT_TRUE(timer->IsTimeToCheck());  // never checked
    EXPECT_FALSE(timer->IsTimeToCheck());  // the period restarted
    UInt32 now = XDateTime(XDateTime::kNow).GetSeconds();
    // 1800 ticks are 30 seconds, so with a TTL of 60 the floor of 120 decides: 118 seconds ago is
    // too early, 125 is due. A TTL of 600 outweighs both. 60 * 300 ticks are 300 seconds and
    // outweigh the TTL of 60.
    struct Case {
        SInt32 minTicks;
        UInt32 ttl, ago;
        bool due;
    } cases[] = {
        {1800, 60, 118, false},  // the floor is 120 seconds
        {1800, 60, 125, true},
        {1800, 600, 500, false},
        {1800, 600, 605, true},
        {60 * 300, 60, 250, false},
        {60 * 300, 60, 305, true},
    };
    for (const Case& c : cases) {
        gNameResolverTasks->SetMinDNSCheckTicks(c.minTicks);
        timer->SetTTL(c.ttl);
        timer->SetLastCheck(now - c.ago);
        EXPECT_EQ(timer->IsTimeToCheck(), c.due) << c.minTicks << " " << c.ttl << " " << c.ago;
        // When the check was due, the last check has moved up to the present; when not, it must
        // stay `ago` seconds back, or asking often would put the check off forever.
        EXPECT_EQ(timer->GetLastCheck() >= now, c.due);
    }
    CNameResolutionTimer* copy = New<CNameResolutionTimer>(&CNameResolutionTimer::INameResolutionTimer);
    // Set to something other than the default before the copy, so that the copy's hint can have
    // come just from CopyTimer.
    timer->SetQueryHint(kNameQueryNever);
    copy->CopyTimer(timer);
    EXPECT_EQ(copy->GetTTL(), timer->GetTTL());
    EXPECT_EQ(copy->GetLastCheck(), timer->GetLastCheck());
    EXPECT_EQ(copy->GetQueryHint(), kNameQueryNever);
    copy->CheckImmediately();
    EXPECT_TRUE(copy->IsTimeToCheck());
    EXPECT_ASSERTION(copy->CopyTimer(nullptr), "timer");
    CObject::ForgetCObject(&timer);
    CObject::ForgetCObject(&copy);
}

// ---------------------------------------------------------------------------
// The AppleTalk form, over the DDP-over-UDP stand-in

namespace {

// An AppleTalk node's NBP socket on the stand-in (network N, node n at
// 127.(N >> 8).(N & 255).n, socket 2 at base + 2): keeps the NBP data of
// every datagram and answers each with `reply` (when set), from socket 2.
class FakeNBPNode {
public:
    FakeNBPNode(UInt32 atNode, UInt16 base, std::vector<unsigned char> reply = {}) : itsReply(std::move(reply)) {
        itsFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(UInt16(base + kNBPSocket));
        sa.sin_addr.s_addr = htonl(0x7F000000 | (atNode >> 8));
        // A constructor cannot use the fatal assertions, so a failed bind is recorded as a failure
        // and the test runs on.
        if (bind(itsFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) ADD_FAILURE() << strerror(errno);
        itsThread = std::thread([this] { Serve(); });
    }
    ~FakeNBPNode() {
        // The order matters: the thread sees the flag within one poll of 10 milliseconds, and the
        // descriptor is closed after it has ended, so it does not read from a closed or reused
        // one.
        itsStop = true;
        itsThread.join();
        close(itsFd);
    }
    std::vector<std::vector<unsigned char>> Requests() {
        // Returns a copy under the lock, because the thread may add a request while the test looks
        // at them.
        std::lock_guard<std::mutex> lock(itsMutex);
        return itsRequests;
    }

private:
    void Serve() {
        while (!itsStop) {
            pollfd p{itsFd, POLLIN, 0};
            // The short timeout brings the loop back to itsStop even when no datagram comes.
            if (poll(&p, 1, 10) <= 0) continue;
            unsigned char d[600];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(itsFd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // 13 bytes of header and at least the two first NBP bytes, as the second is read
            // below. A failed receive gives -1 and is passed over too.
            if (n < 13 + 2) continue;
            {
                std::lock_guard<std::mutex> lock(itsMutex);
                // The header is dropped, so in a kept request byte 0 is the function and tuple
                // count and byte 1 the NBP ID.
                itsRequests.emplace_back(d + 13, d + n);
            }
            if (itsReply.empty()) continue;
            // Room for the header, filled in last. A reply must have at least two bytes, since the
            // request's ID is written over its second; without that ID the task could not
            // recognise its answer.
            std::vector<unsigned char> out(13);
            out.insert(out.end(), itsReply.begin(), itsReply.end());
            out[13 + 1] = d[13 + 1];  // the request's NBP ID
            XSocketDDP::BuildHeader(out.data(), 0, kNBPDDPType, UInt16(itsReply.size()));
            sendto(itsFd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    int itsFd = -1;
    std::vector<unsigned char> itsReply;
    std::vector<std::vector<unsigned char>> itsRequests;
    std::mutex itsMutex;
    std::atomic<bool> itsStop{false};
    std::thread itsThread;
};

// A lookup reply with one tuple.
std::vector<unsigned char> NBPReply(UInt32 address, const std::string& object, const std::string& type,
                                    const std::string& zone) {
    // 0x31 is a lookup reply, 3, with one tuple, 1. The ID stays 0 until the node fills it in.
    // Then come network, node and socket, and a 0 before the names: 0x000209FD is network 2, node
    // 9, socket 0xFD.
    std::vector<unsigned char> b = {0x31, 0, UInt8(address >> 24), UInt8(address >> 16), UInt8(address >> 8),
                                    UInt8(address), 0};
    // Object, type and zone in this order, each behind a length byte, so none may exceed 255
    // characters.
    for (const std::string* s : {&object, &type, &zone}) {
        b.push_back(UInt8(s->size()));
        b.insert(b.end(), s->begin(), s->end());
    }
    return b;
}

class NBPTaskTest : public NameResolutionFixture {
protected:
    void SetUp() override {
        // Gives each process one of 150 ranges of 256 ports, to let test processes run side by
        // side. The highest range starts at 20000 + 149 * 256 = 58144 and stays below 65536.
        itsBase = UInt16(20000 + (getpid() % 150) * 256);
        ASSERT_TRUE(XSocketDDP::SetOverUDP(itsBase));
        itsAppleTalk = TRUE;
        NameResolutionFixture::SetUp();
    }
    void TearDown() override {
        NameResolutionFixture::TearDown();
        XSocketDDP::SetOverUDP(0);
    }
    // Turns of the list, each followed by the sockets' polls for a while,
    // until the device's task is gone or `turns` have passed.
    void Run(FakeNode* node, int turns) {
        // A turn waits up to 20 times 2 milliseconds of real time for an answer. A task that
        // finishes stays on the node until the next turn disposes it, so Run(node, 1) leaves the
        // finished task to be looked at.
        for (int i = 0; i < turns && node->itsTask; ++i) {
            Advance(91);
            gNameResolverTasks->Poll();
            for (int j = 0; j < 20 && node->itsTask && !node->itsTask->IsDone(); ++j) {
                usleep(2000);
                CNetworkServices::Poll();
            }
        }
    }
    UInt16 itsBase = 0;
};

}  // namespace

// Both fake nodes record but do not answer, so the task goes through all its steps: two lookups to
// the device's own address, then two broadcast requests, then the address is given up.
TEST_F(NBPTaskTest, ConfirmAsksTheDeviceTwiceThenBroadcasts) {
    FakeNBPNode device(0x00010500, itsBase);
    FakeNBPNode everyone(0x0000FF00, itsBase);  // no router: network 0, node 255
    FakeNode* node = MakeNode("Printer:LaserWriter@*", kAppleTalkTransport, 0x00010500);
    CNameResolutionTask* task = node->StartTask(kNameQueryName);
    EXPECT_EQ(task->GetQueryType(), kNBPConfirm);
    // An NBP task has its identifier from the start, unlike a DNS task, and with a different upper
    // part. Its lowest byte is the ID in the packets, checked below as 1.
    EXPECT_EQ(task->GetID(), 0xFF000001u);
    Run(node, 40);
    EXPECT_EQ(node->itsTask, nullptr);
    auto toDevice = device.Requests(), broadcast = everyone.Requests();
    // The counts also show that the broadcasts did not reach the device and the direct lookups did
    // not reach the broadcast address.
    ASSERT_EQ(toDevice.size(), 2u);
    ASSERT_EQ(broadcast.size(), 2u);
    for (auto& r : toDevice) EXPECT_EQ(r[0], 0x21);  // LkUp, one tuple
    for (auto& r : broadcast) EXPECT_EQ(r[0], 0x11);  // BrRq
    EXPECT_EQ(toDevice[0][1], 1);                     // the task's NBP ID
    EXPECT_EQ(node->itsCalls, "address unknown;");
    EXPECT_EQ(Events(), std::vector<std::string>{});  // AppleTalk addresses are not logged as unknown
}

TEST_F(NBPTaskTest, RepliesMoveTheDeviceOrNameIt) {
    // The first reply differs in case but fits, and comes from 2/9, so the device moves. In the
    // second, "=" accepts any object and the address is unchanged, so nothing is called. The third
    // names a nameless device, with "?" for the zone although the reply carries one.
    struct Case {
        const char* name;
        NameQueryHint hint;
        std::vector<unsigned char> reply;
        std::string calls, event;
    } cases[] = {
        {"Printer:LaserWriter@Sales", kNameQueryName, NBPReply(0x000209FD, "PRINTER", "LaserWriter", "Sales"),
         "address 2/9;", "****|Address Change: \"Printer:LaserWriter@Sales\" changed from 1/5 to 2/9."},
        {"=:LaserWriter@Sales", kNameQueryName, NBPReply(0x000105FD, "Any", "laserwriter", "Sales"), "", ""},
        {"", kNameQueryAddress, NBPReply(0x000105FD, "LaserJet", "Printer", "Sales"), "name LaserJet:Printer@?;",
         ""},
    };
    for (const Case& c : cases) {
        ClearEvents();
        // Lives for one row: its destructor closes the socket, so the next row can bind the same
        // address and port.
        FakeNBPNode device(0x00010500, itsBase, c.reply);
        FakeNode* node = MakeNode(c.name, kAppleTalkTransport, 0x00010500);
        CNameResolutionTask* task = node->StartTask(c.hint);
        // One turn sends the lookup and takes the reply, and leaves the finished task in place for
        // the checks.
        Run(node, 1);
        ASSERT_NE(node->itsTask, nullptr) << c.name;
        EXPECT_TRUE(task->IsDone()) << c.name;
        EXPECT_EQ(node->itsCalls, c.calls) << c.name;
        EXPECT_EQ(Events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
        Run(node, 1);  // disposes it
    }
    // A reply for another object is not this task's.
    FakeNBPNode device(0x00010500, itsBase, NBPReply(0x000105FD, "Scanner", "LaserWriter", "Sales"));
    FakeNode* node = MakeNode("Printer:LaserWriter@Sales", kAppleTalkTransport, 0x00010500);
    node->StartTask(kNameQueryName);
    tqtest::CapturingDebug debug;
    Run(node, 1);
    // The reply carried the right ID but another object, so the ID alone does not settle a match
    // and the task goes on waiting.
    EXPECT_FALSE(node->itsTask->IsDone());
    EXPECT_NE(debug.itsText.find(" Can't locate NBP object: id = "), std::string::npos) << debug.itsText;
}

// Lookups started by the device list's polling rather than by hand: a device gets one when its
// hint allows it, does not get a second while the first runs, and takes it along when it goes.
TEST_F(NameResolutionTest, APolledDeviceStartsOneLookupAndEndsItWithItself) {
    FakeNode* node = MakeNode("alpha.test", kIPTransport, 0x0A000001);
    FakeNode* quiet = MakeNode("beta.test", kIPTransport, 0x0A000002);
    quiet->SetNameQueryHint(kNameQueryNever);
    itsList->Poll();  // each device's first request checks its names
    CNameResolutionTask* task = node->GetNameResolver();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetQueryType(), kDNRLookup);
    EXPECT_EQ(quiet->GetNameResolver(), nullptr);
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 1);

    // Forces another request while the lookup is unanswered; the same task pointer and a count of
    // 1 afterwards show that it was neither replaced nor doubled.
    node->ForceImmediateAndCompletePoll();
    Advance(1);
    itsList->Poll();
    EXPECT_EQ(node->GetNameResolver(), task) << "one lookup at a time";
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 1);

    // A device that goes away takes its running lookup with it.
    CObject::ForgetCObject(&itsNodes[0]);
    // Without this the list would keep a task that points to a device that is gone.
    EXPECT_EQ(gNameResolverTasks->GetTaskCount(), 0);
}
