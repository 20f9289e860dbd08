// The ICMP echo implementation over an Open Transport "rawip" endpoint:
// the alternative to ICMPSocketX that no factory makes.
//
// The echo request is ICMPSocketX's (marker "tQ!r" at 8, the tag at 12,
// the checksum), except that bytes 16 to 23 carry the Open Transport time
// stamp of the send (64 bits, big-endian) instead of the time of day.
// Replies are collected in the endpoint's notifier by an
// ICMPSocketDataHandler, which accepts only intact replies to our own
// requests (ICMPSocketX::CheckReply) and keeps sender, identifier and
// round-trip milliseconds in 16-byte reply records: ten made at the start,
// more as needed, every one reused. Receive runs Open Transport and hands
// the collected replies out oldest first.
//
// GetError is the endpoint's error, -108 when a part could not be made.
// A failed send writes "ICMPSocketOT::Send - error = %ld"; a change of the
// number of spare reply records between sends writes a debug line too.
// The raw socket comes from the privileged helper.
#pragma once

#include "ICMPSocket.h"
#include "OTSocket.h"

class ICMPSocketDataHandler : public OTSocketDataHandler {
public:
    enum : SInt32 { kInitialReplyRecords = 10, kReceiveBufferLength = 2048 };

    ICMPSocketDataHandler();
    ~ICMPSocketDataHandler() override;
    ICMPSocketDataHandler(const ICMPSocketDataHandler&) = delete;
    ICMPSocketDataHandler& operator=(const ICMPSocketDataHandler&) = delete;

    // Reads every waiting datagram and keeps the replies that are ours.
    void HandleData(OTSocket* socket) override;
    // Checks one received IP datagram and keeps it when it is a reply to
    // ours; true when kept.
    Boolean AcceptReply(const unsigned char* datagram, SInt32 n, UInt32 from);
    // The oldest reply not yet handed out.
    Boolean Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds);

    SInt32 GetPacketDataID() const { return itsTag; }
    SInt32 GetFreeReplyCount() const;
    SInt32 GetReplyRecordCount() const { return itsRecordCount; }
    // Whether the handler could be made whole (records and buffer).
    Boolean IsReady() const { return itsBuffer != nullptr; }
    void SetRequestLength(UInt32 len) { itsRequestLen = len; }

private:
    struct ReplyRecord {
        OTLink link;  // first: records are their links
        UInt32 addr;
        UInt16 id;
        UInt32 rtt;
    };
    ReplyRecord* NewRecord();

    SInt32 itsTag = 0;
    UInt32 itsRequestLen = 0;
    unsigned char* itsBuffer = nullptr;
    OTLIFO itsFree = {nullptr};
    OTLIFO itsReplies = {nullptr};
    // Replies taken from itsReplies and put in arrival order.
    OTLink* itsReady = nullptr;
    SInt32 itsRecordCount = 0;
};

class ICMPSocketOT : public ICMPSocket {
public:
    enum : UInt32 { kInitialRequestLength = 72 };

    // Opens and binds the endpoint; GetError tells how that went.
    ICMPSocketOT();
    ~ICMPSocketOT() override;
    ICMPSocketOT(const ICMPSocketOT&) = delete;
    ICMPSocketOT& operator=(const ICMPSocketOT&) = delete;

    SInt32 GetError() const override;
    Boolean Send(UInt32 addr, UInt16 id) override;
    Boolean Receive(UInt32& addr, UInt16& id, UInt32& rttMilliseconds) override;
    SInt32 SetEchoData(const void* data, UInt32 len) override;

    ICMPSocketDataHandler* GetHandler() const { return itsHandler; }
    const unsigned char* GetRequest() const { return itsRequestBuf; }
    UInt32 GetRequestLength() const { return itsRequestLen; }

private:
    ICMPSocketDataHandler* itsHandler = nullptr;
    OTSocket* itsSocket = nullptr;
    unsigned char* itsRequestBuf = nullptr;
    UInt32 itsRequestLen = 0;
    SInt32 itsLastFreeCount = 0;
};
