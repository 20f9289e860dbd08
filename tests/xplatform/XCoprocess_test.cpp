#include "XCoprocess.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TestSupport.h"
#include "support/ChildProcess.h"

namespace {

// Everything the descriptor gives until end of file (or the pseudo-
// terminal's EIO once its child is gone).
std::string ReadAll(XCoprocess& co) {
    std::string text;
    char buf[256];
    SInt32 got;
    while ((got = co.Read(buf, sizeof buf)) > 0) text.append(buf, size_t(got));
    return text;
}

// The children of this process, reaped or not, by process id. A run of
// the whole program keeps children that other suites started (the stack
// walk's symbol tool stays for the process's life), so a test compares
// with the children it began with.
std::set<pid_t> Children() {
    std::set<pid_t> pids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        pid_t pid;
        while (list >> pid) pids.insert(pid);
    }
    return pids;
}

TEST(XCoprocess, ChildEchoesOverTheSocketPairAndIsReapedOnClose) {
    const std::set<pid_t> before = Children();
    const char* argv[] = {"cat", nullptr};
    XCoprocess co;
    co.Open("/bin/cat", argv, FALSE);
    ASSERT_TRUE(co.IsOpen());
    pid_t child = co.GetCoprocessID();
    ASSERT_GT(child, 0);
    co.Write("hello");
    char buf[16] = {};
    ASSERT_EQ(co.Read(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    co.Close();
    EXPECT_FALSE(co.IsOpen());
    EXPECT_EQ(co.GetCoprocessID(), 0);
    EXPECT_EQ(kill(child, 0), -1) << "the child is gone and reaped";
    EXPECT_EQ(Children(), before);
}

TEST(XCoprocess, RefusesWhatIsNoExecutableFileBeforeStartingAnything) {
    const std::set<pid_t> before = Children();
    tqtest::TempDir dir;
    std::string plain = dir.File("plain");
    tqtest::WriteFileBytes(plain, "#!/bin/sh\n");
    chmod(plain.c_str(), 0644);
    std::string link = dir.File("link");
    ASSERT_EQ(symlink("/bin/cat", link.c_str()), 0);
    struct {
        std::string path;
        SInt32 code;
    } cases[] = {{dir.Path(), kErrParam}, {link, kErrParam}, {plain, kErrParam}, {dir.File("missing"), ENOENT}};
    for (const auto& c : cases) {
        const char* argv[] = {"x", nullptr};
        XCoprocess co;
        EXPECT_XTHROW(co.Open(c.path.c_str(), argv, FALSE), c.code);
        EXPECT_FALSE(co.IsOpen()) << c.path;
        EXPECT_EQ(Children(), before) << c.path;
    }
}

TEST(XCoprocess, ChildThatCannotExecuteIsEndOfFileAndStatusOne) {
    tqtest::TempDir dir;
    std::string bogus = dir.File("bogus");
    tqtest::WriteFileBytes(bogus, "no interpreter line, no machine code");
    chmod(bogus.c_str(), 0755);
    const char* argv[] = {"bogus", nullptr};
    XCoprocess co;
    co.Open(bogus.c_str(), argv, FALSE);
    ASSERT_TRUE(co.IsOpen());
    char buf[8];
    EXPECT_EQ(co.Read(buf, sizeof buf), 0);
    EXPECT_EQ(tqtest::WaitForExit(co.GetCoprocessID()), 1);
}

TEST(XCoprocess, StreamTalksLineByLineAndCloseEndsItOnce) {
    const std::set<pid_t> before = Children();
    const char* argv[] = {"cat", nullptr};
    XCoprocess co;
    co.Open("/bin/cat", argv, FALSE);
    FILE* stream = co.GetStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(co.GetStream(), stream);
    fputs("line one\n", stream);
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "line one\n");
    co.Close();
    EXPECT_FALSE(co.IsOpen());
    co.Close();
    EXPECT_FALSE(co.IsOpen());
    EXPECT_EQ(Children(), before);
}

// A child that neither answers nor ends at end of input: waiting for
// input gives up at its time, and CloseWithin kills and reaps it where
// Close would wait for ever; a child that ends in time is not killed.
TEST(XCoprocess, SilentChildIsWaitedForOnlyUntilItsTime) {
    const std::set<pid_t> before = Children();
    const char* argv[] = {"sleep", "600", nullptr};
    XCoprocess co;
    co.Open("/usr/bin/sleep", argv, FALSE, TRUE);
    ASSERT_TRUE(co.IsOpen());
    int type = 0;
    socklen_t len = sizeof type;
    ASSERT_EQ(getsockopt(co.GetDescriptor(), SOL_SOCKET, SO_TYPE, &type, &len), 0);
    EXPECT_EQ(type, SOCK_SEQPACKET);
    EXPECT_FALSE(co.WaitForInput(50));
    pid_t child = co.GetCoprocessID();
    co.CloseWithin(100);
    EXPECT_FALSE(co.IsOpen());
    EXPECT_EQ(co.GetCoprocessID(), 0);
    EXPECT_EQ(Children(), before);
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_FALSE(co.WaitForInput(50)) << "nothing open";

    // Ends a moment after its input: left to finish its last line.
    tqtest::TempDir dir;
    std::string line = "cat >/dev/null; sleep 0.2; echo ended > '" + dir.File("last") + "'";
    const char* script[] = {"sh", "-c", line.c_str(), nullptr};
    co.Open("/usr/bin/dash", script, FALSE);
    co.CloseWithin(60000);
    EXPECT_EQ(Children(), before);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("last")), "ended\n");
}

// Two handles on the two ends of a pair: what one sends the other receives.
struct Pair {
    Pair() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        sender.SetDescriptor(ends[0]);
        receiver.SetDescriptor(ends[1]);
    }
    XCoprocess sender;
    XCoprocess receiver;
};

TEST(XCoprocess, PassedDescriptorArrivesUsableWithItsText) {
    Pair pair;
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    pair.sender.SendFD("okay", udp);
    close(udp);
    char text[16];
    int fd = pair.receiver.ReceiveFD(text, sizeof text);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(text, "okay");
    struct stat info;
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    int type = 0;
    socklen_t len = sizeof type;
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len), 0);
    EXPECT_EQ(type, SOCK_DGRAM);
    close(fd);
}

TEST(XCoprocess, MessageWithoutDescriptorStillGivesItsTextCutToTheBuffer) {
    Pair pair;
    pair.sender.Write("error bind 98", 14);
    char text[32];
    EXPECT_EQ(pair.receiver.ReceiveFD(text, sizeof text), -1);
    EXPECT_STREQ(text, "error bind 98");
    // Five bytes fit: four characters and the NUL that replaces the fifth.
    pair.sender.Write("abcdefgh", 9);
    EXPECT_EQ(pair.receiver.ReceiveFD(text, 5), -1);
    EXPECT_STREQ(text, "abcd");
    // The peer's end is end of input: nothing received.
    pair.sender.Close();
    EXPECT_EQ(pair.receiver.ReceiveFD(text, sizeof text), -1);
}

TEST(XCoprocess, PseudoTerminalChildWritesWithoutNewlineMapping) {
    const std::set<pid_t> before = Children();
    const char* argv[] = {"echo", "over the terminal", nullptr};
    XCoprocess co;
    co.Open("/bin/echo", argv, TRUE);
    ASSERT_TRUE(co.IsOpen());
    // A terminal would turn the line feed into CR LF; the child switched
    // that off before it started.
    EXPECT_EQ(ReadAll(co), "over the terminal\n");
    co.Close();
    EXPECT_EQ(Children(), before);
}

// A co-process started by a parent that blocks and ignores signals (the
// daemon ignores SIGPIPE) still begins with none blocked or ignored, or it
// would never stop on SIGTERM.
TEST(XCoprocess, ChildBeginsWithEverySignalUnblockedAndDefault) {
    const std::set<pid_t> childrenBefore = Children();
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    auto oldPipe = signal(SIGPIPE, SIG_IGN);
    const char* argv[] = {"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status", nullptr};
    XCoprocess co;
    co.Open("/bin/grep", argv, FALSE);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    signal(SIGPIPE, oldPipe);
    ASSERT_TRUE(co.IsOpen());
    EXPECT_EQ(ReadAll(co), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    co.Close();
    EXPECT_EQ(Children(), childrenBefore);
}

// The terminal's Ctrl-C goes to every process of its foreground job. The
// program may need its co-process until it has stopped (the daemon's
// privileged helper opens its sockets while it stops): the child is none
// of that job and keeps answering.
TEST(XCoprocess, TheTerminalsInterruptToTheProgramsJobLeavesTheChildAnswering) {
    pid_t job = fork();
    if (job == 0) {
        // A process group of its own stands in for the terminal's job; the
        // program handles the interrupt (here by ignoring it).
        setpgid(0, 0);
        signal(SIGINT, SIG_IGN);
        const char* argv[] = {"cat", nullptr};
        XCoprocess co;
        co.Open("/bin/cat", argv, FALSE);
        if (!co.IsOpen()) _exit(2);
        auto answers = [&co](const std::string& text) {
            co.Write(text.c_str());
            char buf[16] = {};
            return co.WaitForInput(20000) && co.Read(buf, sizeof buf) == SInt32(text.size()) &&
                   std::string(buf, text.size()) == text;
        };
        // Once the child runs its program (which takes the interrupt's
        // default action), the interrupt; one whose default action ends a
        // process ends it before kill returns.
        if (!answers("running")) _exit(3);
        kill(0, SIGINT);
        _exit(answers("still there") ? 0 : 1);
    }
    ASSERT_GT(job, 0);
    int status = -1;
    ASSERT_EQ(waitpid(job, &status, 0), job);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the interrupt ended the co-process: " << status;
}

}  // namespace
