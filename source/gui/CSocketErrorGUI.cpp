/*
 * Turns a failed socket opening into something the user sees. ReportError sorts the socket by its
 * identifier: a trap socket goes through TrapSocketMessage, which picks the wording from the
 * failure's kind first and its error code second, and the result is shown in a floating window.
 * Other sockets end in an alert, except one whose busy port is passed over in silence. The tests
 * and the wording are static and keep no state, so they can be called without a reporter object.
 */
#include "CSocketErrorGUI.h"

#include <cerrno>

#include "CApplication.h"
#include "CAuthRequiredDialog.h"
#include "CFloatingAlertWindow.h"
#include "CNetworkServices.h"
#include "UPrintf.h"
#include "UResource.h"
#include "UStandardAlert.h"

// The trap notices. The markup opens a command with 0xB2 and closes it
// with 0xB3: G the notice's look, B bold, P a paragraph's end. (The
// literals are split where a command letter would read as a hex digit.)
#define TQ_SOCKET_TRAP_OPENING "\xB2G\xB3Topowatcher could not open \xB2" "B\xB3UDP port %lu\xB2P\xB3 to listen for \xB2" "B\xB3SNMP traps\xB2P\xB3, because "

namespace {

// The other network layer's codes for the same two failures.
enum : SInt32 { kSocketErrorGUIOTAddressInUse = -3247, kSocketErrorGUIOTInvalid = -3221 };

}  // namespace

Boolean CSocketErrorGUI::IsSNMPTrapSocket(CSocketEnvelope* sock) {
    const SInt32 id = sock->GetSocketID();
    return id == CNetworkServices::kUDPTrapSocketID || id == CNetworkServices::kUDPTrapAltSocketID;
}

Boolean CSocketErrorGUI::IsStaticUDPSocket(CSocketEnvelope* sock) {
    return sock->GetSocketID() == CNetworkServices::kUDPCustomSocketID;
}

// The system's number is accepted in both signs, the other layer's code just as it stands: -3247
// counts as a port in use, 3247 does not.
Boolean CSocketErrorGUI::IsAddressInUse(SInt32 code) {
    return code == EADDRINUSE || code == -EADDRINUSE || code == kSocketErrorGUIOTAddressInUse;
}

// EADDRNOTAVAIL is grouped with ENETDOWN, so a missing local address gets the same TCP/IP notice
// as a network that is down.
Boolean CSocketErrorGUI::IsNetworkDown(SInt32 code) {
    return code == ENETDOWN || code == -ENETDOWN || code == EADDRNOTAVAIL || code == -EADDRNOTAVAIL ||
           code == kSocketErrorGUIOTInvalid;
}

Boolean CSocketErrorGUI::TrapSocketMessage(UInt16 port, SInt32 code, SocketError kind, Boolean authorizing,
                                           unsigned char* markup) {
    // Format appends to the string, so its length byte must be zero first; ReportError passes an
    // uninitialised buffer. It also leaves an empty string behind when the method answers FALSE.
    markup[0] = 0;
    const UInt32 shownPort = port;
    // The kind is tested before the code, so a failure reported as kSocketErrorUDPInUse gets the
    // snmptrapd wording whatever its number is.
    if (kind == kSocketErrorUDPInUse) {
        UPrintf::Format(UPrintf::AppendToPString, markup,
                        TQ_SOCKET_TRAP_OPENING
                        "that port is already in use by another application (possibly snmptrapd).\xB2P\xB3",
                        shownPort);
    } else if (kind == kSocketErrorUDPPermission) {
        if (authorizing) return FALSE;
        UPrintf::Format(UPrintf::AppendToPString, markup,
                        TQ_SOCKET_TRAP_OPENING "this application does not have permission on this computer.\xB2P\xB3",
                        shownPort);
    } else if (IsAddressInUse(code)) {
        UPrintf::Format(UPrintf::AppendToPString, markup,
                        TQ_SOCKET_TRAP_OPENING "that port is already in use by another process.\xB2P\xB3", shownPort);
    } else if (IsNetworkDown(code)) {
        UPrintf::Format(UPrintf::AppendToPString, markup,
                        TQ_SOCKET_TRAP_OPENING "TCP/IP is not enabled on this machine. (%ld)\xB2P\xB3", shownPort,
                        code);
    } else {
        UPrintf::Format(UPrintf::AppendToPString, markup,
                        TQ_SOCKET_TRAP_OPENING "an error of type %ld occurred.\xB2P\xB3", shownPort, code);
    }
    return markup[0] > 0;
}

void CSocketErrorGUI::ReportError(CSocketEnvelope* sock, SInt32 code, SocketError kind) {
    XAssert(sock);
    const UInt16 port = sock->GetPortSocket();
    if (IsSNMPTrapSocket(sock)) {
        Str255 markup;
        if (!TrapSocketMessage(port, code, kind, CAuthRequiredDialog::IsAuthRequiredVisible(), markup)) return;
        New<CFloatingAlertWindow>([&](CFloatingAlertWindow* w) { w->IFloatingAlertWindow(gApplication, markup); });
        return;
    }
    // Just the busy port is silent here. The same socket failing with, say, ENETDOWN goes on to
    // the alert.
    if (IsStaticUDPSocket(sock) && IsAddressInUse(code)) return;
    Str255 message, number, portText;
    UResource::GetIndString(message, kSocketErrorStrings, SInt16(kind));
    // Both strings are appended to below, so they have to start out empty.
    number[0] = portText[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, number, "%ld", code);
    // The port comes from an unsigned 16-bit value, so widening it keeps high ports positive:
    // 40000 is shown as 40000, not as -25536.
    UPrintf::Format(UPrintf::AppendToPString, portText, "%ld", SInt32(port));
    UStandardAlert::SetAlertStrings(message, number, portText);
    UStandardAlert::CustomAlert(1);
}

#undef TQ_SOCKET_TRAP_OPENING
