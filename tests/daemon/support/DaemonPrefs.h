// Preferences written into a settings folder before a daemon process
// starts on it: a preference store of that folder is made, filled and
// written out, and the test's own configuration put back.
#pragma once

#include <functional>
#include <string>

#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "XMemory.h"

namespace tqtest {

inline void WritePrefs(const std::string& settings, const std::function<void(CTQPrefs*)>& fill) {
    RTQDaemonConfig config;
    config.SetSettingsFolder(settings.c_str());
    RTQDaemonConfig* saved = gDaemonConfig;
    RTQDaemonConfig::Install(&config);
    CTQPrefs* prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, static_cast<const XFile*>(nullptr));
    fill(prefs);
    prefs->WritePrefsToDisk();
    CObject::ForgetCObject(&prefs);
    RTQDaemonConfig::Install(saved);
}

}  // namespace tqtest
