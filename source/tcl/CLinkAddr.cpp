/*
 * Adds a mask or range and an age to a node address, and derives a network identifier from it for
 * AppleTalk and IP.
 */
#include "CLinkAddr.h"

#include "CNetworkID.h"
#include "CStream.h"

void CLinkAddr::ILinkAddr(NodeAddrType transport, UInt32 value, UInt32 maskOrRange) {
    INodeAddr();
    SetNodeAddr(transport, value);
    itsMaskOrRange = maskOrRange;
    itsAge = 1;
}

Boolean CLinkAddr::GetNetworkID(CNetworkID* netid) const {
    switch (GetTransport()) {
        case kAppleTalkTransport: {
            UInt32 start = GetATNetStart();
            // An end of 0 passes the check below whatever the start is.
            UInt32 end = GetATNetEnd();
            // The range is device data: a reversed one would break the
            // identifier's own precondition.
            if (end != 0 && end < start) return FALSE;
            netid->SetNetworkAT(start, end);
            return TRUE;
        }
        case kIPTransport:
            netid->SetNetworkIP(GetAddress(), itsMaskOrRange);
            return TRUE;
        default:
            // The caller's netid is left as it was.
            return FALSE;
    }
}

void CLinkAddr::Load(CStream* stream) {
    // The order must match Save: the base class's data, then the mask or range, then the age.
    CNodeAddr::Load(stream);
    itsMaskOrRange = UInt32(stream->SafeGetLong());
    itsAge = stream->SafeGetLong();
}

void CLinkAddr::Save(CStream* stream) {
    CNodeAddr::Save(stream);
    stream->SafePutLong(SInt32(itsMaskOrRange));
    stream->SafePutLong(itsAge);
}
