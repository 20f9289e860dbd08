// Queries of the AppleTalk configuration through the Open Transport
// AppleTalk services: the zone, the zone list, the 22-byte AppleTalk
// information, this node's and its router's addresses, and whether the
// link is LocalTalk.
//
// Each query opens the services provider, waits for its completion in a
// loop that asks the optional abort function whether to give up, and
// closes it again; one query runs at a time (asserted). Results are Open
// Transport codes; -128 (user cancelled) when the abort function said
// stop, kOTStateChangeErr when nothing completed within 5 s. This
// platform has no AppleTalk stack, so every query ends with
// kOTNotSupportedErr and zeroed outputs. Main thread only.
#pragma once

#include "OpenTransport.h"

class AtlkServicesOT {
public:
    typedef Boolean (*AbortFunc)(void* refCon);
    enum : SInt32 { kUserCanceledErr = -128, kMaxZoneNameLength = 32, kWaitMilliseconds = 5000 };

    void SetAbortFunc(AbortFunc func, void* refCon) {
        itsAbortFunc = func;
        itsAbortRefCon = refCon;
    }
    // True when the abort function asks to stop.
    Boolean CheckAbort();

    // The zone name, at most 32 characters, length-prefixed.
    OSStatus GetMyZone(unsigned char* zone);
    // The zone list as Open Transport gives it, into a new handle the
    // caller owns (NULL on failure).
    OSStatus GetZoneList(Handle* zones);
    OSStatus GetInfo(AppleTalkInfo* info);
    // This node and, when the information says there is one, its router.
    OSStatus GetNodeInfo(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode);
    // False when the information cannot be had.
    Boolean IsLocalTalk();

private:
    static void OTAtlkServiceHandler(void* context, OTEventCode code, OTResult result, void* cookie);
    // Opens the provider, runs `query` on it and waits for its completion.
    OSStatus Query(OSStatus (*query)(ATSvcRef, TNetbuf*), TNetbuf* buf);
    OSStatus Wait(const Boolean* flag);

    ATSvcRef mService = nullptr;
    Boolean itsOpened = FALSE;
    Boolean itsDone = FALSE;
    OTResult itsResult = kOTNoError;
    AbortFunc itsAbortFunc = nullptr;
    void* itsAbortRefCon = nullptr;
};
