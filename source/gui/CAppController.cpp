/*
 * Starts an outside program in a terminal window and reports a failure as an alert. A subclass
 * supplies the path through FindApplication; LaunchInTerminal checks it, builds the command and
 * passes it to XLauncher. IAppController has to come first, because the alerts show the name it
 * stores.
 */
#include "CAppController.h"

#include <cerrno>
#include <cstring>

#include "UStandardAlert.h"
#include "UString.h"
#include "XLauncher.h"
#include "XPlatform.h"

namespace {

enum : SInt16 { kControllerStopAlert = 0 };

}  // namespace

void CAppController::IAppController(UInt32 signature, const unsigned char* name) {
    // The longest name, 62 characters, takes 63 bytes with its length byte and fits the 64 of
    // itsName.
    XAssertText((name != nullptr) && (name[0] < 63), "(name != NULL) && (name[0] < 63)");
    itsSignature = signature;
    std::memcpy(itsName, name, size_t(name[0]) + 1);
}

void CAppController::GetAppName(unsigned char* name) const {
    XAssertText(name != nullptr, "name != NULL");
    std::memcpy(name, itsName, size_t(itsName[0]) + 1);
}

SInt32 CAppController::LaunchInTerminal(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& assignments, pid_t* terminal) {
    if (terminal) *terminal = 0;
    const std::string program = FindApplication();
    if (program.empty() || XLauncher::FindProgram(program).empty()) {
        ReportLaunchError(kErrFileNotFound, FALSE);
        return kErrFileNotFound;
    }
    // The order matters: assignments first, then the program, then its arguments.
    std::vector<std::string> command = assignments;
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const SInt32 err = XLauncher::RunInTerminal(command, terminal);
    if (err != 0) ReportLaunchError(err, TRUE);
    return err;
}

void CAppController::ReportLaunchError(SInt32 error, Boolean found) {
    Str255 number;
    UString::StdToP(std::to_string(error), number);
    UStandardAlert::SetAlertStrings(number, itsName);
    SInt16 alert = kLaunchErrorAlert;
    // A missing program decides the alert whatever the error code is.
    if (!found)
        alert = kNotFoundAlert;
    else if (error == kErrMemFull || error == ENOMEM)
        alert = kNoMemoryAlert;
    UStandardAlert::MessageAlert(kControllerStopAlert, alert);
}
