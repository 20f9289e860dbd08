// The desktop's URL opener (xdg-open) and its programs per scheme
// (xdg-mime), and the alerts of their failures.
#include "UInetConfig.h"

#include <sys/wait.h>

#include <cctype>
#include <string>

#include "UStandardAlert.h"
#include "UString.h"
#include "XLauncher.h"
#include "XPlatform.h"

namespace {

enum : SInt16 { kStopAlert = 0 };
// xdg-open's exit status when no program can open the URL.
enum : int { kOpenerFoundNoProgram = 3 };

Boolean IsSchemeChar(unsigned char c) { return c < 0x80 && std::isalnum(c); }

}  // namespace

void UInetConfig::NormalizeURL(const unsigned char* url, unsigned char* out) {
    std::string text = UString::PToStd(url);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
    // A mail address without its scheme: a name, one "@" and a host, with
    // no ":" or "/" that a URL would have.
    const size_t at = text.find('@');
    if (at != std::string::npos && at > 0 && at + 1 < text.size() && text.find('@', at + 1) == std::string::npos &&
        text.find_first_of(":/") == std::string::npos)
        text = "mailto:" + text;
    if (text.size() > 255) text.resize(255);
    UString::StdToP(text, out);
}

SInt32 UInetConfig::LaunchURL(const unsigned char* url) {
    Str255 opened;
    NormalizeURL(url, opened);
    char utf8[UString::kMaxUTF8OfPString];
    const SInt32 n = UString::MacRomanToUTF8(opened, utf8);
    pid_t pid = 0;
    SInt32 err = XLauncher::OpenURL(std::string(utf8, size_t(n)), &pid);
    // A test's launch hook answers for the opener at once, with its exit
    // status.
    if (err == 0 && pid > 0) {
        int status = 0;
        if (XLauncher::WaitFor(pid, kOpenerWaitMs, &status))
            err = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return err == kOpenerFoundNoProgram ? SInt32(kNoHelperErr) : err;
}

SInt32 UInetConfig::GetURLHelper(const unsigned char* scheme, unsigned char* appName) {
    appName[0] = 0;
    std::string name = UString::PToStd(scheme);
    // Only a scheme's letters and digits reach xdg-mime's argument.
    if (name.empty()) return kErrParam;
    for (unsigned char c : name)
        if (!IsSchemeChar(c)) return kErrParam;
    std::string output;
    const SInt32 err = XLauncher::RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/" + name}, &output,
                                               1024, kQueryWaitMs);
    if (err != 0) return err;
    const size_t end = output.find_first_of("\r\n");
    if (end != std::string::npos) output.resize(end);
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back()))) output.pop_back();
    if (output.size() > 255) output.resize(255);
    // A byte Mac Roman lacks is dropped from the name; the rest shows.
    UString::UTF8ToMacRoman(output.data(), SInt32(output.size()), appName);
    return 0;
}

void UInetConfig::ExtractURLScheme(const unsigned char* url, unsigned char* scheme) {
    std::string text = UString::PToStd(url);
    size_t start = 0;
    while (start < text.size() && !IsSchemeChar(static_cast<unsigned char>(text[start]))) ++start;
    size_t end = start;
    while (end < text.size() && IsSchemeChar(static_cast<unsigned char>(text[end]))) ++end;
    UString::StdToP(text.substr(start, end - start), scheme);
}

void UInetConfig::ReportErr(SInt32 err, const unsigned char* url) {
    if (err == 0) return;
    Str255 scheme, helper, number;
    ExtractURLScheme(url, scheme);
    helper[0] = 0;
    if (scheme[0] > 0 && err == kNoHelperErr) GetURLHelper(scheme, helper);
    UString::StdToP(std::to_string(err), number);
    SInt16 alert = kGeneralAlert;
    if (scheme[0] > 0 && err == kNoHelperErr)
        alert = helper[0] > 0 ? kNamedHelperMissingAlert : kHelperMissingAlert;
    else if (scheme[0] > 0 && err == kNotConfiguredErr)
        alert = kNotConfiguredAlert;
    UStandardAlert::SetAlertStrings(number, scheme, helper);
    UStandardAlert::MessageAlert(kStopAlert, alert);
}
