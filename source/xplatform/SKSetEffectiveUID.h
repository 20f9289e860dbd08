// The program's effective user id.
//
// At start-up a set-user-id program gives up its privileges (the saved
// set-user-id keeps them in reserve); a keeper takes them back only for
// the one call that needs them, a bind to a port of 1024 or below:
//
//     SKSetEffectiveUID keeper(0, port >= 1 && port <= 1024);
//
// Raising that fails is reported and the call then runs unprivileged. A
// failure to give the privileges back, or to switch to any id other than
// the start-up one, ends the process: nothing may run on with ids it should
// no longer have.
#pragma once

#include "XTypes.h"

class SKSetEffectiveUID {
public:
    // The effective user id before InitEffectiveUID ran (for a set-user-id
    // program, the owner of the program file).
    static UInt32 cOriginalEffectiveUID;

    // Drops to `uid`, or to the real user id when `uid` is 0; when that
    // changes the effective id, core files are switched off.
    static void InitEffectiveUID(UInt32 uid);
    static void SetCoreLimit(UInt32 limit);

    // When `active`: switches to `uid` (0: cOriginalEffectiveUID) until the
    // keeper goes. Otherwise nothing.
    SKSetEffectiveUID(UInt32 uid, bool active);
    ~SKSetEffectiveUID();

    SKSetEffectiveUID(const SKSetEffectiveUID&) = delete;
    SKSetEffectiveUID& operator=(const SKSetEffectiveUID&) = delete;

private:
    UInt32 itsSavedUID;
    bool itsActive;
};
