// The GUI's reports of shared sockets that cannot be opened: what the trap
// listeners' floating notice says for each failure, and which sockets
// report how.
#include "CSocketErrorGUI.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CNetworkServices.h"
#include "TestSupport.h"
#include "UStandardAlert.h"
#include "support/FloatingAlerts.h"

namespace {

// The markup's command bytes as text, so that a wrong byte shows.
std::string SocketErrorGUIReadable(const std::string& markup) {
    std::string out;
    for (char c : markup) {
        if (c == '\xB2')
            out += "<";
        else if (c == '\xB3')
            out += ">";
        else
            out += c;
    }
    return out;
}

std::vector<std::vector<std::string>> gSocketErrorGUIAlerts;

void RecordSocketErrorGUIAlert(SInt16 alertNumber, const unsigned char* const texts[4]) {
    std::vector<std::string> seen{std::to_string(alertNumber)};
    for (int i = 0; i < 4; ++i) seen.push_back(tqtest::P(texts[i]));
    gSocketErrorGUIAlerts.push_back(seen);
}

}  // namespace

// Each failure of a trap listener gives its own notice, the port and the
// code in it; a permission failure says nothing while the window asking
// for the privileges is up. The system's and the helper's numbers (minus
// the error) read alike.
TEST(SocketErrorGUI, TheTrapListenersNoticeNamesTheFailure) {
    const std::string opening = "<G>Topowatcher could not open <B>UDP port 162<P> to listen for <B>SNMP traps<P>, because ";
    struct Case {
        SInt32 code;
        SocketError kind;
        Boolean authorizing;
        const char* rest;  // NULL: no notice
    } cases[] = {
        {-3172, kSocketErrorUDPInUse, FALSE,
         "that port is already in use by another application (possibly snmptrapd).<P>"},
        {-3212, kSocketErrorUDPPermission, FALSE, "this application does not have permission on this computer.<P>"},
        {-3212, kSocketErrorUDPPermission, TRUE, nullptr},
        {EADDRINUSE, kSocketErrorUDPOpen, FALSE, "that port is already in use by another process.<P>"},
        {-EADDRINUSE, kSocketErrorUDPOpen, TRUE, "that port is already in use by another process.<P>"},
        {-3247, kSocketErrorUDPOpen, FALSE, "that port is already in use by another process.<P>"},
        {ENETDOWN, kSocketErrorUDPOpen, FALSE, "TCP/IP is not enabled on this machine. (100)<P>"},
        {-EADDRNOTAVAIL, kSocketErrorNoIP, FALSE, "TCP/IP is not enabled on this machine. (-99)<P>"},
        {EACCES, kSocketErrorUDPOpen, FALSE, "an error of type 13 occurred.<P>"},
        {-1, kSocketErrorUDPOpen, FALSE, "an error of type -1 occurred.<P>"},
    };
    for (const Case& c : cases) {
        Str255 markup;
        const Boolean shown = CSocketErrorGUI::TrapSocketMessage(162, c.code, c.kind, c.authorizing, markup);
        if (c.rest == nullptr) {
            EXPECT_FALSE(shown) << c.code;
            continue;
        }
        EXPECT_TRUE(shown) << c.code;
        EXPECT_EQ(SocketErrorGUIReadable(tqtest::P(markup)), opening + c.rest) << c.code;
    }
    // The port is unsigned, whatever its high bit.
    Str255 markup;
    CSocketErrorGUI::TrapSocketMessage(40000, EADDRINUSE, kSocketErrorUDPOpen, FALSE, markup);
    EXPECT_NE(tqtest::P(markup).find("UDP port 40000"), std::string::npos);
}

// The trap listeners (5 and 7) float a notice; every other socket shows a
// note alert from string list 2001 with the code and the port, except the
// listener opened on demand (6), whose port in use a probe copes with.
TEST(SocketErrorGUI, TrapListenersFloatANoticeAndOtherSocketsAlert) {
    guitest::NoticeApplication app;
    UStandardAlert::Recorder saved = UStandardAlert::SetRecorder(RecordSocketErrorGUIAlert);
    gSocketErrorGUIAlerts.clear();
    CSocketErrorGUI* reporter = New<CSocketErrorGUI>(&CSocketErrorGUI::ISocketErrorGUI);
    auto envelope = [](SInt32 id, UInt16 port) {
        CSocketEnvelope* e =
            New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope, CSocketEnvelope::kSocketProtoUDP, port);
        e->SetSocketID(id);
        return e;
    };
    struct Case {
        SInt32 id;
        UInt16 port;
        SInt32 code;
        SocketError kind;
        size_t notices;
        std::vector<std::string> alert;  // empty: none
    } cases[] = {
        {CNetworkServices::kUDPTrapSocketID, 162, -EADDRINUSE, kSocketErrorUDPOpen, 1, {}},
        {CNetworkServices::kUDPTrapAltSocketID, 5162, EADDRINUSE, kSocketErrorUDPOpen, 1, {}},
        {CNetworkServices::kUDPCustomSocketID, 5000, EADDRINUSE, kSocketErrorUDPOpen, 0, {}},
        {CNetworkServices::kUDPCustomSocketID, 5000, EACCES, kSocketErrorUDPOpen, 0,
         {"0", "Topowatcher could not open UDP port ^2 (error ^1).", "13", "5000", ""}},
        {CNetworkServices::kUDPSocketID, 0, -3212, kSocketErrorUDPPermission, 0,
         {"0", "Topowatcher does not have permission to open UDP port ^2 (error ^1).", "-3212", "0", ""}},
        {CNetworkServices::kICMPSocketID, 0, -1, kSocketErrorICMPOpen, 0,
         {"0", "Topowatcher could not open an ICMP socket (error ^1).", "-1", "0", ""}},
    };
    for (const Case& c : cases) {
        CSocketEnvelope* e = envelope(c.id, c.port);
        reporter->ReportError(e, c.code, c.kind);
        EXPECT_EQ(guitest::TakeFloatingAlerts().size(), c.notices) << c.id << " " << c.code;
        if (c.alert.empty()) {
            EXPECT_TRUE(gSocketErrorGUIAlerts.empty()) << c.id << " " << c.code;
        } else {
            EXPECT_EQ(gSocketErrorGUIAlerts, std::vector<std::vector<std::string>>{c.alert}) << c.id;
        }
        gSocketErrorGUIAlerts.clear();
        CObject::ForgetCObject(&e);
    }
    CObject::ForgetCObject(&reporter);
    UStandardAlert::SetRecorder(saved);
}
