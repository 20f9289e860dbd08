// Memory and processor figures from /proc and getrusage.
#include "XProcessSampler.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// The files are a few kilobytes; more than this is not a /proc file.
constexpr size_t kMaxText = 64 * 1024;

// On failure the text may be untouched or hold only the part read so far, so it must be used only
// after TRUE.
Boolean ReadText(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    text->clear();
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // One exit serves three cases: end of file (got is 0) succeeds, while a read error and a
        // text beyond kMaxText both fail. The sign is tested first, so a negative got never
        // reaches the cast.
        if (got <= 0 || text->size() + size_t(got) > kMaxText) {
            close(fd);
            return got == 0;
        }
        text->append(buffer, size_t(got));
    }
}

UInt64 Microseconds(const timeval& time) { return UInt64(time.tv_sec) * 1000000u + UInt64(time.tv_usec); }

}  // namespace

Boolean XProcessSampler::ReadFigure(const std::string& text, const char* name, UInt64* bytes) {
    const size_t nameLength = strlen(name);
    for (size_t line = 0; line < text.size();) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match. The length test keeps that character inside the line.
        if (end - line > nameLength && text.compare(line, nameLength, name) == 0 && text[line + nameLength] == ':') {
            size_t at = line + nameLength + 1;
            while (at < end && (text[at] == ' ' || text[at] == '\t')) ++at;
            if (at == end || text[at] < '0' || text[at] > '9') return FALSE;
            UInt64 value = 0;
            for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at) {
                const UInt64 digit = UInt64(text[at] - '0');
                // Tested before multiplying, since a wrapped value could not be recognised
                // afterwards: 1844674407370955161 may still take a final 5, which gives the
                // largest 64-bit number, but not a 6.
                if (value > (std::numeric_limits<UInt64>::max() - digit) / 10) return FALSE;
                value = value * 10 + digit;
            }
            while (at < end && text[at] == ' ') ++at;
            // The position is at most the text's size, so compare does not throw; at the very end
            // it just finds no unit.
            if (text.compare(at, 2, "kB") == 0) {
                if (value > std::numeric_limits<UInt64>::max() / 1024) return FALSE;
                value *= 1024;
            }
            *bytes = value;
            return TRUE;
        }
        line = end + 1;
    }
    return FALSE;
}

Boolean XProcessSampler::Sample() {
    // Kept in a variable so that && cannot skip a source: processor time is sampled even when
    // memory fails.
    const Boolean memory = SampleMemory();
    return SampleProcessorTime() && memory;
}

// Each source on its own: one that fails keeps its last figures.
Boolean XProcessSampler::SampleMemory() {
    const Boolean process = SampleProcess();
    return SampleMachine() && process;
}

Boolean XProcessSampler::SampleProcess() {
    std::string text;
    UInt64 total = 0, resident = 0;
    // Both figures go to locals first, so a missing VmRSS does not leave a new total beside an old
    // resident size.
    if (!ReadText(itsFolder + "/self/status", &text) || !ReadFigure(text, "VmSize", &total) ||
        !ReadFigure(text, "VmRSS", &resident))
        return FALSE;
    itsSample.processTotal = total;
    itsSample.processResident = resident < total ? resident : total;
    return TRUE;
}

Boolean XProcessSampler::SampleMachine() {
    std::string text;
    UInt64 total = 0, available = 0;
    if (!ReadText(itsFolder + "/meminfo", &text) || !ReadFigure(text, "MemTotal", &total)) return FALSE;
    // A failed ReadFigure leaves its output alone, so the second lookup starts clean.
    if (!ReadFigure(text, "MemAvailable", &available) && !ReadFigure(text, "MemFree", &available)) return FALSE;
    itsSample.machineTotal = total;
    // A figure above the total would make the machine's use negative.
    itsSample.machineAvailable = available < total ? available : total;
    return TRUE;
}

Boolean XProcessSampler::SampleProcessorTime() {
    // RUSAGE_SELF adds up all threads of the process, but not its children.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return FALSE;
    itsSample.userMicroseconds = Microseconds(usage.ru_utime);
    itsSample.systemMicroseconds = Microseconds(usage.ru_stime);
    return TRUE;
}
