// The program Topowatcher run from outside, as a user starts it: on a
// virtual X server of the test's own, in a network namespace of the test
// program's own (loopback only, up), with the daemon's configuration file
// naming a settings folder and a control socket, and the inspector file
// written where the test reads it. Every run ends with Ctrl+Q.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/XvfbServer.h"

namespace guitest {

// Puts this test program into a network namespace of its own with the
// loopback interface up (once; later calls only answer). Start it before
// the X server and the peers, so all of them share it.
bool EnterOwnNetwork();

class ProgramRun {
public:
    struct Options {
        std::string settings;       // the settings folder
        std::string controlSocket;  // the daemon's control socket
        std::string folder;         // where the configuration and inspector files go
        std::string output = "";    // a file for its standard output and error; empty: the test's
    };
    using Environment = std::vector<std::pair<std::string, std::string>>;
    // moreConfig: further lines of the configuration file; environment:
    // set for the program besides what it inherits.
    ProgramRun(qttest::XvfbServer& server, const Options& options, const std::string& moreConfig = "",
               const Environment& environment = {});
    // A program still running is killed.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return itsPid; }
    const std::string& Inspector() const { return itsInspector; }
    // Waits until the program has handled its open-application event: the
    // window titled `window` is up (the map the start-up walk opened; the
    // menu bar's window "Topowatcher" when no map opened) and idle turns go
    // on. The reading; check `read` and the window on it.
    qttest::InspectorState WaitStarted(const std::string& window, int boundSeconds = 180);
    // Ctrl+Q to the window WaitStarted waited for, a save question answered
    // "Don't Save", then the program's exit: the exit status, or -1 when it
    // did not end by itself within the bound (it is killed; a big map may
    // take a busy machine minutes to close).
    int Quit(int boundSeconds = 300);

private:
    qttest::XvfbServer& itsServer;
    pid_t itsPid = -1;
    std::string itsInspector;
    std::string itsWindow = "Topowatcher";
};

}  // namespace guitest
