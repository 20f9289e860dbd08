// What the platform's networking layer offers, decided once at start-up.
//
// This platform has no Open Transport and no AppleTalk: there is nothing
// to set up, as in the daemon's form. Networking counts as initialised
// from the start, the version is 0, and every Open Transport and AppleTalk
// flag is false.
//
// URL access (the HTTPS transfer service of the URL probes) is a choice of
// the program: off unless the program turns it on before the network
// services start. The GUI program always turns it on, so it has a URL
// probe server and its URL probe devices fetch; the daemon leaves it off,
// so it has none and its URL probe devices fail every poll.
#pragma once

#include "XTypes.h"

class CNetworkSoftware {
public:
    // Nothing to set up: 0.
    static SInt32 InitNetworking() { return 0; }
    static void CloseNetworking() {}
    static Boolean IsInited() { return TRUE; }
    static Boolean UsingOpenTransport() { return cOpenTptInited; }
    static SInt32 GetVersion() { return 0; }
    static Boolean IsOpenTptAvailable() { return FALSE; }
    static void CheckOpenTptProtocols() {}
    static Boolean HasAppleTalkOT() { return cHasAppleTalkOT; }
    static Boolean HasInternetOT() { return cHasInternetOT; }
    static Boolean HasAppleTalkClassic() { return FALSE; }
    static Boolean HasInternetMacTCP() { return FALSE; }
    static Boolean HasInternetLoaded() { return FALSE; }
    static Boolean HasOpenTransportSNMP() { return FALSE; }
    static Boolean HasURLAccess() { return cHasURLAccess; }
    static void SetURLAccess(Boolean on) { cHasURLAccess = on; }
    static Boolean IsEarlyOpenTptVersion() { return FALSE; }
    // The networking software's version text: none to report here, "N/A".
    static void GetNetworkVersionStr(unsigned char* text) {
        text[0] = 3;
        text[1] = 'N';
        text[2] = '/';
        text[3] = 'A';
    }

private:
    static Boolean cOpenTptInited;
    static Boolean cHasAppleTalkOT;
    static Boolean cHasInternetOT;
    static Boolean cHasURLAccess;
};
