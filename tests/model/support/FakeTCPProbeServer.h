/*
 * Keeps one process-wide record of calls to the probe server and the answer its connection tests
 * return; counts persist until a caller resets them.
 */
#pragma once

#include <vector>

#include "CTCPProber.h"

namespace tqtest {
struct FakeTCPProbeCalls {
    struct Test {
        UInt32 addr;
        UInt16 port;
        SInt32 probeType;
        char** scriptData;
        bool operator==(const Test&) const = default;
    };
    int made = 0;
    int polls = 0;
    int listings = 0;
    Boolean answer = TRUE;
    std::vector<Test> tests;
};
FakeTCPProbeCalls& TCPProbeCalls();
}  // namespace tqtest
