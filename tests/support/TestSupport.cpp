/*
 * Helpers that capture what the code under test emits and that prepare or inspect files and
 * programs around it. Captured data comes back as std::string, so bytes of any value, NUL
 * included, survive and can be compared directly. Two objects change state outside themselves for
 * their lifetime: one redirects gDebug, the other owns a folder on disk, and both undo this in
 * their destructors. ArgumentRecorder builds on the folder and the file helpers: its constructor
 * writes a shell script, a run of that script leaves a result file, and the readers only look at
 * that file.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CHandleStream.h"
#include "SKHandleLock.h"

namespace tqtest {

std::vector<std::string>& RecordedBugReports() {
    // Built on first call, so it is ready even for a caller that runs during static
    // initialisation; the reference lets callers append to the one list.
    static std::vector<std::string> reports;
    return reports;
}

std::string TakeStreamText(CHandleStream* stream) {
    Handle h = stream->GetBufferHandle();
    std::string text;
    {
        // The lock covers only the copy and is released before ThrowAway changes the stream.
        SKHandleLock lock(h);
        text.assign(*h, size_t(stream->Size()));
    }
    stream->ThrowAway(stream->Size());
    return text;
}

std::string AssertedExpression(const std::string& report) {
    // ASSERT#kind#version#expression#file#line#system#ExN#AsM# : the
    // expression may hold '#' itself, so it ends at the sixth '#' from the
    // end.
    std::vector<size_t> marks;
    for (size_t i = 0; i < report.size(); ++i)
        if (report[i] == '#') marks.push_back(i);
    // Nine marks is a report whose expression has no '#': it then lies between marks[2] and
    // marks[3]. With "a#b" there are ten, and the end moves to marks[4].
    if (marks.size() < 9) return "";
    size_t from = marks[2] + 1, to = marks[marks.size() - 6];
    return to >= from ? report.substr(from, to - from) : "";
}

// The old sink is saved before gDebug is overwritten, so nested captures must end in reverse order
// of creation.
CapturingDebug::CapturingDebug() : itsPrevious(gDebug) { gDebug = this; }

CapturingDebug::~CapturingDebug() { gDebug = itsPrevious; }

void CapturingDebug::PrintPtr(const void* ptr, SInt32 len) {
    // A negative length would become a huge size_t, so it is dropped along with zero.
    if (len > 0) itsText.append(static_cast<const char*>(ptr), size_t(len));
}

std::string P(const unsigned char* pstr) { return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]); }

std::vector<unsigned char> MakeP(const std::string& text) {
    // One length byte plus the 255 characters it can count; a text of 300 is cut to 255.
    std::vector<unsigned char> v(256, 0);
    size_t n = text.size() > 255 ? 255 : text.size();
    v[0] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < n; ++i) v[i + 1] = static_cast<unsigned char>(text[i]);
    return v;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so a byte such as 0xAF indexes digits 10 and 15 ("af") instead of going negative.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tqtest.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) abort();
    itsPath = buf.data();
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(itsPath, ec);
}

std::string RunOracle(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) {
        ADD_FAILURE() << "cannot run: " << command;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
    // This is a wait status, not the bare exit code: on Linux, exit 1 shows as 256. The output
    // read so far is returned even then.
    int status = pclose(f);
    if (status != 0) ADD_FAILURE() << "oracle failed (" << status << "): " << command;
    return out;
}

std::string OracleLine(const std::string& command) {
    std::string s = RunOracle(command);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // For "a\r\nb" the break is at 1 and the next line starts at 3; "\n\n" gives two empty
        // lines, while a final break adds none.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool PathExists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, whereas FileInode follows it to its target.
    return lstat(path.c_str(), &info) == 0;
}

unsigned long FileInode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(d);
    }
    // readdir promises no order; a folder that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}


// itsDir is declared first in the class, so the folder exists before the two paths are formed from
// it.
ArgumentRecorder::ArgumentRecorder() : itsProgram(itsDir.File("recorder")), itsOutput(itsDir.File("arguments")) {
    // Written aside and renamed into place, so a reader never sees some of
    // the arguments only.
    WriteFileBytes(itsProgram, "#!/bin/sh\ncd '" + itsDir.Path() + "' || exit 9\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                   itsOutput + ".part' && /bin/mv '" + itsOutput + ".part' '" + itsOutput + "'\n");
    chmod(itsProgram.c_str(), 0700);
}

std::vector<std::string> ArgumentRecorder::Arguments() const {
    std::vector<std::string> args;
    std::string bytes = ReadFileBytes(itsOutput);
    size_t start = 0;
    // Each NUL closes one argument, so an empty argument is kept: "a\0\0" gives "a" and "".
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(bytes.substr(start, end - start));
    return args;
}

// Tells a run without arguments, which leaves an empty file, from no run at all; Arguments() is
// empty for both.
bool ArgumentRecorder::Ran() const { return access(itsOutput.c_str(), F_OK) == 0; }

}  // namespace tqtest
