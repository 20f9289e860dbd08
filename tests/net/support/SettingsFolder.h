// A settings folder under a temporary folder, with its preference store
// open as gPrefs (and the daemon configuration naming the folder) for the
// life of the object.
#pragma once

#include <string>

#include "CResFile.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "TestSupport.h"
#include "XFile.h"

namespace tqtest {

class SettingsFolder {
public:
    SettingsFolder() {
        itsConfig.SetSettingsFolder(itsDir.File("settings").c_str());
        itsConfig.SetGroup("");
        RTQDaemonConfig::Install(&itsConfig);
        XFile defaults(itsDir.File("defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        itsPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = itsPrefs;
    }
    ~SettingsFolder() {
        gPrefs = nullptr;
        CObject::ForgetCObject(&itsPrefs);
        RTQDaemonConfig::Install(nullptr);
    }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    // The store written out and made anew over the same folder, as at a
    // restart of the program.
    void Reopen() {
        gPrefs = nullptr;
        CObject::ForgetCObject(&itsPrefs);
        XFile defaults(itsDir.File("defaults").c_str());
        itsPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = itsPrefs;
    }
    std::string Item(const std::string& name) const { return itsDir.File("settings/" + name); }
    std::string Scratch(const std::string& name) const { return itsDir.File(name); }
    CTQPrefs* Prefs() const { return itsPrefs; }

private:
    TempDir itsDir;
    RTQDaemonConfig itsConfig;
    CTQPrefs* itsPrefs = nullptr;
};

}  // namespace tqtest
