// The daemon's configuration as the platform layer reads it.
#include "RTQDaemonConfig.h"

#include <cstring>

#include "XPlatform.h"

RTQDaemonConfig* gDaemonConfig = nullptr;

RTQDaemonConfig::RTQDaemonConfig()
    : font_folder_path(""), auth_sock_daemon(""), settings_folder("Topowatcher Settings"), group_name("") {}

void RTQDaemonConfig::SetPath(XString& field, const char* path) {
    XAssert(path);
    size_t len = strlen(path);
    if (len >= XString::kMaxCapacity) XThrow(kErrParam);
    field.SetData(path, UInt32(len));
}

void RTQDaemonConfig::SetFontFolder(const char* path) { SetPath(font_folder_path, path); }

void RTQDaemonConfig::SetAuthSockDaemon(const char* path) { SetPath(auth_sock_daemon, path); }

void RTQDaemonConfig::SetSettingsFolder(const char* path) { SetPath(settings_folder, path); }

// A group name is no path, so it bypasses SetPath and is never joined to the program's folder.
void RTQDaemonConfig::SetGroup(const char* name) {
    XAssert(name);
    size_t len = strlen(name);
    if (len > 255) XThrow(kErrParam);
    group_name.SetData(name, UInt32(len));
}

// Completes a relative path inside the field itself. The stored text then begins with "/", so
// later calls return it at once and the folder is not put in front twice.
const char* RTQDaemonConfig::ResolvedPath(XString& field) {
    const char* folder = XGetApplicationDir(FALSE);
    // While the program's folder is not yet an absolute path, the field stays relative and a later
    // call tries again.
    if (field.GetLength() == 0 || field.FirstChar() == '/' || folder[0] != '/') return field.GetCStr();
    size_t folderLen = strlen(folder);
    bool slash = folder[folderLen - 1] != '/';
    // Checked before the field changes, so a throw leaves the configured path intact. "/opt/tq"
    // and "Fonts" need 7 + 1 + 5 = 13 bytes.
    if (folderLen + (slash ? 1 : 0) + field.GetLength() >= XString::kMaxCapacity) XThrow(kErrParam);
    // SetData overwrites the field, so its relative part must be copied first.
    XString relative(field);
    field.SetData(folder, UInt32(folderLen));
    if (slash) field.PushChar('/');
    field.Append(relative.GetCStr(), relative.GetLength());
    return field.GetCStr();
}

const char* RTQDaemonConfig::GetFontFolder() { return ResolvedPath(font_folder_path); }

const char* RTQDaemonConfig::GetSettingsFolder() { return ResolvedPath(settings_folder); }

const char* RTQDaemonConfig::GetAuthSockDaemon() {
    if (auth_sock_daemon.GetLength() == 0) return nullptr;
    return ResolvedPath(auth_sock_daemon);
}
