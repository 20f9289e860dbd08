#include "support/ProgramRun.h"

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "TestSupport.h"
#include "support/ProgramFixture.h"

namespace guitest {

bool EnterOwnNetwork() {
    static const bool entered = [] {
        if (unshare(CLONE_NEWNET) != 0) return false;
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        struct ifreq request;
        memset(&request, 0, sizeof request);
        strcpy(request.ifr_name, "lo");
        bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags |= IFF_UP;
        up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
        close(s);
        return up;
    }();
    return entered;
}

ProgramRun::ProgramRun(qttest::XvfbServer& server, const Options& options, const std::string& moreConfig,
                       const Environment& environment)
    : itsServer(server) {
    const std::string config = options.folder + "/topowatcher.conf";
    tqtest::WriteFileBytes(config, "SettingsFolder " + options.settings + "\nControlSocket " + options.controlSocket +
                                       "\nPrivilegedSocketTool " TQ_HELPER_PROGRAM "\n" + moreConfig);
    itsInspector = options.folder + "/inspector";
    Environment set = {{"TQ_INSPECT_FILE", itsInspector}};
    set.insert(set.end(), environment.begin(), environment.end());
    if (options.output.empty()) {
        itsPid = server.Launch(TQ_TOPOWATCHER_PROGRAM, set, {"-f", config});
        return;
    }
    // The shell gives the program its output file and becomes it.
    itsPid = server.Launch("/bin/sh", set,
                           {"-c", "exec \"$0\" -f \"$1\" >\"$2\" 2>&1", TQ_TOPOWATCHER_PROGRAM, config, options.output});
}

ProgramRun::~ProgramRun() {
    if (itsPid <= 0) return;
    kill(itsPid, SIGKILL);
    int status = 0;
    waitpid(itsPid, &status, 0);
}

qttest::InspectorState ProgramRun::WaitStarted(const std::string& window, int boundSeconds) {
    itsWindow = window;
    return qttest::WaitInspector(
        itsInspector,
        [&](const qttest::InspectorState& s) { return s.FindWindow(window) != nullptr && s.idle > 0; },
        boundSeconds);
}

int ProgramRun::Quit(int boundSeconds) {
    if (itsPid <= 0) return -1;
    // Bounded: without a window manager the focus may never be confirmed.
    auto askToQuit = [&] {
        const std::string window = itsServer.FindWindow(itsWindow, 10);
        if (!window.empty()) itsServer.Run({"timeout", "10", "xdotool", "windowfocus", "--sync", window});
        itsServer.Key("ctrl+q");
    };
    askToQuit();
    // A map may have changed since it was opened or saved without the
    // test's doing (a reverse look-up that finds no name clears the stored
    // name of a device), so the quit may ask to save it: "Don't Save".
    // On a busy machine the key can reach a window before the program
    // takes keys there: while the program neither ends nor asks, it is
    // asked again now and then.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    auto askedAt = std::chrono::steady_clock::now();
    int status = 0;
    bool ended = false, answered = false;
    while (!ended && std::chrono::steady_clock::now() < end) {
        ended = waitpid(itsPid, &status, WNOHANG) == itsPid;
        if (ended) break;
        if (!answered && std::chrono::steady_clock::now() - askedAt > std::chrono::seconds(30)) {
            const qttest::InspectorState state = qttest::ReadInspector(itsInspector);
            if (state.FindWindow(itsWindow) != nullptr) {
                askToQuit();
                askedAt = std::chrono::steady_clock::now();
            }
        }
        if (!answered) {
            const qttest::InspectorState state = qttest::ReadInspector(itsInspector);
            for (const qttest::InspectorWindow& w : state.windows) {
                const qttest::InspectorItem* item = state.FindItem(w.number, 2);
                SInt16 h = 0, v = 0;
                if (item && item->text == "Don't Save" && ViewCentre(state, w, 2, &h, &v))
                    answered = itsServer.ClickAt(h, v);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(itsPid, SIGKILL);
        waitpid(itsPid, &status, 0);
    }
    itsPid = -1;
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace guitest
