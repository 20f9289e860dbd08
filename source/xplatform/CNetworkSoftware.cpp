// The networking layer's start-up: nothing to do on this platform.
#include "CNetworkSoftware.h"

Boolean CNetworkSoftware::cIsInited = FALSE;
Boolean CNetworkSoftware::cOpenTptInited = FALSE;
Boolean CNetworkSoftware::cHasAppleTalkOT = FALSE;
Boolean CNetworkSoftware::cHasInternetOT = FALSE;

SInt32 CNetworkSoftware::InitNetworking() {
    cIsInited = TRUE;
    return 0;
}
