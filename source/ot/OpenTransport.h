// The Open Transport networking calls that the alternative socket and
// stream back-ends make (OTSocket, CUDPSocketOT, CDDPSocketOT,
// ICMPSocketOT, CStreamOT, CNetworkServicesOT, AtlkServicesOT), carried
// out on BSD sockets. Nothing else in the system uses them: the socket
// factory makes the BSD back-ends.
//
// Providers and their configurations:
//   "udp"                 unit data over a UDP socket (ports 1 to 1024
//                         through the privileged helper); destination
//                         unreachable reports come as T_UDERR (IP_RECVERR)
//   "rawip"               unit data over a raw ICMP socket, which always
//                         comes from the privileged helper: the program
//                         never raises its own privileges for it
//   "ddp"                 unit data over XSocketDDP (native AppleTalk, or
//                         DDP over UDP when that is switched on); the DDP
//                         type travels in DDPAddress.fDDPType
//   "tcp", "tilisten,tcp" a TCP stream; bound with a queue length above 0
//                         it listens and hands calls out through OTListen
//                         and OTAccept
//   internet services     OTInetStringToAddress, OTInetAddressToName,
//                         through a lookup thread (XGetAddrInfoIP)
//   AppleTalk services    this platform has no AppleTalk stack: every
//                         query completes with kOTNotSupportedErr
//
// Notifiers. On the Mac a provider's notifier runs whenever the system has
// time. Here it runs inside OTIdle, on the thread that calls it (the main
// thread): OTIdle delivers queued completions (open, bind, unbind, accept,
// name look-ups) and then looks at every endpoint's socket with a zero
// time-out poll and reports T_DATA, T_UDERR, T_LISTEN, T_CONNECT,
// T_ORDREL and T_DISCONNECT. A data or listen event is reported once and
// again only after the client has read until kOTNoDataErr, as Open
// Transport does. OTIdle called from inside a notifier does nothing, so
// notifiers are never re-entered; OTEnterNotifier and OTLeaveNotifier are
// therefore only a depth count. The back-ends call OTIdle at the top of
// their polled operations and in their wait loops.
//
// Endpoints never block. Synchronous mode only means that bind, unbind,
// accept and option management complete within the call instead of
// through a completion event; a connect in either mode answers
// kOTNoDataErr while it runs and ends with T_CONNECT (then OTRcvConnect)
// or T_DISCONNECT. Disconnects complete within the call. Errors are Open Transport's codes (kOTNoDataErr and
// so on); a system error number e becomes -3199 - e with the BSD number
// of that error, as Open Transport reports them (kECONNREFUSEDErr -3260).
//
// Addresses and ports in InetAddress and DDPAddress are host-order values
// (the first octet in the high byte), converted only at the system calls.
// Main thread only.
#pragma once

#include "XTypes.h"

// ---------------------------------------------------------------------------
// Types

typedef SInt32 OTResult;
typedef UInt32 OTEventCode;
typedef UInt32 OTFlags;
typedef UInt32 InetHost;
typedef UInt16 InetPort;
typedef UInt64 OTTimeStamp;
typedef UInt32 OTByteCount;
typedef struct OTProviderRecord* ProviderRef;
typedef ProviderRef EndpointRef;
typedef ProviderRef InetSvcRef;
typedef ProviderRef ATSvcRef;
typedef struct OTConfigurationRecord* OTConfigurationRef;
typedef void* OTClientContextPtr;
typedef void (*OTNotifyProcPtr)(void* contextPtr, OTEventCode code, OTResult result, void* cookie);
typedef OTNotifyProcPtr OTNotifyUPP;

struct TNetbuf {
    OTByteCount maxlen;
    OTByteCount len;
    UInt8* buf;
};

struct TBind {
    TNetbuf addr;
    OTByteCount qlen;
};

struct TUnitData {
    TNetbuf addr;
    TNetbuf opt;
    TNetbuf udata;
};

struct TUDErr {
    TNetbuf addr;
    TNetbuf opt;
    SInt32 error;
};

struct TCall {
    TNetbuf addr;
    TNetbuf opt;
    TNetbuf udata;
    SInt32 sequence;
};

struct TDiscon {
    TNetbuf udata;
    SInt32 reason;
    SInt32 sequence;
};

struct TOptMgmt {
    TNetbuf opt;
    OTFlags flags;
};

// One option inside TOptMgmt.opt: its whole length (header and value).
struct TOption {
    OTByteCount len;
    UInt32 level;
    UInt32 name;
    UInt32 status;
    UInt32 value[1];
};

struct TEndpointInfo {
    SInt32 addr;
    SInt32 options;
    SInt32 tsdu;
    SInt32 etsdu;
    SInt32 connect;
    SInt32 discon;
    UInt32 servtype;
    UInt32 flags;
};

enum : UInt16 { AF_INET_OT = 2, AF_DNS_OT = 42, AF_ATALK_DDP_OT = 0x0100 };

struct InetAddress {
    UInt16 fAddressType;  // AF_INET_OT
    InetPort fPort;
    InetHost fHost;
    UInt8 fUnused[8];
};

struct DDPAddress {
    UInt16 fAddressType;  // AF_ATALK_DDP_OT
    UInt16 fNetwork;
    UInt8 fNodeID;
    UInt8 fSocket;
    UInt8 fDDPType;
    UInt8 fPad;
};

enum : SInt32 { kMaxHostAddrs = 10, kMaxHostNameLen = 255 };

struct InetHostInfo {
    char name[kMaxHostNameLen + 1];
    InetHost addrs[kMaxHostAddrs];
};

typedef char InetDomainName[kMaxHostNameLen + 1];

struct InetInterfaceInfo {
    InetHost fAddress;
    InetHost fNetmask;
    InetHost fBroadcastAddr;
    InetHost fDefaultGatewayAddr;
    InetHost fDNSAddr;
    UInt16 fVersion;
    UInt16 fHWAddrLen;
    UInt8* fHWAddr;
    UInt32 fIfMTU;
    UInt8* fReservedPtrs[2];
    InetDomainName fDomainName;
    UInt32 fIPSecondaryCount;
    UInt8 fReserved[252];
};

// The 22-byte AppleTalk information of OTATalkGetInfo.
struct AppleTalkInfo {
    DDPAddress fOurAddress;
    DDPAddress fRouterAddress;
    UInt16 fCableRange[2];
    UInt16 fFlags;
};
enum : UInt16 { kATalkInfoIsExtended = 0x0001, kATalkInfoHasRouter = 0x0002, kATalkInfoOneZone = 0x0004 };

struct OTLink {
    OTLink* fNext;
};

struct OTLIFO {
    OTLink* fHead;
};

// ---------------------------------------------------------------------------
// Constants

enum : OTResult {
    kOTNoError = 0,
    kOTOutOfMemoryErr = -3211,
    kOTNotFoundErr = -3201,
    kOTBadAddressErr = -3150,
    kOTBadOptionErr = -3151,
    kOTAccessErr = -3152,
    kOTBadReferenceErr = -3153,
    kOTNoAddressErr = -3154,
    kOTOutStateErr = -3155,
    kOTBadSequenceErr = -3156,
    kOTSysErrorErr = -3157,
    kOTLookErr = -3158,
    kOTBadDataErr = -3159,
    kOTBufferOverflowErr = -3160,
    kOTFlowErr = -3161,
    kOTNoDataErr = -3162,
    kOTNoDisconnectErr = -3163,
    kOTNoUDErrErr = -3164,
    kOTBadFlagErr = -3165,
    kOTNoReleaseErr = -3166,
    kOTNotSupportedErr = -3167,
    kOTStateChangeErr = -3168,
    kOTBadNameErr = -3170,
    kOTBadQLenErr = -3171,
    kOTAddressBusyErr = -3172,
    kOTBadSyncErr = -3194,
    kEHOSTDOWNErr = -3263,
    kECONNREFUSEDErr = -3260,
    kOTInvalidRef = 0
};

enum : OTEventCode {
    T_LISTEN = 0x0001,
    T_CONNECT = 0x0002,
    T_DATA = 0x0004,
    T_EXDATA = 0x0008,
    T_DISCONNECT = 0x0010,
    T_ERROR = 0x0020,
    T_UDERR = 0x0040,
    T_ORDREL = 0x0080,
    T_GODATA = 0x0100,
    T_PASSCON = 0x1000,
    T_BINDCOMPLETE = 0x20000001,
    T_UNBINDCOMPLETE = 0x20000002,
    T_ACCEPTCOMPLETE = 0x20000003,
    T_OPTMGMTCOMPLETE = 0x20000006,
    T_OPENCOMPLETE = 0x20000007,
    T_DNRSTRINGTOADDRCOMPLETE = 0x20010001,
    T_DNRADDRTONAMECOMPLETE = 0x20010002,
    T_GETMYZONECOMPLETE = 0x20020001,
    T_GETLOCALZONESCOMPLETE = 0x20020002,
    T_GETZONELISTCOMPLETE = 0x20020003,
    T_GETATALKINFOCOMPLETE = 0x20020004
};

// Endpoint states.
enum : OTResult {
    T_UNINIT = 0,
    T_UNBND = 1,
    T_IDLE = 2,
    T_OUTCON = 3,
    T_INCON = 4,
    T_DATAXFER = 5,
    T_OUTREL = 6,
    T_INREL = 7
};

// Option management. The option names carry an "OT_" prefix: the system's
// own headers define IP_ADD_MEMBERSHIP and its kin as macros.
enum : UInt32 {
    T_NEGOTIATE = 0x0004,
    T_SUCCESS = 0x0020,
    T_FAILURE = 0x0040,
    T_YES = 1,
    T_NO = 0,
    INET_IP = 0,
    OT_IP_REUSEADDR = 0x0004,
    OT_IP_ADD_MEMBERSHIP = 0x1012,
    OT_IP_DROP_MEMBERSHIP = 0x1013,
    kOTOptionHeaderSize = 16,
    kOTFourByteOptionSize = kOTOptionHeaderSize + 4
};

// The value of OT_IP_ADD_MEMBERSHIP and OT_IP_DROP_MEMBERSHIP.
struct TIPAddMulticast {
    InetHost multicastGroupAddress;
    InetHost interfaceAddress;
};

enum : UInt32 { T_MORE = 0x0001 };

extern const char* const kUDPName;       // "udp"
extern const char* const kDDPName;       // "ddp"
extern const char* const kRawIPName;     // "rawip"
extern const char* const kTCPName;       // "tcp"
extern const char* const kDefaultInternetServicesPath;
extern const char* const kDefaultAppleTalkServicesPath;

// ---------------------------------------------------------------------------
// Configurations and providers

// "udp", "ddp", "rawip", "tcp" or "tilisten,tcp"; kOTInvalidConfigurationPtr
// (NULL) for anything else. Owned by the caller until an open takes it.
OTConfigurationRef OTCreateConfiguration(const char* path);
void OTDestroyConfiguration(OTConfigurationRef config);

// Takes the configuration in every case. Synchronous: the endpoint, or
// NULL with *err set. The asynchronous form returns kOTNoError and the
// notifier later gets T_OPENCOMPLETE with the endpoint as cookie (and the
// open's error as result; the endpoint is NULL then).
EndpointRef OTOpenEndpointInContext(OTConfigurationRef config, OTFlags oflag, TEndpointInfo* info, OSStatus* err,
                                    OTClientContextPtr clientContext);
OSStatus OTAsyncOpenEndpointInContext(OTConfigurationRef config, OTFlags oflag, TEndpointInfo* info,
                                      OTNotifyUPP proc, void* contextPtr, OTClientContextPtr clientContext);
OSStatus OTAsyncOpenInternetServicesInContext(OTConfigurationRef config, OTFlags oflag, OTNotifyUPP proc,
                                              void* contextPtr, OTClientContextPtr clientContext);
OSStatus OTAsyncOpenAppleTalkServicesInContext(OTConfigurationRef config, OTFlags oflag, OTNotifyUPP proc,
                                               void* contextPtr, OTClientContextPtr clientContext);
// Closes the socket and frees the provider; events not yet delivered are
// dropped. kOTBadReferenceErr for an unknown reference.
OSStatus OTCloseProvider(ProviderRef ref);
OSStatus OTInstallNotifier(ProviderRef ref, OTNotifyUPP proc, void* contextPtr);
OSStatus OTSetSynchronous(ProviderRef ref);
OSStatus OTSetAsynchronous(ProviderRef ref);
Boolean OTIsSynchronous(ProviderRef ref);
// Non-blocking is the only mode; these only answer kOTNoError.
OSStatus OTSetNonBlocking(ProviderRef ref);
OSStatus OTSetBlocking(ProviderRef ref);

// Delivers pending events to the notifiers (see above).
void OTIdle();
Boolean OTEnterNotifier(ProviderRef ref);
void OTLeaveNotifier(ProviderRef ref);

// ---------------------------------------------------------------------------
// Endpoints

// reqAddr: an InetAddress (port 0: any) or DDPAddress, or NULL / empty for
// any; retAddr receives the address bound.
OSStatus OTBind(EndpointRef ep, TBind* reqAddr, TBind* retAddr);
OSStatus OTUnbind(EndpointRef ep);
OTResult OTGetEndpointState(EndpointRef ep);
// The event that made a call fail with kOTLookErr, 0 when none.
OTResult OTLook(EndpointRef ep);
OSStatus OTGetProtAddress(EndpointRef ep, TBind* boundAddr, TBind* peerAddr);
OSStatus OTOptionManagement(EndpointRef ep, TOptMgmt* req, TOptMgmt* ret);

OSStatus OTSndUData(EndpointRef ep, TUnitData* udata);
// kOTNoDataErr when nothing is waiting; *flags gets T_MORE when the
// datagram was longer than the buffer (the rest is lost).
OSStatus OTRcvUData(EndpointRef ep, TUnitData* udata, OTFlags* flags);
// The oldest unreachable report: the destination that failed and its
// error; kOTNoUDErrErr when there is none.
OSStatus OTRcvUDErr(EndpointRef ep, TUDErr* uderr);

OSStatus OTConnect(EndpointRef ep, TCall* sndCall, TCall* rcvCall);
OSStatus OTRcvConnect(EndpointRef ep, TCall* call);
OSStatus OTListen(EndpointRef ep, TCall* call);
OSStatus OTAccept(EndpointRef listener, EndpointRef worker, TCall* call);
// Bytes sent (> 0), or kOTFlowErr, kOTLookErr, kOTOutStateErr.
OTResult OTSnd(EndpointRef ep, const void* buf, OTByteCount nbytes, OTFlags flags);
// Bytes read (> 0), or kOTNoDataErr, kOTLookErr, kOTOutStateErr.
OTResult OTRcv(EndpointRef ep, void* buf, OTByteCount nbytes, OTFlags* flags);
OSStatus OTSndOrderlyDisconnect(EndpointRef ep);
OSStatus OTRcvOrderlyDisconnect(EndpointRef ep);
// A connected endpoint: abort (reset) the connection. A listener with
// call->sequence: refuse that waiting call.
OSStatus OTSndDisconnect(EndpointRef ep, TCall* call);
OSStatus OTRcvDisconnect(EndpointRef ep, TDiscon* discon);

// ---------------------------------------------------------------------------
// Internet and AppleTalk services

// Completes with T_DNRSTRINGTOADDRCOMPLETE (cookie: hinfo); a dotted
// address completes without a look-up. kOTBadNameErr when nothing is found.
OSStatus OTInetStringToAddress(InetSvcRef ref, char* name, InetHostInfo* hinfo);
// Completes with T_DNRADDRTONAMECOMPLETE (cookie: name).
OSStatus OTInetAddressToName(InetSvcRef ref, InetHost addr, InetDomainName name);
// The machine's first IPv4 interface (index 0 only) with its mask,
// default router and first DNS server; kOTNotFoundErr for other indices or
// without one.
OSStatus OTInetGetInterfaceInfo(InetInterfaceInfo* info, SInt32 index);

OSStatus OTATalkGetMyZone(ATSvcRef ref, TNetbuf* zone);
OSStatus OTATalkGetZoneList(ATSvcRef ref, TNetbuf* zones);
OSStatus OTATalkGetInfo(ATSvcRef ref, TNetbuf* info);

// ---------------------------------------------------------------------------
// Addresses, times, lists and memory

void OTInitInetAddress(InetAddress* addr, InetPort port, InetHost host);
void OTInitDDPAddress(DDPAddress* addr, UInt16 net, UInt8 node, UInt8 socket, UInt8 ddpType);

// Microseconds of a monotonic clock.
void OTGetTimeStamp(OTTimeStamp* stamp);
// *result := a - b; the result's value is returned too.
OTTimeStamp* OTSubtractTimeStamps(OTTimeStamp* result, OTTimeStamp* a, OTTimeStamp* b);
UInt32 OTTimeStampInMilliseconds(OTTimeStamp* delta);
UInt32 OTElapsedMilliseconds(OTTimeStamp* startTime);

// A last-in, first-out list of caller-owned links.
void OTLIFOEnqueue(OTLIFO* list, OTLink* link);
OTLink* OTLIFODequeue(OTLIFO* list);
// Empties the list and returns its old chain (newest first).
OTLink* OTLIFOStealList(OTLIFO* list);
// The chain in the other order; returns its new head.
OTLink* OTReverseList(OTLink* list);

void* OTAllocMemInContext(OTByteCount size, OTClientContextPtr clientContext);
void OTFreeMem(void* mem);

// Providers open now (for tests: none may be left behind).
SInt32 OTCountOpenProviders();
