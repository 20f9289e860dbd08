// What the BSD datagram sockets (UDP, DDP, ICMP) share: building IPv4
// socket addresses, one non-blocking receive with the kernel's time stamp,
// and making a descriptor non-blocking.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "XDateTime.h"

// A zeroed IPv4 socket address with the family, the port and the address
// (host order in, network order stored).
void MakeAddress(sockaddr_in* sa, UInt32 addr, UInt16 port = 0);

// One recvmsg without flags (retried after a signal) into the pieces,
// with the sender into `from` and the kernel's SCM_TIMESTAMP record, when
// there is one, into `*when` (cleared otherwise). Returns the length
// received, or minus the error number; `*flags` gets the message flags
// (MSG_TRUNC, MSG_CTRUNC).
SInt32 XReceiveDatagram(int fd, void* from, socklen_t fromLen, iovec* pieces, int count, XTimeStamp* when,
                        int* flags);

// Adds O_NONBLOCK; 0 or the error number.
SInt32 XMakeNonBlocking(int fd);
