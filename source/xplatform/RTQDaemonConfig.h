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
    void SetSettingsFolder(const char* path);   // key SettingsFolder
    // The group that shares the settings folder with the daemon's user, ""
    // for none; a name of more than 255 bytes is refused with kErrParam.
    void SetGroup(const char* name);            // key Group

    // The font folder ("" when none is configured).
    const char* GetFontFolder();
    // The privileged helper's path, or NULL when none is configured (the
    // default path applies then).
    const char* GetAuthSockDaemon();
    // The folder of the preference store and everything else that belongs
    // to one installation; by default "Topowatcher Settings" in the
    // program's folder.
    const char* GetSettingsFolder();
    const char* GetGroup() const { return group_name.GetCStr(); }

private:
    static void SetPath(XString& field, const char* path);
    static const char* ResolvedPath(XString& field);

    XString font_folder_path;
    XString auth_sock_daemon;
    XString settings_folder;
    XString group_name;
};

extern RTQDaemonConfig* gDaemonConfig;
