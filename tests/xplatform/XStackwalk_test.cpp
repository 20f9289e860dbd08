#include "XStackwalk.h"

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using tqtest::CapturingDebug;

namespace {

// What the loader added to this program's addresses: 0 for a program linked
// at a fixed address, its load address when position-independent. The symbol
// tool reads addresses of the file, so this is what a walk takes off.
uintptr_t ProgramBias() {
    uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<uintptr_t*>(out) = info->dlpi_addr;
            return 1;  // the program itself comes first
        },
        &bias);
    return bias;
}
const std::string kBegin = "======= Begin Stack Walk ========";
const std::string kEnd = "======= End Stack Walk ========";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line, '\r')) lines.push_back(line);
    return lines;
}

// The lines between the first begin line and the end line after it.
std::vector<std::string> WalkLines(const std::string& text) {
    std::vector<std::string> all = Lines(text), walk;
    size_t i = 0;
    while (i < all.size() && all[i] != kBegin) ++i;
    for (++i; i < all.size() && all[i] != kEnd; ++i) walk.push_back(all[i]);
    EXPECT_LT(i, all.size()) << "no end line in:\n" << text;
    return walk;
}

// "0x" and 16 hexadecimal digits of the given case, then the rest.
bool StartsWithAddress(const std::string& line, bool upper) {
    if (line.size() < 18 || line.compare(0, 2, "0x") != 0) return false;
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 2; i < 18; ++i)
        if (!strchr(digits, line[i]) || line[i] == 0) return false;
    return true;
}

bool IsNumericLine(const std::string& line) { return line.size() == 18 && StartsWithAddress(line, false); }

// Whether this program carries line tables: a build without debugging
// information (Release) has none, and the symbol tool then names a frame's
// function but not its line.
bool HasLineTables() {
    static const bool has = tqtest::RunOracle("readelf -S -W /proc/" + std::to_string(getpid()) + "/exe")
                                .find(" .debug_line ") != std::string::npos;
    return has;
}

// "function at file:line", possibly followed by " (discriminator n)"; in a
// program without line tables "function at " and whatever the tool puts for
// the place.
bool NamesFrame(const std::string& line, const std::string& function, const std::string& fileAndLine) {
    size_t at = line.find(" at ");
    if (at == std::string::npos || line.find(function) > at) return false;
    if (!HasLineTables()) return true;
    size_t where = line.find(fileAndLine);
    if (where == std::string::npos) return false;
    size_t end = where + fileAndLine.size();
    return end == line.size() || line[end] == ' ';
}

uintptr_t AddressOf(const std::string& line) { return uintptr_t(std::stoull(line.substr(2, 16), nullptr, 16)); }

// Writes an executable script that stands in for the symbol tool.
std::string MakeTool(const tqtest::TempDir& dir, const std::string& body, mode_t mode = 0755) {
    std::string path = dir.File("tool");
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
    return path;
}

class XStackwalkTest : public testing::Test {
protected:
    void TearDown() override { XStackwalk::cSymbolTool = itsSavedTool; }
    const char* itsSavedTool = XStackwalk::cSymbolTool;
};

// Each helper reports the line of its own walk call. Neither inlined nor
// cloned (an optimising build would make a copy of each for its constant
// arguments, at another address and under another name): the frame a walk
// finds is the function named here, at its own address.
__attribute__((noipa)) int WalkHere(int limit, Boolean withSymbols = TRUE) {
    XStackwalk(nullptr).WalkStackToLog(limit, withSymbols); return __LINE__;
}

// Returns the line after its assertion.
__attribute__((noipa)) int AssertHere(int value) {
    XAssert(value == 42);
    return __LINE__;
}

__attribute__((noipa)) void ThrowHere() { XThrow(-43); }

class FailingWriter : public XStackwalkWriter {
public:
    void Write(const unsigned char* line) override {
        XAssert(line[0] == 0);
    }
};
}  // namespace

TEST_F(XStackwalkTest, NumericLinesAreFullAddressesInnermostFirst) {
    XStackwalk::cSymbolTool = "/nonexistent/addr2line";
    CapturingDebug debug;
    WalkHere(5);
    std::vector<std::string> walk = WalkLines(debug.itsText);
    ASSERT_EQ(walk.size(), 5u) << debug.itsText;
    for (const std::string& line : walk) EXPECT_TRUE(IsNumericLine(line)) << line;
    // The first frame is the caller of the walk: an address inside
    // WalkHere, which unoptimised and with the sanitizer's stack guards
    // runs to a few hundred bytes.
    uintptr_t caller = reinterpret_cast<uintptr_t>(&WalkHere);
    EXPECT_GT(AddressOf(walk[0]), caller);
    EXPECT_LT(AddressOf(walk[0]), caller + 1024);

    // Without a limit the whole stack, up to the most kept.
    debug.itsText.clear();
    WalkHere(0);
    size_t all = WalkLines(debug.itsText).size();
    EXPECT_GT(all, 5u);
    EXPECT_LE(all, size_t(XStackwalk::kMaxFrames));
}

TEST_F(XStackwalkTest, ToolThatNotEveryoneMayRunGivesNumericLines) {
    tqtest::TempDir dir;
    std::string tool = MakeTool(dir, "echo called >> " + dir.File("calls") + "\n", 0750);
    XStackwalk::cSymbolTool = tool.c_str();
    CapturingDebug debug;
    WalkHere(3);
    EXPECT_EQ(WalkLines(debug.itsText).size(), 3u);
    EXPECT_TRUE(IsNumericLine(WalkLines(debug.itsText)[0]));
    EXPECT_NE(access(dir.File("calls").c_str(), F_OK), 0);
}

TEST_F(XStackwalkTest, SymbolicLinesMatchAddr2lineOnThisProgram) {
    if (access("/usr/bin/addr2line", X_OK) != 0) GTEST_SKIP() << "no addr2line";
    CapturingDebug debug;
    int line = WalkHere(0);
    std::vector<std::string> walk = WalkLines(debug.itsText);
    ASSERT_GE(walk.size(), 3u) << debug.itsText;
    for (const std::string& l : walk) EXPECT_TRUE(StartsWithAddress(l, true) && l[18] == ' ') << l;
    EXPECT_TRUE(NamesFrame(walk[0], "WalkHere", "/XStackwalk_test.cpp:" + std::to_string(line))) << walk[0];

    // Every frame of this program says what addr2line says about it.
    Dl_info self;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&WalkHere), &self), 0);
    std::string exe = "/proc/" + std::to_string(getpid()) + "/exe";
    int checked = 0;
    for (const std::string& l : walk) {
        uintptr_t address = AddressOf(l);
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(address - 1), &info) == 0 || info.dli_fbase != self.dli_fbase) continue;
        char offset[32];
        snprintf(offset, sizeof offset, "0x%lx", (unsigned long)(address - ProgramBias() - 1));
        std::string expected = tqtest::RunOracle("/usr/bin/addr2line -C -f -p -e " + exe + " " + offset);
        if (!expected.empty() && expected.back() == '\n') expected.pop_back();
        EXPECT_EQ(l.substr(19), expected);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(XStackwalkTest, ToolArgumentsAndAnswersLineUpWithTheAddresses) {
    tqtest::TempDir dir;
    // Answers the first two addresses only, the second with an overlong line,
    // and ends.
    std::string body = "shift 4\necho \"$1\" > " + dir.File("object") + "\n" +
                       "read a; echo \"sym $a\"\nread a; printf 'x%.0s' $(seq 250); echo\n";
    std::string tool = MakeTool(dir, body);
    XStackwalk::cSymbolTool = tool.c_str();
    CapturingDebug debug;
    WalkHere(4);
    std::vector<std::string> walk = WalkLines(debug.itsText);
    ASSERT_EQ(walk.size(), 4u) << debug.itsText;
    Dl_info self;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&WalkHere), &self), 0);
    char offset[32];
    snprintf(offset, sizeof offset, "0x%016lx", (unsigned long)(AddressOf(walk[0]) - ProgramBias() - 1));
    EXPECT_EQ(walk[0].substr(19), std::string("sym ") + offset);
    EXPECT_EQ(walk[1].substr(19), std::string(198, 'x'));
    EXPECT_EQ(walk[2].substr(19), "??");
    std::ifstream in(dir.File("object"));
    std::string object;
    std::getline(in, object);
    char exe[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(object, exe);
}

// The tool answers an address per line for as long as it runs: started at a
// thread's first walk, kept for its later ones, replaced when it has gone,
// stopped when the thread ends, and never shared with a forked child.
TEST_F(XStackwalkTest, EachThreadKeepsItsToolRunningBetweenWalks) {
    tqtest::TempDir dir;
    const std::string pids = dir.File("pids");
    std::string tool = MakeTool(dir, "echo $$ >> " + pids + "\nwhile read a; do echo \"sym $a\"; done\n");
    XStackwalk::cSymbolTool = tool.c_str();
    auto started = [&] {
        std::vector<pid_t> list;
        std::ifstream in(pids);
        for (pid_t pid; in >> pid;) list.push_back(pid);
        return list;
    };
    // Two frames, the walk's caller and its caller: both are this program's
    // in every build (a thread's third frame may be the C++ library's,
    // whose object would start a tool of its own).
    const int kFrames = 2;
    auto walkIsSymbolic = [](const std::string& text) {
        std::vector<std::string> walk = WalkLines(text);
        return walk.size() == size_t(kFrames) && walk.back().find(" sym 0x") == 18;
    };
    CapturingDebug debug;
    std::thread([&] {
        WalkHere(kFrames);
        EXPECT_TRUE(walkIsSymbolic(debug.itsText)) << debug.itsText;
    }).join();
    ASSERT_EQ(started().size(), 1u);
    EXPECT_NE(kill(started()[0], 0), 0) << "the ended thread's tool still runs";

    for (int i = 0; i < 3; ++i) {
        debug.itsText.clear();
        WalkHere(kFrames);
        EXPECT_TRUE(walkIsSymbolic(debug.itsText)) << debug.itsText;
    }
    ASSERT_EQ(started().size(), 2u);
    const pid_t kept = started()[1];
    EXPECT_EQ(kill(kept, 0), 0);

    pid_t child = fork();
    if (child == 0) {
        CapturingDebug inChild;
        WalkHere(kFrames);
        _exit(walkIsSymbolic(inChild.itsText) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(started().size(), 3u) << "the child asked its parent's tool";
    debug.itsText.clear();
    WalkHere(kFrames);
    EXPECT_TRUE(walkIsSymbolic(debug.itsText)) << debug.itsText;
    EXPECT_EQ(started().size(), 3u);

    ASSERT_EQ(kill(kept, SIGKILL), 0);
    while (kill(kept, 0) == 0 && waitpid(kept, nullptr, WNOHANG) == 0) usleep(1000);
    debug.itsText.clear();
    WalkHere(kFrames);
    EXPECT_TRUE(walkIsSymbolic(debug.itsText)) << debug.itsText;
    EXPECT_EQ(started().size(), 4u);
}

TEST_F(XStackwalkTest, FailingToolEndsTheWalkWithItsMessage) {
    tqtest::TempDir dir;
    std::string tool = MakeTool(dir, "exit 3\n");
    XStackwalk::cSymbolTool = tool.c_str();
    CapturingDebug debug;
    WalkHere(0);
    // The tool's failure is thrown, caught and logged inside the walk; no
    // address line is written.
    std::vector<std::string> walk = WalkLines(debug.itsText);
    ASSERT_EQ(walk.size(), 3u) << debug.itsText;
    EXPECT_NE(walk[0].find("XPlatform_ThrowException"), std::string::npos);
    EXPECT_EQ(walk[1], "Stack walk failed.");
    EXPECT_NE(walk[2].find("XPlatform_CatchException"), std::string::npos);
    EXPECT_FALSE(XStackwalk::cReentryBlocked);
}

TEST_F(XStackwalkTest, ThrowLogsAtMostFifteenNumericFramesAndStartsNoProcess) {
    tqtest::TempDir dir;
    std::string tool = MakeTool(dir, "echo called >> " + dir.File("calls") + "\n");
    XStackwalk::cSymbolTool = tool.c_str();
    CapturingDebug debug;
    EXPECT_XTHROW(ThrowHere(), -43);
    std::vector<std::string> walk = WalkLines(debug.itsText);
    EXPECT_GE(walk.size(), 2u);
    EXPECT_LE(walk.size(), 15u);
    for (const std::string& l : walk) EXPECT_TRUE(IsNumericLine(l)) << l;
    EXPECT_NE(access(dir.File("calls").c_str(), F_OK), 0) << "a throw ran the symbol tool";
    // The walk comes before the throw's own line.
    EXPECT_LT(debug.itsText.find(kBegin), debug.itsText.find("XPlatform_ThrowException"));
}

TEST_F(XStackwalkTest, AssertionReportHoldsTheTextAndASymbolicWalk) {
    if (access("/usr/bin/addr2line", X_OK) != 0) GTEST_SKIP() << "no addr2line";
    CapturingDebug debug;
    EXPECT_ASSERTION(AssertHere(7), "value == 42");
    std::vector<std::string> walk = WalkLines(debug.itsText);
    ASSERT_GE(walk.size(), 3u) << debug.itsText;
    // XAssertionFailed first, then the function that asserted.
    EXPECT_NE(walk[0].find("XAssertionFailed"), std::string::npos) << walk[0];
    EXPECT_TRUE(NamesFrame(walk[1], "AssertHere", "/XStackwalk_test.cpp:" + std::to_string(AssertHere(42) - 1)))
        << walk[1];
    EXPECT_EQ(tqtest::AssertedExpression(tqtest::RecordedBugReports().back()), "value == 42");
    // The walk is written before the report unwinds as a throw.
    EXPECT_LT(debug.itsText.find(kEnd), debug.itsText.find("XPlatform_ThrowException"));
}

TEST_F(XStackwalkTest, AssertionInsideAWalkReportsWithoutASecondWalk) {
    XStackwalk::cSymbolTool = "/nonexistent/addr2line";
    CapturingDebug debug;
    FailingWriter writer;
    XStackwalk walk(&writer);
    EXPECT_ASSERTION(walk.WalkStackToLog(0), "line[0] == 0");
    EXPECT_EQ(debug.itsText.find(kBegin), std::string::npos) << debug.itsText;
    EXPECT_FALSE(XStackwalk::cReentryBlocked);
    // Walks work again afterwards.
    WalkHere(2);
    EXPECT_EQ(WalkLines(debug.itsText).size(), 2u);
}

TEST_F(XStackwalkTest, NoDebugOutputNoWalk) {
    XDebugBase* saved = gDebug;
    gDebug = nullptr;
    struct Counting : XStackwalkWriter {
        int lines = 0;
        void Write(const unsigned char*) override { ++lines; }
    } writer;
    XStackwalk(&writer).WalkStackToLog(0);
    gDebug = saved;
    EXPECT_EQ(writer.lines, 0);
    XStackwalk::cSymbolTool = "/nonexistent/addr2line";
    XStackwalk(&writer).WalkStackToLog(4);
    EXPECT_EQ(writer.lines, 4);
}
