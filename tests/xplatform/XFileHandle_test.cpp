#include "XFileHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "XFile.h"
#include "support/ChildProcess.h"

namespace {

std::string Mode(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "missing";
    std::ostringstream s;
    s << std::oct << (info.st_mode & 07777);
    return s.str();
}

// The descriptor of this process open on `path`, or -1.
int DescriptorOn(const std::string& path) {
    int found = -1;
    DIR* d = opendir("/proc/self/fd");
    while (struct dirent* e = readdir(d)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target);
        if (n > 0 && std::string(target, size_t(n)) == path) found = atoi(e->d_name);
    }
    closedir(d);
    return found;
}

// How many descriptors of this process are open on `path`.
int DescriptorsOn(const std::string& path) {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (struct dirent* e = readdir(d)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target);
        if (n > 0 && std::string(target, size_t(n)) == path) ++count;
    }
    closedir(d);
    return count;
}

std::string ReadAll(XFileHandle& h) {
    std::string s;
    char buf[7];
    while (SInt32 n = h.Read(buf, sizeof buf)) s.append(buf, size_t(n));
    return s;
}

TEST(XFileHandle, ModeLettersChooseHowTheFileOpens) {
    tqtest::TempDir dir;
    mode_t mask = umask(022);
    umask(mask);
    std::ostringstream created;
    created << std::oct << (0644 & ~mask);
    XFile missing(dir.File("new").c_str());
    XFileHandle h;
    {
        tqtest::CapturingDebug debug;
        EXPECT_XTHROW(h.Open(&missing, "rw"), ENOENT);
        std::string line = "open(" + dir.File("new") + "): No such file or directory\n";
        EXPECT_EQ(debug.itsText.substr(0, line.size()), line);
    }
    EXPECT_FALSE(h.IsOpen());
    EXPECT_EQ(Mode(dir.File("new")), "missing");

    h.Open(&missing, "rWc");
    EXPECT_TRUE(h.IsOpen());
    EXPECT_EQ(Mode(dir.File("new")), created.str());
    EXPECT_EQ(h.Write("abc", 3), 3);
    h.MoveTo(0);
    EXPECT_EQ(ReadAll(h), "abc");
    h.Close();
    EXPECT_FALSE(h.IsOpen());
    h.Close();  // a closed handle does nothing

    // "c" alone creates and opens for reading; unknown letters are ignored.
    XFile other(dir.File("c-only").c_str());
    h.Open(&other, "c?b+");
    EXPECT_TRUE(h.IsOpen());
    EXPECT_EQ(Mode(dir.File("c-only")), created.str());
    EXPECT_XTHROW(h.Write("x", 1), EBADF);
    h.Close();

    // Exclusive create of an existing file.
    EXPECT_XTHROW(h.Open(&missing, "wx"), kErrFileExists);
    EXPECT_FALSE(h.IsOpen());
    XFile fresh(dir.File("fresh").c_str());
    h.Open(&fresh, "WX");
    h.Close();
    // A file for a secret.
    XFile secret(dir.File("secret").c_str());
    h.Open(&secret, "wx", nullptr, XFileHandle::kPrivateAccess);
    h.Close();
    EXPECT_EQ(Mode(dir.File("secret")), "600");

    // Truncating.
    h.Open(&missing, "wz");
    h.Close();
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("new")), "");
    EXPECT_ASSERTION(h.Open(&missing, "rz"), "writeFlag");
    EXPECT_ASSERTION(h.Open(&missing, "wxz"), "(oflag & O_EXCL) == 0");
    EXPECT_FALSE(h.IsOpen());

    h.Open(&missing, "r");
    EXPECT_ASSERTION(h.Open(&missing, "r"), "itsFiledes == kInvalidFileDescriptor");
    EXPECT_ASSERTION(XFileHandle().Open(nullptr, "r"), "file");
}

TEST(XFileHandle, AFileTooLongForA32BitLengthIsAnError) {
    tqtest::TempDir dir;
    // Sparse: the lengths take no disk space.
    for (off_t size : {off_t(0x80000000LL), off_t(0x140000005LL)}) {
        std::string path = dir.File("big");
        ASSERT_EQ(truncate(path.c_str(), 0) == 0 || errno == ENOENT, true);
        tqtest::WriteFileBytes(path, "");
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        XFile f(path.c_str());
        XFileHandle h;
        h.Open(&f, "r");
        EXPECT_XTHROW(h.GetLength(), EFBIG);
    }
}

TEST(XFileHandle, ReadsWritesAndPositions) {
    tqtest::TempDir dir;
    XFile f(dir.File("f").c_str());
    XFileHandle h;
    h.Open(&f, "rwc");
    EXPECT_EQ(h.Write("hello world", 11), 11);
    EXPECT_EQ(h.Write("", 0), 0);
    EXPECT_EQ(h.GetPosition(), 11);
    h.MoveTo(6);
    EXPECT_EQ(h.GetLength(), 11);
    EXPECT_EQ(h.GetPosition(), 6);  // the length leaves the position alone
    char buf[32];
    EXPECT_EQ(h.Read(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(h.Read(buf, sizeof buf), 0);  // at the end, no error
    h.Truncate(5);
    EXPECT_EQ(h.GetLength(), 5);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("f")), "hello");
    h.MoveTo(20);
    EXPECT_EQ(h.Read(buf, 1), 0);
    h.UpdateFileOnDisk();

    EXPECT_ASSERTION(h.Read(buf, 0), "len > 0");
    EXPECT_ASSERTION(h.Read(nullptr, 1), "data");
    EXPECT_ASSERTION(h.Write(nullptr, 1), "data");
    EXPECT_ASSERTION(h.Write(buf, -1), "len >= 0");
    EXPECT_ASSERTION(h.MoveTo(-1), "pos >= 0");
    EXPECT_ASSERTION(h.Truncate(-1), "len >= 0");
    h.Close();

    std::function<void()> closedUses[] = {
        [&] { h.Read(buf, 1); },     [&] { h.Write(buf, 1); },     [&] { h.GetLength(); },
        [&] { h.Truncate(0); },      [&] { h.GetPosition(); },     [&] { h.MoveTo(0); },
        [&] { h.UpdateFileOnDisk(); }, [&] { h.CanWriteLock(); }, [&] { h.SetWriteLock(true); },
    };
    for (auto& use : closedUses) EXPECT_ASSERTION(use(), "itsFiledes != kInvalidFileDescriptor");
}

// A sync on a thread of its own ends as the sync in place does, error and
// all (a device that cannot be synced), also when the handle is closed
// before it is done, and leaves no descriptor behind.
TEST(XFileHandle, ABackgroundSyncEndsAsASyncInPlaceWould) {
    tqtest::TempDir dir;
    const struct {
        std::string path;
        SInt32 error;
    } cases[] = {{dir.File("log"), 0}, {"/dev/null", EINVAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        XFile file(c.path.c_str());
        const int before = DescriptorsOn(c.path);
        auto sync = std::make_shared<XFileHandle::BackgroundSync>();
        {
            XFileHandle h;
            h.Open(&file, "wc");
            SInt32 inPlace = 0;
            try {
                h.UpdateFileOnDisk();
            } catch (...) {
                inPlace = XCaughtException();
            }
            EXPECT_EQ(inPlace, c.error);
            EXPECT_EQ(h.Write("line\n", 5), 5);
            ASSERT_TRUE(h.StartBackgroundSync(sync));
        }
        for (int waited = 0; sync->running.load() && waited < 5000; ++waited) usleep(1000);
        ASSERT_FALSE(sync->running.load()) << "the sync did not end within 5 s";
        EXPECT_EQ(sync->TakeError(), c.error);
        EXPECT_EQ(sync->TakeError(), 0) << "an error is taken once";
        EXPECT_EQ(DescriptorsOn(c.path), before);
    }
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("log")), "line\n");
}

TEST(XFileHandle, AppendModeWritesAtTheEndAfterAnyMove) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("log"), "abc");
    XFile f(dir.File("log").c_str());
    XFileHandle h;
    h.Open(&f, "rwa");
    h.MoveTo(0);
    h.Write("def", 3);
    h.MoveTo(1);
    h.Write("g", 1);
    h.Close();
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("log")), "abcdefg");
}

TEST(XFileHandle, AFullDiskIsAnError) {
    XFile full("/dev/full");
    XFileHandle h;
    h.Open(&full, "w");
    EXPECT_XTHROW(h.Write("x", 1), ENOSPC);

    // A write the file system takes only in part: the rest is tried and the
    // reason it cannot be written comes out.
    tqtest::TempDir dir;
    mkdir(dir.File("mnt").c_str(), 0755);
    auto result = tqtest::RunInChild([&dir] {
        if (int err = tqtest::MountPrivateTmpfs(dir.File("mnt"), "size=64k")) return err;
        std::string big(300000, 'b');
        XFile f(dir.File("mnt/f").c_str());
        XFileHandle h;
        h.Open(&f, "wc");
        try {
            h.Write(big.data(), SInt32(big.size()));
            return 10;
        } catch (const XPlatform_Exception& e) {
            if (e.code != ENOSPC) return 11;
        }
        return h.GetLength() > 0 ? 0 : 12;  // the part that fitted was written
    });
    if (result.exitCode == tqtest::kNotPermitted) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST(XFileHandle, OwnsItsDescriptorCloseOnExec) {
    tqtest::TempDir dir;
    XFile a(dir.File("a").c_str()), b(dir.File("b").c_str());
    {
        XFileHandle h;
        h.Open(&a, "rwc");
        int fd = DescriptorOn(dir.File("a"));
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

        XFileHandle g;
        g.Open(&b, "rwc");
        g.Write("B", 1);
        h.Write("A", 1);
        h.Swap(&g);
        h.Write("2", 1);
        g.Write("1", 1);
        XFileHandle closed;
        h.Swap(&closed);
        EXPECT_FALSE(h.IsOpen());
        EXPECT_TRUE(closed.IsOpen());
        EXPECT_ASSERTION(h.Swap(nullptr), "fileHandle");
    }
    // Destroying the handles closed both files.
    EXPECT_EQ(DescriptorOn(dir.File("a")), -1);
    EXPECT_EQ(DescriptorOn(dir.File("b")), -1);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("a")), "A1");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("b")), "B2");
}

// Run as nobody, who may neither give a file root's group nor keep set-id
// bits through a write: a replacement leaves out group bits it cannot give
// to the model's group, and a copy gets its set-id bits back after the data.
TEST(XFileHandle, AccessOfAReplacementOrCopyWhereTheProcessMayNotGiveAll) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
    tqtest::TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    tqtest::WriteFileBytes(dir.File("model"), "root's");
    chmod(dir.File("model").c_str(), 0644);
    auto result = tqtest::RunInChild([&dir] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 10;
        XFile model(dir.File("model").c_str()), replacement(dir.File("replacement").c_str());
        XFileHandle m, r;
        m.Open(&model, "r");
        r.Open(&replacement, "wx", nullptr, XFileHandle::kPrivateAccess);
        r.TakeAccessOf(&m);
        printf("replacement %s\n", Mode(dir.File("replacement")).c_str());

        tqtest::WriteFileBytes(dir.File("program"), std::string(100000, 'p'));
        chmod(dir.File("program").c_str(), 06750);
        int in = open(dir.File("program").c_str(), O_RDONLY | O_CLOEXEC);
        int out = open(dir.File("copy").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        SInt32 err = XFileHandle::CopyContents(in, out);
        printf("copy %d %s\n", err, Mode(dir.File("copy")).c_str());
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "replacement 604\ncopy 0 6750\n");
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("copy")), std::string(100000, 'p'));
}

// Another process's write lock shows until that process ends.
TEST(XFileHandle, WriteLocksOfOtherProcesses) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("prefs"), "settings");
    XFile f(dir.File("prefs").c_str());

    // A forked child that holds the lock until told to go.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        XFileHandle h;
        h.Open(&f, "rw");
        char c = h.SetWriteLock(true) ? 'y' : 'n';
        (void)!write(fromChild[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(fromChild[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');

    XFileHandle h;
    h.Open(&f, "rw");
    EXPECT_FALSE(h.CanWriteLock());
    EXPECT_FALSE(h.SetWriteLock(true));
    (void)!write(toChild[1], "x", 1);
    EXPECT_EQ(tqtest::WaitForExit(child), 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    EXPECT_TRUE(h.CanWriteLock());
    EXPECT_TRUE(h.SetWriteLock(true));
    // The lock belongs to the open file: another one of this process is
    // refused too, until the holder lets go.
    XFileHandle second;
    second.Open(&f, "rw");
    EXPECT_FALSE(second.CanWriteLock());
    EXPECT_FALSE(second.SetWriteLock(true));
    EXPECT_TRUE(h.CanWriteLock());  // its own lock does not stand in its way
    EXPECT_TRUE(h.SetWriteLock(false));
    EXPECT_TRUE(second.SetWriteLock(true));
    EXPECT_TRUE(second.SetWriteLock(false));
    second.Close();
    h.Close();

    // A lock taken by Python's fcntl.lockf in a program of its own, on the
    // bytes from 5 onwards only: the whole file is what counts here.
    std::string ready = dir.File("ready");
    std::string script = "import fcntl, time\n"
                         "f = open('" + dir.File("prefs") + "', 'r+')\n"
                         "fcntl.lockf(f, fcntl.LOCK_EX, 0, 5)\n"
                         "open('" + ready + "', 'w').close()\n"
                         "time.sleep(60)\n";
    pid_t python = fork();
    if (python == 0) {
        execl("/usr/bin/python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(ready.c_str(), F_OK), 0) << "the Python program did not take its lock";
    h.Open(&f, "r");  // asking needs no write access
    EXPECT_FALSE(h.CanWriteLock());
    h.Close();
    h.Open(&f, "rw");
    EXPECT_FALSE(h.SetWriteLock(true));
    kill(python, SIGKILL);
    waitpid(python, nullptr, 0);
    EXPECT_TRUE(h.CanWriteLock());
    EXPECT_TRUE(h.SetWriteLock(true));
    h.Close();

    // A write lock needs a descriptor open for writing.
    h.Open(&f, "r");
    EXPECT_XTHROW(h.SetWriteLock(true), EBADF);
}

TEST(XFileHandle, TheLockLetterFailsAtOnceWhileAnotherOpenFileHoldsTheLock) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("f"), "x");
    XFile f(dir.File("f").c_str());
    XFileHandle first, second;
    first.Open(&f, "rwl");
    EXPECT_XTHROW(second.Open(&f, "rwL"), EWOULDBLOCK);
    EXPECT_FALSE(second.IsOpen());
    // Truncating waits for the lock: the holder's data stays.
    EXPECT_XTHROW(second.Open(&f, "wzl"), EWOULDBLOCK);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("f")), "x");
    EXPECT_EQ(DescriptorOn(dir.File("f")) >= 0, true);  // only the first one's
    first.Close();
    EXPECT_EQ(DescriptorOn(dir.File("f")), -1);
    second.Open(&f, "rwL");
    EXPECT_TRUE(second.IsOpen());
    second.Close();
    second.Open(&f, "wzL");
    EXPECT_EQ(second.GetLength(), 0);
}

}  // namespace

// Whoever can write a folder plants what the program will open there: a
// link to another file, a FIFO, a second name of another file. No open
// waits on the FIFO, no writer goes through the link or the second name,
// and what they lead to is left as it was.
TEST(XFileHandle, PlantedLinksFifosAndHardLinksAreRefusedAndLeftUntouched) {
    tqtest::TempDir dir;
    std::string target = dir.File("target");
    tqtest::WriteFileBytes(target, "secret");
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink(target.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
    ASSERT_EQ(link(target.c_str(), dir.File("second").c_str()), 0);

    struct Case {
        const char* name;
        const char* mode;
        SInt32 error;
    } cases[] = {
        {"link", "rwca", ELOOP},        {"link", "w", ELOOP},           {"link", "wz", ELOOP},
        {"link", "rwl", ELOOP},         {"dangling", "rwc", ELOOP},     {"dangling", "wx", kErrFileExists},
        {"fifo", "r", kErrNotAFile},    {"fifo", "rwca", kErrNotAFile}, {"fifo", "w", kErrNotAFile},
        {"second", "rwca", kErrNotAFile}, {"second", "wz", kErrNotAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        tqtest::CapturingDebug debug;
        XFile file(dir.File(c.name).c_str());
        XFileHandle h;
        EXPECT_XTHROW(h.Open(&file, c.mode), c.error);
        EXPECT_FALSE(h.IsOpen());
        if (c.error != kErrFileExists) {
            EXPECT_NE(debug.itsText.find("File " + dir.File(c.name) + ": "), std::string::npos) << debug.itsText;
        }
    }
    EXPECT_EQ(tqtest::ReadFileBytes(target), "secret");
    EXPECT_EQ(Mode(target), "600");
    EXPECT_FALSE(tqtest::PathExists(dir.File("gone")));

    // Readers still follow links (maps may be links to maps), but open
    // nothing but plain files.
    XFileHandle reader;
    XFile viaLink(dir.File("link").c_str()), folder(dir.Path().c_str());
    reader.Open(&viaLink, "r");
    EXPECT_EQ(ReadAll(reader), "secret");
    reader.Close();
    EXPECT_XTHROW(reader.Open(&folder, "r"), kErrNotAFile);
}
