/*
 * Starts openbox on the test's X server, waits until the root window names a manager, and stops it
 * again on destruction. What the manager did is read by running xprop and turning the printed
 * property into numbers, from which frames, stacking order and work area are built. The server is
 * held by reference and must outlive this object.
 */
#include "WindowManager.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace qttest {

namespace {

// The numbers after the '=' or '#' of an xprop line ("NAME(CARDINAL) = 1,
// 1, 20, 5", "NAME(WINDOW): window id # 0x400105, 0x400107"), hex or
// decimal; none when the property is not set.
std::vector<long> PropertyNumbers(const std::string& line) {
    std::vector<long> numbers;
    size_t at = line.find_first_of("=#");
    if (at == std::string::npos || line.find("not found") != std::string::npos) return numbers;
    std::istringstream rest(line.substr(at + 1));
    for (std::string word; std::getline(rest, word, ',');) {
        char* end = nullptr;
        // Base 0 takes both hex and decimal: "0x400105, 0x400107" gives 4194565 and 4194567, which
        // print as the decimal ids xdotool uses. A word with no number in it is skipped.
        const long n = strtol(word.c_str(), &end, 0);
        if (end != word.c_str()) numbers.push_back(n);
    }
    return numbers;
}

}  // namespace

WindowManager::WindowManager(XvfbServer& server, int boundSeconds) : itsServer(server) {
    // Its own folders: nothing of the machine's user is read or written.
    const std::string home = itsHome.Path();
    itsPid = server.Launch(
        "openbox", {{"HOME", home}, {"XDG_CONFIG_HOME", home}, {"XDG_CACHE_HOME", home}, {"XDG_DATA_HOME", home}},
        {"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"});
    if (itsPid <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    while (!itsRunning && std::chrono::steady_clock::now() < end) {
        itsRunning = !PropertyNumbers(itsServer.Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})).empty();
        int status = 0;
        // WNOHANG only looks: a manager that ended early is reaped here and the wait stops. The
        // pid becomes -1 so that the destructor signals nothing.
        if (!itsRunning && waitpid(itsPid, &status, WNOHANG) == itsPid) {
            itsPid = -1;
            return;
        }
        // A poll of the X server: the manager is up when it is.
        if (!itsRunning) itsServer.Run({"xdotool", "sleep", "0.05"});
    }
}

WindowManager::~WindowManager() {
    if (itsPid <= 0) return;
    kill(itsPid, SIGTERM);
    int status = 0;
    // Waited for here because itsHome, the folder it uses, is destroyed after this body.
    WaitForExit(itsPid, &status, 30);
}

Rect WindowManager::Frame(const std::string& windowId) const {
    const std::vector<long> extents = PropertyNumbers(itsServer.Run({"xprop", "-id", windowId, "_NET_FRAME_EXTENTS"}));
    const Rect client = itsServer.WindowRect(windowId);
    // With extents 1, 1, 20, 5, a client of top 100, left 50, bottom 300, right 450 gives a frame
    // of 80, 49, 305, 451.
    if (extents.size() != 4 || client.right <= client.left) return Rect{0, 0, 0, 0};
    // Left, right, top, bottom.
    return Rect{SInt16(client.top - extents[2]), SInt16(client.left - extents[0]), SInt16(client.bottom + extents[3]),
                SInt16(client.right + extents[1])};
}

std::vector<std::string> WindowManager::StackingOrder() const {
    std::vector<std::string> ids;
    for (long id : PropertyNumbers(itsServer.Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"})))
        ids.push_back(std::to_string(id));
    return ids;
}

Boolean WindowManager::Above(const std::string& windowId, const std::string& otherId) const {
    const std::vector<std::string> order = StackingOrder();
    // The list's size stands for "not found", so an id missing from the stack makes the answer
    // FALSE.
    size_t window = order.size(), other = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == windowId) window = i;
        if (order[i] == otherId) other = i;
    }
    return window < order.size() && other < order.size() && window > other;
}

Rect WindowManager::WorkArea() const {
    const std::vector<long> area = PropertyNumbers(itsServer.Run({"xprop", "-root", "_NET_WORKAREA"}));
    if (area.size() < 4) return Rect{0, 0, 0, 0};
    // x, y, width, height.
    return Rect{SInt16(area[1]), SInt16(area[0]), SInt16(area[1] + area[3]), SInt16(area[0] + area[2])};
}

}  // namespace qttest
