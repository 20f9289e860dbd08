// The device base: one poll step, reply counting, status, names and their
// lookups.
#include "CNode.h"

#include <algorithm>

#include "CNameResolutionTask.h"
#include "CNodeList.h"
#include "CPktTimer.h"
#include "CSocket.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

void CopyHandleString(Handle h, unsigned char* out) { UString::CopyFromStringHandle(h, out); }

// Cut before the first ".", ":" or carriage return.
void CutShortName(unsigned char* name) {
    for (UInt8 i = 1; i <= name[0]; i++) {
        if (name[i] == '.' || name[i] == ':' || name[i] == '\r') {
            // Only the length byte changes. In "router.example.com" the first dot is character 7,
            // so the length drops from 18 to 6 and "router" remains; a name that starts with a
            // separator becomes empty.
            name[0] = UInt8(i - 1);
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and ending

void CNode::INode(CNodeList* supervisor) {
    XAssertText(supervisor, "aSupervisor");
    INetCollaborator();
    itsAckMessage = itsUserDefinedName = itsDNSNBPName = nullptr;
    itsAddress = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
    itsTimer = New<CPktTimer>(&CPktTimer::IPktTimer, SInt16(30));
    itsNameResolver = nullptr;
    itsNameTimer = New<CNameResolutionTimer>(&CNameResolutionTimer::INameResolutionTimer);
    itsPreacked = itsAcked = FALSE;
    itsSupervisor = supervisor;
    itsTimer->ShareLoopStalls(supervisor->GetLoopStalls());
    // Changes the timer reports go to TimerChanged, which has the list reschedule this device. The
    // hold-off is kept outside the timer, so SetHoldOffTimer calls Reschedule itself.
    itsTimer->SetChangeHook(&CNode::TimerChanged, this);
    // Joining comes last, when the address and both timers exist, because the list may use the
    // device from here on.
    supervisor->AddNode(this);
}

void CNode::Dispose() {
    // A device whose initialiser stopped part way has no list yet, or is
    // not on it (RmvNode then does nothing).
    if (itsSupervisor) itsSupervisor->RmvNode(this);
    // The parts go only after the device has left the list, so that no Poll or GetWakeTick from
    // there finds the timer gone.
    CObject::ForgetCObject(&itsTimer);
    CObject::ForgetCObject(&itsNameTimer);
    // The task's Dispose tells this device to forget it.
    if (itsNameResolver) CObject::ForgetCObject(&itsNameResolver);
    CObject::ForgetCObject(&itsAddress);
    XForgetHandle(&itsAckMessage);
    XForgetHandle(&itsDNSNBPName);
    XForgetHandle(&itsUserDefinedName);
    CNetCollaborator::Dispose();
}

void CNode::TimerChanged(void* node) {
    CNode* self = static_cast<CNode*>(node);
    if (self->itsSupervisor) self->itsSupervisor->Reschedule(self);
}

UInt32 CNode::GetWakeTick(UInt32 now) const {
    UInt32 wake = itsTimer->GetWakeTick(now);
    if (itsHoldOffTime != 0) {
        // The hold-off has passed once the tick count is beyond it.
        UInt32 fire = itsHoldOffTime + 1;
        // The earlier of the two ticks wins. The signed difference keeps the order right when the
        // tick count wraps: fire 5 against wake 0xFFFFFFF0 gives +21, so wake stays, where a plain
        // comparison would pick fire.
        if (SInt32(fire - wake) < 0) wake = fire;
    }
    return wake;
}

// ---------------------------------------------------------------------------
// Address and names

void CNode::SetAddress(CNodeAddr* addr) {
    // The address object is overwritten in place, so the list must drop the device while the
    // object still holds the old address and add it again once it holds the new one. In another
    // order the old entry could not be found.
    itsSupervisor->RmvNodeAddress(itsAddress, this);
    itsAddress->SetNodeAddr(addr->GetTransport(), addr->GetAddress());
    itsSupervisor->AddNodeAddress(itsAddress, this);
}

void CNode::SetAddressUnknown() {
    itsSupervisor->RmvNodeAddress(itsAddress, this);
    // The transport is kept, so the device can still be told apart as IP or AppleTalk while its
    // address is unknown.
    itsAddress->SetNodeAddr(itsAddress->GetTransport(), 0);
    itsSupervisor->AddNodeAddress(itsAddress, this);
}

Boolean CNode::IsAddressKnown() { return itsAddress->IsValid(); }

void CNode::GetUserDefinedName(unsigned char* out) { CopyHandleString(itsUserDefinedName, out); }

void CNode::SetUserDefinedName(const unsigned char* name) { UString::CopyToStringHandle(name, &itsUserDefinedName); }

void CNode::SetDNSNBPName(const unsigned char* name) { UString::CopyToStringHandle(name, &itsDNSNBPName); }

void CNode::GetDNSNBPName(unsigned char* out) { CopyHandleString(itsDNSNBPName, out); }

void CNode::GetAddressStr(unsigned char* out) { itsAddress->GetString(out); }

void CNode::GetSmartName(unsigned char* out) {
    GetDNSNBPName(out);
    if (out[0] == 0) GetAddressStr(out);
}

void CNode::GetShortDNSNBPName(unsigned char* out) {
    GetDNSNBPName(out);
    CutShortName(out);
}

void CNode::GetNickName(unsigned char* out) {
    GetUserDefinedName(out);
    if (out[0] == 0) GetAddressStr(out);
}

void CNode::GetShortSmartName(unsigned char* out) {
    GetSmartName(out);
    if (!CNodeAddr::IsFixedAddress(out)) CutShortName(out);
}

SInt16 CNode::CompareNames(CNode* a, CNode* b) {
    Str255 na, nb;
    a->GetNickName(na);
    b->GetNickName(nb);
    SInt32 c = UString::CompareCaseInsens(na, nb);
    // Reduced to its sign before narrowing, since a plain cast to SInt16 would turn a result of
    // 65536 into 0, which means equal.
    return SInt16(c < 0 ? -1 : c > 0 ? 1 : 0);
}

Boolean CNode::MatchesName(const unsigned char* pattern) {
    XAssert(pattern);
    Str255 nick;
    GetNickName(nick);
    // A star with at least one character behind it asks for a suffix: "*lab", length 4, looks for
    // names ending in "lab", length 3. A lone "*" goes to the prefix test below as an ordinary
    // character.
    if (pattern[0] >= 2 && pattern[1] == '*') {
        Str255 suffix;
        suffix[0] = UInt8(pattern[0] - 1);
        XMemCopy(pattern + 2, suffix + 1, suffix[0]);
        return UString::HasSuffixCaseInsens(nick, suffix);
    }
    return UString::HasPrefixCaseInsens(nick, pattern);
}

void CNode::ResetStatusUnknown() {
    // A device already unknown is left alone, so its dependents are not told twice.
    if (GetStatus() == kNodeUnknown) return;
    SetStatusUNKNOWN();
    InformStatusUnknown();
}

// ---------------------------------------------------------------------------
// Timer settings

SInt16 CNode::GetPollInterval() { return itsTimer->GetPollInterval(); }
void CNode::SetPollInterval(SInt16 seconds) { itsTimer->SetPollInterval(seconds); }
SInt16 CNode::GetMaxLostPkts() { return itsTimer->GetMaxReqs(); }
void CNode::SetMaxLostPkts(SInt16 n) { itsTimer->SetMaxReqs(n); }
SInt16 CNode::GetTimeout() { return itsTimer->GetMinTimeout(); }

void CNode::SetTimeout(SInt16 seconds) {
    // GetTimeout reads the minimum back; the timeout in use is set along with it so that the two
    // agree.
    itsTimer->SetMinTimeout(seconds);
    itsTimer->SetTimeout(seconds);
}

void CNode::SetNextPollTime(SInt32 deltaTicks) {
    XAssert(deltaTicks >= 0);
    itsTimer->SetNextPollTime(deltaTicks);
}

void CNode::SetPollingEnabled(Boolean on) { itsTimer->SetPollingEnabled(on); }

Boolean CNode::IsPollingNow() const {
    SInt16 state = itsTimer->GetCurrentState();
    return state == CPktTimer::POLL_STATE || state == CPktTimer::POLL_NOW_STATE;
}

void CNode::ForceImmediateAndCompletePoll() { itsTimer->SetNextPollTime(0); }

void CNode::SetHoldOffTimer(int seconds) {
    // 0 means "none": a deadline landing there is taken one tick later.
    UInt32 end = XTickCount() + UInt32(seconds) * 60;
    // Set at tick 1000, 5 seconds give 1300; GetWakeTick then asks for tick 1301, and Poll fires
    // once the count is past 1300. A new call replaces an earlier deadline.
    itsHoldOffTime = end == 0 ? 1 : end;
    if (itsSupervisor) itsSupervisor->Reschedule(this);
}

// ---------------------------------------------------------------------------
// Polling

void CNode::Poll() {
    XAssert(itsAddress);
    SInt16 r = itsTimer->PollTimer();
    switch (r) {
        case CPktTimer::kTimerSend: {
            // Retry 0 opens a poll cycle; a higher count means the request before it got no reply.
            // With retries 0, 1 and 2 and then a failure, two losses are counted here and the
            // third under kTimerFailed, which matches the three requests sent.
            SInt16 retry = itsTimer->GetRetryCount();
            SInt16 maxReqs = itsTimer->GetMaxReqs();
            if (retry == 0)
                PollCycleStarted();
            else
                itsStats.CountLostResponse();  // the previous request went unanswered
            if (IsAddressKnown()) Send(retry, maxReqs);
            // Counted also when nothing could go out for want of an address.
            itsStats.itsPktsSent += 1;
            // Reached also while the address is unknown, so that a lookup can still supply one.
            CheckNameResolver();
            break;
        }
        case CPktTimer::kTimerFailed:
            itsStats.CountLostResponse();
            TimerExpired();
            DoubleCheckNameResolver();
            break;
        case CPktTimer::kTimerDisabledInterval:
            // With polling disabled, the first such interval turns the status to unknown and
            // announces it; later ones only send an update.
            if (GetStatus() == kNodeUnknown) {
                InformUpdate();
            } else {
                SetStatusUNKNOWN();
                InformStatusUnknown();
            }
            break;
        case CPktTimer::kTimerIdle:
        case CPktTimer::kTimerWaiting:
            break;
        default:
            XAssertText(false, "_IMPOSSIBLE_");
    }
    // Only an armed hold-off fires, once, when it has passed.
    if (itsHoldOffTime != 0 && RTickCount::IsPast(itsHoldOffTime)) {
        // Cleared before the call, so that InformHoldOffTimerFired can arm a new hold-off without
        // having it wiped afterwards.
        itsHoldOffTime = 0;
        InformHoldOffTimerFired();
    }
}

void CNode::Send(SInt16, SInt16) {}

Boolean CNode::Receive(CSocket* sock) {
    // Without a socket there is nothing to parse and the reply counts as it stands. With one, a
    // packet ParsePacket refuses changes no count, status or timer, and false tells the caller
    // that it was not taken.
    if (sock && !ParsePacket(sock)) return FALSE;
    itsStats.CountResponse();
    // The new status is set before the Inform call, so whoever is told already reads the device as
    // up. Coming from down and coming from unknown are announced separately, and a device already
    // up gets only the update below.
    if (GetStatus() == kNodeDown) {
        SetStatusUP();
        InformStatusUp();
    } else if (GetStatus() == kNodeUnknown) {
        SetStatusUP();
        InformStatusKnownUp();
    }
    itsPreacked = FALSE;
    InformUpdate();
    itsTimer->ResetTimer();
    // The state is read after ResetTimer because that call may change it. A device still in a
    // polling state has its cycle go on, so only leaving those states finishes the cycle.
    if (!IsPollingNow()) PollCycleFinished();
    return TRUE;
}

Boolean CNode::ReceiveTrap(CSocket*) { return FALSE; }
Boolean CNode::ReceiveTCPStatus(TCPProbeInfo*) { return FALSE; }
Boolean CNode::AcceptPacketID(SInt32) { return FALSE; }
Boolean CNode::ParsePacket(CSocket*) { return FALSE; }

void CNode::TimerExpired() {
    // The cycle is finished before the status changes, so PollCycleFinished still sees the status
    // the device had during the cycle. A device already down gets an update only, which keeps
    // InformStatusDown to one call per outage.
    PollCycleFinished();
    if (GetStatus() == kNodeDown) {
        InformUpdateDown();
    } else {
        SetStatusDOWN();
        InformStatusDown();
    }
}

void CNode::ResetStats() { itsStats.ResetPktStats(); }

// ---------------------------------------------------------------------------
// Reply identifiers

void CNode::ClaimPacketID(UInt32 id, UInt32 mask) {
    // Two claims are the same when the masks are equal and the bits under them agree: 0x1234 and
    // 0x1299 under mask 0xFF00 both come to 0x1200, so the second is not registered again.
    auto same = [&](const PacketClaim& c) { return c.mask == mask && (c.id & mask) == (id & mask); };
    if (itsClaimed && same(itsClaim)) return;
    if (itsMoreClaims && std::any_of(itsMoreClaims->begin(), itsMoreClaims->end(), same)) return;
    // The first claim is kept in the device itself and the vector is made only for a second one,
    // so a device with one claim allocates nothing. ReleasePacketID relies on an existing vector
    // having at least one entry.
    if (!itsClaimed) {
        itsClaim = {id & mask, mask};
        itsClaimed = TRUE;
    } else {
        if (!itsMoreClaims) itsMoreClaims = std::make_unique<std::vector<PacketClaim>>();
        itsMoreClaims->push_back({id & mask, mask});
    }
    itsSupervisor->AddPacketID(this, id, mask);
}

void CNode::ReleasePacketID(UInt32 id, UInt32 mask) {
    auto same = [&](const PacketClaim& c) { return c.mask == mask && c.id == (id & mask); };
    if (itsClaimed && same(itsClaim)) {
        itsSupervisor->RmvPacketID(this, id, mask);
        if (itsMoreClaims) {
            // The claim held in the device must be filled again while others remain, because
            // itsClaimed being false is taken to mean that there are no claims at all.
            itsClaim = itsMoreClaims->front();
            itsMoreClaims->erase(itsMoreClaims->begin());
            if (itsMoreClaims->empty()) itsMoreClaims.reset();
        } else {
            itsClaimed = FALSE;
        }
        return;
    }
    if (!itsMoreClaims) return;
    auto found = std::find_if(itsMoreClaims->begin(), itsMoreClaims->end(), same);
    if (found == itsMoreClaims->end()) return;
    // Reached only for a claim that was found, so the list is asked to remove just what
    // ClaimPacketID registered.
    itsSupervisor->RmvPacketID(this, id, mask);
    itsMoreClaims->erase(found);
    if (itsMoreClaims->empty()) itsMoreClaims.reset();
}

void CNode::ReleasePacketIDs() {
    while (itsClaimed) {
        // Taking the last entry first avoids shifting the others. Claims made as A, B, C are
        // released as C, B, A; A is the one held in the device, and its release clears itsClaimed
        // and ends the loop.
        const PacketClaim last = itsMoreClaims ? itsMoreClaims->back() : itsClaim;
        ReleasePacketID(last.id, last.mask);
    }
}

// ---------------------------------------------------------------------------
// Acknowledgement

void CNode::Acknowledge(const unsigned char* message) {
    // An acknowledgement in force has to be cleared before another can be given.
    XAssertText(!itsAcked, "!itsAcked");
    itsAcked = TRUE;
    UString::CopyToStringHandle(message, &itsAckMessage);
}

void CNode::Preacknowledge(const unsigned char* message) {
    XAssertText(!IsAcknowledged(), "!IsAcknowledged()");
    itsPreacked = TRUE;
    // This class's: a device kind's Acknowledge refuses a device that has
    // nothing to acknowledge yet, which is when a preacknowledgement is made.
    CNode::Acknowledge(message);
}

Boolean CNode::IsAcknowledged() { return itsAcked; }

void CNode::GetAckMessage(unsigned char* out) { CopyHandleString(itsAckMessage, out); }

void CNode::InformStatusDown() {
    // An acknowledgement given in advance covers this one outage.
    if (!itsPreacked) ClearAcknowledge();
    itsPreacked = FALSE;
}

void CNode::InformStatusUp() { ClearAcknowledge(); }

void CNode::ClearAcknowledge() {
    itsAcked = itsPreacked = FALSE;
    XForgetHandle(&itsAckMessage);
}

void CNode::CopyAckSettings(CNode* node) {
    XAssert(node);
    itsAcked = node->itsAcked;
    XForgetHandle(&itsAckMessage);
    // The message is moved, not copied: the handle changes owner and node is left without one, so
    // that it is disposed once only. The handle held before has been freed above, so node must be
    // a different device.
    itsAckMessage = node->itsAckMessage;
    node->itsAckMessage = nullptr;
}

// ---------------------------------------------------------------------------
// Name lookups

void CNode::CopyNameResolverSettings(CNode* node) {
    XAssert(node);
    XAssert(itsNameTimer && node->itsNameTimer);
    itsNameTimer->CopyTimer(node->itsNameTimer);
    // A lookup under way stays with the other device; this one is made due at once to start its
    // own.
    if (node->itsNameResolver) itsNameTimer->CheckImmediately();
}

void CNode::CheckNameResolver() {
    // One lookup runs at a time. The pointer stays set until the task reports through
    // NRForgetNameResolver, and until then later polls leave here.
    if (itsNameResolver) return;
    if (!itsNameTimer->IsTimeToCheck()) return;
    NameQueryHint hint = itsNameTimer->GetQueryHint();
    if (hint == kNameQueryNever) return;
    itsNameResolver = New<CNameResolutionTask>(&CNameResolutionTask::INameResolutionTask, this, hint);
}

void CNode::DoubleCheckNameResolver() {
    // A device that stopped answering may have moved to another address, so with this hint the
    // name is looked up again without waiting for the timer. A lookup already running is left to
    // finish.
    if (!itsNameResolver && itsNameTimer->GetQueryHint() == kNameQueryName) itsNameTimer->CheckImmediately();
}

UInt32 CNode::GetTTL() { return itsNameTimer->GetTTL(); }

void CNode::SetTTL(UInt32 seconds) {
    itsNameTimer->SetTTL(seconds);
    // NRInformAddressTTLChange stores the lifetime only; here the time of the next check is
    // brought up to date with it as well.
    itsNameTimer->UpdateTimeToCheck();
}

NameQueryHint CNode::GetNameQueryHint() { return itsNameTimer->GetQueryHint(); }
void CNode::SetNameQueryHint(NameQueryHint hint) { itsNameTimer->SetQueryHint(hint); }
void CNode::ResetNameResolver() { itsNameTimer->CheckImmediately(); }

void CNode::NRInformAddressChange(CNodeAddr* addr) {
    // A lookup that confirms the present address ends here; otherwise each one would mark the map
    // as changed and force a poll.
    if (addr->IsEqual(itsAddress)) return;
    SetAddress(addr);
    SetDirtyBit();
    ForceImmediateAndCompletePoll();
}

void CNode::NRInformAddressUnknown() {
    XAssertText(itsAddress->IsValid(), "itsAddress->IsValid()");
    // An IP device keeps its last address: a silent name server must not
    // take every device off the map.
    if (!itsAddress->IsAppleTalk()) return;
    SetAddressUnknown();
    SetDirtyBit();
}

void CNode::NRInformDNSNameChange(const unsigned char* name) {
    SetDNSNBPName(name);
    SetDirtyBit();
}

void CNode::NRInformDNSNameUnknown() {
    SetDNSNBPName(reinterpret_cast<const unsigned char*>(""));
    // One day in seconds, so that a device without a name is not looked up again and again.
    itsNameTimer->SetTTL(86400);
    SetDirtyBit();
}

void CNode::NRInformAddressTTLChange(UInt32 seconds) { itsNameTimer->SetTTL(seconds); }

void CNode::NRForgetNameResolver(CNameResolutionTask* task) {
    // The pointer may be null already, so the task is compared only when one is recorded. It is
    // cleared and not disposed, since the call comes from the task's own Dispose.
    if (itsNameResolver) XAssertText(task == itsNameResolver, "task == itsNameResolver");
    itsNameResolver = nullptr;
}

// ---------------------------------------------------------------------------
// Status and counts

void CNode::SetStatusUP() {
    // The list's down count moves only when a device enters or leaves kNodeDown, so the old status
    // must be read before itsStats overwrites it. Down, down again, then up changes the count by
    // +1, 0 and -1.
    if (GetStatus() == kNodeDown) DecrementDownCount();
    itsStats.SetStatusUP();
}

void CNode::SetStatusDOWN() {
    if (GetStatus() != kNodeDown) IncrementDownCount();
    itsStats.SetStatusDOWN();
}

void CNode::SetStatusUNKNOWN() {
    if (GetStatus() == kNodeDown) DecrementDownCount();
    itsStats.SetStatusUNKNOWN();
}

void CNode::IncrementDownCount() { itsSupervisor->IncrementDownCount(); }
void CNode::DecrementDownCount() { itsSupervisor->DecrementDownCount(); }
void CNode::UpdateThreshCount(SInt16 oldLevel, SInt16 newLevel) { itsSupervisor->UpdateThreshCount(oldLevel, newLevel); }
void CNode::SetDirtyBit() { itsSupervisor->SetDirtyBit(); }

void CNode::UpdateRoundTripTime(const XTimeStamp* sent, const XTimeStamp* received) {
    // Without two valid stamps the statistics stay as they were and only a debug line is written;
    // when both are invalid, it names the sent one. The interval is passed on in milliseconds, so
    // 25000 microseconds become 25.
    if (sent->IsValid() && received->IsValid()) {
        itsStats.UpdateRoundTripTime(received->MicrosecondsSince(*sent) / 1000);
        return;
    }
    Str255 nick;
    GetNickName(nick);
    if (!sent->IsValid())
        gDebug->Printf("%#s: invalid send timestamp\r", nick);
    else
        gDebug->Printf("%#s: Invalid receved timestamp.\r", nick);
}
