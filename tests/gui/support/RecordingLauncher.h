// The outside programs the GUI would start, recorded in place of starting
// them: while it lives, every launch (the URL opener, the terminal) is
// kept as its argument vector and answered with the code the test set for
// that program (0 by default), and no process starts. The terminal tools
// and the outside applications' programs at their fixed places count as
// present, except those the test names missing.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "XLauncher.h"

namespace guitest {

class RecordingLauncher {
public:
    using Argv = std::vector<std::string>;

    explicit RecordingLauncher(std::set<std::string> missingTools = {}) {
        itsPrevious = XLauncher::SetLaunchHook([this](const Argv& argv) {
            launches.push_back(argv);
            auto it = itsAnswers.find(argv.empty() ? std::string() : argv[0]);
            return it == itsAnswers.end() ? SInt32(0) : it->second;
        });
        for (const char* place : kToolPlaces)
            XLauncher::SetProgramPath(place, missingTools.count(place) ? "/nonexistent/tq-missing-tool" : "/bin/true");
    }
    ~RecordingLauncher() {
        XLauncher::SetLaunchHook(std::move(itsPrevious));
        for (const char* place : kToolPlaces) XLauncher::SetProgramPath(place, "");
    }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    // A launch of that program (its first word) fails with the code.
    void Fail(const std::string& program, SInt32 code) { itsAnswers[program] = code; }

    std::vector<Argv> launches;

    static constexpr const char* kToolPlaces[] = {"/usr/bin/ping",        "/usr/bin/telnet",     "/usr/bin/finger",
                                                  "/usr/sbin/traceroute", "/usr/bin/traceroute", "/usr/bin/snmpwalk",
                                                  "/usr/bin/fping"};

private:
    XLauncher::LaunchHook itsPrevious;
    std::map<std::string, SInt32> itsAnswers;
};

}  // namespace guitest
