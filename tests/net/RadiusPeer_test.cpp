// RADIUS messages against freeradius on loopback: an access request built
// here is answered with an authentic Access-Accept for the right password
// (of one 16-byte block, of several, and of the longest, 128 bytes) and an
// Access-Reject for a wrong one, and a reply checked with another shared
// secret is not authentic.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RadiusMessage.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "FreeRadiusPeer.h"
#include "support/SocketTestSupport.h"

using tqtest::MakeP;

namespace {

const char* const kSecret = "s3cr3t-shared";
// Passwords hidden in more than one block: the second block's mask comes
// from the first hidden block.
const std::pair<const char*, std::string> kLongPasswords[] = {
    {"seventeen", "seventeen-bytes-p"},
    {"forty", "a password of forty bytes, three blocks!"},
    {"longest", std::string(127, 'x') + "y"},
};

// freeradius with one client (127.0.0.1) and the users "nemo" ("arctangent")
// and those of kLongPasswords.
std::string WriteConfig(const tqtest::TempDir& dir, UInt16 port) {
    std::vector<std::pair<std::string, std::string>> users{{"nemo", "arctangent"}};
    for (const auto& [user, password] : kLongPasswords) users.emplace_back(user, password);
    return tqtest::WriteFreeRadiusConfig(dir, port, kSecret, users);
}

struct Exchange {
    std::string reply;
    UInt8 requestAuth[16];
};

Exchange Ask(tqtest::PlainUDP& client, UInt16 port, UInt8 id, const std::string& password,
             const std::string& user = "nemo") {
    RadiusMessage request;
    request.SetID(id);
    request.SetAuthRandom();
    request.AddAttributeString(kRadiusAttrUserName, MakeP(user).data());
    request.AddAttributePassword(kRadiusAttrUserPassword, MakeP(password).data(), MakeP(kSecret).data());
    Exchange e;
    request.GetAuth(e.requestAuth);
    client.SendTo(port, std::string(reinterpret_cast<const char*>(request.GetBuffer()), size_t(request.GetSize())));
    e.reply = client.ReceiveFrom(nullptr, nullptr, 5000);
    return e;
}

}  // namespace

TEST(RadiusPeer, AcceptRejectAndForeignSecret) {
    TQ_REQUIRE_TOOL("freeradius");
    tqtest::TempDir dir;
    UInt16 port = tqtest::FreeUdpPort();
    std::string confDir = WriteConfig(dir, port);
    tqtest::PeerProcess radius({"freeradius", "-X", "-f", "-d", confDir});
    ASSERT_TRUE(radius.WaitForOutput("Ready to process requests", 10000)) << radius.Output();

    tqtest::PlainUDP client;
    Exchange good = Ask(client, port, 7, "arctangent");
    ASSERT_GE(good.reply.size(), 20u) << radius.Output();
    RadiusMessage accept(good.reply.data(), SInt32(good.reply.size()));
    EXPECT_EQ(accept.GetCode(), kRadiusAccessAccept);
    EXPECT_EQ(accept.GetID(), 7);
    EXPECT_TRUE(accept.IsResponseAuthentic(good.requestAuth, MakeP(kSecret).data()));
    EXPECT_FALSE(accept.IsResponseAuthentic(good.requestAuth, MakeP("another-secret").data()));

    Exchange bad = Ask(client, port, 8, "arctangenT");
    ASSERT_GE(bad.reply.size(), 20u) << radius.Output();
    RadiusMessage reject(bad.reply.data(), SInt32(bad.reply.size()));
    EXPECT_EQ(reject.GetCode(), kRadiusAccessReject);
    EXPECT_EQ(reject.GetID(), 8);
    EXPECT_TRUE(reject.IsResponseAuthentic(bad.requestAuth, MakeP(kSecret).data()));

    // Passwords of several blocks, each accepted, and refused with its last
    // byte wrong (only the last block differs).
    UInt8 id = 20;
    for (const auto& [user, password] : kLongPasswords) {
        Exchange good = Ask(client, port, ++id, password, user);
        ASSERT_GE(good.reply.size(), 20u) << user << "\n" << radius.Output();
        RadiusMessage accept(good.reply.data(), SInt32(good.reply.size()));
        EXPECT_EQ(accept.GetCode(), kRadiusAccessAccept) << user;
        EXPECT_TRUE(accept.IsResponseAuthentic(good.requestAuth, MakeP(kSecret).data())) << user;
        std::string wrong = password;
        wrong.back() ^= 1;
        Exchange bad = Ask(client, port, ++id, wrong, user);
        ASSERT_GE(bad.reply.size(), 20u) << user;
        EXPECT_EQ(RadiusMessage(bad.reply.data(), SInt32(bad.reply.size())).GetCode(), kRadiusAccessReject) << user;
    }
}
