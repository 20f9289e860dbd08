// Stack walks through glibc's backtrace, symbols through addr2line, which
// each thread keeps running for the objects it has asked about.
#include "XStackwalk.h"

#include <execinfo.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

// A symbol tool kept running for one object: it reads an address per line
// and answers a line for each, so the object's debugging information is read
// once for all the walks of a thread, not once a walk (a tenth of a second
// and more for a large program).
struct SymbolTool {
    std::string tool;    // the program that runs
    std::string object;  // the file it reads
    pid_t pid = -1;
    int channel = -1;
    // The channel's identity: a descriptor number is checked before each
    // use, in case something closed it and the number now names another file.
    dev_t device = 0;
    ino_t inode = 0;
    // The process that started it: a forked child finds its parent's tools
    // in its copy of the thread's list, and leaves them alone.
    pid_t owner = -1;
    std::string pending;  // answer bytes read past the last whole line
};

Boolean Owned(const SymbolTool& tool) {
    if (tool.owner != getpid()) return FALSE;
    struct stat info;
    return fstat(tool.channel, &info) == 0 && info.st_dev == tool.device && info.st_ino == tool.inode;
}

// Ends a tool of this process: it sees the end of its input and is killed
// in case it does not notice; its exit status, or -1 when it was killed.
int Stop(SymbolTool& tool, Boolean kill_it) {
    close(tool.channel);
    if (kill_it) kill(tool.pid, SIGKILL);
    int status = 0;
    while (waitpid(tool.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The thread's running tools, stopped when the thread ends.
class SymbolTools {
public:
    SymbolTools() = default;
    ~SymbolTools() {
        for (SymbolTool& tool : itsTools)
            if (Owned(tool)) Stop(tool, TRUE);
    }
    SymbolTools(const SymbolTools&) = delete;
    SymbolTools& operator=(const SymbolTools&) = delete;

    // The running tool for the object, started when there is none. Tools
    // of another process, or whose channel is gone, are forgotten (never
    // closed: their descriptors are not this process's to close).
    SymbolTool& For(const std::string& object, Boolean* fresh) {
        std::erase_if(itsTools, [](const SymbolTool& tool) { return !Owned(tool); });
        for (SymbolTool& tool : itsTools)
            if (tool.tool == XStackwalk::cSymbolTool && tool.object == object) {
                *fresh = FALSE;
                return tool;
            }
        *fresh = TRUE;
        return Start(object);
    }

    // Stops the tool and forgets it; its exit status as Stop gives it.
    int End(const SymbolTool& gone, Boolean kill_it) {
        int status = -1;
        for (auto it = itsTools.begin(); it != itsTools.end(); ++it)
            if (&*it == &gone) {
                status = Stop(*it, kill_it);
                itsTools.erase(it);
                break;
            }
        return status;
    }

private:
    SymbolTool& Start(const std::string& object) {
        SymbolTool tool;
        tool.tool = XStackwalk::cSymbolTool;
        tool.object = object;
        std::vector<const char*> argv = {tool.tool.c_str(), "-C", "-f", "-p", "-e", object.c_str(), nullptr};
        SInt32 channel = -1;
        tool.pid = UPosix::ForkAndExecvTalking(tool.tool.c_str(), argv.data(), &channel);
        if (tool.pid < 0) XThrow(errno ? errno : ECHILD);
        tool.channel = channel;
        tool.owner = getpid();
        struct stat info;
        if (fstat(channel, &info) == 0) {
            tool.device = info.st_dev;
            tool.inode = info.st_ino;
        }
        itsTools.push_back(std::move(tool));
        return itsTools.back();
    }

    std::vector<SymbolTool> itsTools;
};

thread_local SymbolTools tThreadTools;

enum class Answer { kLine, kEnded, kSilent };

// Sends one address and reads the tool's line for it.
Answer AskOne(SymbolTool& tool, uintptr_t offset, std::string* line) {
    std::string question = HexText(offset) + "\n";
    for (size_t sent = 0; sent < question.size();) {
        ssize_t n = send(tool.channel, question.data() + sent, question.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Answer::kEnded;
        sent += size_t(n);
    }
    char buffer[4096];
    for (;;) {
        size_t end = tool.pending.find('\n');
        if (end != std::string::npos) {
            *line = tool.pending.substr(0, end);
            tool.pending.erase(0, end + 1);
            if (line->size() > kMaxToolLine) line->resize(kMaxToolLine);
            return Answer::kLine;
        }
        struct pollfd p = {tool.channel, POLLIN, 0};
        int ready = poll(&p, 1, kToolTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Answer::kSilent;
        ssize_t n = read(tool.channel, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Answer::kEnded;
        tool.pending.append(buffer, size_t(n));
    }
}

// The tool's answer lines for one object's addresses, one per address in
// order (fewer when the tool ends early, as a successful exit). A tool
// that fails, or stays silent for the timeout, is a failed walk.
std::vector<std::string> AskSymbolTool(const std::string& path, const std::vector<uintptr_t>& offsets) {
    std::vector<std::string> lines;
    Boolean fresh = FALSE;
    SymbolTool* tool = &tThreadTools.For(path, &fresh);
    while (lines.size() < offsets.size()) {
        std::string line;
        Answer answer = AskOne(*tool, offsets[lines.size()], &line);
        if (answer == Answer::kLine) {
            lines.push_back(std::move(line));
            continue;
        }
        int status = tThreadTools.End(*tool, answer == Answer::kSilent);
        // A tool kept from an earlier walk may have ended since (killed, or
        // its channel closed): a new one gets the walk's first question.
        if (answer == Answer::kEnded && !fresh && lines.empty()) {
            tool = &tThreadTools.For(path, &fresh);
            continue;
        }
        if (answer == Answer::kSilent || status != 0) XThrow(ECHILD);
        break;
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
