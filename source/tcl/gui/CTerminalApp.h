// Runs a command in a terminal window (the device command menus, the
// sample and memory-map debug commands).
//
// The command is an argument vector, the program first, run by the
// launcher in x-terminal-emulator: no word of it ever reaches a shell, so a
// device name such as "a; touch x" is one argument and nothing more. The
// string form takes the whole string as that one program argument.
// Failures (no terminal program, a failed fork) are thrown with their
// codes.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"

class CTerminalApp : public CObject {
public:
    // An empty command; window location 40, 40.
    void ITerminalApp();

    void GetShell(unsigned char* shell) const;
    SInt32 GetWindowLocX() const { return itsWinLocX; }
    SInt32 GetWindowLocY() const { return itsWinLocY; }

    void ExecuteCommand(const unsigned char* command);
    void ExecuteCommand(const std::vector<std::string>& argv);
    // The terminal comes to the front either way on this platform.
    void ExecuteCommand1(const std::vector<std::string>& argv, Boolean /*dontSwitch*/) { ExecuteCommand(argv); }
    // The child of the last command (0 before any).
    SInt32 GetLastProcessID() const { return itsLastPid; }

protected:
    ~CTerminalApp() override = default;

private:
    std::vector<std::string> itsCommand;
    SInt32 itsWinLocX = 40;
    SInt32 itsWinLocY = 40;
    SInt32 itsLastPid = 0;
};

// The program's help, shipped as HTML pages in the folder "Help" beside
// the program: a page opens in the user's browser through the launcher.
class UAppleHelp {
public:
    // Nothing to register: the pages are plain files.
    static void RegisterHelpBook() {}
    // Opens <program folder>/Help/<bookName>/<path>; both must be given,
    // and neither may climb out of the help folder (kErrParam). A page
    // that does not exist throws kErrFileNotFound.
    static void GotoHelpPage(const char* bookName, const char* path);
    // The help folder; tests point it elsewhere ("" puts back the default).
    static void SetHelpFolder(const std::string& folder);
};
