// A raw IPv4 ICMP socket, non-blocking, with kernel receive time stamps.
//
// The descriptor always comes from the privileged helper (OpenPrivileged):
// the program itself never holds the privilege to make one, and the
// unprivileged ICMP datagram socket is no substitute, because the kernel
// rewrites its echo identifier, which is how replies are told apart. A
// raw socket sees every ICMP message that reaches the host; telling ours
// from the rest is the caller's business.
//
// Open raises the helper's negative result (-1 without a helper) or the
// system error number and leaves the socket closed. Send writes failures
// to the debug output only. Receive returns the whole IP datagram (IP
// header first), -1 when nothing is waiting, kDropped for a datagram too
// big for the buffer (with a debug line); other receive errors are raised.
// Added to the main loop's wait with GetReadiness, the socket is read only
// while that wait says a message or an error may be there, and not again
// in the same turn once a read found nothing.
#pragma once

#include "XTypes.h"
#include "XWaitSet.h"

struct XTimeStamp;

class XSocketICMP {
public:
    // Not 0: a daemon whose standard input is closed gets descriptor 0 for
    // its first socket.
    static constexpr int kNullSocketID = -1;
    enum : SInt32 { kNothingWaiting = -1, kDropped = -2 };
    // The receive buffer Open asks for.
    static constexpr int kReceiveBufferBytes = 4 << 20;

    XSocketICMP() = default;
    ~XSocketICMP();
    XSocketICMP(const XSocketICMP&) = delete;
    XSocketICMP& operator=(const XSocketICMP&) = delete;

    void Open();
    // 0 and a raw ICMP descriptor from the privileged helper, or its
    // negative result.
    static SInt32 OpenPrivileged(int* fd);
    void Close();
    void Send(UInt32 addr, const void* data, UInt16 len);
    SInt32 Receive(UInt32* addr, void* data, SInt32 maxLen, XTimeStamp* when);
    UInt32 GetLocalAddress();
    int GetSocketID() const { return itsSocketID; }
    XReadiness* GetReadiness() { return &itsReadiness; }

private:
    int itsSocketID = kNullSocketID;
    XReadiness itsReadiness;
};
