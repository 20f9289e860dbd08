// Plays a sound file through an outside program (the daemon's
// SoundCommand): the program runs with the file's path and the volume as
// its two arguments, started with fork and execv (never a shell) and never
// waited for. At most one plays at a time: starting a sound stops the one
// still playing (SIGTERM). Finished players are collected by Reap (and by
// every Play). Without a command nothing is played. Main thread only.
#pragma once

#include <sys/types.h>

#include <string>

#include "XTypes.h"

class XSoundPlayer {
public:
    // The program's absolute path; "" for none.
    static void SetCommand(const std::string& path) { cCommand = path; }
    static const std::string& GetCommand() { return cCommand; }
    // 0 when started or when there is no command; else the errno of fork.
    static SInt32 Play(const std::string& file, SInt32 volume);
    // Collects finished players without waiting.
    static void Reap();
    // Stops the one playing; used at shut-down.
    static void Stop();
    static pid_t GetPlaying() { return cPlaying; }

private:
    static inline std::string cCommand;
    static inline pid_t cPlaying = 0;
    static inline pid_t cStopped = 0;
};
