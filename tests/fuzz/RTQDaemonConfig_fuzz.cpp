// libFuzzer target for what the daemon reads from outside before anything
// else: its command line (RGetOpt with "df:vA:") and its configuration
// file (RTQDaemonConfig).
//
// The input's first byte chooses the reading. Command line: the rest split
// at NUL bytes into arguments, checked against a plain reading of the
// option rules (error code, detail, and what FindOpt answers for every
// letter). Configuration file: the rest written to a memory file and read
// by ParseConfigFile, every line it parses also split by ParseCmd and
// compared with a plain splitter, and its value read as a port list and
// compared with a plain reading; afterwards the pid file is the one the
// plain reading of the lines sets. A fatal fault (unknown user or group)
// throws instead of ending the process.
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RGetOpt.h"
#include "RTQDaemonConfig.h"

namespace {

struct FatalExit {};
void ThrowInsteadOfExit(int) { throw FatalExit{}; }

// --- Command line ----------------------------------------------------------

struct Expected {
    SInt32 error = 0;
    SInt32 detail = 0;
};

SInt32 Kind(char c) {
    if (c == 'd' || c == 'v') return 1;
    if (c == 'f' || c == 'A') return 2;
    return 0;
}

Expected PlainCheck(const std::vector<std::string>& args) {
    bool seenNonOption = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool option = a.size() == 2 && a[0] == '-';
        if (!option) {
            if (a.size() >= 1024) return {3, SInt32(i)};
            seenNonOption = true;
            continue;
        }
        if (seenNonOption) return {4, a[1]};
        if (Kind(a[1]) == 0) return {5, a[1]};
        if (Kind(a[1]) == 2) {
            if (i + 1 >= args.size()) return {2, a[1]};
            ++i;
            if (args[i].size() >= 1024) return {3, SInt32(i)};
        }
    }
    return {};
}

// What FindOpt should answer: the first occurrence among the options (the
// value of an option is never taken for an option itself).
std::optional<std::string> PlainFind(const std::vector<std::string>& args, char letter) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!(a.size() == 2 && a[0] == '-') || Kind(a[1]) == 0) return std::nullopt;
        if (a[1] == letter) {
            if (Kind(letter) == 1) return std::string();
            if (i + 1 >= args.size()) return std::nullopt;
            return args[i + 1].substr(0, 1023);
        }
        if (Kind(a[1]) == 2) ++i;
    }
    return std::nullopt;
}

void CheckCommandLine(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"topowatcherd"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    if (!current.empty() || size == 0) args.push_back(current);
    if (args.size() > 64) args.resize(64);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    RGetOpt options(int(args.size()), argv.data(), "df:vA:");
    Expected expected = PlainCheck(args);
    if (options.GetError() != expected.error || options.GetErrorDetail() != expected.detail)
        tqfuzz::Finding("the option check differs from the plain reading");
    char message[128];
    options.GetErrorMessage(message, sizeof message);
    if (message[0] == '\0') tqfuzz::Finding("an error without a message");
    if (options.GetError() != 0) return;
    std::vector<char> text(RGetOpt::kMaxArgLen);
    for (char letter : {'d', 'v', 'f', 'A'}) {
        std::optional<std::string> want = PlainFind(args, letter);
        bool found = options.FindOpt(letter, Kind(letter) == 2 ? text.data() : nullptr);
        if (found != want.has_value()) tqfuzz::Finding("FindOpt differs from the plain reading");
        if (found && Kind(letter) == 2 && std::string(text.data()) != *want)
            tqfuzz::Finding("FindOpt's value differs from the plain reading");
    }
}

// --- Configuration file ----------------------------------------------------

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

struct Split {
    std::optional<std::string> name, value;
};

Split PlainSplit(const std::string& line) {
    Split out;
    size_t i = 0;
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size() || !Letter(line[i])) return out;
    size_t start = i;
    while (i < line.size() && (Letter(line[i]) || Digit(line[i]))) ++i;
    std::string name = line.substr(start, i - start);
    if (i >= line.size()) {
        out.name = name;
        return out;
    }
    if (!Blank(line[i])) return out;
    ++i;
    while (i < line.size() && Blank(line[i])) ++i;
    if (i < line.size() && line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return out;
        out.name = name;
        out.value = line.substr(i + 1, close - i - 1);
        return out;
    }
    std::string rest = line.substr(i);
    size_t hash = rest.find('#');
    out.name = name;
    out.value = hash == std::string::npos ? rest : rest.substr(0, hash);
    return out;
}

// Numbers from 1 to 65535 between blanks and commas, or no list at all.
std::optional<std::vector<UInt16>> PlainPorts(const std::string& text) {
    std::vector<UInt16> ports;
    size_t i = 0;
    while (i < text.size()) {
        if (Blank(text[i]) || text[i] == ',') {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !Blank(text[i]) && text[i] != ',') ++i;
        std::string token = text.substr(start, i - start);
        size_t nonZero = token.find_first_not_of('0');
        std::string significant = nonZero == std::string::npos ? "" : token.substr(nonZero);
        for (char c : token)
            if (!Digit(c)) return std::nullopt;
        if (significant.empty() || significant.size() > 5 || std::stoul(significant) > 65535) return std::nullopt;
        ports.push_back(UInt16(std::stoul(significant)));
    }
    return ports;
}

void CheckPortList(const std::string& value) {
    std::vector<UInt16> ports = {7};
    bool ok = RTQDaemonConfig::ParsePortList(value.c_str(), &ports);
    std::optional<std::vector<UInt16>> want = PlainPorts(value);
    if (ok != want.has_value()) tqfuzz::Finding("ParsePortList accepts differently from the plain reading");
    if (ok && ports != *want) tqfuzz::Finding("ParsePortList reads other ports than the plain reading");
    if (!ok && ports != std::vector<UInt16>{7}) tqfuzz::Finding("a refused port list changed the list");
}

void CheckPiece(const std::string& piece) {
    std::vector<char> line(piece.begin(), piece.end());
    line.push_back('\0');
    RTQDaemonConfig::CmdInfo info;
    RTQDaemonConfig::ParseCmd(line.data(), &info);
    Split want = PlainSplit(piece);
    auto same = [&](const char* got, const std::optional<std::string>& expected) {
        if ((got != nullptr) != expected.has_value()) return false;
        if (got == nullptr) return true;
        if (got < line.data() || got >= line.data() + line.size()) tqfuzz::Finding("a result outside the line");
        return std::string(got) == *expected;
    };
    if (!same(info.name, want.name) || !same(info.value, want.value))
        tqfuzz::Finding("ParseCmd differs from the plain splitter");
    if (want.value) CheckPortList(*want.value);
}

void CheckConfigFile(const uint8_t* data, size_t size) {
    // The lines the reader parses: up to a line feed, which is removed, and
    // a final carriage return of a last line without one; a line of more
    // than 499 characters is skipped. A NUL ends what the reader sees of a
    // line, so the plain splitter sees the same.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string pidFile;  // what the last PidFile line with an absolute path sets
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > 499) continue;
        line = line.substr(0, line.find('\0'));
        if (last && !line.empty() && line.back() == '\r') line.pop_back();
        CheckPiece(line);
        Split split = PlainSplit(line);
        if (split.name && strcasecmp(split.name->c_str(), "PidFile") == 0 && split.value && (*split.value)[0] == '/')
            pidFile = *split.value;
    }

    int fd = memfd_create("config", MFD_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    RTQDaemonConfig config;
    bool fatal = false;
    try {
        config.ParseConfigFile(path.c_str());
    } catch (FatalExit&) {
        fatal = true;
    } catch (XPlatform_Exception&) {
        tqfuzz::Finding("the configuration reader threw");
    }
    close(fd);
    if (config.GetPidFile() != pidFile && !fatal) tqfuzz::Finding("the pid file differs from the plain reading");
    if (config.HasRunAsGroup() && config.GetGroup()[0] == '\0') tqfuzz::Finding("a group without a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("RTQDaemonConfig_fuzz", true);
    RTQDaemonConfig::SetFatalExit(ThrowInsteadOfExit);
    if (size == 0) return 0;
    // The reader writes its messages to standard error: run with
    // -close_fd_mask=2 to keep them out of the fuzzer's output.
    if (data[0] & 1)
        CheckCommandLine(data + 1, size - 1);
    else
        CheckConfigFile(data + 1, size - 1);
    return 0;
}
