// The daemon's configuration: its command line and configuration file, as
// the process shell reads them and the rest of the program consults them.
//
// One object, gDaemonConfig, which the daemon makes from its command line
// and configuration file and installs (Install) before the platform layer
// starts; it lives for the whole process. NULL before that (and in every
// other program). The platform layer reads the installed one through the
// interface it declares (gConfigReader): the font folder, the file handed
// to the privileged helper, the group, the user and the pid file.
//
// Command line (checked by RGetOpt with "df:vA:"): -d debug mode, -v print
// the version, -f the configuration file, -A an administrator
// "[user[:pass]@]address". A password given with -A is scrubbed from the
// program's argument copy (so ps no longer shows it) and a warning logged.
//
// Configuration file: one key and value a line, keys compared without
// regard to case: PidFile, User, Group, SettingsFolder,
// PrivilegedSocketTool, FontFolder, ControlSocket, PrivilegedPorts,
// SoundCommand, LocalAdmin, AppleTalkOverUDP. A line
// holds at most 499 characters besides its line feed; a longer one is
// ignored whole, with its line number on standard error. Only the line
// feed is removed, so a CR LF file leaves "\r" at the end of unquoted
// values (a last line without a line feed loses a final carriage return).
// A value runs to the first "#" (blanks before it stay) or sits in double
// quotes. Faults print a message on standard error; an unknown user or
// group, or a file that cannot be opened, end the process with status 1.
// Parsing uses the C character classes whatever the locale.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <vector>

#include "ULocalClient.h"
#include "XConfigReader.h"
#include "XString.h"
#include "XTypes.h"

class RGetOpt;

class RTQDaemonConfig : public XConfigReader {
public:
    // Where the control socket lives unless ControlSocket names another
    // path (the control client's default).
    static constexpr const char* kDefaultControlSocket = ULocalClient::kDefaultControlSocket;

    // Makes config the process's configuration, gDaemonConfig, and the one
    // the platform layer reads (gConfigReader); NULL for none. The caller
    // keeps it and installs NULL (or another) before it goes.
    static void Install(RTQDaemonConfig* config);

    // The result of splitting one line: pointers into the line, NULL when
    // absent.
    struct CmdInfo {
        char* name = nullptr;
        char* value = nullptr;
    };

    // The defaults: no user, group or pid file, the settings folder
    // "Topowatcher Settings" and the font folder "Topowatcher Settings/
    // Fonts" in the program's folder.
    RTQDaemonConfig();
    // The defaults, then the command line, then (with -f) the file.
    explicit RTQDaemonConfig(RGetOpt* options);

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
    // Only the name: the key Group also sets the id to run as.
    void SetGroup(const char* name);

    // The font folder ("" when none is configured).
    const char* GetFontFolder() override;
    // The privileged helper's path, or NULL when none is configured (the
    // default path applies then).
    const char* GetAuthSockDaemon();
    // The folder of the preference store and everything else that belongs
    // to one installation; by default "Topowatcher Settings" in the
    // program's folder.
    const char* GetSettingsFolder();
    const char* GetGroup() const override { return group_name.GetCStr(); }

    // The identities to run as; Has... is false when none is configured.
    Boolean HasRunAsUser() const override { return has_user; }
    Boolean HasRunAsGroup() const { return has_group; }
    uid_t GetRunAsUser() const override { return run_as_user; }
    gid_t GetRunAsGroup() const { return run_as_group; }
    // The name of the configured id from the system's databases; FALSE
    // (and "") when none is configured or the id is unknown.
    Boolean GetUserName(char* name, size_t size) const;
    Boolean GetGroupName(char* name, size_t size) const;
    // The name of any id from the system's databases; FALSE (and "") for
    // an unknown one.
    static Boolean UserNameOf(uid_t uid, char* name, size_t size);
    static Boolean GroupNameOf(gid_t gid, char* name, size_t size);

    // The ports below 1024 the privileged helper may open for the daemon
    // (key PrivilegedPorts): by default those of the system's probes and
    // servers, kDefaultPrivilegedPorts. The helper reads the key from the
    // file itself (ReadPrivilegedPorts); the daemon's copy reports a bad
    // value at start.
    static const std::vector<UInt16> kDefaultPrivilegedPorts;
    const std::vector<UInt16>& GetPrivilegedPorts() const { return privileged_ports; }
    // Port numbers (1 to 65535) separated by blanks or commas; FALSE (the
    // list untouched) for anything else. No numbers is an empty list.
    static Boolean ParsePortList(const char* text, std::vector<UInt16>* ports);
    // The list of the last PrivilegedPorts line of a configuration file
    // whose value is a list (as the daemon keeps the last good one). FALSE
    // (`*ports` untouched) when there is none; other keys are not looked
    // at, and lines longer than 4095 bytes are passed over whole.
    static Boolean ReadPrivilegedPorts(FILE* file, std::vector<UInt16>* ports);
    // The configuration file read with -f, as an absolute path without
    // links ("" when none).
    const char* GetConfigFile() const override { return config_file.GetCStr(); }

    const char* GetPidFile() const { return pid_file.GetCStr(); }
    // The path of the local control socket (key ControlSocket), by default
    // kDefaultControlSocket. A value that is not absolute or does not fit
    // a socket address (107 bytes) is refused with a message.
    const char* GetControlSocket() const { return control_socket.GetCStr(); }
    // Refuses a path the socket address cannot hold with kErrParam.
    void SetControlSocket(const char* path);
    const char* GetAdminAddress() const { return admin_address.GetCStr(); }
    // The program that plays notification sounds (key SoundCommand, an
    // absolute path; "" when none: sounds are not played).
    const char* GetSoundCommand() const { return sound_command.GetCStr(); }
    void SetSoundCommand(const char* path) { SetPath(sound_command, path); }
    // Key LocalAdmin "yes" (any case; anything else is no): a settings
    // folder without users gets the administrator "Admin" without a
    // password for the address 127.0.0.1 (see CTarnServer), which lets
    // every local account administer the server. Off unless the file says
    // so.
    Boolean IsLocalAdmin() const { return local_admin; }
    void SetLocalAdmin(Boolean on) { local_admin = on; }
    // The base UDP port of the AppleTalk stand-in (key AppleTalkOverUDP;
    // XSocketDDP::SetOverUDP), 0 when the stand-in stays off. A base above
    // 65280 leaves no port for every socket number: refused with a message.
    UInt16 GetAppleTalkOverUDP() const { return appletalk_over_udp; }
    Boolean IsDebug() const { return debug_flag; }
    Boolean IsVersion() const { return version_flag; }

    // Prints the version text to standard error and ends the process with
    // status 0.
    [[noreturn]] void PrintVersion();
    // Writes the process id and "\n" to the pid file, mode 0644, owned by
    // the configured User when root writes it (call it before the change of
    // user), never through a link, FIFO or device standing at the path. A
    // failure is reported on standard error and the system log: FALSE.
    // Nothing (TRUE) without a path.
    Boolean SavePidFile();
    // Removes the pid file this process wrote (at the end, and at a failed
    // start) when it still names this process; where its folder forbids
    // that, empties it.
    void RemovePidFile() override;

    void ParseConfigFile(const char* path);
    void ParseConfigLine(char* line, SInt32 lineNumber);
    // Splits one line in place (NULs are written into it).
    static void ParseCmd(char* line, CmdInfo* info);

    // What ends the process on a fatal configuration fault (exit by
    // default; the fuzz target throws instead). Returns the previous one.
    typedef void (*FatalExit)(int status);
    static FatalExit SetFatalExit(FatalExit exitFunc);

private:
    static void SetPath(XString& field, const char* path);
    static const char* ResolvedPath(XString& field);
    void Fatal();

    // The keys of the configuration file; `value` may be NULL.
    static Boolean CheckAbsolutePath(const char* key, const char* value);
    void KeyPidFile(const char* value);
    void KeyUser(const char* value);
    void KeyGroup(const char* value);
    void KeySettingsFolder(const char* value);
    void KeyAuthSockDaemon(const char* value);
    void KeyFontFolder(const char* value);
    void KeySoundCommand(const char* value);
    void KeyControlSocket(const char* value);
    void KeyPrivilegedPorts(const char* value);
    void KeyLocalAdmin(const char* value);
    void KeyAppleTalkOverUDP(const char* value);

    uid_t run_as_user = 0;
    gid_t run_as_group = 0;
    Boolean has_user = FALSE;
    Boolean has_group = FALSE;
    XString pid_file;
    XString control_socket{kDefaultControlSocket};
    XString font_folder_path;
    XString auth_sock_daemon;
    XString settings_folder;
    XString group_name;
    Boolean debug_flag = FALSE;
    Boolean version_flag = FALSE;
    Boolean local_admin = FALSE;
    XString admin_address;
    XString sound_command{""};
    XString config_file;
    std::vector<UInt16> privileged_ports = kDefaultPrivilegedPorts;
    Boolean pid_file_written = FALSE;
    UInt16 appletalk_over_udp = 0;

    static FatalExit cFatalExit;
};

// Read-only, so that nothing makes a configuration current behind the
// platform layer's back: Install sets it.
extern RTQDaemonConfig* const& gDaemonConfig;
