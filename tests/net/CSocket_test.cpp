#include <gtest/gtest.h>

#include "CNullSocket.h"
#include "CSocketLog.h"
#include "TestSupport.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::Listening;

// A socket with a given number of datagrams waiting; each Receive takes one
// and numbers it in the packet type.
class QueuedSocket : public CSocket {
public:
    void IQueuedSocket(SInt32 waiting) {
        // Four bytes of buffer are enough, because Receive sets the packet type and writes no
        // packet data.
        ISocket(4, kIPUDPSocket);
        itsWaiting = waiting;
    }
    CSocket* Receive() override {
        if (itsWaiting == 0) return nullptr;
        --itsWaiting;
        // Counting up before the store makes the first datagram number 1, which is where the
        // test's own counter starts.
        itsPktType = UInt16(++itsTaken);
        return this;
    }
    SInt32 itsWaiting = 0;
    SInt32 itsTaken = 0;

protected:
    ~QueuedSocket() override = default;
};

TEST(CSocket, OnePollDeliversAtMostSeventySixDatagrams) {
    struct Case {
        SInt32 waiting;
        std::vector<size_t> perPoll;
    };
    // The cases sit on both sides of the limit: 77 waiting gives 76 and then 1, and 153 gives 76,
    // 76 and 1.
    for (const Case& c : {Case{0, {0}}, Case{1, {1, 0}}, Case{76, {76, 0}}, Case{77, {76, 1, 0}}, Case{153, {76, 76, 1}}}) {
        QueuedSocket* s = New<QueuedSocket>(&QueuedSocket::IQueuedSocket, c.waiting);
        {
            Listening dependent(s);
            // Declared outside the poll loop so that numbering runs on between polls: with 77
            // waiting, the second poll must deliver number 77.
            SInt32 next = 1;
            for (size_t expected : c.perPoll) {
                s->Poll();
                std::vector<tqtest::Datagram> seen = dependent.Take();
                ASSERT_EQ(seen.size(), expected) << c.waiting << " waiting";
                for (const tqtest::Datagram& d : seen) {
                    EXPECT_EQ(d.reason, 0x7000);
                    EXPECT_EQ(d.holder, s);
                    EXPECT_EQ(d.type, next++) << "delivered in order, none skipped";
                }
            }
        }
        CObject::ForgetCObject(&s);
    }
}

TEST(CSocket, InitialiserDerivesTheAddressKindAndRefusesAnEmptyBuffer) {
    struct Case {
        CSocket::SocketType type;
        NodeAddrType kind;
    };
    for (const Case& c : {Case{CSocket::kNoSocketType, kNoTransport}, Case{CSocket::kATDDPSocket, kAppleTalkTransport},
                          Case{CSocket::kIPUDPSocket, kIPTransport}, Case{CSocket::kIPICMPSocket, kIPTransport}}) {
        CSocket* s = New<CSocket>(&CSocket::ISocket, 10, c.type);
        EXPECT_EQ(s->GetNodeAddrType(), c.kind);
        EXPECT_EQ(s->GetSocketType(), c.type);
        EXPECT_EQ(s->GetMaxPktLen(), 10);
        EXPECT_EQ(s->GetSocketID(), 0);
        EXPECT_NE(s->GetPkt(), nullptr);
        EXPECT_EQ(s->GetImplementation(), s);
        CObject::ForgetCObject(&s);
    }
    // A buffer length of zero trips the assertion in the initialiser.
    EXPECT_ASSERTION(New<CSocket>(&CSocket::ISocket, 0, CSocket::kIPUDPSocket), "maxPktLen > 0");
}

TEST(CSocket, NullSocketNeverDeliversAndHasNoPort) {
    CNullSocket* s = New<CNullSocket>(&CNullSocket::INullSocket);
    Listening dependent(s);
    // Sending first shows that the poll has nothing to hand on even after a datagram was given to
    // the socket.
    s->Send(0x7F000001, "x", 1, 7);
    s->Poll();
    EXPECT_TRUE(dependent.Take().empty());
    EXPECT_EQ(s->Receive(), nullptr);
    EXPECT_EQ(s->GetSocketPortNum(), 0);
    EXPECT_FALSE(s->IsUnreachable());
    EXPECT_EQ(s->GetSocketType(), CSocket::kNoSocketType);
    CObject::ForgetCObject(&s);
}

TEST(CSocketLog, DispatcherLogWritesDebugEventLinesOnlyWhileThereIsADispatcher) {
    CSocketLogDispatcher* log = New<CSocketLogDispatcher>(&CSocketLogDispatcher::ISocketLogDispatcher);
    log->Printf("dropped %u", 1);  // no dispatcher yet: nothing to crash on
    {
        tqtest::DispatcherInstalled dispatcher;
        log->Printf("Start-up error:  Could not open %#s port %u.", "UDP"_p, 162);
        // The comparison is with the whole list of lines, so it also shows that the earlier
        // "dropped 1" was not kept back and written once a dispatcher existed.
        EXPECT_EQ(dispatcher.Lines(), std::vector<std::string>{"dbug|Start-up error:  Could not open UDP port 162."});
    }
    CObject::ForgetCObject(&log);
}

}  // namespace
