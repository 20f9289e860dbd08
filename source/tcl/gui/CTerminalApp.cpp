/*
 * Launches commands in a terminal and opens help pages, both through XLauncher, whose error codes
 * are thrown. The two string and vector forms of ExecuteCommand meet in the vector one, which
 * remembers the command and the process.
 */
#include "CTerminalApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include "UString.h"
#include "XLauncher.h"
#include "XPlatform.h"

void CTerminalApp::ITerminalApp() {
    itsCommand.clear();
    itsWinLocX = 40;
    itsWinLocY = 40;
}

// Words are joined without quoting, so "a b" plus "c" reads the same as "a", "b", "c"; the result
// is for display, not for running.
void CTerminalApp::GetShell(unsigned char* shell) const {
    std::string text;
    for (const std::string& word : itsCommand) text += (text.empty() ? "" : " ") + word;
    UString::CopyCStringToP(text.c_str(), shell, 255);
}

void CTerminalApp::ExecuteCommand(const unsigned char* command) {
    XAssertText(command, "cmd");
    ExecuteCommand(std::vector<std::string>{std::string(reinterpret_cast<const char*>(command) + 1, command[0])});
}

void CTerminalApp::ExecuteCommand(const std::vector<std::string>& argv) {
    XAssertText(!argv.empty(), "cmd");
    // Stored before the launch, so after a failure GetShell gives the failed command while the
    // process ID is still the previous one.
    itsCommand = argv;
    pid_t pid = 0;
    XThrowIfError(XLauncher::RunInTerminal(argv, &pid));
    itsLastPid = pid;
}

// ---------------------------------------------------------------- help

namespace {

std::string& HelpFolder() {
    static std::string folder;
    return folder;
}

std::string ProgramFolder() {
    char path[4096];
    // readlink adds no terminating zero; the size leaves one byte for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/";
    path[n] = 0;
    std::string p(path);
    // Cuts at the last slash: /opt/app/prog becomes /opt/app.
    return p.substr(0, p.rfind('/'));
}

// No "..", no leading "/", no empty part: the page stays inside its book.
Boolean StaysInside(const std::string& relative) {
    if (relative.empty() || relative[0] == '/') return FALSE;
    size_t start = 0;
    // The <= lets a trailing slash count as an empty last part: "a/" is refused, "a/b.html"
    // passes.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return FALSE;
        start = end + 1;
    }
    return TRUE;
}

}  // namespace

void UAppleHelp::SetHelpFolder(const std::string& folder) { HelpFolder() = folder; }

void UAppleHelp::GotoHelpPage(const char* bookName, const char* path) {
    XAssert(bookName);
    XAssert(path);
    // Both names are checked before they are joined into a path.
    if (!StaysInside(bookName) || !StaysInside(path)) XThrow(kErrParam);
    std::string folder = HelpFolder().empty() ? ProgramFolder() + "/Help" : HelpFolder();
    std::string page = folder + "/" + bookName + "/" + path;
    struct stat info;
    // Only a regular file is opened; a folder of that name counts as not found.
    if (stat(page.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) XThrow(kErrFileNotFound);
    XThrowIfError(XLauncher::OpenFile(page));
}
