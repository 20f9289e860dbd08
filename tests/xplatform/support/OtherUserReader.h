// A reader running as another user (nobody), in a forked child, that
// watches a folder with inotify and tries to open every file created in it
// the moment it appears. Whoever opens a file keeps reading what is written
// later, so a file it opens is a file whose contents it could have read.
// Switching users needs root: IsPossible() says whether it can run here.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace tqtest {

class OtherUserReader {
public:
    static constexpr uid_t kNobody = 65534;
    static bool IsPossible() { return geteuid() == 0; }

    // Starts the reader on `folder` (made searchable by others) and returns
    // once it is watching.
    explicit OtherUserReader(const std::string& folder) : itsFolder(folder) {
        chmod(folder.c_str(), 0755);
        int stop[2], report[2];
        if (pipe2(stop, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) return;
        fflush(stdout);
        fflush(stderr);
        itsPid = fork();
        if (itsPid == 0) {
            close(stop[1]);
            close(report[0]);
            _exit(Watch(stop[0], report[1]));
        }
        close(stop[0]);
        close(report[1]);
        itsStop = stop[1];
        itsReport = report[0];
        char ready = 0;
        if (itsPid > 0 && read(itsReport, &ready, 1) == 1 && ready == '+') itsFailure.clear();
    }
    ~OtherUserReader() { Stop(); }

    // Puts a file that anyone may read into the folder, complete before its
    // name appears: the reader must open it, or it proves nothing.
    bool AddPublicFile(const std::string& name) {
        int fd = open(itsFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        bool made = write(fd, "public", 6) == 6 && fchmod(fd, 0644) == 0 &&
                    linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (itsFolder + "/" + name).c_str(), AT_SYMLINK_FOLLOW) == 0;
        close(fd);
        return made;
    }

    // Stops the reader (it first looks at every file created so far) and
    // collects what it saw.
    void Stop() {
        if (itsPid <= 0) return;
        close(itsStop);
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = read(itsReport, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
        close(itsReport);
        int status = 0;
        waitpid(itsPid, &status, 0);
        itsPid = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            itsFailure = "the reader failed at step " + std::to_string(WEXITSTATUS(status));
            return;
        }
        std::istringstream lines(text);
        std::string kind, name;
        while (lines >> kind >> name) (kind == "opened" ? itsOpened : itsSeen).insert(name);
    }

    // Empty when the reader ran as the other user throughout.
    const std::string& Failure() const { return itsFailure; }
    // Names of the files created while it watched, and of those it opened.
    const std::set<std::string>& Seen() const { return itsSeen; }
    const std::set<std::string>& Opened() const { return itsOpened; }

private:
    int Watch(int stop, int report) {
        // First in line for a processor, so that a busy machine does not
        // hide a window in which a file could be opened.
        setpriority(PRIO_PROCESS, 0, -10);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 1;
        if (setuid(0) == 0) return 2;  // still able to return to root
        int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || inotify_add_watch(watch, itsFolder.c_str(), IN_CREATE) < 0) return 3;
        if (write(report, "+", 1) != 1) return 4;
        std::string out;
        // It spins rather than sleeps, to be as quick as a reader on a
        // core of its own; once stopped, it still looks at the events queued.
        alignas(struct inotify_event) char buf[64 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
        for (bool stopping = false;;) {
            ssize_t n = read(watch, buf, sizeof buf);
            if (n <= 0) {
                if (stopping) break;
                struct pollfd stopped = {stop, POLLIN, 0};
                stopping = poll(&stopped, 1, 0) > 0;
                continue;
            }
            for (char* p = buf; p < buf + n;) {
                auto* event = reinterpret_cast<struct inotify_event*>(p);
                p += sizeof *event + event->len;
                if (event->len == 0) continue;
                std::string name = event->name;
                int fd = open((itsFolder + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                out += "seen " + name + "\n";
                if (fd >= 0) {
                    out += "opened " + name + "\n";
                    close(fd);
                }
            }
        }
        for (size_t done = 0; done < out.size();) {
            ssize_t w = write(report, out.data() + done, out.size() - done);
            if (w <= 0) return 5;
            done += size_t(w);
        }
        return 0;
    }

    std::string itsFolder;
    pid_t itsPid = -1;
    int itsStop = -1;
    int itsReport = -1;
    std::string itsFailure = "the reader did not start";
    std::set<std::string> itsSeen, itsOpened;
};

}  // namespace tqtest
