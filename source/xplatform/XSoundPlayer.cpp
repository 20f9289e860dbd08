#include "XSoundPlayer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

void XSoundPlayer::Reap() {
    for (pid_t* pid : {&cPlaying, &cStopped}) {
        if (*pid <= 0) continue;
        pid_t r = waitpid(*pid, nullptr, WNOHANG);
        // Ended (or not ours to wait for any more, ECHILD).
        if (r == *pid || (r < 0 && errno == ECHILD)) *pid = 0;
    }
}

void XSoundPlayer::Stop() {
    Reap();
    if (cPlaying > 0) {
        kill(cPlaying, SIGTERM);
        // The one stopped before, if still not collected, is left to the
        // system: only one is kept.
        cStopped = cPlaying;
        cPlaying = 0;
    }
}

SInt32 XSoundPlayer::Play(const std::string& file, SInt32 volume) {
    if (cCommand.empty()) return 0;
    Stop();
    std::string volumeText = std::to_string(volume);
    // Everything the child needs is made before the fork: after it only
    // async-signal-safe calls.
    const char* argv[] = {cCommand.c_str(), file.c_str(), volumeText.c_str(), nullptr};
    pid_t pid = fork();
    if (pid < 0) return errno;
    if (pid == 0) {
        // Its own process group, so the daemon's terminal signals pass it by.
        setpgid(0, 0);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    cPlaying = pid;
    return 0;
}
