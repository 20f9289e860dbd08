// A small device kind for the node-list tests and the polling benchmark:
// it sends a 4-byte request identifier through a socket of the test's
// choosing, claims the identifier of its outstanding cycle, accepts a
// reply whose first four bytes answer that cycle (or any datagram while
// itsAcceptAny is set), and logs what the device base tells it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "CNodeList.h"
#include "CRouter.h"
#include "CSocket.h"
#include "RPacketHistory.h"
#include "SKNodeAddr.h"
#include "XByteOrder.h"

namespace tqtest {

// A socket double: counts what is sent and keeps the last request's
// identifier; Load puts a datagram in it as if it had been received.
class CountingSocket : public CSocket {
public:
    void ICountingSocket(SocketType type) { ISocket(64, type); }
    void Send(UInt32 addr, const void* data, UInt16 len, UInt16) override {
        itsSent += 1;
        itsLastAddr = addr;
        itsLastID = len >= 4 ? GetBE32(static_cast<const unsigned char*>(data)) : 0;
        if (itsQueueing) itsQueue.push_back({addr, itsLastID});
    }
    void Load(UInt32 source, UInt32 id, UInt16 type = 161) {
        itsSource = source;
        itsPktType = type;
        PutBE32(itsPkt, id);
        itsPktLen = 4;
    }
    UInt32 itsSent = 0;
    // With itsQueueing on, every request as (address, identifier), for a
    // caller that answers them.
    Boolean itsQueueing = FALSE;
    std::vector<std::pair<UInt32, UInt32>> itsQueue;
    UInt32 itsLastAddr = 0;
    UInt32 itsLastID = 0;

protected:
    ~CountingSocket() override = default;
};

class FakeDevice : public CRouter {
public:
    static constexpr UInt32 kIDMask = 0xFFFFFFF0;

    // address 0: unknown.
    void IFakeDevice(CNodeList* list, NodeAddrType transport, UInt32 address) {
        INode(list);
        itsHistory.ClearAll();
        if (address != 0) {
            SKNodeAddr addr;
            addr->SetNodeAddr(transport, address);
            SetAddress(addr);
        }
        // Tests decide when names are looked up.
        SetNameQueryHint(kNameQueryNever);
    }

    void Poll() override {
        itsPolls += 1;
        if (sPollOrder) sPollOrder->push_back(this);
        if (itsThrowOnPoll) throw std::runtime_error("poll failed");
        CRouter::Poll();
    }
    void Send(SInt16 retry, SInt16) override {
        itsHistory.IssueIdentifier(retry);
        if (retry == 0) ClaimPacketID(itsHistory.GetCurrentID(), kIDMask);
        Log("send " + std::to_string(retry));
        if (itsSocket) {
            unsigned char id[4];
            PutBE32(id, itsHistory.GetCurrentID());
            itsSocket->Send(GetAddress()->GetAddress(), id, 4, 161);
        }
    }
    Boolean AcceptPacketID(SInt32 id) override {
        itsAsked += 1;
        return itsRefuseIDs ? FALSE : itsHistory.IsCurrent(UInt32(id));
    }
    Boolean ParsePacket(CSocket* sock) override {
        Boolean ok = itsAcceptAny && !itsRefuseParse;
        if (!ok && !itsRefuseParse && sock->GetLength() >= 4) ok = itsHistory.IsCurrent(GetBE32(sock->GetPkt()));
        Log(ok ? "parse ok" : "parse refused");
        if (ok) AnswerCycle();
        return ok;
    }
    void TimerExpired() override {
        AnswerCycle();
        CRouter::TimerExpired();
    }
    Boolean ReceiveTrap(CSocket*) override {
        Log("trap");
        return TRUE;
    }
    Boolean ReceiveTCPStatus(TCPProbeInfo*) override {
        Log("tcp status");
        return itsAcceptAny;
    }
    Boolean HasAddress(CNodeAddr* addr) override {
        return CRouter::HasAddress(addr) || (itsInterface != 0 && addr->IsIP() && addr->GetAddress() == itsInterface);
    }
    void GetIPAddresses(std::vector<UInt32>& out) override {
        CRouter::GetIPAddresses(out);
        if (itsInterface != 0) out.push_back(itsInterface);
    }
    // An IPv4 address of an interface (0: none), without a link.
    void SetInterface(UInt32 address) {
        itsInterface = address;
        AddressesChanged();
    }
    void PollNotifyQueue() override { itsNotifyPolls += 1; }
    Boolean HasPendingNotifications() override { return itsNotifyPending; }

    void InformStatusDown() override {
        Log("down");
        CRouter::InformStatusDown();
    }
    void InformStatusUp() override {
        Log("up");
        CRouter::InformStatusUp();
    }
    void InformStatusUnknown() override { Log("unknown"); }
    void InformStatusKnownUp() override { Log("known up"); }
    void InformUpdate() override { Log("update"); }
    void InformUpdateDown() override { Log("update down"); }
    void PollCycleStarted() override { Log("cycle started"); }
    void PollCycleFinished() override { Log("cycle finished"); }
    void InformHoldOffTimerFired() override { Log("hold-off"); }

    // The log since the last call, and forgets it.
    std::string Take() {
        std::string s = itsLog;
        itsLog.clear();
        return s;
    }

    static inline std::vector<FakeDevice*>* sPollOrder = nullptr;
    RPacketHistory itsHistory;
    CSocket* itsSocket = nullptr;
    Boolean itsLogging = TRUE;
    Boolean itsAcceptAny = FALSE;
    Boolean itsRefuseIDs = FALSE;
    Boolean itsRefuseParse = FALSE;
    Boolean itsThrowOnPoll = FALSE;
    UInt32 itsInterface = 0;
    UInt32 itsPolls = 0;
    UInt32 itsAsked = 0;
    UInt32 itsNotifyPolls = 0;
    Boolean itsNotifyPending = FALSE;
    std::string itsLog;

protected:
    ~FakeDevice() override = default;

private:
    void AnswerCycle() {
        itsHistory.ClearCurrentID();
        ReleasePacketIDs();
    }
    void Log(const std::string& what) {
        if (itsLogging) itsLog += what + ";";
    }
};

inline FakeDevice* MakeFakeDevice(CNodeList* list, UInt32 ip, NodeAddrType transport = kIPTransport) {
    return New<FakeDevice>(&FakeDevice::IFakeDevice, list, transport, ip);
}

}  // namespace tqtest
