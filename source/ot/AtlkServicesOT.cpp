/*
 * Runs one AppleTalk query at a time, from opening a provider to closing it, and makes the wait
 * look synchronous to the caller. GetMyZone, GetZoneList and GetInfo hand Query an Open Transport
 * function and a buffer; the two remaining queries build on GetInfo. Query sits in Wait until
 * OTAtlkServiceHandler sets itsOpened, then itsDone. Both phases share itsResult, so it has to be
 * read before the next phase starts.
 */
#include "AtlkServicesOT.h"

#include <cstring>

#include "XDateTime.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {
// The 22 bytes of AppleTalk information on the wire.
constexpr OTByteCount kAppleTalkInfoSize = 22;
constexpr OTByteCount kZoneListSize = 8192;
}  // namespace

Boolean AtlkServicesOT::CheckAbort() { return itsAbortFunc != nullptr && itsAbortFunc(itsAbortRefCon); }

void AtlkServicesOT::OTAtlkServiceHandler(void* context, OTEventCode code, OTResult result, void* cookie) {
    AtlkServicesOT* self = static_cast<AtlkServicesOT*>(context);
    if (code == T_OPENCOMPLETE) {
        // The cookie is the opened provider. itsResult is set before the flag, since the flag is
        // what lets Query go on to read it.
        if (result == kOTNoError) self->mService = static_cast<ATSvcRef>(cookie);
        self->itsResult = result;
        self->itsOpened = TRUE;
        return;
    }
    if (code == T_GETMYZONECOMPLETE || code == T_GETZONELISTCOMPLETE || code == T_GETATALKINFOCOMPLETE) {
        self->itsResult = result;
        self->itsDone = TRUE;
    }
}

OSStatus AtlkServicesOT::Wait(const Boolean* flag) {
    OTTimeStamp start;
    OTGetTimeStamp(&start);
    for (;;) {
        if (CheckAbort()) return kUserCanceledErr;
        OTIdle();
        // No error here means only that the flag was set; how the operation ended is in itsResult.
        // Testing the flag before the time lets a completion that has just come in win over the
        // limit.
        if (*flag) return kOTNoError;
        if (OTElapsedMilliseconds(&start) >= UInt32(kWaitMilliseconds)) return kOTStateChangeErr;
        XYieldProcessor();
    }
}

OSStatus AtlkServicesOT::Query(OSStatus (*query)(ATSvcRef, TNetbuf*), TNetbuf* buf) {
    XAssertText(mService == nullptr, "mService == NULL");
    // Cleared before the open, because a flag left from the query before would end a wait at once.
    itsOpened = itsDone = FALSE;
    itsResult = kOTNoError;
    OSStatus err = OTAsyncOpenAppleTalkServicesInContext(OTCreateConfiguration(kDefaultAppleTalkServicesPath), 0,
                                                         OTAtlkServiceHandler, this, nullptr);
    if (err == kOTNoError) err = Wait(&itsOpened);
    if (err == kOTNoError) err = itsResult;
    if (err == kOTNoError) {
        XAssertText(mService != nullptr, "mService != NULL");
        err = query(mService, buf);
        if (err == kOTNoError) err = Wait(&itsDone);
        if (err == kOTNoError) err = itsResult;
    }
    // An abandoned open still completes, and its provider must be closed
    // before this object can go.
    if (!itsOpened) OTIdle();
    if (mService != nullptr) OTCloseProvider(mService);
    // The next query asserts that no provider is left.
    mService = nullptr;
    return err;
}

OSStatus AtlkServicesOT::GetMyZone(unsigned char* zone) {
    zone[0] = 0;
    UInt8 bytes[kMaxZoneNameLength + 1] = {};
    TNetbuf buf = {sizeof(bytes), 0, bytes};
    OSStatus err = Query(OTATalkGetMyZone, &buf);
    if (err != kOTNoError) return err;
    // The reply is a length-prefixed name; a longer one is cut.
    UInt32 n = buf.len > 0 ? bytes[0] : 0;
    // The name cannot be longer than what came after the length byte: 5 bytes received with a
    // length of 9 give 4 characters. The caller's zone needs room for 33 bytes.
    if (n > buf.len - 1) n = buf.len - 1;
    if (n > UInt32(kMaxZoneNameLength)) n = kMaxZoneNameLength;
    zone[0] = UInt8(n);
    std::memcpy(zone + 1, bytes + 1, n);
    return kOTNoError;
}

OSStatus AtlkServicesOT::GetZoneList(Handle* zones) {
    *zones = nullptr;
    Handle h = XNewHandle(kZoneListSize);
    if (h == nullptr) return kOTOutOfMemoryErr;
    // The reply goes straight into the handle's block, so the handle must not be resized until
    // Query is back.
    TNetbuf buf = {kZoneListSize, 0, reinterpret_cast<UInt8*>(*h)};
    OSStatus err = Query(OTATalkGetZoneList, &buf);
    if (err != kOTNoError) {
        XDisposeHandle(h);
        return err;
    }
    XResizeHandle(h, SInt32(buf.len));
    *zones = h;
    return kOTNoError;
}

OSStatus AtlkServicesOT::GetInfo(AppleTalkInfo* info) {
    std::memset(info, 0, sizeof(*info));
    UInt8 bytes[kAppleTalkInfoSize] = {};
    TNetbuf buf = {kAppleTalkInfoSize, 0, bytes};
    OSStatus err = Query(OTATalkGetInfo, &buf);
    if (err != kOTNoError) return err;
    // The flags are the last two of the 22 bytes, so a shorter reply is refused as a whole.
    // Copying field by field from fixed offsets keeps any padding in the structure out of it.
    if (buf.len < kAppleTalkInfoSize) return kOTBadDataErr;
    std::memcpy(&info->fOurAddress, bytes, 8);
    std::memcpy(&info->fRouterAddress, bytes + 8, 8);
    std::memcpy(info->fCableRange, bytes + 16, 4);
    std::memcpy(&info->fFlags, bytes + 20, 2);
    return kOTNoError;
}

OSStatus AtlkServicesOT::GetNodeInfo(UInt16* network, UInt8* node, UInt16* routerNetwork, UInt8* routerNode) {
    *network = 0;
    *node = 0;
    *routerNetwork = 0;
    *routerNode = 0;
    AppleTalkInfo info;
    OSStatus err = GetInfo(&info);
    if (err != kOTNoError) return err;
    *network = info.fOurAddress.fNetwork;
    *node = info.fOurAddress.fNodeID;
    // Without the flag the router outputs stay 0.
    if (info.fFlags & kATalkInfoHasRouter) {
        *routerNetwork = info.fRouterAddress.fNetwork;
        *routerNode = info.fRouterAddress.fNodeID;
    }
    return kOTNoError;
}

Boolean AtlkServicesOT::IsLocalTalk() {
    AppleTalkInfo info;
    if (GetInfo(&info) != kOTNoError) return FALSE;
    // LocalTalk has no cable range: only extended networks have one.
    return (info.fFlags & kATalkInfoIsExtended) == 0;
}
