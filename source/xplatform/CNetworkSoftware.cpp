// The networking layer's flags: nothing of Open Transport is ever present.
#include "CNetworkSoftware.h"

Boolean CNetworkSoftware::cOpenTptInited = FALSE;
Boolean CNetworkSoftware::cHasAppleTalkOT = FALSE;
Boolean CNetworkSoftware::cHasInternetOT = FALSE;
Boolean CNetworkSoftware::cHasURLAccess = FALSE;
