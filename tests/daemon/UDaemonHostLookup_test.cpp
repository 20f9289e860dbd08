// The daemon's host-name lookup never waits: it answers "try again" until
// its worker is done, then the result once.
#include "UDaemonHostLookup.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "TestPeers.h"
#include "XGetAddrInfoIP.h"
#include "TestSupport.h"

namespace {

// The threads of this process, as the kernel counts them.
long CountThreads() {
    namespace fs = std::filesystem;
    return long(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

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
    XGetAddrInfoIP::JoinWorkers(60 * 60);  // an earlier test's
    const long threadsBefore = CountThreads();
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
    // Forgotten workers run on inside the resolver; joined, as the daemon
    // joins them at its exit, every one of them has ended, so no resolver
    // state of their threads outlives the process's leak check.
    EXPECT_TRUE(XGetAddrInfoIP::JoinWorkers(60 * 60));
    EXPECT_EQ(XGetAddrInfoIP::CountLiveBlocks(), 0);
    EXPECT_LE(CountThreads(), threadsBefore);
}

}  // namespace
