// A non-blocking IPv4 UDP socket with kernel receive time stamps.
//
// Ports 1 to 1024 are opened by the privileged helper and passed back as a
// descriptor (OpenPrivileged); every other port, 0 included (the kernel
// then picks one), is opened here. The socket is bound to the wildcard
// address, has SO_TIMESTAMP and SO_BROADCAST on and never blocks: Receive
// returns -1 when nothing is waiting.
//
// Destination-unreachable reports: the socket has IP_RECVERR on, so an
// ICMP error answering a datagram it sent lands in its error queue
// (unprivileged, with the datagram's original destination), where
// ReceiveUnreachable reads it; a plain receive never reports one. The
// kernel also hands such an error to the socket's next send or receive
// call, which then fails without doing its work: Send sends once more and
// Receive reads once more, so no datagram is lost to an earlier one's
// report.
//
// Kernel drops: the socket has SO_RXQ_OVFL on, so every datagram read
// carries the kernel's count of datagrams the socket dropped because its
// receive buffer was full; TakeDropCount gives those dropped since it was
// last asked. The count is only learnt from a datagram read after the
// drops.
//
// Receive buffer: Open asks for kReceiveBufferBytes, so that the replies
// to a burst of requests fit while the loop is busy; where the system
// refuses, the socket keeps its default. SetReceiveBuffer asks for another
// size and tells what the kernel granted, which may be less (the forced
// size needs CAP_NET_ADMIN; without it a request is capped at
// net.core.rmem_max).
//
// Batches: Receive reads what is waiting with one system call, up to
// kBatchDatagrams datagrams, holds them in the socket and hands them out
// one per call, in arrival order, before it reads the socket again; each
// keeps its own time stamp, and the drop count is learnt as each is handed
// out. HasHeld tells the main loop's wait that there is work without the
// descriptor being readable. A batch that came back short emptied the
// socket: like a read that found nothing, it is not read again until the
// next wait. Close drops what is held.
//
// The main loop's wait: a socket added to it with GetReadiness is read
// only while that wait says it may have something (data for Receive, a
// report for ReceiveUnreachable), and not again in the same turn once a
// read found nothing.
//
// Failures: Open raises the system error number (positive) or the
// helper's result (negative; -1 when there is no helper) and leaves the
// socket closed. Send writes its failures to the debug output only and
// raises nothing. Receive drops a truncated datagram with a debug line
// and raises any error other than "nothing waiting". The destructor
// closes the descriptor.
#pragma once

#include <memory>

#include "XTypes.h"
#include "XWaitSet.h"

struct XTimeStamp;

class XSocketUDP {
public:
    // Not 0: a daemon whose standard input is closed gets descriptor 0 for
    // its first socket.
    static constexpr int kNullSocketID = -1;
    // The receive buffer Open asks for.
    static constexpr int kReceiveBufferBytes = 4 << 20;
    // The datagrams one read takes at most.
    static constexpr int kBatchDatagrams = 32;

    XSocketUDP();
    ~XSocketUDP();
    XSocketUDP(const XSocketUDP&) = delete;
    XSocketUDP& operator=(const XSocketUDP&) = delete;

    void Open(UInt16 port);
    // 0 and the bound descriptor, or the system error number.
    static SInt32 OpenRegular(UInt16 port, int* fd);
    // 0 and the descriptor from the privileged helper, or its negative
    // result.
    static SInt32 OpenPrivileged(UInt16 port, int* fd);
    static Boolean IsPrivilegedPort(UInt16 port) { return port >= 1 && port <= 1024; }
    void Close();

    // The bytes of datagrams the socket may now hold (the kernel counts
    // twice what it grants, for its own overhead: that half is not
    // reported), 0 when it is closed.
    SInt32 SetReceiveBuffer(SInt32 bytes);

    void Send(UInt32 addr, UInt16 port, const void* data, UInt16 len);
    // The datagram's length, or -1 when nothing (usable) was read; the
    // sender's address and port, and the kernel's receive time (0/0 when it
    // gave none). `maxLen` is the longest datagram taken whole; the same
    // length is expected on every call.
    SInt32 Receive(UInt32* addr, UInt16* port, void* data, SInt32 maxLen, XTimeStamp* when);
    // Datagrams already read from the descriptor wait for Receive.
    Boolean HasHeld() const;
    // True when an ICMP destination-unreachable report of a datagram this
    // socket sent was waiting, with that datagram's destination address
    // and port; the ICMP code (3 port unreachable, 1 host...) goes to
    // *code when given. Other reports in the queue are read past, among
    // them "fragmentation needed", which is a path's limit, not a
    // destination that can't be reached.
    Boolean ReceiveUnreachable(UInt32* addr, UInt16* port, UInt8* code = nullptr);
    // An error number the kernel gives a send or receive call in place of
    // a waiting report of an earlier datagram.
    static Boolean IsReportedError(int error);

    // Datagrams the kernel dropped on this socket since the last call.
    UInt32 TakeDropCount();

    UInt32 GetLocalAddress() const { return itsLocalAddress; }
    UInt16 GetLocalPort() const { return itsLocalPort; }
    int GetSocketID() const { return itsSocketID; }
    XReadiness* GetReadiness() { return &itsReadiness; }

    // Join or leave an IPv4 multicast group (224.0.0.0/4) on all
    // interfaces; nothing when closed; a failure raises the error number.
    void AddMulticast(UInt32 group);
    void DropMulticast(UInt32 group);

private:
    struct Batch;
    void Membership(int option, UInt32 group);
    // Reads the next batch: false when nothing came.
    Boolean ReadBatch(SInt32 maxLen);

    int itsSocketID = kNullSocketID;
    UInt32 itsLocalAddress = 0;
    UInt16 itsLocalPort = 0;
    // The kernel's running drop count as last read, and as last taken.
    UInt32 itsDrops = 0;
    UInt32 itsDropsTaken = 0;
    XReadiness itsReadiness;
    // Made by the first read; kept while the socket lives.
    std::unique_ptr<Batch> itsBatch;
};
