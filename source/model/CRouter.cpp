/*
 * Keeps the state of one monitored device and turns changes of it into broadcasts, map changes and
 * messages to recipients. The Inform methods take in status and threshold changes, move the level
 * through SetThreshLevel so that the node list's counts stay in step, and then tell dependents and
 * map before the Notify methods, which all end in NotifyUser. Traps are stored and told at once,
 * while a hold-off timer limits the polls they force. Links, attribute records, chart data and
 * recipients hang off pointers that may be NULL, and a missing list is read as an empty one.
 * IRouter has to run before links are added.
 */
#include "CRouter.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "CDeviceUserList.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CLink.h"
#include "CLinkAddr.h"
#include "CListOfLinks.h"
#include "CNetAttribute.h"
#include "CNetwork.h"
#include "CNodeList.h"
#include "CRouterDefaults.h"
#include "CStream.h"
#include "CStripChartDataList.h"
#include "CTCPProbeInfo.h"
#include "CUserMessage.h"
#include "UMIB_Traps.h"
#include "UResource.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XPlatform.h"

void CRouter::IRouter(CNodeList* list, RProbeTypeID type) {
    INode(list);
    itsProbeType = type;
    itsFunction = kRouter;
    itsThresh = nullptr;
    // Assigned directly, not through SetThreshLevel, since a new device has no earlier level to
    // take off the node list's counts.
    itsThreshLevel = kThresholdOkay;
    itsThreshReason = 0;
    itsAttributes = kAttrAutoFunction;
    itsLastTrapTime = XDateTime();
    itsUniqueID = 0;
    itsOperatedOn = FALSE;
    // From here on GetUserList and GetChartDataList may make their lists. While this is FALSE they
    // return NULL unless a list already exists, and the sound rule methods assert.
    itsKeepsUsers = TRUE;
    itsLinks = New<CListOfLinks>(&CListOfLinks::IListOfLinks);
    UString::CopyToStringHandle(CRouterDefaults::GetDefaultCommunity(nullptr), &itsCommunity);
    itsHopCount = 0;
}

void CRouter::Dispose() {
    // The links go while the list still exists, because each one leaves it through RmvLink. The
    // broadcast follows while records, charts and recipients are still there, so a dependent can
    // still read them when it hears that the device is going.
    if (itsLinks) itsLinks->DisposeLinks();
    BroadcastChange(kRouterGoing, nullptr);
    // A device replaced by another kind has broadcasting off: its counts
    // pass to its successor.
    if (IsBroadcastOn() && GetNodeList()) {
        if (GetStatus() == kNodeDown) DecrementDownCount();
        // Moves the device's entry in the threshold counts back to okay, so that a device leaving
        // in alarm is not counted after it is gone.
        SetThreshLevel(kThresholdOkay);
        if (CInternet* map = GetInternet()) map->ComponentChange(CInternet::kRouterGoing, this);
    }
    // The links leave this list as they go (RmvLink).
    CObject::ForgetCObject(&itsLinks);
    CObject::ForgetCObject(&itsNetAttributes);
    CObject::ForgetCObject(&itsChartData);
    CObject::ForgetCObject(&itsUsers);
    XForgetHandle(&itsLastTrapMessage);
    ForgetStoredTexts();
    // The base comes last because it ends the device; no member may be touched after it.
    CNode::Dispose();
}


CDeviceUserList* CRouter::GetUserList() {
    if (!itsUsers && itsKeepsUsers) itsUsers = New<CDeviceUserList>(&CDeviceUserList::IDeviceUserList);
    return itsUsers;
}

// Made on first use: most devices of a large map are never charted, and
// each would otherwise hold an empty list.
CStripChartDataList* CRouter::GetChartDataList() {
    if (!itsChartData && itsKeepsUsers) itsChartData = New<CStripChartDataList>(&CStripChartDataList::IStripChartDataList);
    return itsChartData;
}

void CRouter::AddLink(CLink* link) {
    XAssertText(itsLinks, "itsLinks");
    itsLinks->AddLink(link);
}

void CRouter::RmvLink(CLink* link) {
    // Unlike AddLink this accepts a missing list, so a link that lets go after the list is gone
    // does no harm.
    if (itsLinks) itsLinks->RmvLink(link);
}

CLink* CRouter::FindPortNum(SInt32 port) { return itsLinks ? itsLinks->LookupLink(port) : nullptr; }

CLink* CRouter::GetFirstLink() {
    // Positions in the link list count from 1, here and in the loops below. They are not port
    // numbers, which FindPortNum looks up. The count is checked first so that an empty list is not
    // asked for its first link.
    return itsLinks && itsLinks->GetNumLinks() > 0 ? itsLinks->NthLink(1) : nullptr;
}


void CRouter::ResolveEthernetAddresses(SInt32) {}

void CRouter::DoForLinks1(CObjectFunc1 fn, void* data) {
    if (itsLinks) itsLinks->DoForEach1(fn, data);
}


CLink* CRouter::FindAddress(CNodeAddr* addr) { return itsLinks ? itsLinks->FindAddress(addr) : nullptr; }

// Bound to this class's InformUpdate: a kind's own update (which may send
// requests) is not what a changed threshold setting asks for.
void CRouter::TestThresholdNow() { CRouter::InformUpdate(); }

// Runs a fresh test and stores nothing, so the answer can differ from GetThreshLevel until the
// next InformUpdate. The reason is dropped.
Boolean CRouter::IsAboveThreshold() {
    if (!itsThresh) return FALSE;
    SInt16 reason = 0;
    return itsThresh->TestThreshold(this, &reason) > kThresholdOkay;
}

// Stores the level and moves the counts, nothing more: broadcasting, notifying and setting the
// reason code are left to the caller. Going from okay to alarm passes the pair 0 and 2 to the node
// list. Writing itsThreshLevel past this method would leave the counts wrong.
void CRouter::SetThreshLevel(ThresholdLevel level) {
    XAssertText(level >= kThresholdOkay && level <= kThresholdAlarm,
                "level >= kThresholdOkay && level <= kThresholdAlarm");
    ThresholdLevel old = itsThreshLevel;
    itsThreshLevel = level;
    if (GetNodeList()) GetNodeList()->UpdateThreshCount(SInt16(old), SInt16(level));
}

void CRouter::GetThreshReason(unsigned char* out) { out[0] = 0; }

void CRouter::GetLastTrapMessage(unsigned char* out) const {
    out[0] = 0;
    if (!itsLastTrapMessage) return;
    // out needs 256 bytes: a length byte and up to 255 of text. A longer handle is cut, since the
    // length byte can count no further.
    SInt32 len = std::min<SInt32>(XGetHandleSize(itsLastTrapMessage), 255);
    memcpy(out + 1, *itsLastTrapMessage, size_t(len));
    out[0] = static_cast<unsigned char>(len);
}

void CRouter::SetLastTrapMessage(const unsigned char* text) {
    // A device that takes traps keeps its one handle: a flood of traps
    // then costs no handle churn (finding a disposed handle's slot walks
    // every slot block of the program).
    if (itsLastTrapMessage && XResizeHandle(itsLastTrapMessage, text[0]) == 0) {
        if (text[0] > 0) memcpy(*itsLastTrapMessage, text + 1, text[0]);
    } else {
        // Reached when there is no handle yet or when resizing failed. The old handle is freed
        // before the new one is made.
        XForgetHandle(&itsLastTrapMessage);
        itsLastTrapMessage = XNewHandle(text + 1, text[0]);
    }
    // If no new handle could be made this throws with the old text already gone, and
    // GetLastTrapMessage then reads empty.
    XThrowIfNULL(itsLastTrapMessage);
    // Trap texts carry what the sender put in them; a line break or other
    // control byte would split or garble the event line.
    UString::BlankControlCharacters(*itsLastTrapMessage, text[0]);
}

void CRouter::PollCycleFinished() {
    CInternet* map = GetNodeList() ? GetNodeList()->GetInternet() : nullptr;
    if (map && !map->IsPollingEnabled()) SetPollingEnabled(FALSE);
}

Boolean CRouter::HasAddress(CNodeAddr* addr) {
    CNodeAddr* own = GetAddress();
    // An own address that is not valid is passed over, so an unknown address cannot match another
    // unknown one. The links are searched all the same.
    return (own && own->IsValid() && own->IsEqual(addr)) || FindAddress(addr) != nullptr;
}

void CRouter::GetIPAddresses(std::vector<UInt32>& out) {
    CNodeAddr* own = GetAddress();
    if (own && own->IsIP() && own->IsValid()) out.push_back(own->GetAddress());
    // The loop uses itsLinks without a test, so GetNumLinks has to answer 0 when there is no list.
    const SInt32 links = GetNumLinks();
    for (SInt32 n = 1; n <= links; ++n) {
        CLink* link = itsLinks->NthLink(n);
        for (SInt32 a = 1; a <= link->GetLinkAddressCount(); ++a) {
            CLinkAddr* addr = link->GetNthLinkAddress(a);
            if (addr->IsIP() && addr->IsValid()) out.push_back(addr->GetAddress());
        }
    }
}

void CRouter::AddressesChanged() {
    if (CNodeList* list = GetNodeList()) list->AddressesChanged(this);
}

void CRouter::ResetStats() {
    CNode::ResetStats();
    if (itsNetAttributes) itsNetAttributes->ResetStats();
}

void CRouter::PollNotifyQueue() {
    // Reads itsUsers and not GetUserList, so polling does not make a list for a device that has no
    // recipients.
    if (itsUsers) itsUsers->Poll(this);
}

Boolean CRouter::HasPendingNotifications() { return itsUsers && itsUsers->HasPendingNotifications(); }

CNetAttribute* CRouter::GetNetAttribute(UInt32 code) {
    return itsNetAttributes ? itsNetAttributes->Find(code) : nullptr;
}

// The first record becomes the ring and later ones join it. Nothing here looks for a record with
// the same key, so a caller that wants only one asks GetNetAttribute first, as IRepeaterInfo does
// for the counter cache.
void CRouter::AddNetAttribute(CNetAttribute* attr) {
    XAssert(attr);
    XAssert(attr->IsSingle());
    if (itsNetAttributes)
        itsNetAttributes->Add(attr);
    else
        itsNetAttributes = attr;
}

// ---------------------------------------------------------------------------
// Map and debug output

CInternet* CRouter::GetInternet() const { return GetNodeList() ? GetNodeList()->GetInternet() : nullptr; }

void CRouter::BroadcastAndTellMap(SInt32 code, void* info) {
    BroadcastChange(code, info);
    // Dependents hear the change before the map does. Without info the dependents get NULL but the
    // map gets the device, as it must know which one changed; a ThreshChangeRecord names the
    // device in its router field.
    if (CInternet* map = GetInternet()) map->ComponentChange(code, info ? info : this);
}

void CRouter::DebugMessage() {
    Str255 stamp, nick;
    CInternetDispatcher::GetTimestamp(XDateTime(XDateTime::kNow), stamp);
    GetNickName(nick);
    // Ends without a line break, so that the caller can finish the line, as DebugStatus does.
    gDebug->Printf("%#s  %#s: ", stamp, nick);
}

void CRouter::DebugStatus(const char* what) {
    if ((gDebugFlags & 4) == 0) return;
    DebugMessage();
    gDebug->Printf("%s\r", what);
}

// ---------------------------------------------------------------------------
// Status levels

SInt16 CRouter::GetStatusLevel() {
    // Status is judged before the threshold level, which counts only for a device that is neither
    // down nor unknown. An acknowledged problem ranks one below the same problem unacknowledged:
    // an alarm on an UP device gives 6, and 5 once acknowledged. Unknown is 1 either way.
    Boolean acked = IsAcknowledged();
    switch (GetStatus()) {
        case kNodeDown: return acked ? kLevelDownAcked : kLevelDown;
        case kNodeUnknown: return kLevelUnknown;
        default: break;
    }
    switch (GetThreshLevel()) {
        case kThresholdAlarm: return acked ? kLevelAlarmAcked : kLevelAlarm;
        case kThresholdWarning: return acked ? kLevelWarningAcked : kLevelWarning;
        default: return kLevelOK;
    }
}

void CRouter::GetStatusLevelStr(unsigned char* out) {
    out[0] = 0;
    // The level is itself the index into the string list, so the list has to keep the order of the
    // kLevel values 1 to 8.
    UResource::GetIndString(out, kStatusLevelStrings, GetStatusLevel());
}

// Decides in the same order as GetStatusLevel but leaves acknowledgement out. Above okay the text
// comes from GetThreshReason, which is empty unless a probe kind overrides it.
void CRouter::GetStatusLevelCondition(unsigned char* out) {
    if (GetStatus() == kNodeDown)
        UString::CopyPString("Down"_p, out);
    else if (GetStatus() == kNodeUnknown)
        UString::CopyPString("Unknown"_p, out);
    else if (GetThreshLevel() > kThresholdOkay)
        GetThreshReason(out);
    else
        UString::CopyPString("OK"_p, out);
}

// ---------------------------------------------------------------------------
// Status broadcasts

void CRouter::InformStatusDown() {
    DebugStatus("Router Crash");
    CNode::InformStatusDown();
    XAssertText(GetStatus() == kNodeDown, "GetStatus() == kNodeDown");
    // The level has meaning only while the device is UP. It is reset, and the links are crashed,
    // before the broadcast, so those who are told find the device already in its new state.
    SetThreshLevel(kThresholdOkay);
    itsStats.CountStatusLevelChange();
    if (itsLinks)
        for (SInt32 i = 1; i <= itsLinks->GetNumLinks(); i++) itsLinks->NthLink(i)->Crash();
    BroadcastAndTellMap(kRouterDown, nullptr);
    NotifyDown(0);
}

void CRouter::InformStatusUp() {
    DebugStatus("Router Revive");
    CNode::InformStatusUp();
    XAssertText(GetStatus() == kNodeUp, "GetStatus() == kNodeUp");
    // Through the node list's counts, so a level left over from before the
    // outage is not counted for ever.
    if (itsThreshLevel != kThresholdOkay) SetThreshLevel(kThresholdOkay);
    itsStats.CountStatusLevelChange();
    BroadcastAndTellMap(kRouterUp, nullptr);
    NotifyUp(0);
}

void CRouter::InformStatusUnknown() {
    XAssertText(GetStatus() == kNodeUnknown, "GetStatus() == kNodeUnknown");
    SetThreshLevel(kThresholdOkay);
    itsStats.CountStatusLevelChange();
    BroadcastAndTellMap(kRouterUnknown, nullptr);
    if (IsAcknowledged()) {
        // Kept for the device's next failure.
        Str255 message;
        // The text is copied out before the clear, so that Preacknowledge can file it anew.
        // Dependents therefore hear kRouterAcked after kRouterUnknown.
        GetAckMessage(message);
        ClearAcknowledge();
        Preacknowledge(message);
    }
}

// Unlike InformStatusUp this counts no level change and notifies no recipient; only dependents and
// map are told.
void CRouter::InformStatusKnownUp() {
    XAssertText(GetStatus() == kNodeUp, "GetStatus() == kNodeUp");
    SetThreshLevel(kThresholdOkay);
    BroadcastAndTellMap(kRouterKnownUp, nullptr);
}

void CRouter::InformUpdate() {
    // Stays okay when there is no threshold object, so the update broadcast then carries okay even
    // if ForceThreshLevel has set another level.
    ThresholdLevel tested = kThresholdOkay;
    if (itsThresh) {
        // Starts from the present reason, so a test that sets none leaves the old one standing.
        SInt16 reason = itsThreshReason;
        tested = itsThresh->TestThreshold(this, &reason);
        if (tested != itsThreshLevel) {
            // A new level is a new problem, so the old acknowledgement goes. This has to come
            // before the notifications, as NotifyWarning and NotifyAlarm send nothing while the
            // device is acknowledged.
            ClearAcknowledge();
            // Filled before SetThreshLevel and the reason assignment, which overwrite the old
            // values it takes. From okay to warning it holds new level 1 and old level 0. It lives
            // on the stack, so a receiver that needs it later must copy it.
            ThreshChangeRecord record{tested, reason, itsThreshLevel, itsThreshReason, this};
            ThresholdLevel old = itsThreshLevel;
            SetThreshLevel(tested);
            itsThreshReason = reason;
            itsStats.CountStatusLevelChange();
            BroadcastAndTellMap(kRouterThreshChanged, &record);
            if (tested == kThresholdOkay)
                NotifyOK(SInt16(old));
            else if (tested == kThresholdWarning)
                NotifyWarning(0);
            else
                NotifyAlarm(0);
            return;
        }
        // The level is the same but its cause may not be, so the reason is refreshed without a
        // threshold change being told.
        itsThreshReason = reason;
    }
    // An acknowledged problem that went away is forgotten.
    if (itsThreshLevel == kThresholdOkay && IsAcknowledged() && GetStatus() != kNodeUnknown) ClearAcknowledge();
    // Reached only when the level did not change; a change has returned above after its own
    // broadcast. The acknowledgement check before this spares an unknown device, whose text
    // InformStatusUnknown has set aside for the next failure.
    BroadcastChange(kRouterUpdate, &tested);
}

void CRouter::InformUpdateDown() {
    // No test is run: dependents are told okay whatever the threshold object would say.
    ThresholdLevel level = kThresholdOkay;
    BroadcastChange(kRouterUpdate, &level);
}

// Unlike InformUpdate this does not compare levels, so forcing the present level broadcasts and
// counts again. It also keeps an acknowledgement: a forced alarm or warning on an acknowledged
// device reaches dependents and map but no recipient.
void CRouter::ForceThreshLevel(ThresholdLevel level) {
    ThreshChangeRecord record{level, 0, itsThreshLevel, itsThreshReason, this};
    ThresholdLevel old = itsThreshLevel;
    SetThreshLevel(level);
    itsThreshReason = 0;
    BroadcastAndTellMap(kRouterThreshChanged, &record);
    itsStats.CountStatusLevelChange();
    if (level == kThresholdAlarm)
        NotifyAlarm(0);
    else if (level == kThresholdWarning)
        NotifyWarning(0);
    else
        NotifyOK(SInt16(old));
}

void CRouter::InformStatusAlarm() {
    DebugStatus("Router Alarm");
    ForceThreshLevel(kThresholdAlarm);
}

void CRouter::InformStatusWarning() {
    DebugStatus("Router Warning");
    ForceThreshLevel(kThresholdWarning);
}

void CRouter::InformStatusOkay() {
    DebugStatus("Router Okay");
    ForceThreshLevel(kThresholdOkay);
}

void CRouter::InformTrap() {
    BroadcastAndTellMap(kRouterTrap, nullptr);
    NotifyTrap();
}

void CRouter::ResetStatusUnknown() {
    if (GetStatus() == kNodeUnknown) return;
    CNode::ResetStatusUnknown();
    // Messages still waiting speak of a status that is no longer known, so they are withdrawn.
    if (itsUsers) itsUsers->CancelPendingNotifications();
}

// ---------------------------------------------------------------------------
// Acknowledgement

void CRouter::Acknowledge(const unsigned char* message) {
    // An unknown device is at level 1, not at kLevelOK, so it can be acknowledged.
    if (GetStatusLevel() == kLevelOK || IsAcknowledged()) return;
    CNode::Acknowledge(message);
    BroadcastAndTellMap(kRouterAcked, nullptr);
    NotifyACK(0);
    SetDirtyBit();
}

void CRouter::Unacknowledge() {
    if (!IsAcknowledged()) return;
    // Cleared first, since the Notify methods called below send nothing about a down, warning or
    // alarm state while the device is acknowledged.
    ClearAcknowledge();
    BroadcastAndTellMap(kRouterUnacked, nullptr);
    NotifyNewlyActiveUser(0);
    SetDirtyBit();
}

void CRouter::Preacknowledge(const unsigned char* message) {
    CNode::Preacknowledge(message);
    BroadcastChange(kRouterAcked, nullptr);
}

// ---------------------------------------------------------------------------
// Notifications

void CRouter::NotifyDown(UInt32 userID) {
    if (!IsAcknowledged()) NotifyUser(CDeviceUserList::kEventDown, userID, 0);
}

void CRouter::NotifyUp(UInt32 userID) {
    if (!IsAcknowledged()) NotifyUser(CDeviceUserList::kEventUp, userID, 0);
}

void CRouter::NotifyAlarm(UInt32 userID) {
    if (!IsAcknowledged()) NotifyUser(CDeviceUserList::kEventAlarm, userID, 0);
}

void CRouter::NotifyWarning(UInt32 userID) {
    if (!IsAcknowledged()) NotifyUser(CDeviceUserList::kEventWarning, userID, 0);
}

// Not held back by an acknowledgement, unlike the four methods above, so a forced return to okay
// is reported on an acknowledged device too.
void CRouter::NotifyOK(SInt16 oldLevel) { NotifyUser(CDeviceUserList::kEventOK, 0, oldLevel); }

void CRouter::NotifyACK(SInt16 code) { NotifyUser(CDeviceUserList::kEventAck, 0, code); }

void CRouter::NotifyTrap() { NotifyUser(CDeviceUserList::kEventTrap, 0, 0); }

// Down is tested before the levels so that one message goes out at most, for the more serious
// state.
void CRouter::NotifyNewlyActiveUser(UInt32 userID) {
    if (GetStatus() == kNodeDown)
        NotifyDown(userID);
    else if (itsThreshLevel == kThresholdWarning)
        NotifyWarning(userID);
    else if (itsThreshLevel == kThresholdAlarm)
        NotifyAlarm(userID);
}

void CRouter::NotifyUser(UInt16 event, UInt32 userID, SInt16 extra) {
    // No list is an empty one: it has nobody to tell.
    if (!itsUsers) return;
    // This method lets go of the message on both paths, after delivery and when delivery throws. A
    // list that queues it needs its own hold on it or a copy.
    CUserMessage* message = New<CUserMessage>(&CUserMessage::IUserMessage, event, this, extra);
    try {
        if (userID == 0)
            itsUsers->Notify(message);
        else
            itsUsers->NotifyNewlyActiveUser(userID, message);
    } catch (...) {
        message->Dispose();
        throw;
    }
    message->Dispose();
    // Asked after delivery, because that is what may have queued something. The node list has to
    // be told here, or it would not know to run PollNotifyQueue for this device.
    if (CNodeList* list = GetNodeList(); list && HasPendingNotifications()) list->NotificationsPending(this);
}

void CRouter::GetSoundRules(UInt16 event, unsigned char* up, unsigned char* down) {
    XAssertText(itsKeepsUsers, "itsUsers");
    // A device whose list is not made yet answers with two empty strings.
    if (itsUsers)
        itsUsers->GetSoundRules(event, up, down);
    else
        up[0] = down[0] = 0;
}

void CRouter::GetPendingSoundRules(unsigned char* up, unsigned char* down) {
    XAssertText(itsKeepsUsers, "itsUsers");
    if (itsUsers)
        itsUsers->GetPendingSoundRules(up, down);
    else
        up[0] = down[0] = 0;
}

// ---------------------------------------------------------------------------
// Traps

Boolean CRouter::ReceiveTrap(CSocket* sock) {
    XAssertText(sock, "sock");
    itsLastTrapTime = XDateTime(XDateTime::kNow);
    Str255 text;
    UMIB_Traps::PrintTrapToString(text);
    SetLastTrapMessage(text);
    // Named with its class, so a probe kind's override is not run from here. Its early return for
    // an authentication failure skips only the poll; the trap is still kept and told by
    // InformTrap.
    CRouter::ReceiveMutedTrap();
    InformTrap();
    return TRUE;
}

// The first trap polls at once and starts the timer, 1800 / 60 = 30 seconds. Traps during that
// time only set the pending bit, however many there are: with traps at 0, 5 and 12 seconds there
// is one poll at 0 and one when the timer fires.
void CRouter::ReceiveMutedTrap() {
    if (UMIB_Traps::IsAuthenticationFailureTrap()) return;
    if (IsHoldOffTimerSet()) {
        SetAttribute(kAttrTrapPending, TRUE);
    } else {
        SetHoldOffTimer(SInt32(kTrapHoldOffTicks / 60));
        SetAttribute(kAttrTrapPending, FALSE);
        ForceImmediateAndCompletePoll();
    }
}

void CRouter::InformHoldOffTimerFired() {
    if (!HasAttribute(kAttrTrapPending)) return;
    // Cleared before the poll, so the owed poll runs once. No new hold-off starts here, so the
    // next trap polls at once again.
    SetAttribute(kAttrTrapPending, FALSE);
    ForceImmediateAndCompletePoll();
}

// ---------------------------------------------------------------------------
// Link walks

UInt32 CRouter::GetMaxErrorCount(CLink** worst, SInt16* busy) {
    const Boolean ignoreDiscards = HasAttribute(kAttrIgnoreDiscards);
    const Boolean ignoreErrors = HasAttribute(kAttrIgnoreErrors);
    const Boolean camar = itsProbeType.Valid() && itsProbeType.IsCamarProbe();
    UInt32 maxCount = 0;
    SInt16 maxBusy = 0;
    CLink* maxLink = nullptr;
    // A figure that is not known counts 0.
    auto known = [](RRatePerMin rate) -> UInt64 { return rate.IsAvailable() ? rate.GetValue() : 0; };
    const SInt32 n = itsLinks ? itsLinks->GetNumLinks() : 0;
    for (SInt32 i = 1; i <= n; i++) {
        CLink* link = itsLinks->NthLink(i);
        if (!link->IsPolling()) continue;
        // Summed in 64 bits so that errors plus discards cannot wrap, then cut to 32 bits below.
        // The link counts with its worse direction, not with both: 4 errors and 3 discards in, 5
        // errors out, gives 7.
        UInt64 in = 0, out = 0;
        if (!ignoreErrors) {
            in += known(link->GetInErrs());
            out += known(link->GetOutErrs());
        }
        if (!ignoreDiscards) {
            in += known(link->GetInDiscards());
            out += known(link->GetOutDiscards());
        }
        UInt32 m = UInt32(std::min<UInt64>(std::max(in, out), 0xFFFFFFFF));
        // Only a larger count replaces the link, so the earlier one wins a tie, and a count of 0
        // picks none.
        if (m > maxCount) {
            maxCount = m;
            maxLink = link;
        }
        if (camar) {
            // Capped at 0x7FFF, since a larger value would turn negative in an SInt16.
            SInt16 linkBusy = SInt16(std::min<UInt16>(link->NEDGetPercentBusy(), 0x7FFF));
            if (linkBusy > maxBusy) {
                maxBusy = linkBusy;
                // Both measures share maxLink, so it may not be the link with the highest count.
                // If link 1 has 9 errors and is 10 percent busy, and link 2 has none and is 40
                // percent busy, the results are count 9, busy 40 and link 2.
                maxLink = link;
            }
        }
    }
    if (worst) *worst = maxLink;
    if (busy) *busy = maxBusy;
    return maxCount;
}

CLink* CRouter::FindDownLink() {
    const SInt32 n = itsLinks ? itsLinks->GetNumLinks() : 0;
    for (SInt32 i = 1; i <= n; i++) {
        CLink* link = itsLinks->NthLink(i);
        // A link that is down but not polled is passed over, as in GetMaxErrorCount.
        if (link->GetStatus() == kLinkDown && link->IsPolling()) return link;
    }
    return nullptr;
}
