// What every fuzz target shares: a finding aborts with a line naming the
// target, an assertion is a finding, and the debug output can be silenced
// while still running every line through the printf engine.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "UPrintf.h"
#include "XPlatform.h"

namespace tqfuzz {

inline const char* gTargetName = "fuzz";

[[noreturn]] inline void Finding(const char* what) {
    fprintf(stderr, "%s: %s\n", gTargetName, what);
    abort();
}

inline void AbortOnBugReport(const unsigned char* report) {
    fprintf(stderr, "%.*s\n", int(report[0]), reinterpret_cast<const char*>(report + 1));
    Finding("an assertion was reached");
}

// Formats everything it is given and throws the text away.
class NullDebug : public XDebugBase {
public:
    void VPrintf(const char* format, const UPrintf::ArgList& args) override {
        UPrintf::VFormat([](void*, const char*, SInt32) {}, nullptr, format, args);
    }
    void PrintPtr(const void*, SInt32) override {}
};

// Once per process, from the first input.
inline void Setup(const char* name, bool silenceDebug) {
    static bool done = false;
    if (done) return;
    done = true;
    gTargetName = name;
    XSetBugReportHandler(AbortOnBugReport);
    if (silenceDebug) {
        static NullDebug debug;
        gDebug = &debug;
    }
}

}  // namespace tqfuzz
