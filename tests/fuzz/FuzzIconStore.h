// A settings folder with an empty "Custom Icons" folder, made once per
// process in memory-backed scratch space and removed at exit, with its
// preference store open as gPrefs, for the icon store's fuzz targets (and
// the web request's, which makes its "Web Pages" beside). The program
// carries the daemon's resources (the built-in icons).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CResFile.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XFile.h"

namespace tqfuzz {

inline std::string gIconScratch;

inline void RemoveIconScratch() {
    std::string command = "rm -rf '" + gIconScratch + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", gIconScratch.c_str());
}

// The "Custom Icons" folder's path.
inline std::string SetUpIconStore() {
    static RTQDaemonConfig config;
    if (gIconScratch.empty()) {
        struct stat info;
        std::string base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
        gIconScratch = base + "/tq-icons-fuzz-" + std::to_string(getpid());
        mkdir(gIconScratch.c_str(), 0700);
        mkdir((gIconScratch + "/settings").c_str(), 0700);
        mkdir((gIconScratch + "/settings/Custom Icons").c_str(), 0700);
        atexit(RemoveIconScratch);
        config.SetSettingsFolder((gIconScratch + "/settings").c_str());
        config.SetGroup("");
        RTQDaemonConfig::Install(&config);
        XFile defaults((gIconScratch + "/defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        gPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
    }
    return gIconScratch + "/settings/Custom Icons";
}

}  // namespace tqfuzz
