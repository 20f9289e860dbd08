#include "SKSetEffectiveUID.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "XPlatform.h"

UInt32 SKSetEffectiveUID::cOriginalEffectiveUID = 0;

namespace {
[[noreturn]] void CannotDrop() {
    perror("seteuid failed.");
    XExitProcess("seteuid failed.");
}
}  // namespace

void SKSetEffectiveUID::InitEffectiveUID(UInt32 uid) {
    cOriginalEffectiveUID = geteuid();
    UInt32 target = uid != 0 ? uid : UInt32(getuid());
    if (seteuid(target) != 0) CannotDrop();
    if (target != cOriginalEffectiveUID) SetCoreLimit(0);
}

void SKSetEffectiveUID::SetCoreLimit(UInt32 limit) {
    struct rlimit rl;
    rl.rlim_cur = limit;
    rl.rlim_max = limit;
    if (setrlimit(RLIMIT_CORE, &rl) != 0) perror("rlimit failed.");
}

SKSetEffectiveUID::SKSetEffectiveUID(UInt32 uid, bool active) : itsSavedUID(0), itsActive(active) {
    if (!itsActive) return;
    itsSavedUID = geteuid();
    UInt32 target = uid != 0 ? uid : cOriginalEffectiveUID;
    if (seteuid(target) == 0) return;
    // Not getting the start-up id back only leaves the call unprivileged;
    // not getting any other id leaves it with ids it was meant to leave.
    if (target != cOriginalEffectiveUID) CannotDrop();
    perror("seteuid failed.");
}

SKSetEffectiveUID::~SKSetEffectiveUID() {
    if (itsActive && seteuid(itsSavedUID) != 0) CannotDrop();
}
