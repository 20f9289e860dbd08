// Stack walks through glibc's backtrace, symbols through addr2line.
#include "XStackwalk.h"

#include <execinfo.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "UPosix.h"
#include "XPlatform.h"

const char* XStackwalk::cSymbolTool = "/usr/bin/addr2line";
thread_local Boolean XStackwalk::cReentryBlocked = FALSE;

namespace {
const unsigned char* const kBeginLine = "======= Begin Stack Walk ========\r"_p;
const unsigned char* const kEndLine = "======= End Stack Walk ========\r"_p;
// The longest answer line kept from the tool.
const size_t kMaxToolLine = 198;
// How long the tool may stay silent before it is given up.
const int kToolTimeoutMs = 20000;

// Sets a flag for the life of the keeper and restores its earlier value,
// also when an exception passes.
class SKSetBoolean {
public:
    SKSetBoolean(Boolean* flag, Boolean value) : itsSavedFlag(flag), itsSavedValue(FALSE) {
        XAssert(itsSavedFlag);
        itsSavedValue = *itsSavedFlag;
        *itsSavedFlag = value;
    }
    ~SKSetBoolean() { *itsSavedFlag = itsSavedValue; }
    SKSetBoolean(const SKSetBoolean&) = delete;
    SKSetBoolean& operator=(const SKSetBoolean&) = delete;

private:
    Boolean* itsSavedFlag;
    Boolean itsSavedValue;
};

// The return addresses from `first` (the walk's own return address)
// outwards. How many frames lie between here and there depends on the
// build (a sanitizer wraps backtrace in a frame of its own), so the walk's
// own frames are found by that address rather than counted.
int get_backtrace_glibc(void** addresses, int max, void* first) {
    const int kSpare = 8;
    void* frames[XStackwalk::kMaxFrames + kSpare];
    int n = backtrace(frames, max + kSpare);
    int from = 0;
    while (from < n && frames[from] != first) ++from;
    if (from == n) from = 0;
    int kept = n - from;
    if (kept > max) kept = max;
    if (kept <= 0) return 0;
    memcpy(addresses, frames + from, size_t(kept) * sizeof(void*));
    return kept;
}

// Appends "0x" and the address in 16 hexadecimal digits: the printf
// engine's integers are 32 bits wide.
void AppendAddress(unsigned char* line, uintptr_t address, Boolean upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[2 + 2 * sizeof(uintptr_t)];
    text[0] = '0';
    text[1] = 'x';
    for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i)
        text[2 + i] = digits[(address >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xF];
    size_t room = 255 - line[0];
    size_t n = sizeof text < room ? sizeof text : room;
    memcpy(line + 1 + line[0], text, n);
    line[0] = UInt8(line[0] + n);
}

void AppendText(unsigned char* line, const char* text, size_t len) {
    size_t room = 255 - line[0];
    if (len > room) len = room;
    memcpy(line + 1 + line[0], text, len);
    line[0] = UInt8(line[0] + len);
}

std::string HexText(uintptr_t value) {
    unsigned char line[256] = {0};
    AppendAddress(line, value, FALSE);
    return std::string(reinterpret_cast<const char*>(line + 1), line[0]);
}

// A loaded object: its file, its load bias, and the address ranges of its
// loaded segments.
struct LoadedObject {
    std::string path;
    uintptr_t bias = 0;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
};

int CollectObject(struct dl_phdr_info* info, size_t, void* data) {
    auto* objects = static_cast<std::vector<LoadedObject>*>(data);
    LoadedObject object;
    object.bias = info->dlpi_addr;
    if (info->dlpi_name && info->dlpi_name[0]) {
        object.path = info->dlpi_name;
    } else {
        // The program itself. Its own path, not /proc/self/exe, which
        // would name the tool once the tool runs.
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) object.path.assign(path, size_t(n));
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        object.ranges.emplace_back(start, start + ph.p_memsz);
    }
    objects->push_back(std::move(object));
    return 0;
}

const LoadedObject* FindObject(const std::vector<LoadedObject>& objects, uintptr_t address) {
    for (const LoadedObject& object : objects)
        for (const auto& range : object.ranges)
            if (address >= range.first && address < range.second) return &object;
    return nullptr;
}

// Runs the tool on one object's addresses and returns its answer lines,
// one per address in order (fewer when its output ends early).
std::vector<std::string> AskSymbolTool(const std::string& path, const std::vector<uintptr_t>& offsets) {
    std::vector<std::string> args = {XStackwalk::cSymbolTool, "-C", "-f", "-p", "-e", path};
    for (uintptr_t offset : offsets) args.push_back(HexText(offset));
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    SInt32 output = -1;
    SInt32 pid = UPosix::ForkAndExecvReading(XStackwalk::cSymbolTool, argv.data(), &output);
    if (pid < 0) XThrow(errno ? errno : ECHILD);

    std::string text;
    Boolean timedOut = FALSE;
    char buffer[4096];
    for (;;) {
        struct pollfd p = {output, POLLIN, 0};
        int ready = poll(&p, 1, kToolTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = TRUE;
            break;
        }
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    close(output);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) XThrow(ECHILD);

    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size() && lines.size() < offsets.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (line.size() > kMaxToolLine) line.resize(kMaxToolLine);
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

Boolean SymbolToolUsable() {
    struct stat info;
    return stat(XStackwalk::cSymbolTool, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH);
}
}  // namespace

XStackwalk::XStackwalk(XStackwalkWriter* writer) : itsStack{}, itsStackSize(0), itsWriter(writer) {}

XStackwalk::~XStackwalk() = default;

// Not inlined, so that its return address is the caller's frame.
__attribute__((noinline)) void XStackwalk::WalkStackToLog(int limit, Boolean withSymbols) {
    if (cReentryBlocked || !gDebug) return;
    SKSetBoolean blocked(&cReentryBlocked, TRUE);
    memset(itsStack, 0, sizeof itsStack);
    itsStackSize = get_backtrace_glibc(itsStack, kMaxFrames, __builtin_return_address(0));
    if (limit > 0 && limit < itsStackSize) itsStackSize = limit;
    if (itsStackSize <= 0) {
        gDebug->LogOnly("Stackwalk failed.\r");
        return;
    }
    if (withSymbols && SymbolToolUsable())
        PrintSymbolicResults();
    else
        PrintNumericResults();
}

void XStackwalk::WriteLine(const unsigned char* line) {
    if (itsWriter)
        itsWriter->Write(line);
    else
        gDebug->LogOnly("%#s", line);
}

void XStackwalk::PrintNumericResults() {
    XAssert(itsStackSize > 0);
    if (!itsWriter) gDebug->LogOnly("%#s", kBeginLine);
    for (SInt32 i = 0; i < itsStackSize; ++i) {
        unsigned char line[256] = {0};
        AppendAddress(line, reinterpret_cast<uintptr_t>(itsStack[i]), FALSE);
        AppendText(line, "\r", 1);
        WriteLine(line);
    }
    if (!itsWriter) gDebug->LogOnly("%#s", kEndLine);
}

void XStackwalk::PrintSymbolicResults() {
    XAssert(itsStackSize > 0);
    if (!itsWriter) gDebug->LogOnly("%#s", kBeginLine);
    try {
        std::vector<LoadedObject> objects;
        dl_iterate_phdr(CollectObject, &objects);

        // One run of the tool for each object the addresses fall in. The
        // tool wants addresses within the object's file; a return address
        // is one past its call, so the call's own line is one byte back.
        std::vector<std::string> symbols(size_t(itsStackSize), "??");
        std::vector<const LoadedObject*> owners(size_t(itsStackSize), nullptr);
        for (SInt32 i = 0; i < itsStackSize; ++i) {
            const LoadedObject* object = FindObject(objects, reinterpret_cast<uintptr_t>(itsStack[i]));
            if (object && !object->path.empty() && access(object->path.c_str(), R_OK) == 0) owners[size_t(i)] = object;
        }
        for (SInt32 i = 0; i < itsStackSize; ++i) {
            const LoadedObject* object = owners[size_t(i)];
            if (!object) continue;
            std::vector<size_t> indexes;
            std::vector<uintptr_t> offsets;
            for (SInt32 j = i; j < itsStackSize; ++j) {
                if (owners[size_t(j)] != object) continue;
                indexes.push_back(size_t(j));
                offsets.push_back(reinterpret_cast<uintptr_t>(itsStack[j]) - object->bias - 1);
                owners[size_t(j)] = nullptr;
            }
            std::vector<std::string> lines = AskSymbolTool(object->path, offsets);
            for (size_t k = 0; k < lines.size(); ++k) symbols[indexes[k]] = lines[k];
        }

        for (SInt32 i = 0; i < itsStackSize; ++i) {
            unsigned char line[256] = {0};
            AppendAddress(line, reinterpret_cast<uintptr_t>(itsStack[i]), TRUE);
            AppendText(line, " ", 1);
            const std::string& symbol = symbols[size_t(i)];
            AppendText(line, symbol.data(), symbol.size());
            AppendText(line, "\r", 1);
            WriteLine(line);
        }
    } catch (...) {
        gDebug->LogOnly("Stack walk failed.\r");
        XCatchLog();
    }
    if (!itsWriter) gDebug->LogOnly("%#s", kEndLine);
}
