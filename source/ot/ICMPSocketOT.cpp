/*
 * Sends ICMP echo requests and measures the round trip of their replies. The socket stamps and
 * seals one reusable request buffer; the handler, called with the endpoint's data, checks replies
 * and queues them as records that Receive later hands out. Records move from the free list to the
 * reply list, to the ready chain and back to the free list. Socket and handler must agree on the
 * request length and tag, or replies would not be recognized.
 */
#include "ICMPSocketOT.h"

#include <cstring>
#include <new>

#include "URandom.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

// ---------------------------------------------------------------------------
// Collecting replies

ICMPSocketDataHandler::ICMPSocketDataHandler() : itsTag(URandom::NewUniqueSInt32()) {
    itsRequestLen = ICMPSocketOT::kInitialRequestLength;
    for (SInt32 i = 0; i < kInitialReplyRecords; ++i) {
        ReplyRecord* r = NewRecord();
        // Leaves itsBuffer null, so IsReady reports false; the destructor frees the records
        // already made.
        if (r == nullptr) return;
        OTLIFOEnqueue(&itsFree, &r->link);
    }
    itsBuffer = static_cast<unsigned char*>(OTAllocMemInContext(kReceiveBufferLength, nullptr));
}

ICMPSocketDataHandler::~ICMPSocketDataHandler() {
    // A record is in exactly one of these three chains. The link is its first member, so the
    // link's address is also the address to free.
    for (OTLink* chain : {OTLIFOStealList(&itsFree), OTLIFOStealList(&itsReplies), itsReady}) {
        while (chain != nullptr) {
            OTLink* next = chain->fNext;
            OTFreeMem(chain);
            chain = next;
        }
    }
    itsReady = nullptr;
    OTFreeMem(itsBuffer);
}

ICMPSocketDataHandler::ReplyRecord* ICMPSocketDataHandler::NewRecord() {
    void* mem = OTAllocMemInContext(sizeof(ReplyRecord), nullptr);
    if (mem == nullptr) return nullptr;
    ++itsRecordCount;
    return new (mem) ReplyRecord{};
}

// Reads until Receive gives an error, which includes running out of data; stopping earlier could
// leave datagrams waiting without a new data event.
void ICMPSocketDataHandler::HandleData(OTSocket* socket) {
    if (itsBuffer == nullptr) return;
    for (;;) {
        InetAddress from = {};
        UInt32 fromLen = 0;
        UInt32 n = 0;
        if (socket->Receive(&from, &fromLen, itsBuffer, kReceiveBufferLength, &n) != kOTNoError) return;
        AcceptReply(itsBuffer, SInt32(n), fromLen >= sizeof(from) ? from.fHost : 0);
    }
}

Boolean ICMPSocketDataHandler::AcceptReply(const unsigned char* datagram, SInt32 n, UInt32 from) {
    const unsigned char* icmp = ICMPSocketX::CheckReply(datagram, n, itsRequestLen, itsTag);
    if (icmp == nullptr) return FALSE;
    // Rebuilds the stamp written by Send, high half first: halves 1 and 2 give 0x0000000100000002.
    OTTimeStamp sent = (UInt64(GetBE32(icmp + 16)) << 32) | GetBE32(icmp + 20);
    ReplyRecord* r = reinterpret_cast<ReplyRecord*>(OTLIFODequeue(&itsFree));
    if (r == nullptr) r = NewRecord();
    // Out of memory: the reply is lost like one the network dropped.
    if (r == nullptr) return FALSE;
    r->addr = from;
    r->id = GetBE16(icmp + 4);
    r->rtt = OTElapsedMilliseconds(&sent);
    OTLIFOEnqueue(&itsReplies, &r->link);
    return TRUE;
}

// Replies A, B, C are stacked as C, B, A and reversed to A, B, C. Later arrivals stay in
// itsReplies until this chain is used up, which keeps the order across calls. With no reply the
// arguments are left unchanged.
Boolean ICMPSocketDataHandler::Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) {
    if (itsReady == nullptr) {
        // The list holds the newest first; reversed, the oldest comes out
        // first.
        itsReady = OTReverseList(OTLIFOStealList(&itsReplies));
        if (itsReady == nullptr) return FALSE;
    }
    ReplyRecord* r = reinterpret_cast<ReplyRecord*>(itsReady);
    // Must advance before the record is enqueued below, because that overwrites its link.
    itsReady = itsReady->fNext;
    addr = r->addr;
    id = r->id;
    rttMilliseconds = r->rtt;
    // Only now may the record be reused: once it is on the free list, AcceptReply can take it and
    // overwrite the fields.
    OTLIFOEnqueue(&itsFree, &r->link);
    return TRUE;
}

SInt32 ICMPSocketDataHandler::GetFreeReplyCount() const {
    SInt32 count = 0;
    for (const OTLink* l = itsFree.fHead; l != nullptr; l = l->fNext) ++count;
    return count;
}

// ---------------------------------------------------------------------------
// The socket

ICMPSocketOT::ICMPSocketOT() {
    itsHandler = new (std::nothrow) ICMPSocketDataHandler;
    itsRequestBuf = reinterpret_cast<unsigned char*>(XNewPtrClear(kInitialRequestLength));
    if (itsRequestBuf != nullptr) itsRequestLen = kInitialRequestLength;
    // Without its parts no endpoint is opened; itsSocket stays null and GetError gives
    // kErrMemFull.
    if (itsHandler == nullptr || !itsHandler->IsReady() || itsRequestBuf == nullptr) return;
    itsSocket = new (std::nothrow) OTSocket(kRawIPName, itsHandler, nullptr, 0);
    if (itsSocket != nullptr) itsSocket->WaitUntilBound();
    // The starting count, so that the first Send reports only a real change.
    itsLastFreeCount = itsHandler->GetFreeReplyCount();
}

ICMPSocketOT::~ICMPSocketOT() {
    // The endpoint goes first: its notifier may still reach the handler.
    delete itsSocket;
    delete itsHandler;
    XForgetPtr(&itsRequestBuf);
}

SInt32 ICMPSocketOT::GetError() const {
    if (itsHandler == nullptr || !itsHandler->IsReady() || itsRequestBuf == nullptr || itsSocket == nullptr)
        return kErrMemFull;
    return itsSocket->GetError();
}

SInt32 ICMPSocketOT::SetEchoData(const void* data, UInt32 len) {
    XAssert(len >= ICMPSocketX::kMinICMPDataLen);
    XAssert(data);
    XAssert(itsRequestBuf);
    const UInt32 total = len + ICMPSocketX::kICMPHeaderLength;
    if (itsRequestLen != total) {
        // The new buffer is made before the old one is released, so a failure leaves the old
        // request and both lengths intact. With an unchanged length the buffer is reused.
        unsigned char* fresh = reinterpret_cast<unsigned char*>(XNewPtrClear(SInt32(total)));
        if (fresh == nullptr) return kErrMemFull;
        XForgetPtr(&itsRequestBuf);
        itsRequestBuf = fresh;
        itsRequestLen = total;
        itsHandler->SetRequestLength(total);
    }
    std::memcpy(itsRequestBuf + ICMPSocketX::kICMPHeaderLength, data, len);
    return 0;
}

Boolean ICMPSocketOT::Send(UInt32 addr, UInt16 id) {
    XAssert(itsSocket);
    XAssert(itsRequestBuf);
    const SInt32 freeCount = itsHandler->GetFreeReplyCount();
    if (freeCount != itsLastFreeCount) {
        gDebug->Printf("ICMSocketOT - free reply count changed from %d to %d\r", itsLastFreeCount, freeCount);
        itsLastFreeCount = freeCount;
    }
    OTTimeStamp now;
    OTGetTimeStamp(&now);
    // The stamp replaces any echo data at bytes 16 to 23, and is renewed for each request.
    PutBE32(itsRequestBuf + 16, UInt32(now >> 32));
    PutBE32(itsRequestBuf + 20, UInt32(now));
    // Sealed after stamping, because the checksum must cover the stamp.
    ICMPSocketX::SealRequest(itsRequestBuf, itsRequestLen, id, itsHandler->GetPacketDataID());
    InetAddress to;
    OTInitInetAddress(&to, 0, addr);
    OSStatus err = itsSocket->Send(&to, sizeof(to), itsRequestBuf, itsRequestLen);
    if (err != kOTNoError) {
        gDebug->Printf("ICMPSocketOT::Send - error = %ld\r", err);
        return FALSE;
    }
    return TRUE;
}

Boolean ICMPSocketOT::Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) {
    XAssert(itsHandler);
    // Gives the notifier a chance to queue replies before the handler is asked for one.
    OTIdle();
    return itsHandler->Receive(addr, id, rttMilliseconds);
}
