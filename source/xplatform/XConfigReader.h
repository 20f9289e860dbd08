// The daemon's configuration as the platform layer reads it: the font
// folder, the configuration file handed to the privileged helper, the group
// that shares the settings folder, the user the daemon runs as, and the pid
// file to remove when a failed assertion ends the process.
//
// The configuration itself (RTQDaemonConfig) belongs to a higher layer; it
// implements this interface, and the one it makes current is gConfigReader
// as well. NULL in every program without one (and early in the daemon's
// start): the platform layer then has no font folder (XGetSystemFontDir
// asserts), hands the helper no file, shares nothing with a group and
// trusts no user but root and its own.
#pragma once

#include <sys/types.h>

#include "XTypes.h"

class XConfigReader {
public:
    // The font folder, a NUL-terminated path; "" when none is configured.
    virtual const char* GetFontFolder() = 0;
    // The configuration file as an absolute path; "" when none was read.
    virtual const char* GetConfigFile() const = 0;
    // The group that shares the settings folder with the daemon's user; ""
    // for none.
    virtual const char* GetGroup() const = 0;
    // The user the daemon runs as; Has... is false when none is configured.
    virtual Boolean HasRunAsUser() const = 0;
    virtual uid_t GetRunAsUser() const = 0;
    // Removes the pid file this process wrote, when it still names it.
    virtual void RemovePidFile() = 0;

protected:
    virtual ~XConfigReader() = default;
};

inline XConfigReader* gConfigReader = nullptr;
