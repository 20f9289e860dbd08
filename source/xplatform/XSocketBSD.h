// What the BSD datagram sockets (UDP, DDP, ICMP) share: building IPv4
// socket addresses, one non-blocking receive with the kernel's time stamp,
// a batch of them in one call, one read of the error queue, and making a
// descriptor non-blocking.
#pragma once

// errqueue.h uses timespec without declaring it.
#include <time.h>

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include "XDateTime.h"

// A zeroed IPv4 socket address with the family, the port and the address
// (host order in, network order stored).
void MakeAddress(sockaddr_in* sa, UInt32 addr, UInt16 port = 0);

// One recvmsg without flags (retried after a signal) into the pieces,
// with the sender into `from` and the kernel's SCM_TIMESTAMP record, when
// there is one, into `*when` (cleared otherwise). Returns the length
// received, or minus the error number; `*flags` gets the message flags
// (MSG_TRUNC, MSG_CTRUNC). With `drops` given and SO_RXQ_OVFL on, the
// kernel's count of datagrams the socket has dropped for want of room goes
// there (left alone when the record is missing).
SInt32 XReceiveDatagram(int fd, void* from, socklen_t fromLen, iovec* pieces, int count, XTimeStamp* when,
                        int* flags, UInt32* drops = nullptr);

// Room for the kernel's records of one datagram: the time stamp, the drop
// count and whatever else the kernel adds.
constexpr size_t kDatagramRecordBytes = CMSG_SPACE(sizeof(timeval)) + CMSG_SPACE(sizeof(UInt32)) + 64;

// The records of a datagram received into `msg`, as XReceiveDatagram
// reads them: the SCM_TIMESTAMP record into `*when` (cleared when there is
// none) and, with `drops` given, the SO_RXQ_OVFL count (left alone when
// there is none).
void XReadDatagramRecords(const msghdr& msg, XTimeStamp* when, UInt32* drops);

// One recvmmsg without flags or time-out (retried after a signal) into
// `count` prepared messages: the number received, each with its length in
// msg_len and its flags, sender and records in msg_hdr; or minus the error
// number when none was. A non-blocking socket gives what is waiting, up to
// `count`.
SInt32 XReceiveDatagrams(int fd, mmsghdr* msgs, unsigned count);

// Reads one report from a socket's error queue (IP_RECVERR on), without
// waiting: true with the original destination of the datagram it reports
// in `*destination` and the IP_RECVERR record in `*report` (all zero,
// error number 0, when the report came without one). False when the queue
// is empty.
Boolean XReceiveErrorReport(int fd, sockaddr_in* destination, sock_extended_err* report);

// Adds O_NONBLOCK; 0 or the error number.
SInt32 XMakeNonBlocking(int fd);
