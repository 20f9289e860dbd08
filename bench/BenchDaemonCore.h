// The daemon's server core as the daemon tests run it, for benchmarks: its
// application object in a settings folder, control socket and system log
// of its own (the log's lines are read and dropped), with the core's
// recipient list installed. End takes it down again; the destructor does
// when nobody did.
#pragma once

#include <unistd.h>

#include <string>

#include "CMapStatusRouter.h"
#include "CNotifyUserList.h"
#include "CTQDaemonApplication.h"
#include "RTQDaemonConfig.h"
#include "SysLogMessages.h"
#include "TestSupport.h"
#include "UProbeTypeRegistrar.h"
#include "UTQGlobals.h"
#include "XSysLog.h"

namespace tqbench {

class DaemonCore {
public:
    DaemonCore() {
        itsConfig.SetSettingsFolder(itsDir.File("settings").c_str());
        itsConfig.SetControlSocket(itsDir.File("ipc").c_str());
        RTQDaemonConfig::Install(&itsConfig);
        itsLogFd = tqtest::BindSysLogSocket(itsDir.File("log"));
        XSysLog::SetSocketPath(itsDir.File("log").c_str());
        UProbeTypeRegistrar::Install();
        CMapStatusRouter::InstallKind();
        CNotifyUserList::InstallInServerCore();
        itsApp = New<CTQDaemonApplication>([](CTQDaemonApplication* a) {
            gDaemon = a;
            a->ITQDaemonApp();
        });
    }
    ~DaemonCore() { End(); }
    DaemonCore(const DaemonCore&) = delete;
    DaemonCore& operator=(const DaemonCore&) = delete;

    void End() {
        if (!itsApp) return;
        itsApp->Exit();
        CObject::ForgetCObject(&itsApp);
        gDaemon = nullptr;
        UTQGlobals::InstallSubsystem(UTQGlobals::kUserList, {});
        XSysLog::SetSocketPath(nullptr);
        if (itsLogFd >= 0) close(itsLogFd);
        itsLogFd = -1;
        RTQDaemonConfig::Install(nullptr);
    }
    void DropLog() { tqtest::SysLogMessages(itsLogFd); }
    // A path in the core's own folder.
    std::string File(const std::string& name) const { return itsDir.File(name); }
    CTQDaemonApplication* App() const { return itsApp; }

private:
    tqtest::TempDir itsDir;
    RTQDaemonConfig itsConfig;
    int itsLogFd = -1;
    CTQDaemonApplication* itsApp = nullptr;
};

}  // namespace tqbench
