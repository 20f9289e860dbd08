// Whether the datagram a socket received last is SNMP.
#include <cstring>

#include "CSocket.h"
#include "TestSupport.h"
#include "UMIB.h"

namespace {

class HeldDatagram : public CSocket {
public:
    void IHeldDatagram(SocketType type, UInt16 portOrType, const char* bytes, SInt32 n) {
        ISocket(16, type);
        memcpy(itsPkt, bytes, size_t(n));
        itsPktLen = n;
        itsPktType = portOrType;
    }

protected:
    ~HeldDatagram() override = default;
};

TEST(UMIBSocket, SNMPByPortBytesOrDDPType) {
    struct Case {
        CSocket::SocketType type;
        UInt16 portOrType;
        const char* bytes;
        SInt32 n;
        bool snmp;
    } cases[] = {
        {CSocket::kIPUDPSocket, 161, "xyz", 3, true},      // any content from the agent port
        {CSocket::kIPUDPSocket, 161, "", 0, true},
        {CSocket::kIPUDPSocket, 5000, "\x30\x01\x00", 3, true},
        {CSocket::kIPUDPSocket, 5000, "\x30\x01", 2, false},
        {CSocket::kIPUDPSocket, 5000, "\x31\x01\x00", 3, false},
        {CSocket::kATDDPSocket, 8, "", 0, true},
        {CSocket::kATDDPSocket, 2, "\x30\x01\x00", 3, false},
        {CSocket::kIPICMPSocket, 161, "\x30\x01\x00", 3, false},
    };
    for (const Case& c : cases) {
        HeldDatagram* sock = New<HeldDatagram>(&HeldDatagram::IHeldDatagram, c.type, c.portOrType, c.bytes, c.n);
        EXPECT_EQ(bool(UMIB::IsSNMPType(sock)), c.snmp) << c.type << " " << c.portOrType << " " << c.n;
        CObject::ForgetCObject(&sock);
    }
    EXPECT_FALSE(UMIB::IsSNMPType(static_cast<CSocket*>(nullptr)));
}

}  // namespace
