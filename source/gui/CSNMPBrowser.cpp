#include "CSNMPBrowser.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "UString.h"
#include "XLauncher.h"
#include "XPlatform.h"

namespace {

// A private folder handed to a terminal, the terminal (0: a test's launch
// hook ran it, nothing to wait for) and when it started.
struct SNMPConfFolder {
    std::string path;
    pid_t terminal;
    std::chrono::steady_clock::time_point started;
};

// A terminal program may hand its command to a server of its own and end
// at once: the folder stays at least this long for snmpwalk to read it.
constexpr auto kMinimumKeep = std::chrono::seconds(60);

std::vector<SNMPConfFolder>& ConfFolders() {
    static std::vector<SNMPConfFolder> folders;
    return folders;
}

void RemoveConfFolder(const std::string& path) {
    unlink((path + "/snmp.conf").c_str());
    rmdir(path.c_str());
}

// "defCommunity" with the community quoted for the configuration reader.
std::string ConfText(const std::string& community) {
    std::string quoted;
    for (char c : community) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return "defCommunity \"" + quoted + "\"\n";
}

// The private folder with its snmp.conf; the folder's path, or throws.
std::string WriteConfFolder(const std::string& community) {
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::string templ = base + "/topowatcher-snmp-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    // mkdtemp makes the folder 0700, readable by nobody else.
    if (!mkdtemp(name.data())) XThrow(errno);
    const std::string folder = name.data();
    const int fd =
        open((folder + "/snmp.conf").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        rmdir(folder.c_str());
        XThrow(err);
    }
    const std::string text = ConfText(community);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            close(fd);
            RemoveConfFolder(folder);
            XThrow(err);
        }
        written += size_t(n);
    }
    if (close(fd) != 0) {
        const int err = errno;
        RemoveConfFolder(folder);
        XThrow(err);
    }
    return folder;
}

}  // namespace

void CSNMPBrowser::ISNMPBrowser() { IAppController(FourCC("MbRw"), "snmpwalk"_p); }

void CSNMPBrowser::OpenHost(const unsigned char* host, const unsigned char* community) {
    RemoveFolders(FALSE);
    const std::string hostText = UString::PToStd(host), communityText = UString::PToStd(community);
    if (hostText.empty() || hostText[0] == '-') XThrow(kErrParam);
    for (unsigned char c : hostText + communityText)
        if (c < ' ' || c == 0x7F) XThrow(kErrParam);
    const std::string folder = WriteConfFolder(communityText);
    pid_t terminal = 0;
    if (LaunchInTerminal({"-v2c", hostText}, {"SNMPCONFPATH=" + folder}, &terminal) != 0) {
        RemoveConfFolder(folder);
        return;
    }
    ConfFolders().push_back(SNMPConfFolder{folder, terminal, std::chrono::steady_clock::now()});
    SetFrontApp();
}

size_t CSNMPBrowser::RemoveFolders(Boolean all) {
    std::erase_if(ConfFolders(), [all](const SNMPConfFolder& f) {
        if (!all && f.terminal > 0 &&
            (XLauncher::IsRunning(f.terminal) || std::chrono::steady_clock::now() - f.started < kMinimumKeep))
            return false;
        RemoveConfFolder(f.path);
        return true;
    });
    return ConfFolders().size();
}
