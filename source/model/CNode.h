// The polled device without any probe: its address, its names and their
// lookups, its poll timer, its reply counting and its up, down and unknown
// status with the statistics behind it.
//
// Every device belongs to one node list (its map's), which owns it: INode
// joins the list, Dispose leaves it. The device owns its address (never
// NULL; invalid, value 0, while unknown), its timer, its name timer, a
// running lookup and its name and acknowledgement texts.
//
// The node list calls Poll when the device is due. Poll turns the timer's
// answer into a request (Send), a lost reply, a DOWN status (TimerExpired)
// or, with polling off, an UNKNOWN status; a reply routed to the device
// arrives through Receive, which counts it, brings the device UP and ends
// the cycle. The monitored device (CRouter) and its probe kinds override
// Send, ParsePacket, AcceptPacketID and the Inform... calls, where the
// device change codes are broadcast; the base broadcasts nothing.
//
// A probe kind that matches replies by identifier announces the identifier
// of its outstanding request (ClaimPacketID) and withdraws it when the
// request is answered or given up: the node list asks AcceptPacketID only
// of devices with a matching claim.
//
// A device whose timer or hold-off changes tells its node list
// (Reschedule), so the list polls it when it is next due. Broken
// preconditions are assertions; a reply the probe does not recognise is
// refused and changes nothing. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "CNetCollaborator.h"
#include "CNodeAddr.h"
#include "CNameResolutionTimer.h"
#include "RNodeStats.h"
#include "XMemory.h"

class CNameResolutionTask;
class CNodeList;
class CPktTimer;
class CSocket;
struct TCPProbeInfo;

class CNode : public CNetCollaborator {
public:
    void INode(CNodeList* supervisor);
    void Dispose() override;

    // --- Address and names
    virtual void SetAddress(CNodeAddr* addr);
    virtual void SetAddressUnknown();
    virtual Boolean IsAddressKnown();
    virtual void GetUserDefinedName(unsigned char* out);
    virtual void SetUserDefinedName(const unsigned char* name);
    virtual void SetDNSNBPName(const unsigned char* name);
    // The DNS or NBP name; when empty, the address text.
    virtual void GetSmartName(unsigned char* out);
    // "*" and a suffix (at least two characters): the nickname ends with
    // the suffix; otherwise it begins with the pattern. Any case.
    virtual Boolean MatchesName(const unsigned char* pattern);
    virtual void ResetStatusUnknown();

    // --- Timer settings
    virtual SInt16 GetPollInterval();
    virtual void SetPollInterval(SInt16 seconds);
    virtual SInt16 GetMaxLostPkts();
    virtual void SetMaxLostPkts(SInt16 n);
    // The configured (minimum) time-out, seconds.
    virtual SInt16 GetTimeout();
    virtual void SetTimeout(SInt16 seconds);

    // --- Polling and replies
    virtual void Poll();
    // Probe kinds send their request here; retry 0 is a cycle's first.
    virtual void Send(SInt16 retry, SInt16 maxReqs);
    // sock NULL registers a reply obtained without a datagram.
    virtual Boolean Receive(CSocket* sock);
    virtual Boolean ReceiveTrap(CSocket* sock);
    virtual Boolean ReceiveTCPStatus(TCPProbeInfo* info);
    virtual Boolean AcceptPacketID(SInt32 id);
    virtual void TimerExpired();

    // --- Acknowledgement
    virtual void Acknowledge(const unsigned char* message);
    virtual void Preacknowledge(const unsigned char* message);
    virtual Boolean IsAcknowledged();
    virtual void GetAckMessage(unsigned char* out);

    virtual Boolean IsPollingNow() const;
    virtual void ForceImmediateAndCompletePoll();
    virtual void ResetStats();
    virtual Boolean ParsePacket(CSocket* sock);

    // --- Status broadcasts (nothing in the base but the acknowledgement)
    virtual void InformStatusDown();
    virtual void InformStatusUp();
    virtual void InformStatusUnknown() {}
    virtual void InformStatusKnownUp() {}
    virtual void InformUpdate() {}
    virtual void InformUpdateDown() {}
    virtual void ClearAcknowledge();
    // node's message handle passes to this device.
    virtual void CopyAckSettings(CNode* node);
    virtual void CopyNameResolverSettings(CNode* node);
    virtual void PollCycleStarted() {}
    virtual void PollCycleFinished() {}
    virtual void CheckNameResolver();
    virtual void DoubleCheckNameResolver();
    // Called only once an armed hold-off has passed.
    virtual void InformHoldOffTimerFired() {}

    // --- Names and addresses, not overridden
    void GetAddressStr(unsigned char* out);
    void GetDNSNBPName(unsigned char* out);
    // Cut before the first ".", ":" or carriage return.
    void GetShortDNSNBPName(unsigned char* out);
    // The label; when empty, the address text.
    void GetNickName(unsigned char* out);
    void GetShortSmartName(unsigned char* out);
    static SInt16 CompareNames(CNode* a, CNode* b);
    UInt32 GetTTL();
    void SetTTL(UInt32 seconds);
    NameQueryHint GetNameQueryHint();
    void SetNameQueryHint(NameQueryHint hint);
    void ResetNameResolver();

    // --- Reports of a running lookup
    // An address equal to the present one is ignored: it comes from the
    // name service, and taking it would only force a needless poll.
    virtual void NRInformAddressChange(CNodeAddr* addr);
    virtual void NRInformAddressUnknown();
    virtual void NRInformDNSNameChange(const unsigned char* name);
    virtual void NRInformDNSNameUnknown();
    virtual void NRInformAddressTTLChange(UInt32 seconds);
    virtual void NRForgetNameResolver(CNameResolutionTask* task);

    // --- Status and counts
    void SetStatusUP();
    void SetStatusDOWN();
    void SetStatusUNKNOWN();
    void IncrementDownCount();
    void DecrementDownCount();
    void UpdateThreshCount(SInt16 oldLevel, SInt16 newLevel);
    void SetDirtyBit();
    void SetNextPollTime(SInt32 deltaTicks);
    void SetPollingEnabled(Boolean on);
    Boolean IsHoldOffTimerSet() const { return itsHoldOffTime != 0; }
    void SetHoldOffTimer(int seconds);
    void UpdateRoundTripTime(const XTimeStamp* sent, const XTimeStamp* received);
    void UpdateRoundTripTime(UInt32 milliseconds) { itsStats.UpdateRoundTripTime(milliseconds); }
    UInt16 ValidateSysUpTime(UInt32 hundredths) { return itsStats.ValidateSysUpTime(hundredths); }
    XDateTime GetTimeLastOutage() const { return itsStats.itsOutages[0][0]; }

    // --- Reply identifiers this device's outstanding request answers to:
    // those whose bits under mask equal id's.
    void ClaimPacketID(UInt32 id, UInt32 mask);
    void ReleasePacketID(UInt32 id, UInt32 mask);
    void ReleasePacketIDs();

    // --- Getters
    CNodeList* GetNodeList() const { return itsSupervisor; }
    CPktTimer* GetTimer() const { return itsTimer; }
    CNodeAddr* GetAddress() const { return itsAddress; }
    CNameResolutionTask* GetNameResolver() const { return itsNameResolver; }
    const RNodeStats& GetStats() const { return itsStats; }
    SInt16 GetStatus() const { return itsStats.itsStatus; }
    SInt16 GetPrevStatus() const { return itsStats.itsPrevStatus; }
    void GetStatusString(unsigned char* out) const { RNodeStats::GetNameOfStatus(GetStatus(), out); }
    XDateTime GetTimeStartMonitor() const { return itsStats.itsTimeStartMonitor; }
    XDateTime GetTimeLastChanged() const { return itsStats.itsTimeLastChanged; }
    XDateTime GetTimeLastDown() const { return itsStats.itsTimeLastDown; }
    XDateTime GetTimeLastUp() const { return itsStats.itsTimeLastUp; }
    XDateTime GetTimeLastUnknown() const { return itsStats.itsTimeLastUnknown; }
    UInt32 GetSysUpTime() const { return itsStats.itsSysUpTime; }
    XDateTime GetTimeLastReboot() const { return itsStats.itsTimeLastReboot; }
    XDateTime GetTimeLastStatusChange() const { return itsStats.itsTimeLastStatusChange; }
    UInt32 GetRoundTripTime() const { return itsStats.itsRoundTripTime; }
    RPercent GetPercentLoss() const { return itsStats.GetPercentLoss(); }
    RPercent GetAvailability() const { return itsStats.GetAvailability(); }
    RPercent GetMonitorability() const { return itsStats.GetMonitorability(); }
    SInt16 GetRecentOutageCount() const { return itsStats.GetRecentOutageCount(); }
    Boolean GetNthRecentOutage(SInt16 n, XDateTime* down, XDateTime* up) const {
        return itsStats.GetNthRecentOutage(n, down, up);
    }

    // The next tick at which Poll has something to do: the timer's, or the
    // hold-off's when that comes first. Kinds with a poll of their own
    // answer for it.
    virtual UInt32 GetWakeTick(UInt32 now) const;

protected:
    ~CNode() override = default;

    RNodeStats itsStats;

private:
    friend class CNodeList;
    struct PacketClaim {
        UInt32 id;
        UInt32 mask;
    };
    static void TimerChanged(void* node);

    CNodeList* itsSupervisor = nullptr;
    Handle itsUserDefinedName = nullptr;
    Handle itsDNSNBPName = nullptr;
    CNodeAddr* itsAddress = nullptr;
    CPktTimer* itsTimer = nullptr;
    CNameResolutionTask* itsNameResolver = nullptr;
    CNameResolutionTimer* itsNameTimer = nullptr;
    Boolean itsAcked = FALSE;
    Boolean itsPreacked = FALSE;
    Handle itsAckMessage = nullptr;
    UInt32 itsHoldOffTime = 0;

    // Kept by the node list: where the device stands in it.
    UInt64 itsListOrder = 0;
    UInt32 itsSlot = 0;
    UInt32 itsWakeTick = 0;
    UInt64 itsWakeStamp = 0;  // 0: not queued
    Boolean itsNotifyListed = FALSE;  // on the list's notification round
    // The claims, in the order made: the first in place, since a probe
    // kind has one request out at a time, the rest in a list made only for
    // them.
    Boolean itsClaimed = FALSE;
    PacketClaim itsClaim = {0, 0};
    std::unique_ptr<std::vector<PacketClaim>> itsMoreClaims;
};
