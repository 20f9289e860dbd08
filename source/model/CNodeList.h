// The devices of one map: the list of all of them in the order they were
// added, an index from address to the devices that have it, and the
// running counts of devices down, in alarm and in warning.
//
// The map model owns the node list; the node list owns its devices (a
// device joins in its INode and leaves in its Dispose; disposing the list
// disposes every device still on it). It polls the devices on every turn of
// the main loop and offers them the replies, probe results and traps that
// the dispatchers route to the map.
//
// Polling and routing touch only devices that have something to do:
// - Poll keeps every device's next due tick (its timer's next cycle,
//   re-send or time-out, or its hold-off end) in a queue; a device whose
//   timer or hold-off changes is queued again at once (CNode::Reschedule).
//   Devices due in one turn are polled in the order they were added, at
//   most kMaxPollsPerTurn of them: the rest stay due, earliest first (in
//   the order they were queued when equally due), for the turns that
//   follow at once. A map of 100,000 devices opened in one go would
//   otherwise send 100,000 requests in one turn, and the replies to all
//   but the first few hundred would overflow the echo socket's buffer
//   before the loop read any; between two turns the sockets are read.
// - A loop stall (more than 90 ticks between two turns) moves every
//   waiting device's next cycle later by the gap: the list counts the
//   stalled ticks once, and each timer takes what it has not yet taken the
//   next time it runs, so idle devices are not touched for it. Requests
//   whose time-out ran out in the gap count as lost.
// - Replies by identifier go only to devices that announced a matching
//   identifier (CNode::ClaimPacketID); the first of them in list order
//   whose AcceptPacketID agrees is the only one offered the reply.
//
// - Traps go by the index of the devices' IPv4 addresses
//   (RDeviceAddressIndex): every device's own address and its interfaces'
//   addresses, kept true as devices join and leave, change their address
//   and gain or lose interface addresses (AddressesChanged), so no trap
//   walks the list. FindTrapTakers looks a trap's agent and source up once
//   and keeps the devices at the agent address for OfferTrap, which
//   offers the trap to them: the budget of lines and the delivery share
//   the one look-up.
//
// Routing results count the devices that accepted. NULL arguments and a
// device added twice are programming errors (assertions). Main thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "CObject.h"
#include "RDeviceAddressIndex.h"

class CInternet;
class CLList;
class CNode;
class CNodeAddr;
class CNodeAddrMultiMap;
class CRouter;
class CSocket;
struct TCPProbeInfo;

// The stalled ticks a list has counted since it was made: the timers of
// its devices share it (CPktTimer::ShareLoopStalls).
struct RLoopStalls {
    UInt32 itsTotal = 0;
};

class XWaitSet;
class CNodeList : public CObject {
public:
    enum : SInt32 { kNotifyPollTicks = 60, kMaxPollsPerTurn = 64 };
    // DDP type of the datagrams of Campus devices.
    enum : UInt16 { kCampusDDPType = 124 };

    void INodeList(CInternet* internet);
    // Disposes every device, then the index and the list.
    void Dispose() override;

    // Polls the devices that are due, in list order.
    void Poll();
    // The main loop's wait: the earliest queued due tick (a device queued
    // again may leave an earlier entry, which only costs a turn) and, with
    // devices listed, the next notification poll.
    void AddWaits(XWaitSet& wait) const;
    // Some device is due at `now` (a device queued again may leave an
    // entry that only looks due; Poll drops it).
    Boolean HasDueDevices(UInt32 now) const { return !itsDue.empty() && SInt32(itsDue.front().tick - now) <= 0; }
    // At most once per 60 ticks: the notification queues of the devices
    // that have something in them, in list order. A device that queued a
    // notification says so (NotificationsPending) and stays on the round
    // until its queue is empty, so a map of many quiet devices costs
    // nothing here.
    void PollNotifyQueue();
    void NotificationsPending(CNode* node);

    // Every device indexed under the datagram's sender (a DDP datagram of
    // type 124 comes from a Campus device: its network number, sign
    // extended) gets Receive; the number that accepted.
    SInt32 ReceivePktByAddress(CSocket* sock);
    // The first claimant of id in list order, and no other, gets Receive:
    // 1 when it accepted, else 0.
    SInt32 ReceivePktByID(CSocket* sock, SInt32 id);
    // Every device indexed under addr; the number that accepted.
    SInt32 ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info);
    SInt32 ReceiveTrap(CNodeAddr* addr, CSocket* sock);
    // Every device whose own or interface address is addr, in list order
    // (an IPv4 address through the address index, another kind by a walk
    // of the whole list); the number that accepted.
    SInt32 ReceiveTrapByAddress(CNodeAddr* addr, CSocket* sock);
    // Whether ReceiveTrap or ReceiveTrapByAddress would find a device (a
    // router, which takes every trap) for addr.
    Boolean HasDeviceAt(CNodeAddr* addr);

    // One trap's look-up in the address index: kTrapAgentIsDevice when a
    // device has the agent address (its own or an interface's),
    // kTrapSourceIsDevice when one has the datagram's source. The devices
    // at the agent address are kept, in list order, for OfferTrap, until
    // the next call.
    enum : UInt32 { kTrapAgentIsDevice = 1, kTrapSourceIsDevice = 2 };
    UInt32 FindTrapTakers(UInt32 agent, UInt32 source);
    // The kept devices whose own address the agent is (ownOnly), or all of
    // them, that are still listed: each gets ReceiveTrap, or, for a trap
    // whose line the budget muted, ReceiveMutedTrap; the number that took
    // it.
    SInt32 OfferTrap(CSocket* sock, Boolean ownOnly, Boolean muted);
    // The device's IPv4 addresses (CRouter::GetIPAddresses) may have
    // changed: the index takes them anew. Nothing for a device not listed.
    void AddressesChanged(CRouter* router);
    const RDeviceAddressIndex& GetAddressIndex() const { return itsDevicesByAddress; }

    void DoForNodes1(CObjectFunc1 fn, void* arg);
    CNode* FindNode1(CObjectTest1 fn, void* arg);
    // The device indexed under addr that was added last, else NULL.
    CNode* FindFirstNodeWithAddress(CNodeAddr* addr);
    CNode* FindAmongNodesWithAddress(CNodeAddr* addr, CObjectTest1 fn, void* arg);

    void AddNode(CNode* node);
    void RmvNode(CNode* node);
    void AddNodeAddress(CNodeAddr* addr, CNode* node);
    // An address that is not indexed writes "Address does not exist!!\r"
    // to the debug output and changes nothing.
    void RmvNodeAddress(CNodeAddr* addr, CNode* node);

    // Level 1 is warning, 2 alarm, 0 neither.
    void UpdateThreshCount(SInt16 oldLevel, SInt16 newLevel);
    void IncrementDownCount() { itsNumDown += 1; }
    void DecrementDownCount() { itsNumDown -= 1; }
    // Marks the map's document changed.
    void SetDirtyBit();

    CInternet* GetInternet() const { return itsInternet; }
    SInt32 GetNumNodes() const;
    SInt32 GetNumDown() const { return itsNumDown; }
    SInt32 GetNumAlarms() const { return itsNumAlarms; }
    SInt32 GetNumWarnings() const { return itsNumWarnings; }

    // The queue and the identifier index, kept by the devices (CNode).
    // The device's next due tick may have moved earlier: queue it again.
    void Reschedule(CNode* node);
    // A reply identifier whose bits under mask equal id's belongs to node.
    void AddPacketID(CNode* node, UInt32 id, UInt32 mask);
    void RmvPacketID(CNode* node, UInt32 id, UInt32 mask);
    const RLoopStalls* GetLoopStalls() const { return &itsStalls; }

    // Shared by all node lists, made by the first and never freed: the
    // sender of the datagram being routed.
    static CNodeAddr* cUtilAddr;

protected:
    ~CNodeList() override = default;

private:
    struct DueEntry {
        UInt32 tick;
        UInt32 slot;
        UInt64 stamp;
    };
    struct DueLater {
        bool operator()(const DueEntry& a, const DueEntry& b) const {
            SInt32 d = SInt32(a.tick - b.tick);
            return d > 0 || (d == 0 && a.stamp > b.stamp);
        }
    };
    struct DueNode {
        UInt64 order;
        UInt32 slot;
    };
    struct TrapTaker {
        CRouter* device;
        Boolean own;
    };
    struct MaskUse {
        UInt32 mask;
        UInt32 count;
    };
    static UInt64 IDKey(UInt32 id, UInt32 mask) { return (UInt64(mask) << 32) | (id & mask); }
    CNode* LiveNode(const DueEntry& e) const;
    CNode* LiveSlot(const DueNode& d) const;
    void Queue(CNode* node, UInt32 tick);
    void DropPacketIDs(CNode* node);
    SInt32 OfferToAddress(CNodeAddr* addr, Boolean (*offer)(CNode*, void*), void* data);

    CInternet* itsInternet = nullptr;
    CLList* itsNodes = nullptr;
    CNodeAddrMultiMap* itsAddrIndex = nullptr;
    RDeviceAddressIndex itsDevicesByAddress;
    std::vector<TrapTaker> itsTrapTakers;  // FindTrapTakers' last answer
    UInt32 itsTrapAgent = 0;
    std::vector<UInt32> itsAddressScratch;
    UInt32 itsNextNotifyTime = 0;
    SInt32 itsNumDown = 0;
    SInt32 itsNumAlarms = 0;
    SInt32 itsNumWarnings = 0;

    // Every listed device by slot (NULL: free); a queue entry names a slot
    // and the stamp the device had when it was queued, so entries of a
    // device that left, or that was queued again earlier, are passed over.
    std::vector<CNode*> itsSlots;
    std::vector<UInt32> itsFreeSlots;
    std::vector<DueEntry> itsDue;  // a heap, earliest first
    std::vector<DueNode> itsDueNow;
    std::vector<DueNode> itsNotifyRound;  // listed devices, any order
    std::vector<CNode*> itsClaimants;
    UInt64 itsNextStamp = 1;
    UInt64 itsNextOrder = 1;
    UInt32 itsLastTurn = 0;
    RLoopStalls itsStalls;

    // Claimed identifiers: (mask, id under mask) to the claimants; the
    // masks in use, each with its number of claims.
    std::unordered_multimap<UInt64, CNode*> itsIDIndex;
    std::vector<MaskUse> itsIDMasks;
};
