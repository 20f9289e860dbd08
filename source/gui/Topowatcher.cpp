// The GUI program's entry point.
//
// Command line: `Topowatcher [-f <config-file>] [map file ...]`. The file
// given with -f is the daemon's configuration file: the program reads from
// it the settings folder, the control socket whose daemon it puts to sleep
// and wakes, the daemon's user (whom it trusts on that socket), the font
// folder and the privileged helper, so that both programs work on the same
// settings. Every other argument is a map to open, as the open-documents
// event hands it over. A configuration fault ends the program with status
// 1 and a message on standard error, as it ends the daemon; so does a
// missing display.
#include <sys/resource.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "CMachineStatistics.h"
#include "CNetworkSoftware.h"
#include "CTQApp.h"
#include "UWindowSystem.h"
#include "XBugReport.h"
#include "XGetAddrInfoIP.h"
#include "RGetOpt.h"
#include "RTQDaemonConfig.h"
#include "SKSetEffectiveUID.h"
#include "ULocalClient.h"
#include "UServerSubsystems.h"
#include "XInitFailure.h"
#include "XPlatform.h"
#include "XSocketUtils.h"

namespace {

const char* const kUsage = "Usage: Topowatcher [-f <config-file>] [map file ...]\n";

// A few descriptors are not enough for the probes, servers and clients that
// share them; the hard limit stays as it is, and a failure is no reason
// not to start.
void RaiseOpenFileLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur >= 1024) return;
    limit.rlim_cur = limit.rlim_max < 1024 && limit.rlim_max != RLIM_INFINITY ? limit.rlim_max : 1024;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The daemon's configuration, for the settings and the control socket.
RTQDaemonConfig* ReadConfiguration(RGetOpt* options) {
    auto* config = new (std::nothrow) RTQDaemonConfig();
    if (config == nullptr) XExitProcess("Out of memory.");
    char path[RGetOpt::kMaxArgLen];
    if (options->FindOpt('f', path)) config->ParseConfigFile(path);
    RTQDaemonConfig::Install(config);
    ULocalClient::SetSocketPath(config->GetControlSocket());
    if (config->HasRunAsUser()) ULocalClient::SetDaemonUser(SInt32(config->GetRunAsUser()));
    if (const char* helper = config->GetAuthSockDaemon()) {
        if (helper[0] != '\0') XSocketUtils::SetAuthDaemonPathName(helper);
    }
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    SKSetEffectiveUID::InitEffectiveUID(0);
    RaiseOpenFileLimit();

    RGetOpt options(argc, argv, "f:", kUsage);
    if (options.GetError() != RGetOpt::kNoError) {
        char message[256];
        options.GetErrorMessage(message, sizeof message);
        fprintf(stderr, "%s\n%s", message, kUsage);
        return 1;
    }
    RTQDaemonConfig* config = ReadConfiguration(&options);
    // The maps to open: the arguments after the options.
    std::vector<char*> launch{argv[0]};
    for (int i = options.GetFirstNonOption(); i > 0 && i < argc; ++i) launch.push_back(argv[i]);
    launch.push_back(nullptr);

    // Without a display the window system cannot start (Qt would abort).
    if (const std::string missing = SKWindowSystem::MissingDisplay(); !missing.empty()) {
        fprintf(stderr, "Topowatcher needs a display: %s.\n", missing.c_str());
        return 1;
    }
    XPlatformInit(argc, argv);
    // Bug reports (failed assertions among them) offer their dialog once
    // the framework is up.
    XSetBugReportHandler(XDialogBugReport);
    SKWindowSystem windowSystem(argc, argv);

    // This program always has the URL transfer service: its network
    // services fetch the URL probes' pages (the daemon has none).
    CNetworkSoftware::SetURLAccess(TRUE);
    // The device kinds and the server core's subsystems, in one order, and
    // this program's statistics of the machine.
    UServerSubsystems::Install();
    CMachineStatistics::InstallInServerCore();

    CTQApp* app = nullptr;
    try {
        app = new (std::nothrow) CTQApp();
        XThrowIfNULL(app);
        gApplication = app;
        app->ITQApp();
    } catch (...) {
        XReportInitFailure();
        XExitProcess("Initialization failed.");
    }
    CApplication::QueueLaunchEvents(int(launch.size() - 1), launch.data());
    app->Run();
    app->Exit();
    // Lookups still inside the resolver end before the process does.
    XGetAddrInfoIP::JoinWorkers(XGetAddrInfoIP::kExitWaitTicks);
    CObject::ForgetCObject(&app);
    RTQDaemonConfig::Install(nullptr);
    delete config;
    return 0;
}
