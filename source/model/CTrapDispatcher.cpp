// Trap dispatch: the trap ports and their switches, and offering each
// decoded trap to the open maps.
#include "CTrapDispatcher.h"

#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CNetworkServices.h"
#include "CNodeAddr.h"
#include "CNodeList.h"
#include "CSocket.h"
#include "SKNodeAddr.h"
#include "UMIB_Traps.h"
#include "USNMPReader.h"
#include "UString.h"
#include "XDateTime.h"
#include "XPrefsReader.h"
#include "XWaitSet.h"

CTrapDispatcher* CTrapDispatcher::cDispatcher = nullptr;

namespace {

const unsigned char* const kTrapKind = "trap"_p;
// What SpecifyTrap answers for a well-formed message of another PDU type.
constexpr SInt32 kNotAV1Trap = -13;
constexpr UInt16 kNoOtherPort = 161;

}  // namespace

// ---------------------------------------------------------------------------
// The one instance

void CTrapDispatcher::DependsOnTrapInfo(CInternet* map) {
    if (cDispatcher == nullptr) Initialize();
    map->DependUpon(cDispatcher);
}

void CTrapDispatcher::Initialize() {
    XAssert(cDispatcher == NULL);
    cDispatcher = New<CTrapDispatcher>(&CTrapDispatcher::ITrapDispatcher);
}

void CTrapDispatcher::Destroy() { CObject::ForgetCObject(&cDispatcher); }

void CTrapDispatcher::ITrapDispatcher() {
    ICollaborator();
    XAssertText(gPrefsReader, "gPrefs");
    itsListen162 = !gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefNoTrapListen);
    itsListenOther = gPrefsReader->GetPrefBoolean(XPrefsReader::kPrefOtherTrapListen);
    itsOtherPort = UInt16(gPrefsReader->GetPrefShort(XPrefsReader::kPrefOtherTrapPort));
    SInt32 perSecond = gPrefsReader->GetPrefLong(XPrefsReader::kPrefTrapLinesPerSecond);
    itsLineLimit.SetPerSecond(perSecond > 0 ? UInt32(perSecond) : 0);
    SInt32 inAll = gPrefsReader->GetPrefLong(XPrefsReader::kPrefTrapLinesPerSecondInAll);
    itsLineLimit.SetTotalPerSecond(inAll > 0 ? UInt32(inAll) : 0);
    if (itsListen162) CNetworkServices::DependsOnIP_UDPTraps(this);
    if (itsListenOther && itsOtherPort != 0)
        CNetworkServices::DependsOnIP_UDPTrapsAlternate(this, itsOtherPort);
    else
        itsListenOther = FALSE;
}

void CTrapDispatcher::Dispose() {
    WriteSummaryIfDue(TRUE);
    // Cancelling closes a port nobody else listens on. Once the shared
    // services are gone, so are their sockets and our dependencies.
    if (CNetworkServices::GetUDPTrapSocket()) {
        if (itsListen162) CNetworkServices::CancelIP_UDPTraps(this);
        if (itsListenOther) CNetworkServices::CancelIP_UDPTrapsAlternate(this, itsOtherPort);
    }
    itsListen162 = itsListenOther = FALSE;
    CCollaborator::Dispose();
}

void CTrapDispatcher::ProviderChanged(CCollaborator*, SInt32 reason, void* info) {
    if (reason != CSocket::kSocketDataReceived) return;
    XAssert(info);
    HandlePacket(static_cast<CSocket*>(info));
}

// ---------------------------------------------------------------------------
// Switches

Boolean CTrapDispatcher::GetDefaultTrapListen() { return itsListen162; }

void CTrapDispatcher::SetDefaultTrapListen(Boolean on) {
    if (on == itsListen162) return;
    itsListen162 = on;
    if (on)
        CNetworkServices::DependsOnIP_UDPTraps(this);
    else
        CNetworkServices::CancelIP_UDPTraps(this);
}

Boolean CTrapDispatcher::GetOtherTrapListen(UInt16* port) {
    *port = itsOtherPort != 0 ? itsOtherPort : kNoOtherPort;
    return itsListenOther;
}

void CTrapDispatcher::SetOtherTrapListen(Boolean on, UInt16 port) {
    // Port 0 names no port (the settings may hold it): the switch goes
    // off, as at start, instead of asking for a listener on nothing.
    if (port == 0) on = FALSE;
    if (on == itsListenOther) {
        if (port == itsOtherPort) return;
        if (on) {
            CNetworkServices::CancelIP_UDPTrapsAlternate(this, itsOtherPort);
            CNetworkServices::DependsOnIP_UDPTrapsAlternate(this, port);
        }
    } else {
        if (on)
            CNetworkServices::DependsOnIP_UDPTrapsAlternate(this, port);
        else
            CNetworkServices::CancelIP_UDPTrapsAlternate(this, itsOtherPort);
        itsListenOther = on;
    }
    itsOtherPort = port;
}

Boolean CTrapDispatcher::GetDefaultListenForTraps() {
    return cDispatcher ? cDispatcher->GetDefaultTrapListen() : FALSE;
}

void CTrapDispatcher::SetDefaultListenForTraps(Boolean on) {
    if (cDispatcher == nullptr) Initialize();
    cDispatcher->SetDefaultTrapListen(on);
    if (gPrefsReader) gPrefsReader->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, !on);
}

Boolean CTrapDispatcher::GetOtherListenForTraps(UInt16* port) {
    return cDispatcher ? cDispatcher->GetOtherTrapListen(port) : FALSE;
}

void CTrapDispatcher::SetOtherListenForTraps(Boolean on, UInt16 port) {
    if (cDispatcher == nullptr) Initialize();
    cDispatcher->SetOtherTrapListen(on, port);
    if (gPrefsReader) {
        gPrefsReader->SetPrefBoolean(XPrefsReader::kPrefOtherTrapListen, on);
        gPrefsReader->SetPrefShort(XPrefsReader::kPrefOtherTrapPort, SInt16(port));
    }
}

Boolean CTrapDispatcher::IsSetOtherTrapListen(UInt16 port) {
    return CNetworkServices::IsCreatedIP_UDPTrapsAlternate(0, port);
}

// ---------------------------------------------------------------------------
// Traps

void CTrapDispatcher::HandlePacket(CSocket* sock) {
    XAssertText(sock && CObject::IsCObject(sock), "( sock) && INSTANCEOF( sock, CSocket)");
    if (UInt32 drops = sock->TakeDropCount()) Count(&IntakeCounts::kernelDrops, drops);
    if (sock->IsUnreachable()) return;
    SInt32 err = USNMPReader::SpecifyTrap(sock->GetSource(), sock->GetPkt(), sock->GetLength());
    if (err == kNotAV1Trap) {
        Count(&IntakeCounts::notV1, 1);
        return;
    }
    if (err != 0) {
        Count(&IntakeCounts::undecodable, 1);
        return;
    }
    ++itsTotals.traps;
    // The agent address is the sender's own claim; where the datagram
    // really came from ends the trap's text when the two differ, so a
    // forged or forwarded trap can be told in its event line.
    const UInt32 source = sock->GetSource(), agentIP = USNMPReader::GetTrapAgentIPAddress();
    // One look-up in each map's address index, for the budget and the
    // delivery alike.
    UInt32 found = 0;
    CInternet::AskEveryMap(this, [&found, agentIP, source](CInternet* map) {
        found |= map->FindTrapTakers(agentIP, source);
        return SInt32(0);
    });
    // Limited by the datagram's real source: the agent address is free
    // for any sender to write, so a flood could spread over many of them.
    // Sources are free to forge too: all of them share one limit as well,
    // and the traps whose source is a device's address one of their own,
    // so that only a forger of a device's own address can mute it.
    const UInt32 now = XTickCount();
    const RTrapRateLimit::Verdict verdict = (found & CNodeList::kTrapSourceIsDevice) != 0
                                                ? itsLineLimit.AdmitFromDevice(source, now)
                                                : itsLineLimit.Admit(source, now);
    const Boolean logged = verdict == RTrapRateLimit::kAdmitted;
    if (verdict == RTrapRateLimit::kOverSourceLimit) Count(&IntakeCounts::overLimit, 1);
    if (verdict == RTrapRateLimit::kOverTotalLimit) Count(&IntakeCounts::overAllLimit, 1);
    // The devices at the agent address take it: those whose own address
    // it is, else those with it among their interfaces'. A muted trap
    // only asks for their poll; nothing of it is formatted.
    if ((found & CNodeList::kTrapAgentIsDevice) != 0) {
        auto offer = [sock, logged](Boolean ownOnly) {
            return [sock, logged, ownOnly](CInternet* map) { return map->OfferTrap(sock, ownOnly, !logged); };
        };
        if (CInternet::AskEveryMap(this, offer(TRUE)) > 0) return;
        if (CInternet::AskEveryMap(this, offer(FALSE)) > 0) return;
    }
    if (gInternetDispatcher == nullptr || !logged) return;
    SKNodeAddr agent;
    agent->SetNodeAddr(kIPTransport, agentIP);
    Str255 agentText, trapText;
    agent->GetString(agentText);
    // The text has no control byte left (UMIB_Traps), and it is an
    // argument here, never the format.
    UMIB_Traps::PrintTrapToString(trapText);
    gInternetDispatcher->CustomLogPrintf(kTrapKind, "%#s (not on map) :: %#s", agentText, trapText);
}

// ---------------------------------------------------------------------------
// Intake counts

void CTrapDispatcher::Count(UInt32 IntakeCounts::*which, UInt32 n) {
    itsTotals.*which += n;
    itsMinute.*which += n;
    // 0 means "nothing pending", so a start at tick 0 moves one tick on.
    if (itsSummaryDue == 0) itsSummaryDue = (XTickCount() + kSummaryTicks) | 1;
}

void CTrapDispatcher::WriteSummaryIfDue(Boolean now) {
    if (itsSummaryDue == 0) return;
    if (!now && !RTickCount::IsPast(itsSummaryDue)) return;
    const IntakeCounts& m = itsMinute;
    for (const RTrapRateLimit::Suppressed& s : itsLineLimit.TakeSuppressed()) {
        if (gInternetDispatcher == nullptr) break;
        Str255 from;
        if (s.source == RTrapRateLimit::kOtherSources)
            UString::CopyPString("other sources"_p, from);
        else
            CNodeAddr::IP2String(s.source, from);
        gInternetDispatcher->CustomLogPrintf(kTrapKind, "%lu traps from %#s suppressed (more than %lu a second)",
                                             s.count, from, itsLineLimit.GetPerSecond());
    }
    const RTrapRateLimit::SuppressedInAll all = itsLineLimit.TakeSuppressedInAll();
    if (all.count != 0 && gInternetDispatcher != nullptr) {
        Str255 devices;
        devices[0] = 0;
        if (all.fromDevices != 0) UString::Printf(devices, ", %lu of them from devices on a map", all.fromDevices);
        gInternetDispatcher->CustomLogPrintf(kTrapKind,
                                             "%lu traps from %s%lu sources suppressed (more than %lu a second from "
                                             "all sources)%#s",
                                             all.count, all.moreSources ? "more than " : "", all.sources,
                                             itsLineLimit.GetTotalPerSecond(), devices);
    }
    if (gDebug) {
        gDebug->Timestamp();
        gDebug->Printf(" Trap ports: %lu datagrams not logged in the last minute (%lu SNMPv2 or other PDUs, %lu "
                       "undecodable, %lu dropped by the kernel, %lu traps over their source's limit, %lu over the "
                       "limit of all sources)\r",
                       UInt32(m.notV1 + m.undecodable + m.kernelDrops + m.overLimit + m.overAllLimit), m.notV1,
                       m.undecodable, m.kernelDrops, m.overLimit, m.overAllLimit);
    }
    itsMinute = IntakeCounts();
    itsSummaryDue = 0;
}

CTrapDispatcher::IntakeCounts CTrapDispatcher::GetIntakeTotals() {
    return cDispatcher ? cDispatcher->itsTotals : IntakeCounts();
}

void CTrapDispatcher::Poll() {
    if (cDispatcher) cDispatcher->WriteSummaryIfDue(FALSE);
}

void CTrapDispatcher::AddWaits(XWaitSet& wait) {
    if (cDispatcher && cDispatcher->itsSummaryDue != 0) wait.WakePast(cDispatcher->itsSummaryDue);
}
