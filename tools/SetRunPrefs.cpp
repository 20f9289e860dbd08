// Prepares the preferences of the settings folder that scripts/run starts
// the daemon on: the web server on at the given port, and with the two
// further ports the remote-access and telnet servers on at theirs (high
// ones, so the run needs no privilege), each with an access list that lets
// only 127.0.0.1 in. A server whose "on" preference the folder already
// holds is left as it is, so what the operator changed stays.
//
// Usage: tq_set_run_prefs <settings folder> <web port> [<remote port> <telnet port>]
// Exit status 0 when the preferences are as wanted, 1 with a message when
// they cannot be written (the daemon holding them, say).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "RTQDaemonConfig.h"
#include "UPosix.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

struct Server {
    SInt32 on, port, accessList;
};

bool IsPort(const char* text) {
    char* end = nullptr;
    const long port = strtol(text, &end, 10);
    return *text != 0 && *end == 0 && port > 1023 && port <= 65535;
}

// Returns whether it changed anything.
bool ServeLocalhost(CTQPrefs* prefs, const Server& server, const char* port) {
    SInt32 length = 1;
    UInt8 stored = 0;
    if (prefs->GetPref(server.on, &stored, &length) != 0) return false;
    prefs->SetPrefShort(server.port, SInt16(atoi(port)));
    prefs->SetPrefBoolean(server.on, TRUE);
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    list->EmptyContents();
    list->AddPermission(kAllow, "127.0.0.1"_p);
    list->AddPermission(kDeny, "*.*.*.*"_p);
    Handle h = XNewHandle(0);
    list->GetAccessListDataNEW(h);
    prefs->SetPrefHandle(server.accessList, h);
    XDisposeHandle(h);
    list->Dispose();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool good = argc == 3 || argc == 5;
    for (int i = 2; good && i < argc; i++) good = IsPort(argv[i]);
    if (!good) {
        fprintf(stderr, "usage: tq_set_run_prefs <settings folder> <web port> [<remote port> <telnet port>]"
                        " (ports above 1023)\n");
        return 1;
    }
    XPlatformInit(argc, argv);
    XSetBugReportHandler([](const unsigned char* report) {
        fprintf(stderr, "tq_set_run_prefs: %.*s\n", int(report[0]), reinterpret_cast<const char*>(report + 1));
        _exit(1);
    });
    RTQDaemonConfig config;
    config.SetSettingsFolder(argv[1]);
    config.SetGroup("");
    RTQDaemonConfig::Install(&config);
    const Server servers[] = {
        {CWebServer::kPrefWebOn, CWebServer::kPrefWebPort, CWebServer::kPrefWebAccessList},
        {CTarnServer::kPrefTarnOn, CTarnServer::kPrefTarnPort, CTarnServer::kPrefTarnAccessList},
        {CTelnetServer::kPrefTelnetOn, CTelnetServer::kPrefTelnetPort, CTelnetServer::kPrefTelnetAccessList},
    };
    // A daemon (or the application) on these settings holds them: one
    // line naming it, rather than the preference store's failed start.
    if (CTQPrefs::IsPrefFileStillLocked(nullptr)) {
        const std::string prefFile = std::string(argv[1]) + "/Topowatcher Prefs";
        SInt32 pid = 0;
        std::string command;
        std::string who = "Another program";
        if (UPosix::FindFileHolder(prefFile.c_str(), &pid, &command))
            who = (command.empty() ? std::string("A program") : command) + " (pid " + std::to_string(pid) + ")";
        fprintf(stderr, "%s already runs on the settings folder %s; stop it first.\n", who.c_str(), argv[1]);
        return 1;
    }
    try {
        CTQPrefs* prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, nullptr);
        bool changed = false;
        for (int i = 2; i < argc; i++) changed = ServeLocalhost(prefs, servers[i - 2], argv[i]) || changed;
        if (changed) prefs->WritePrefsToDisk();
        prefs->Dispose();
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "tq_set_run_prefs: error %ld writing the preferences of %s\n", long(e.code), argv[1]);
        return 1;
    }
    return 0;
}
