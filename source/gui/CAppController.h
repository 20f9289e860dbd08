// The base of the controllers that hand work to an outside application:
// the SNMP browser, the ping utility, the CAMar console terminal and the
// remote-control application. Each command makes a controller, runs it
// and disposes it.
//
// An application is known by its signature and its display name (at most
// 62 characters), shown in its alerts. Here an application is a program
// at a fixed absolute place (never looked up in PATH), run with an
// argument vector in a new terminal window (x-terminal-emulator; nothing
// reaches a shell); an application that has no form on this system
// (FindApplication answers "") is never found, and IsOffered says
// whether its commands are worth offering at all. There is no running
// instance to address: IsRunning is always FALSE, SetFrontApp does
// nothing (the terminal comes up in front), ChooseRemoteApp answers FALSE.
//
// Launch failures are not thrown: ReportLaunchError shows a stop alert
// with ^1 the display name and ^0 the error: 1016 when the program is not
// found, 1017 when there is not enough memory (-108, or the system's
// ENOMEM), 1018 for any other error; the error is returned.
//
// Assertions (source/gui/CAppController): "(name != NULL) && (name[0] < 63)",
// "name != NULL".
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "CObject.h"

class CAppController : public CObject {
public:
    enum : SInt16 { kNotFoundAlert = 1016, kNoMemoryAlert = 1017, kLaunchErrorAlert = 1018 };

    void IAppController(UInt32 signature, const unsigned char* name);

    UInt32 GetSignature() const { return itsSignature; }
    void GetAppName(unsigned char* name) const;
    // The program's path, "" when it is not installed or has no form here.
    virtual std::string FindApplication() const { return std::string(); }
    virtual Boolean IsOffered() const { return FALSE; }
    Boolean IsRunning() const { return FALSE; }
    void SetFrontApp() {}
    Boolean ChooseRemoteApp() { return FALSE; }

    // The application's program with the arguments in a new terminal
    // window; assignments ("NAME=value") go first, into the program's
    // environment. 0 (the terminal's process in *terminal when asked for),
    // or the error reported.
    SInt32 LaunchInTerminal(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& assignments = {}, pid_t* terminal = nullptr);
    void ReportLaunchError(SInt32 error, Boolean found);

protected:
    ~CAppController() override = default;

private:
    UInt32 itsSignature = 0;
    unsigned char itsName[64] = {0};
};
