/*
 * Runs masters, workers and clients of XSocketUNIX against each other in a single thread, over
 * socket files in a temporary folder made for each test. The first Listen on a path makes a master
 * and later ones on the same path make workers. A client's Open succeeds while its connection is
 * still queued; the master's IsConnected then accepts it and passes it to a worker, so the master
 * must be polled before a worker is expected to be connected. The remaining tests cover what
 * already stands at the path, failing connects and the length limit.
 */
#include "XSocketUNIX.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "TestSupport.h"

namespace {

// Does a single Read of at most 64 bytes. Zero and negative results both become an empty string,
// so a caller cannot tell the peer's end from an error.
std::string ReadSome(XSocketUNIX& sock) {
    char buf[64];
    SInt32 got = sock.Read(buf, sizeof buf);
    return std::string(buf, size_t(got > 0 ? got : 0));
}

TEST(XSocketUNIX, ClientAndWorkerTalkThroughTheMastersPath) {
    tqtest::TempDir dir;
    std::string path = dir.File("control");
    XSocketUNIX master, worker, client;
    master.Listen(path.c_str());
    worker.Listen(path.c_str());
    EXPECT_EQ(master.GetState(), XSocketUNIX::kListenMaster);
    EXPECT_EQ(worker.GetState(), XSocketUNIX::kListenWorker);
    EXPECT_TRUE(master.IsListening());
    EXPECT_TRUE(worker.IsListening());
    EXPECT_FALSE(worker.IsConnected(0));

    client.Open(path.c_str());
    EXPECT_EQ(client.GetState(), XSocketUNIX::kSocketConnected);
    EXPECT_FALSE(master.IsConnected(5));  // hands the connection over, stays a master
    // The worker became connected through the master's call above; its own zero time-out leaves no
    // time to wait for a client.
    EXPECT_TRUE(worker.IsConnected(0));
    EXPECT_FALSE(worker.IsListening());

    // The counts include the terminating zero: "tq-sleep" has 8 letters and is sent as 9 bytes.
    // The expected strings are built with the same counts, so the zero is compared as well.
    client.Write("tq-sleep", 9);
    EXPECT_EQ(ReadSome(worker), std::string("tq-sleep", 9));
    worker.Write("tq-sleeping", 12);
    EXPECT_EQ(ReadSome(client), std::string("tq-sleeping", 12));
    worker.Close();
    EXPECT_EQ(ReadSome(client), "");  // the peer's end
    EXPECT_EQ(worker.GetState(), XSocketUNIX::kSocketClosed);

    master.Close();
    EXPECT_FALSE(XSocketUNIX::Exists(path.c_str())) << "the master removes its socket file";
}

TEST(XSocketUNIX, WorkersAreServedNewestFirstAndUnwantedConnectionsClosed) {
    tqtest::TempDir dir;
    std::string path = dir.File("control");
    XSocketUNIX master, older, newer;
    master.Listen(path.c_str());
    older.Listen(path.c_str());
    newer.Listen(path.c_str());

    XSocketUNIX first, second, third;
    first.Open(path.c_str());
    // Polled after each Open, so that each client is matched with a worker before the next one
    // arrives.
    master.IsConnected(5);
    EXPECT_TRUE(newer.IsConnected(0));
    EXPECT_FALSE(older.IsConnected(0));
    second.Open(path.c_str());
    master.IsConnected(5);
    EXPECT_TRUE(older.IsConnected(0));

    // Each client sends a different byte, which shows which worker holds which connection: the
    // first client reached the newer worker, the second the older.
    first.Write("1", 1);
    second.Write("2", 1);
    EXPECT_EQ(ReadSome(newer), "1");
    EXPECT_EQ(ReadSome(older), "2");

    // No worker waits: accepted and closed at once.
    third.Open(path.c_str());
    EXPECT_FALSE(master.IsConnected(5));
    // The client's Open worked because the connection was queued; only reading shows that the
    // master closed it.
    EXPECT_EQ(ReadSome(third), "");
    // Nothing pending: a zero time-out only looks.
    EXPECT_FALSE(master.IsConnected(0));
}

TEST(XSocketUNIX, FirstListenerReplacesAStaleSocketFile) {
    tqtest::TempDir dir;
    std::string path = dir.File("control");
    // The socket file of an earlier run that ended without removing it.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
    // Closing a bound socket does not remove its file, so the path stays occupied with nobody
    // listening, and a plain bind there would fail with EADDRINUSE.
    close(stale);
    ASSERT_TRUE(XSocketUNIX::Exists(path.c_str()));
    XSocketUNIX master, worker, client;
    master.Listen(path.c_str());
    worker.Listen(path.c_str());
    client.Open(path.c_str());
    master.IsConnected(5);
    EXPECT_TRUE(worker.IsConnected(0));
}

// Only a stale socket is removed: a file that stands at the path is left
// alone and the listener fails instead.
TEST(XSocketUNIX, ListenerNeverRemovesWhatIsNoSocket) {
    tqtest::TempDir dir;
    std::string path = dir.File("control");
    tqtest::WriteFileBytes(path, "keep me");
    XSocketUNIX master;
    // Without this flag the test would also pass if Listen threw nothing, as the check of the code
    // sits in the handler.
    bool thrown = false;
    try {
        master.Listen(path.c_str());
    } catch (const XPlatform_Exception& e) {
        thrown = true;
        EXPECT_EQ(e.code, EADDRINUSE);
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(tqtest::ReadFileBytes(path), "keep me");
}

TEST(XSocketUNIX, ConnectFailuresAreThrownAndExistsSeesTheEntryItself) {
    tqtest::TempDir dir;
    std::string missing = dir.File("missing");
    XSocketUNIX client;
    EXPECT_XTHROW(client.Open(missing.c_str()), ENOENT);
    // A failed Open leaves the object in its initial state, not half connected.
    EXPECT_EQ(client.GetState(), XSocketUNIX::kSocketInited);
    EXPECT_FALSE(XSocketUNIX::Exists(missing.c_str()));

    std::string plain = dir.File("plain");
    tqtest::WriteFileBytes(plain, "");
    XSocketUNIX refused;
    // On Linux, connecting to an existing file that is no socket gives ECONNREFUSED, while a
    // missing one gives ENOENT.
    EXPECT_XTHROW(refused.Open(plain.c_str()), ECONNREFUSED);
    EXPECT_TRUE(XSocketUNIX::Exists(plain.c_str()));

    std::string dangling = dir.File("dangling");
    ASSERT_EQ(symlink(missing.c_str(), dangling.c_str()), 0);
    // The link's target is missing, so a check that followed links would answer false here.
    EXPECT_TRUE(XSocketUNIX::Exists(dangling.c_str()));
    EXPECT_ASSERTION(XSocketUNIX::Exists(nullptr), "path");
}

TEST(XSocketUNIX, PathMustFitTheAddress) {
    // With Linux's 108-byte sun_path, longest has 107 characters and leaves room for the
    // terminating zero, while tooLong has 108 and does not.
    std::string longest(sizeof(sockaddr_un::sun_path) - 1, 'x');
    std::string tooLong(sizeof(sockaddr_un::sun_path), 'x');
    XSocketUNIX client;
    EXPECT_ASSERTION(client.Open(("/" + tooLong).c_str()), "strlen(path) < sizeof(unaddr->sun_path)");
    XSocketUNIX listener;
    EXPECT_ASSERTION(listener.Listen(("/" + tooLong).c_str()), "strlen(path) < sizeof(unaddr->sun_path)");
    // The longest path that fits gets as far as the system.
    XSocketUNIX fits;
    // The slash takes the place of one dropped character, keeping the length at 107. ENOENT comes
    // from the system, which shows that the length check let the path through.
    EXPECT_XTHROW(fits.Open(tqtest::Cat("/", longest.substr(1)).c_str()), ENOENT);
}

}  // namespace
