// RADIUS devices against freeradius on 127.0.0.1:11812 (its own site
// file), and against a server of the test's own on loopback for the replies
// freeradius does not give (a challenge, a short packet).
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "RadiusMessage.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "XApplicationFlags.h"
#include "support/DatagramProbeFixture.h"
#include "FreeRadiusPeer.h"
#include "support/SocketTestSupport.h"

namespace {

using tqtest::ProbeParams;

constexpr UInt16 kRadiusPort = 11812;
// The freeradius config, the devices and SignedReply all use this one secret, so a mismatch arises
// only where a test passes another on purpose.
const char* const kSecret = "probe-s3cr3t";

class RADIUSRouterPeer : public tqtest::DatagramProbeFixture {
protected:
    void SetUp() override { SetUpProbes(); }
    CRADIUSRouter* AddRADIUS(UInt16 port, const ProbeParams& params) {
        return AddProbe<CRADIUSRouter>("127.0.0.1", kRADIUS, port, params);
    }
};

TEST_F(RADIUSRouterPeer, FreeradiusJudgesUserPasswordAndSecret) {
    TQ_REQUIRE_TOOL("freeradius");
    tqtest::TempDir dir;
    // The 40-byte password exceeds one 16-byte block of User-Password hiding: it is padded to 48
    // bytes, three blocks, each chained on the one before.
    std::string conf = tqtest::WriteFreeRadiusConfig(dir, kRadiusPort, kSecret,
                                                     {{"nemo", "arctangent"}, {"longer", std::string(40, 'p')}});
    tqtest::PeerProcess radius({"freeradius", "-X", "-f", "-d", conf});
    // The devices send as soon as they are turned, so the server must be listening first.
    ASSERT_TRUE(radius.WaitForOutput("Ready to process requests", 10000)) << radius.Output();

    CRADIUSRouter* okay = AddRADIUS(kRadiusPort, {{"Shared Secret", kSecret}, {"User Name", "nemo"}, {"Password", "arctangent"}});
    CRADIUSRouter* longer = AddRADIUS(kRadiusPort, {{"Shared Secret", kSecret}, {"User Name", "longer"}, {"Password", std::string(40, 'p')}});
    CRADIUSRouter* rejected = AddRADIUS(kRadiusPort, {{"Shared Secret", kSecret}, {"User Name", "nemo"}, {"Password", "arctangenT"}});
    CRADIUSRouter* foreign = AddRADIUS(kRadiusPort, {{"Shared Secret", "not-the-secret"}, {"User Name", "nemo"}, {"Password", "arctangent"}});
    tqtest::CapturingDebug debug;
    gDebugFlags = 0xFFFF;
    // Ends early once all four devices are up. A timeout is not fatal here; the loop below then
    // shows which device failed.
    Turn(0, 5000, [&] {
        for (CRADIUSRouter* d : {okay, longer, rejected, foreign})
            if (d->GetStatus() != kNodeUp) return false;
        return true;
    });
    gDebugFlags = 0;
    // Up means only that a reply came back. Even the rejected and the foreign device are up, and
    // the verdict on the login is in the threshold level and reason.
    for (CRADIUSRouter* d : {okay, longer, rejected, foreign}) EXPECT_EQ(d->GetStatus(), kNodeUp) << radius.Output();
    EXPECT_EQ(okay->GetThreshLevel(), kThresholdOkay);
    EXPECT_EQ(longer->GetThreshLevel(), kThresholdOkay) << "a password of three blocks";
    EXPECT_EQ(rejected->GetThreshLevel(), kThresholdWarning);
    EXPECT_EQ(rejected->GetThreshReasonCode(), CRADIUSRouter::kReasonRejected);
    EXPECT_EQ(Reason(rejected), "[RADIUS] Access rejected for user \"nemo\". Check user name and password.");
    // The server signs its reply with its own secret, so a device holding another one computes a
    // different digest. That outranks whatever the reply says: an alarm, not the warning of a
    // rejection.
    EXPECT_EQ(foreign->GetThreshLevel(), kThresholdAlarm);
    EXPECT_EQ(foreign->GetThreshReasonCode(), CRADIUSRouter::kReasonNotAuthentic);
    EXPECT_EQ(Reason(foreign),
              "[RADIUS] Cannot verify the authenticity of the response. Check the shared secret.");
    // Neither secret nor password reaches the debug output or a printout.
    for (const std::string& secret : {std::string(kSecret), std::string("not-the-secret"), std::string("arctangent")}) {
        EXPECT_EQ(debug.itsText.find(secret), std::string::npos) << secret;
        for (CRADIUSRouter* d : {okay, rejected, foreign}) EXPECT_EQ(LongInfo(d).find(secret), std::string::npos);
    }
    // Without this, the searches above would also pass on an empty capture.
    EXPECT_NE(debug.itsText.find("Send RADIUS request"), std::string::npos) << "the debug output was on";

    // Without "Password" only the user name goes out.
    CRADIUSRouter* bare = AddRADIUS(kRadiusPort, {{"Shared Secret", kSecret}, {"User Name", "nobody-here"}});
    Turn(100, 5000, [&] { return bare->GetStatus() == kNodeUp; });
    EXPECT_EQ(bare->GetStatus(), kNodeUp);
    std::string log = radius.Output();
    size_t request = log.find("User-Name = \"nobody-here\"");
    ASSERT_NE(request, std::string::npos) << log;
    // The server's output starts its lines with a request number in parentheses, so the next "("
    // ends this request's attribute list. If there is none, end is npos and substr runs to the end
    // of the log.
    size_t end = log.find("(", request);
    EXPECT_EQ(log.substr(request, end - request).find("User-Password"), std::string::npos) << log.substr(request);
    // Shows that the server does print this attribute, so its absence above means something.
    EXPECT_NE(log.find("User-Password"), std::string::npos) << "the other requests carried one";
}

std::string MD5(const std::string& bytes) {
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    // The explicit length keeps zero bytes, which a digest may contain.
    return std::string(reinterpret_cast<char*>(digest), 16);
}

// A reply to request of `code`, signed with the secret (RFC 2865 section 3).
std::string SignedReply(const std::string& request, UInt8 code, const std::string& secret) {
    // Code, the request's identifier, then the length 0x0014 = 20, a bare header without
    // attributes. The count of 2 is needed because the literal begins with a zero byte.
    std::string reply = std::string(1, char(code)) + request[1] + std::string("\0\x14", 2);
    // The digest covers the reply's first 4 bytes, the request's authenticator (bytes 4 to 19) and
    // the secret. The request must therefore hold at least 20 bytes, which the caller asserts.
    return reply + MD5(reply + request.substr(4, 16) + secret);
}

TEST_F(RADIUSRouterPeer, AChallengeWarnsAShortReplyAlarmsAndOverlongParametersAreNeverSent) {
    tqtest::PlainUDP server;
    struct Case {
        const char* what;
        UInt8 code;
        size_t cut;  // bytes of the signed reply sent; 0: all
        ThresholdLevel level;
        SInt16 reason;
    };
    // The accept is the control: it shows that SignedReply's signature is taken, so the other two
    // results come from the code and the cut. 12 bytes end inside the 20-byte header.
    const Case cases[] = {
        {"challenge", kRadiusAccessChallenge, 0, kThresholdWarning, CRADIUSRouter::kReasonChallenged},
        {"accept", kRadiusAccessAccept, 0, kThresholdOkay, 0},
        {"short", kRadiusAccessAccept, 12, kThresholdAlarm, CRADIUSRouter::kReasonTooShort},
    };
    // Runs on through both loops, so time never goes back for the devices added later.
    UInt32 tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRADIUSRouter* d = AddRADIUS(server.Port(), {{"Shared Secret", kSecret}, {"User Name", "nemo"}});
        Turn(tick, 0);
        UInt16 port = 0;
        // Also yields the port the request came from, where the reply has to go.
        std::string request = server.ReceiveFrom(nullptr, &port, 2000);
        ASSERT_GE(request.size(), 20u);
        // The identifier is one byte on the wire, so both sides are compared as UInt8.
        EXPECT_EQ(UInt8(request[1]), UInt8(d->GetPacketHistory().GetCurrentID()));
        std::string reply = SignedReply(request, c.code, kSecret);
        if (c.cut) reply.resize(c.cut);
        server.SendTo(port, reply);
        Turn(tick += 10, 2000, [&] { return d->GetStatus() == kNodeUp; });
        EXPECT_EQ(d->GetStatus(), kNodeUp);
        EXPECT_EQ(d->GetThreshLevel(), c.level);
        EXPECT_EQ(d->GetThreshReasonCode(), c.reason);
        if (c.reason == CRADIUSRouter::kReasonChallenged) {
            EXPECT_EQ(Reason(d), "[RADIUS] Access challenged for user \"nemo\".");
        }
        // Each case starts with a new device, and the old one must not send to the server they
        // share.
        CObject::ForgetCObject(&d);
    }

    // A password over 128 bytes or a user name over 253: nothing is built
    // or sent, the device is down with its reason.
    for (const ProbeParams& params :
         {ProbeParams{{"Shared Secret", kSecret}, {"User Name", "nemo"}, {"Password", std::string(129, 'p')}},
          ProbeParams{{"Shared Secret", kSecret}, {"User Name", std::string(254, 'u')}}}) {
        CRADIUSRouter* d = AddRADIUS(server.Port(), params);
        tqtest::CapturingDebug debug;
        Turn(tick += 10, 100);
        EXPECT_EQ(d->GetStatus(), kNodeDown);
        EXPECT_EQ(d->GetThreshReasonCode(), CRADIUSRouter::kReasonParameters);
        // One text serves both cases, so the overlong user name is also reported with the
        // password's limit in it.
        EXPECT_NE(Reason(d).find("longer than 128"), std::string::npos) << Reason(d);
        // An empty string means that no datagram arrived within the wait.
        EXPECT_EQ(server.ReceiveFrom(nullptr, nullptr, 100), "");
        EXPECT_EQ(debug.itsText.find(std::string(129, 'p')), std::string::npos);
        // Overlong parameters are the user's error and must not be recorded as a bug in the
        // program.
        EXPECT_EQ(tqtest::RecordedBugReports().size(), 0u);
        CObject::ForgetCObject(&d);
    }
}

}  // namespace
