// Writes numeric preferences into a settings folder before the daemon
// starts on it: the benchmarks raise limits with it (the trap lines a
// second, say) where the daemon has no other way to be told.
//
// Usage: tq_set_prefs <settings folder> <number>=<value>...
// Each <number> is a preference number (1 to 32767), each <value> a
// signed 32-bit integer, stored as a long preference. Exit status 0 when
// they are written, 1 with a message when the preferences cannot be (the
// daemon holding them, say), 2 on bad arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XPlatform.h"

namespace {

bool Parse(const char* text, SInt16* number, SInt32* value) {
    char* end = nullptr;
    errno = 0;
    const long n = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '=' || n < 1 || n > 32767) return false;
    const char* v = end + 1;
    const long long x = strtoll(v, &end, 10);
    if (errno != 0 || end == v || *end != 0 || x < INT32_MIN || x > INT32_MAX) return false;
    *number = SInt16(n);
    *value = SInt32(x);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<SInt16, SInt32>> values;
    for (int i = 2; i < argc; i++) {
        SInt16 number;
        SInt32 value;
        if (!Parse(argv[i], &number, &value)) {
            values.clear();
            break;
        }
        values.emplace_back(number, value);
    }
    if (values.empty()) {
        fprintf(stderr, "usage: tq_set_prefs <settings folder> <number>=<value>...\n");
        return 2;
    }
    XPlatformInit(argc, argv);
    XSetBugReportHandler([](const unsigned char* report) {
        fprintf(stderr, "tq_set_prefs: %.*s\n", int(report[0]), reinterpret_cast<const char*>(report + 1));
        _exit(1);
    });
    RTQDaemonConfig config;
    config.SetSettingsFolder(argv[1]);
    config.SetGroup("");
    RTQDaemonConfig::Install(&config);
    try {
        CTQPrefs* prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, nullptr);
        for (const auto& [number, value] : values) prefs->SetPrefLong(number, value);
        prefs->WritePrefsToDisk();
        prefs->Dispose();
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "tq_set_prefs: error %ld writing the preferences of %s\n", long(e.code), argv[1]);
        return 1;
    }
    return 0;
}
