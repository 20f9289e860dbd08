// The GUI's first window under a real X server of the test's own: found by
// its name, its pixels on the screen equal to its backing image, idle
// turns going on with no input, and SIGTERM ending it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

// The whole output of a command run through the shell of the test (fixed
// words and the test's own temporary paths only), and its exit status.
std::string RunShell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* f = popen((command + " 2>&1").c_str(), "r");
    if (!f) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, f)) out.append(buffer, n);
    int s = pclose(f);
    if (status) *status = s;
    return out;
}

Boolean HaveTool(const char* name) { return RunShell(std::string("command -v ") + name).find('/') != std::string::npos; }

// Xvfb on a display it picks itself (-displayfd), stopped by its pid.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        itsPid = fork();
        if (itsPid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t n = 0;
        while (n < ssize_t(sizeof buffer - 1)) {
            ssize_t got = read(fds[0], buffer + n, sizeof buffer - 1 - size_t(n));
            if (got <= 0 || buffer[n + got - 1] == '\n') {
                if (got > 0) n += got;
                break;
            }
            n += got;
        }
        close(fds[0]);
        if (n > 0) itsDisplay = ":" + std::string(buffer, size_t(n) - (buffer[n - 1] == '\n' ? 1 : 0));
    }
    ~XvfbServer() {
        if (itsPid > 0) {
            kill(itsPid, SIGTERM);
            int status;
            waitpid(itsPid, &status, 0);
        }
    }
    const std::string& Display() const { return itsDisplay; }

private:
    pid_t itsPid = -1;
    std::string itsDisplay;
};

struct Counters {
    unsigned long long idle = 0;
    unsigned windows = 0;
};

Counters ReadInspector(const std::string& path) {
    Counters c;
    std::istringstream in(tqtest::ReadFileBytes(path));
    std::string word;
    while (in >> word) {
        if (word == "idle")
            in >> c.idle;
        else if (word == "window")
            ++c.windows;
    }
    return c;
}

TEST(DemoUnderXvfb, TheWindowIsFoundDrawnIdlesAndQuitsOnSigterm) {
    const Boolean ci = getenv("CI") && std::string(getenv("CI")) == "true";
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare"}) {
        if (!HaveTool(tool)) {
            if (ci) FAIL() << tool << " is missing";
            GTEST_SKIP() << tool << " is missing";
        }
    }
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    const std::string image = dir.File("backing.png");

    pid_t demo = fork();
    if (demo == 0) {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        setenv("TQ_INSPECT_FILE", inspector.c_str(), 1);
        setenv("TQ_DEMO_IMAGE", image.c_str(), 1);
        // libxkbcommon-x11 hands strndup a name that is not NUL-terminated
        // (with its length): strict string checks would stop the program
        // inside the X keyboard set-up, which is not ours.
        if (const char* asan = getenv("ASAN_OPTIONS")) {
            std::string options = asan;
            for (size_t at; (at = options.find("strict_string_checks=1")) != std::string::npos;)
                options.replace(at, 22, "strict_string_checks=0");
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        }
        execl(TQ_DEMO_PROGRAM, TQ_DEMO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(demo, 0);
    const std::string env = "DISPLAY=" + server.Display() + " ";

    int status = 0;
    std::string id = RunShell(env + "timeout 60 xdotool search --sync --onlyvisible --name 'Topowatcher Demo'", &status);
    ASSERT_EQ(status, 0) << id;
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    // The window's id is the one the inspector lists.
    for (int i = 0; i < 300 && ReadInspector(inspector).windows == 0; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_NE(tqtest::ReadFileBytes(inspector).find(" " + id + " "), std::string::npos)
        << tqtest::ReadFileBytes(inspector);

    // What the screen shows equals what was drawn, and is not blank.
    for (int i = 0; i < 300 && tqtest::ReadFileBytes(image).empty(); ++i) std::this_thread::sleep_for(20ms);
    const std::string shot = dir.File("screen.png");
    std::string out;
    std::string metric;
    for (int attempt = 0; attempt < 50; ++attempt) {
        out = RunShell(env + "import -window " + id + " " + shot, &status);
        ASSERT_EQ(status, 0) << out;
        metric = RunShell("compare -metric AE " + shot + " " + image + " null:", &status);
        if (metric == "0") break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(metric, "0");
    std::string colours = RunShell("convert " + shot + " -format %k info:");
    EXPECT_GT(std::atoi(colours.c_str()), 2) << colours;

    // Idle turns go on with no input: at least 50 of them, and the rate
    // is printed (a loaded machine may be slower than the 60 a second).
    Counters first = ReadInspector(inspector);
    auto start = std::chrono::steady_clock::now();
    Counters later = first;
    while (later.idle < first.idle + 50 && std::chrono::steady_clock::now() - start < 30s) {
        std::this_thread::sleep_for(100ms);
        later = ReadInspector(inspector);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(later.idle, first.idle + 50);
    printf("idle turns: %llu in %.2f s\n", later.idle - first.idle, seconds);

    ASSERT_EQ(kill(demo, SIGTERM), 0);
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
