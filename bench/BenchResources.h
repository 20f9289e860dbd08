// For a benchmark whose program file carries the daemon's resources: makes
// the platform layer find them, as the daemon's own arguments would.
#pragma once

#include <unistd.h>

#include "XPlatform.h"

namespace tqbench {

inline void FindOwnResources() {
    static char self[1024];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    const char* argv[] = {self};
    XPlatformParseArguments(1, argv);
}

}  // namespace tqbench
