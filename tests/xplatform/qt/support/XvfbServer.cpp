/*
 * Runs a private Xvfb server and the programs and tools used on it, and reads the state a tested
 * program writes to a file. Commands are prepared before the fork; RunTool gathers a tool's output
 * and waits for its end, while Launch returns a pid that its caller must reap. The server's
 * display number, learned at start, is passed on in the environment. The inspector functions need
 * no server: they parse the file line by line into vectors and, when waiting, read it again as its
 * folder changes.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace qttest {

// ---------------------------------------------------------------- tools

namespace {

typedef std::vector<std::pair<std::string, std::string>> Environment;

// A program's arguments and environment (this process's, with the given
// variables set, a later setting over an earlier one), made before the
// fork: the child of a process that may run threads can only exec.
class Prepared {
public:
    Prepared(const std::vector<std::string>& argv, const Environment& set) : itsArgStrings(argv) {
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            // An inherited variable that is also in the set is left out, since two entries of one
            // name would leave it to the program which one it finds.
            for (const auto& [n, v] : set) replaced = replaced || n == name;
            if (!replaced) itsEnvStrings.push_back(entry);
        }
        // A variable set twice takes its last value.
        for (size_t i = 0; i < set.size(); ++i) {
            bool later = false;
            for (size_t j = i + 1; j < set.size(); ++j) later = later || set[j].first == set[i].first;
            // Only the last setting of a name is kept: A=1, B=2, A=3 leaves B=2 and A=3.
            if (!later) itsEnvStrings.push_back(set[i].first + "=" + set[i].second);
        }
        // Pointers are taken only once both string vectors are complete; a later push_back could
        // move the strings and leave the pointers dangling.
        for (std::string& a : itsArgStrings) itsArgs.push_back(a.data());
        itsArgs.push_back(nullptr);
        for (std::string& e : itsEnvStrings) itsEnv.push_back(e.data());
        itsEnv.push_back(nullptr);
    }
    [[noreturn]] void Exec() const {
        // The program is looked up along this process's PATH, even when the set holds another.
        // execvpe returns only on failure; _exit then ends the child without running the exit
        // handlers or flushing the buffers it copied from the parent. 127 is the shell's code for
        // a command not found.
        execvpe(itsArgs[0], itsArgs.data(), itsEnv.data());
        _exit(127);
    }

private:
    std::vector<std::string> itsArgStrings;
    std::vector<std::string> itsEnvStrings;
    // Pointers into the string vectors above, ended by a null as exec requires. A copied Prepared
    // would still point into the strings of the one it was copied from.
    std::vector<char*> itsArgs;
    std::vector<char*> itsEnv;
};

}  // namespace

std::string RunTool(const std::vector<std::string>& argv, int* status,
                    const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string out;
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        // A wait status keeps the exit code in its second byte, so WEXITSTATUS reads 127 here, the
        // same as for a program that could not be executed.
        if (status) *status = 127 << 8;
        return out;
    }
    Prepared command(argv, environment);
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = fork();
    if (pid == 0) {
        // dup2 leaves the copies without O_CLOEXEC, so they survive the exec while the original
        // descriptors close. Output and errors share one pipe and come back mixed in one string.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (null >= 0) dup2(null, 0);
        command.Exec();
    }
    if (null >= 0) close(null);
    // The parent's write end has to go, or the read below would never see the end of the output.
    close(fds[1]);
    char buffer[512];
    // The output is drained before waitpid: a tool blocked on a full pipe would never exit. After
    // a failed fork no writer is left, so the loop ends at once.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buffer, size_t(n));
    }
    close(fds[0]);
    int s = 127 << 8;
    if (pid > 0)
        while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
    if (status) *status = s;
    return out;
}

Boolean HaveTool(const std::string& name) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    // An empty PATH entry, which a shell takes as the current folder, is skipped.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return TRUE;
    return FALSE;
}

std::string MissingTool(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!HaveTool(name)) return name;
    return std::string();
}

std::string LeakSuppressionsFile() { return std::string(TQ_SOURCE_DIR) + "/tests/support/lsan_suppressions.txt"; }

long ImageDifference(const std::string& first, const std::string& second) {
    int status = 0;
    // compare exits 1 when the images differ and still prints the count.
    std::string out = RunTool({"compare", "-metric", "AE", first, second, "null:"}, &status);
    // Above 1, or ended by a signal, means that no comparison was made; -1 keeps that apart from
    // 0, which means equal images.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    char* end = nullptr;
    // strtod also reads a count printed with an exponent: 1.5e+06 gives 1500000, where an integer
    // parse would stop at 1.
    double n = strtod(out.c_str(), &end);
    return end == out.c_str() ? -1 : long(n);
}

Boolean WaitForExit(pid_t pid, int* status, int boundSeconds) {
    // The child's descriptor becomes readable when it ends.
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, boundSeconds * 1000);
        close(fd);
        // poll only tells that the child has ended; waitpid still has to collect it, or it would
        // stay a zombie.
        if (ready > 0) return waitpid(pid, status, 0) == pid;
    }
    // SIGKILL cannot be caught, so the wait that follows is short. The status is filled in here
    // too, but FALSE tells the caller that the child did not end by itself.
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return FALSE;
}

// ---------------------------------------------------------------- server

XvfbServer::XvfbServer(int width, int height) {
    // A server can fail to start on a busy machine (its keyboard map is
    // compiled by a program of its own, which load or a neighbour's server
    // can make fail): another is started, on the display it picks then.
    for (int attempt = 0; attempt < 5 && itsDisplay.empty(); ++attempt) {
        if (attempt > 0) fprintf(stderr, "Xvfb did not start; starting it again\n");
        Start(width, height);
    }
}

void XvfbServer::Start(int width, int height) {
    int fds[2];
    // No O_CLOEXEC, unlike in RunTool: the server is given the number of fds[1] and must find it
    // open after the exec.
    if (pipe(fds) != 0) return;
    // -noreset: a program that ends early leaves the server able to answer
    // the test's next tool, which then fails instead of waiting for ever.
    Prepared command({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                     {});
    itsPid = fork();
    if (itsPid == 0) {
        close(fds[0]);
        command.Exec();
    }
    // With the parent's copy closed, a server that dies closes the last write end, and the read
    // below ends instead of hanging.
    close(fds[1]);
    // The server writes its display number and a newline once it listens;
    // one that fails closes the pipe without it.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
        itsDisplay = ":" + number;
    } else if (itsPid > 0) {
        kill(itsPid, SIGTERM);
        int status;
        waitpid(itsPid, &status, 0);
        // The failed server is already reaped, so the destructor must not signal its pid. The
        // display stays empty, which makes the constructor try again.
        itsPid = -1;
    }
}

XvfbServer::~XvfbServer() {
    if (itsPid > 0) {
        kill(itsPid, SIGTERM);
        int status;
        waitpid(itsPid, &status, 0);
    }
}

pid_t XvfbServer::Launch(const std::string& program,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::vector<std::string>& arguments) {
    Environment set = {{"DISPLAY", itsDisplay},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"QT_ENABLE_HIGHDPI_SCALING", "0"},
                       {"QT_SCALE_FACTOR", "1"},
                       {"LSAN_OPTIONS", "suppressions=" + LeakSuppressionsFile()}};
    // libxkbcommon-x11 hands strndup a name that is not NUL-terminated
    // (with its length): strict string checks would stop the program
    // inside the X keyboard set-up, which is not ours.
    if (const char* asan = getenv("ASAN_OPTIONS")) {
        std::string options = asan;
        // Both texts are 22 characters long, and a replaced one no longer matches, so the search
        // moves on and ends.
        for (size_t at; (at = options.find("strict_string_checks=1")) != std::string::npos;)
            options.replace(at, 22, "strict_string_checks=0");
        set.emplace_back("ASAN_OPTIONS", options);
    }
    // The caller's variables come last, and Prepared keeps the last setting: a caller passing
    // QT_SCALE_FACTOR=2 overrides the 1 above.
    set.insert(set.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Prepared command(argv, set);
    pid_t pid = fork();
    if (pid == 0) command.Exec();
    // A program that could not be executed is not noticed here: it shows up as exit code 127 when
    // the pid is waited for. A failed fork returns -1.
    return pid;
}

std::string XvfbServer::Run(const std::vector<std::string>& argv, int* status) const {
    return RunTool(argv, status, {{"DISPLAY", itsDisplay}});
}

std::string XvfbServer::FindWindow(const std::string& name, int boundSeconds) const {
    // A search is asked again until it finds the window: one can fail on
    // a window that goes while it looks (a window manager's frames come
    // and go).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    for (;;) {
        int status = 0;
        const std::string out = Run({"xdotool", "search", "--onlyvisible", "--name", name}, &status);
        // xdotool prints one id on a line; with several matches the first is taken. It treats name
        // as a regular expression, so part of a title matches too.
        if (status == 0 && !out.empty()) return out.substr(0, out.find('\n'));
        // The clock is read after a search, so even a bound of 0 searches once.
        if (std::chrono::steady_clock::now() > end) return std::string();
        Run({"xdotool", "sleep", "0.05"});
    }
}

Boolean XvfbServer::Key(const std::string& keys) const {
    int status = 0;
    Run({"xdotool", "key", keys}, &status);
    return status == 0;
}

Boolean XvfbServer::ClickAt(SInt16 h, SInt16 v) const {
    int status = 0;
    // --sync holds the click back until the pointer has moved. The point is in screen coordinates,
    // not a window's.
    Run({"xdotool", "mousemove", "--sync", std::to_string(h), std::to_string(v), "click", "1"}, &status);
    return status == 0;
}

Boolean XvfbServer::WindowSize(const std::string& windowId, SInt16 width, SInt16 height) const {
    int status = 0;
    // The tool is not told to wait for the new size, so TRUE means that the request was sent, not
    // that the window has changed.
    Run({"xdotool", "windowsize", windowId, std::to_string(width), std::to_string(height)}, &status);
    return status == 0;
}

Rect XvfbServer::WindowRect(const std::string& windowId) const {
    const std::string info = Run({"xwininfo", "-id", windowId});
    auto field = [&](const std::string& label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? -1L : atol(info.c_str() + at + label.size());
    };
    // Checked by its label, not by field's -1, because a window partly off the screen can truly
    // lie at -1.
    if (info.find("Absolute upper-left X:") == std::string::npos) return Rect{0, 0, 0, 0};
    const long left = field("Absolute upper-left X:"), top = field("Absolute upper-left Y:");
    const long width = field("Width:"), height = field("Height:");
    if (width <= 0 || height <= 0) return Rect{0, 0, 0, 0};
    // A window at 100, 50 that is 400 wide and 200 high becomes top 50, left 100, bottom 250,
    // right 500.
    return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
}

Boolean XvfbServer::Photograph(const std::string& windowId, const std::string& path) const {
    int status = 0;
    Run({"import", "-window", windowId, path}, &status);
    return status == 0;
}

void ScreenOnFailure::Keep() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (itsKept || !test || !testing::Test::HasFailure() || itsServer.Display().empty()) return;
    // Set before the attempt, so one object tries only once, even if the picture cannot be taken.
    itsKept = TRUE;
    const char* folder = getenv("TQ_TEST_ARTIFACTS");
    const std::string dir = folder && *folder ? folder : "artifacts";
    mkdir(dir.c_str(), 0755);
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in their names, which would be read as folders:
    // "Sizes/Menu.Opens/3" becomes "Sizes_Menu.Opens_3".
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = dir + "/" + name + ".png";
    char* absolute = realpath(dir.c_str(), nullptr);
    const std::string shown = absolute ? std::string(absolute) + "/" + name + ".png" : path;
    free(absolute);
    if (itsServer.Photograph("root", path))
        fprintf(stderr, "the screen at the failure: %s\n", shown.c_str());
    else
        fprintf(stderr, "the screen at the failure could not be kept in %s\n", shown.c_str());
}

// ---------------------------------------------------------------- inspector

const InspectorWindow* InspectorState::FindWindow(const std::string& title) const {
    // The first match wins. The pointer leads into this state's own vector and is valid only while
    // the state lives and the vector is unchanged.
    for (const InspectorWindow& w : windows)
        if (w.title == title) return &w;
    return nullptr;
}

const InspectorMenu* InspectorState::FindMenu(const std::string& title) const {
    for (const InspectorMenu& m : menus)
        if (m.title == title) return &m;
    return nullptr;
}

namespace {

// The rest of the line after the fields read, without its first blank.
std::string Rest(std::istringstream& line) {
    std::string rest;
    std::getline(line, rest);
    // Only the separating blank goes; a title that itself begins with blanks keeps the others.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

Boolean ReadRect(std::istringstream& line, Rect* r) {
    return bool(line >> r->top >> r->left >> r->bottom >> r->right);
}

}  // namespace

const InspectorItem* InspectorState::FindItem(UInt32 window, SInt32 number) const {
    for (const InspectorItem& item : items)
        if (item.window == window && item.number == number) return &item;
    return nullptr;
}

std::vector<std::string> InspectorState::MenuItemTexts(SInt16 menu) const {
    std::vector<std::string> texts;
    for (const InspectorMenuItem& item : menuItems)
        if (item.menu == menu) texts.push_back(item.text);
    return texts;
}

InspectorState ReadInspector(const std::string& path) {
    InspectorState state;
    std::string text = tqtest::ReadFileBytes(path);
    // The file is replaced whole; a complete one ends with its counters.
    if (text.empty() || text.back() != '\n') return state;
    std::istringstream in(text);
    // A stream for each line keeps a bad one from spoiling the next: a record whose fields do not
    // parse is dropped, and an unknown first word is passed over.
    for (std::string l; std::getline(in, l);) {
        std::istringstream line(l);
        std::string word;
        line >> word;
        if (word == "turns") {
            line >> state.turns;
        } else if (word == "idle") {
            line >> state.idle;
        } else if (word == "idle-held-off") {
            line >> state.idleHeldOff;
        } else if (word == "window") {
            InspectorWindow w;
            if (line >> w.number >> w.nativeId >> w.kind && ReadRect(line, &w.bounds)) {
                w.title = Rest(line);
                state.windows.push_back(w);
            }
        } else if (word == "view") {
            InspectorView v;
            if (line >> v.window >> v.id >> v.className && ReadRect(line, &v.frame)) {
                v.name = Rest(line);
                state.views.push_back(v);
            }
        } else if (word == "item") {
            InspectorItem item;
            int enabled = 0;
            if (line >> item.window >> item.number >> item.kind >> enabled >> item.value) {
                item.enabled = enabled != 0;
                item.text = Rest(line);
                state.items.push_back(item);
            }
        } else if (word == "selection") {
            InspectorSelection selection;
            if (line >> selection.window >> selection.id >> selection.cells) state.selections.push_back(selection);
        } else if (word == "anchor") {
            InspectorAnchor anchor;
            // std::hex stays in force until std::dec, which must come before the rectangle: a
            // coordinate of 100 would otherwise be read as 256.
            if (line >> anchor.window >> anchor.id >> std::hex >> anchor.key >> std::dec &&
                ReadRect(line, &anchor.frame))
                state.anchors.push_back(anchor);
        } else if (word == "menuitem") {
            InspectorMenuItem item;
            if (line >> item.menu >> item.number) {
                item.text = Rest(line);
                state.menuItems.push_back(item);
            }
        } else if (word == "menu") {
            InspectorMenu m;
            std::string open;
            if (line >> m.id >> open >> m.enabled) {
                m.open = open == "open";
                m.title = Rest(line);
                state.menus.push_back(m);
            }
        }
    }
    // Set only for a complete file; WaitInspector checks it first, so its condition is never tried
    // on a state that was not read.
    state.read = TRUE;
    return state;
}

InspectorState WaitInspector(const std::string& path, const std::function<bool(const InspectorState&)>& until,
                             int boundSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    // The folder is watched, not the file, because a rename puts a new file in place and a watch
    // on the old one would miss it. The path needs a folder part: /tmp/t/state gives /tmp/t.
    std::string folder = path.substr(0, path.rfind('/'));
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The writer renames a finished file over the old one.
    if (watch >= 0) inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    // Read only after the watch is set: a file replaced between this read and the poll then still
    // wakes the poll.
    InspectorState state = ReadInspector(path);
    while (!(state.read && until(state))) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // On a timeout, or without a watch, the last state read is returned as it is, so callers
        // must check their condition on the result.
        if (left.count() <= 0 || watch < 0) break;
        pollfd p = {watch, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) > 0) {
            char events[4096];
            // The watch does not block, so this empties the queue; events left over would wake the
            // next poll with nothing new. Several changes then cost one reading.
            while (read(watch, events, sizeof events) > 0) {
            }
        }
        state = ReadInspector(path);
    }
    if (watch >= 0) close(watch);
    return state;
}

InspectorState WaitNextTurn(const std::string& path, const InspectorState& after, int boundSeconds) {
    // Any later turn will do: after turn 41, a file already at 43 ends the wait. On a timeout the
    // result may still be at 41.
    return WaitInspector(path, [&](const InspectorState& s) { return s.turns > after.turns; }, boundSeconds);
}

}  // namespace qttest
