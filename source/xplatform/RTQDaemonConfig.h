// The daemon's configuration as the platform layer reads it.
//
// One object, gDaemonConfig, which the daemon makes from its command line
// and configuration file before the platform layer starts; NULL before
// that (and in every other program).
#pragma once

#include "XString.h"
#include "XTypes.h"

class RTQDaemonConfig {
public:
    RTQDaemonConfig();

    // Paths are NUL-terminated. One that does not begin with "/" is taken
    // relative to the program's folder. The configuration is read before
    // the program's folder is known, so the path is completed in the
    // configuration the first time it is read after that. Text that cannot
    // be a path (65535 bytes or more) is refused with kErrParam.
    void SetFontFolder(const char* path);       // key FontFolder
    void SetAuthSockDaemon(const char* path);   // key PrivilegedSocketTool

    // The font folder ("" when none is configured).
    const char* GetFontFolder();
    // The privileged helper's path, or NULL when none is configured (the
    // default path applies then).
    const char* GetAuthSockDaemon();

private:
    static void SetPath(XString& field, const char* path);
    static const char* ResolvedPath(XString& field);

    XString font_folder_path;
    XString auth_sock_daemon;
};

extern RTQDaemonConfig* gDaemonConfig;
