// A full disk, made by the file size limit: while the object lives, writes
// past `bytes` in any file fail with EFBIG (after a short write of what
// still fits; the SIGXFSZ that would end the process is ignored), and
// raising the limit frees the space again.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace tqtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        itsOldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &itsOld);
        Set(bytes);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &itsOld);
        signal(SIGXFSZ, itsOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void Set(rlim_t bytes) {
        struct rlimit limit = itsOld;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    void Lift() { setrlimit(RLIMIT_FSIZE, &itsOld); }

private:
    struct rlimit itsOld;
    sighandler_t itsOldHandler;
};

}  // namespace tqtest
