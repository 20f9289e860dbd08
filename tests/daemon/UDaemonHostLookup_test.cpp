// The daemon's host-name lookup never waits: it answers "try again" until
// its worker is done, then the result once.
#include "UDaemonHostLookup.h"

#include <chrono>
#include <thread>

#include "TestPeers.h"
#include "XGetAddrInfoIP.h"
#include "TestSupport.h"

namespace {

SInt32 LookUpUntilDone(const std::string& name, UInt32* address, std::string* canonical) {
    for (int i = 0; i < 3000; ++i) {
        std::vector<unsigned char> text = tqtest::MakeP(name);
        text.resize(256);
        SInt32 result = UDaemonHostLookup::LookupAddr(text.data(), address);
        if (result != -23044) {
            *canonical = tqtest::P(text.data());
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -23044;
}

TEST(UDaemonHostLookup, AnswersTryAgainUntilTheWorkerIsDone) {
    // In a namespace of the test's own, so that no name asked here leaves
    // the machine ("localhost" comes from the hosts file).
    tqtest::NetNamespace ns("lookup");
    ASSERT_TRUE(ns.Ok());
    tqtest::EnterNetns inside(ns);
    ASSERT_TRUE(inside.Ok());
    UInt32 address = 1;
    std::string canonical;
    // A dotted quad needs no worker.
    std::vector<unsigned char> dotted = tqtest::MakeP("10.1.2.3");
    EXPECT_EQ(UDaemonHostLookup::LookupAddr(dotted.data(), &address), 0);
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(UDaemonHostLookup::CountPending(), 0);

    std::vector<unsigned char> name = tqtest::MakeP("localhost");
    name.resize(256);
    EXPECT_EQ(UDaemonHostLookup::LookupAddr(name.data(), &address), -23044);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(UDaemonHostLookup::CountPending(), 1);
    EXPECT_EQ(LookUpUntilDone("localhost", &address, &canonical), 0);
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(canonical, "localhost");
    EXPECT_EQ(UDaemonHostLookup::CountPending(), 0);  // taken: the next one asks afresh

    // Past the limit, further names wait without starting a worker.
    for (int i = 0; i < UDaemonHostLookup::kMaxPending + 5; ++i) {
        std::vector<unsigned char> n = tqtest::MakeP("host" + std::to_string(i) + ".invalid");
        EXPECT_EQ(UDaemonHostLookup::LookupAddr(n.data(), &address), -23044);
    }
    EXPECT_EQ(UDaemonHostLookup::CountPending(), UDaemonHostLookup::kMaxPending);
    UDaemonHostLookup::Forget();
    EXPECT_EQ(UDaemonHostLookup::CountPending(), 0);
    // Forgotten workers run on inside the resolver; the test ends only once
    // they are back, so no resolver state of theirs outlives the process's
    // leak check.
    for (int i = 0; i < 1000 && XGetAddrInfoIP::CountLiveBlocks() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // their threads end after the block
}

}  // namespace
