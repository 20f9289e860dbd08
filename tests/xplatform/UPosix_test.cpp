/*
 * Tests the UPosix wrappers against what system tools such as id and stat report, and checks the
 * ids, descriptors, signals and environment that a launched program starts with. Steps that change
 * ids, groups, signals or standard descriptors run in a lambda under RunInChild, so the test
 * process keeps its own. The lambda's return value comes back as exitCode and what is printed as
 * output; a distinct number for each failing step tells where it stopped. The launch tests mostly
 * run a small Python script that prints its own state, and compare that text. The open-file limit
 * test works on the test process itself and puts the old limit back at its end.
 */
#include "UPosix.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TestSupport.h"
#include "support/ChildProcess.h"

namespace {

const char* const kPython = "/usr/bin/python3";
// Used as a group id too. The expected texts below spell out 65534, so they must change together
// with this value.
constexpr uid_t kNobodyUid = 65534;

bool RunsAsRoot() { return geteuid() == 0; }

// Tool output ends in a newline, so "640\n" becomes "640". The empty test comes first because
// back() on an empty string is undefined.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

TEST(UPosix, LooksUpUsersAndGroupsAsTheSystemDoes) {
    struct passwd* nobody = UPosix::Getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(std::to_string(nobody->pw_uid), Trim(tqtest::RunOracle("id -u nobody")));
    struct passwd* root = UPosix::Getpwuid(0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->pw_name, "root");
    struct group* group0 = UPosix::Getgrgid(0);
    ASSERT_NE(group0, nullptr);
    // The name is copied because C library group lookups may reuse one static buffer, which the
    // lookup by name could overwrite.
    std::string name0 = group0->gr_name;
    struct group* byName = UPosix::Getgrnam(name0.c_str());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->gr_gid, 0u);
    EXPECT_EQ(UPosix::Getpwnam("tq-no-such-user"), nullptr);
    EXPECT_EQ(UPosix::Getgrnam("tq-no-such-group"), nullptr);
    // A null name is a caller's mistake and asserts, while an unknown name is an ordinary answer,
    // nullptr.
    EXPECT_ASSERTION(UPosix::Getpwnam(nullptr), "name");
    EXPECT_ASSERTION(UPosix::Getgrnam(nullptr), "name");
}

TEST(UPosix, GroupMembershipCoversEffectiveAndSupplementaryGroups) {
    if (!RunsAsRoot()) GTEST_SKIP() << "needs root to change the group list";
    auto result = tqtest::RunInChild([] {
        // With the supplementary list empty, the next check can succeed only through the effective
        // group id.
        if (setgroups(0, nullptr) != 0) return 10;
        if (!UPosix::IsGroupMember(getegid())) return 11;  // even with no supplementary groups
        if (UPosix::IsGroupMember(4242)) return 12;
        // 4243, asked for below, lies between the two listed ids, so only an exact match gives the
        // right answers.
        gid_t list[] = {4242, 4244};
        if (setgroups(2, list) != 0) return 13;
        if (!UPosix::IsGroupMember(4242) || !UPosix::IsGroupMember(4244)) return 14;
        if (UPosix::IsGroupMember(4243)) return 15;
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(UPosix, ErrorTexts) {
    // An argument of 0 stands for the current errno, here EACCES; any other number, like ENOENT
    // below, is looked up itself and errno does not matter.
    errno = EACCES;
    EXPECT_STREQ(UPosix::Strerror(0), "Permission denied");
    EXPECT_STREQ(UPosix::Strerror(ENOENT), "No such file or directory");
    auto result = tqtest::RunInChild([] {
        errno = ENOENT;
        UPosix::Perror("hello"_p);
        // errno is set anew before each call, since the output of the call before may have changed
        // it.
        errno = EEXIST;
        UPosix::Perror("plain");
        return 0;
    });
    EXPECT_EQ(result.output, "hello: No such file or directory\nplain: File exists\n");
}

TEST(UPosix, StatChmodChownMatchTheFileSystem) {
    tqtest::TempDir dir;
    std::string path = dir.File("f");
    // printf adds no newline, so the file holds exactly the 5 bytes expected below.
    tqtest::RunOracle("printf 12345 > '" + path + "'");
    struct stat info;
    ASSERT_EQ(UPosix::Stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    // Stat reports failure as -1, whereas Chmod and Chown below return the error number itself,
    // here ENOENT.
    EXPECT_EQ(UPosix::Stat(dir.File("missing").c_str(), &info), -1);

    EXPECT_EQ(UPosix::Chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(Trim(tqtest::RunOracle("stat -c %a '" + path + "'")), "640");
    EXPECT_EQ(UPosix::Chmod(dir.File("missing").c_str(), 0640), ENOENT);
    if (RunsAsRoot()) {
        EXPECT_EQ(UPosix::Chown(path.c_str(), kNobodyUid, kNobodyUid), 0);
        EXPECT_EQ(Trim(tqtest::RunOracle("stat -c %u:%g '" + path + "'")), "65534:65534");
    }
    EXPECT_EQ(UPosix::Chown(dir.File("missing").c_str(), 0, 0), ENOENT);
}

TEST(UPosix, FailedIdChangesReportAndReturnTheCallsResult) {
    if (!RunsAsRoot()) GTEST_SKIP() << "needs root to become nobody";
    auto result = tqtest::RunInChild([] {
        // The group ids go first: once the user ids are nobody's, the process may no longer change
        // its groups. The saved ids must go as well, or Seteuid(0) could still succeed through a
        // saved root id.
        if (setresgid(kNobodyUid, kNobodyUid, kNobodyUid) != 0 || setresuid(kNobodyUid, kNobodyUid, kNobodyUid) != 0) return 10;
        int bad = 0;
        // Each call that misbehaves sets its own bit, so an exit code of 5 means that Setuid and
        // Seteuid (1 + 4) did not return -1.
        if (UPosix::Setuid(0) != -1) bad |= 1;
        if (UPosix::Setgid(0) != -1) bad |= 2;
        if (UPosix::Seteuid(0) != -1) bad |= 4;
        if (UPosix::Setegid(0) != -1) bad |= 8;
        // Changing to the id already held succeeds and prints nothing, which is why four lines are
        // expected and not five.
        if (UPosix::Seteuid(kNobodyUid) != 0) bad |= 16;
        return bad;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "UPosix::Setuid: Operation not permitted\n"
              "UPosix::Setgid: Operation not permitted\n"
              "UPosix::Seteuid: Operation not permitted\n"
              "UPosix::Setegid: Operation not permitted\n");
}

// The program reports its arguments and user ids, and whether the given
// descriptor numbers are open in it.
const char* const kReport =
    "import os, sys\n"
    "print(sys.argv[1:])\n"
    "print(os.getresuid())\n"
    "for a in sys.argv[2:]:\n"
    "    try:\n"
    "        os.fstat(int(a)); print(a, 'open')\n"
    "    except OSError:\n"
    "        print(a, 'closed')\n"
    "print(os.environ.get('TQ_MARK'), os.environ.get('PATH') is not None)\n";

TEST(UPosix, ForkAndExecvRunsTheArgumentArrayWithoutAShell) {
    auto result = tqtest::RunInChild([] {
        // The last argument would be split and expanded by a shell; it must arrive as one
        // unchanged string. The array ends with nullptr, as exec requires.
        const char* argv[] = {kPython, "-c", kReport, "a b; echo pwned $(id)", nullptr};
        SInt32 pid = UPosix::ForkAndExecv(kPython, argv);
        // 98 marks a launch that gave no pid, apart from the status of the program itself.
        return pid > 0 ? tqtest::WaitForExit(pid) : 98;
    });
    EXPECT_EQ(result.exitCode, 0);
    std::string uid = std::to_string(getuid());
    // The three ids are real, effective and saved. "None True" means that TQ_MARK is unset and
    // PATH was inherited from the parent.
    EXPECT_EQ(result.output, "['a b; echo pwned $(id)']\n(" + uid + ", " + uid + ", " + uid + ")\nNone True\n");
}

TEST(UPosix, ForkAndExecvePassesOnlyTheGivenEnvironment) {
    auto result = tqtest::RunInChild([] {
        const char* argv[] = {kPython, "-c", kReport, "x", nullptr};
        // The given list replaces the parent's environment instead of adding to it, so the script
        // finds TQ_MARK but no PATH and prints "42 False".
        const char* envp[] = {"TQ_MARK=42", nullptr};
        SInt32 pid = UPosix::ForkAndExecve(kPython, argv, envp);
        return pid > 0 ? tqtest::WaitForExit(pid) : 98;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("\n42 False\n"), std::string::npos) << result.output;
}

TEST(UPosix, AChildThatCannotExecuteEndsWithStatusOne) {
    const char* argv[] = {"/nonexistent/program", nullptr};
    SInt32 pid = UPosix::ForkAndExecv("/nonexistent/program", argv);
    // The fork succeeds although the program does not exist, so the caller gets a valid pid and
    // learns of the failure only from the exit status.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tqtest::WaitForExit(pid), 1);
}

TEST(UPosix, TheChildRunsAsTheRealUserWithNoSavedPrivilege) {
    if (!RunsAsRoot()) GTEST_SKIP() << "needs root to act as a set-user-id program";
    // A set-user-id root program started by nobody, before and after it
    // gave up its effective privilege (the saved id still holds root).
    for (uid_t euid : {uid_t(0), kNobodyUid}) {
        auto result = tqtest::RunInChild([euid] {
            // Real id nobody, saved id root, and the effective id either of the two. Without a
            // drop before exec, the first case would report (65534, 0, 0).
            if (setresuid(kNobodyUid, euid, 0) != 0) return 97;
            const char* argv[] = {kPython, "-c", kReport, "x", nullptr};
            SInt32 pid = UPosix::ForkAndExecv(kPython, argv);
            int status = pid > 0 ? tqtest::WaitForExit(pid) : 98;
            return geteuid() == euid ? status : 96;  // the parent keeps its ids
        });
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("(65534, 65534, 65534)"), std::string::npos) << euid << ": " << result.output;
    }
}

TEST(UPosix, TheChildGetsNoDescriptorOfTheParent) {
    tqtest::TempDir dir;
    std::string path = dir.File("f");
    auto result = tqtest::RunInChild([&path] {
        int inherited = open(path.c_str(), O_CREAT | O_RDWR, 0644);  // deliberately not close-on-exec
        int closing = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string a = std::to_string(inherited), b = std::to_string(closing);
        // The script looks at descriptors from its second argument on, so "x" only fills the first
        // place. Descriptor 1 must be open, as the report is written to it.
        const char* argv[] = {kPython, "-c", kReport, "x", "1", a.c_str(), b.c_str(), nullptr};
        SInt32 pid = UPosix::ForkAndExecv(kPython, argv);
        int status = pid > 0 ? tqtest::WaitForExit(pid) : 98;
        // The parent's own descriptors are untouched.
        if (fcntl(inherited, F_GETFD) != 0) return 95;
        return status;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("1 open\n"), std::string::npos) << result.output;
    // The search starts 6 characters into the match "1 open\n", past its own " open", so it finds
    // only a further open descriptor, of which there must be none.
    EXPECT_EQ(result.output.find(" open\n", result.output.find("1 open\n") + 6), std::string::npos) << result.output;
}

// Blocked and ignored signals survive exec; the child must start with
// none, whatever the parent blocks, ignores or catches.
TEST(UPosix, TheChildStartsWithEverySignalUnblockedAndDefault) {
    auto result = tqtest::RunInChild([] {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int sig : {SIGTERM, SIGUSR1, SIGCHLD}) sigaddset(&blocked, sig);
        if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0) return 97;
        for (int sig : {SIGPIPE, SIGINT, SIGHUP, SIGUSR2}) signal(sig, SIG_IGN);
        // exec itself resets a caught signal to its default, unlike the ignored ones above.
        signal(SIGQUIT, [](int) {});
        // /proc/self is grep's own entry, so the masks shown are those the launched program really
        // has.
        const char* argv[] = {"/bin/grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status", nullptr};
        SInt32 pid = UPosix::ForkAndExecv("/bin/grep", argv);
        int status = pid > 0 ? tqtest::WaitForExit(pid) : 98;
        // The parent keeps its own.
        sigset_t now;
        // With a null new set nothing is changed; the call only reads the current mask.
        sigprocmask(SIG_BLOCK, nullptr, &now);
        // signal() returns the previous disposition, so setting SIG_IGN once more shows whether it
        // was still in force.
        if (!sigismember(&now, SIGTERM) || signal(SIGPIPE, SIG_IGN) != SIG_IGN) return 96;
        return status;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// The child's output comes back through the pipe and its input is empty,
// also when the parent runs with standard input and output closed (the
// pipe's own descriptors then take their numbers).
TEST(UPosix, ForkAndExecvReadingHandsBackTheChildsOutput) {
    for (bool closedStdio : {false, true}) {
        auto result = tqtest::RunInChild([closedStdio] {
            if (closedStdio) {
                close(0);
                close(1);
            }
            const char* argv[] = {kPython, "-c", "import sys; print('in=%r' % sys.stdin.read())", nullptr};
            SInt32 output = -1;
            SInt32 pid = UPosix::ForkAndExecvReading(kPython, argv, &output);
            // Descriptor 0 is a valid result here: with standard input closed, the pipe can take
            // that number. Only a negative value counts as failure.
            if (pid <= 0 || output < 0) return 98;
            std::string text;
            char buf[256];
            ssize_t n;
            while ((n = read(output, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
            close(output);
            // The wait comes after reading to the end of the output, because a child that fills
            // the pipe blocks until somebody reads and would never exit.
            int status = tqtest::WaitForExit(pid);
            // The text is compared here and reported as a code, since in the closed case there is
            // no standard output to print it on.
            if (text != "in=''\n") return 90;
            return status;
        });
        EXPECT_EQ(result.exitCode, 0) << closedStdio << ": " << result.output;
    }
}

}  // namespace

TEST(UPosix, TheOpenFileLimitIsRaisedToTheHardOne) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_NE(old.rlim_max, RLIM_INFINITY);
    // The hard limit must exceed 200 so that the first case really starts below it.
    ASSERT_GT(old.rlim_max, 200u);
    // From a session's small limit, and from the hard one already.
    for (rlim_t soft : {rlim_t(200), old.rlim_max}) {
        // Only the soft limit is changed; a lowered hard limit could not be raised again without
        // privilege.
        rlimit start = old;
        start.rlim_cur = soft;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &start), 0);
        UInt64 before = 0, after = 0;
        EXPECT_EQ(UPosix::RaiseOpenFileLimit(&before, &after), 0);
        rlimit now{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(now.rlim_cur, old.rlim_max) << soft;
        EXPECT_EQ(now.rlim_max, old.rlim_max) << soft;
        // The first value is the soft limit found and the second the one now in force: from 200
        // with a hard limit of 4096 they are 200 and 4096.
        EXPECT_EQ(before, UInt64(soft));
        EXPECT_EQ(after, UInt64(old.rlim_max));
    }
    // The limit belongs to the whole process, so later tests would otherwise run with a changed
    // one.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
}
