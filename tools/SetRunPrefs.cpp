// Prepares the preferences of the settings folder that scripts/run starts
// the daemon on: the web server on at the given port (a high one, so the
// run needs no privilege) with an access list that lets only 127.0.0.1 in.
// A folder whose preferences already say whether the web server runs is
// left as it is, so what the operator changed stays.
//
// Usage: tq_set_run_prefs <settings folder> <port>
// Exit status 0 when the preferences are as wanted, 1 with a message when
// they cannot be written (the daemon holding them, say).
#include <cstdio>
#include <cstdlib>

#include "CStreamAccessList.h"
#include "CTQPrefs.h"
#include "CWebServer.h"
#include "RTQDaemonConfig.h"
#include "XMemory.h"
#include "XPlatform.h"

int main(int argc, char** argv) {
    if (argc != 3 || atoi(argv[2]) <= 1023 || atoi(argv[2]) > 65535) {
        fprintf(stderr, "usage: tq_set_run_prefs <settings folder> <port above 1023>\n");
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
    gDaemonConfig = &config;
    try {
        CTQPrefs* prefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, nullptr);
        SInt32 length = 1;
        UInt8 stored = 0;
        if (prefs->GetPref(CWebServer::kPrefWebOn, &stored, &length) == 0) {
            prefs->SetPrefShort(CWebServer::kPrefWebPort, SInt16(atoi(argv[2])));
            prefs->SetPrefBoolean(CWebServer::kPrefWebOn, TRUE);
            CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
            list->EmptyContents();
            list->AddPermission(kAllow, "127.0.0.1"_p);
            list->AddPermission(kDeny, "*.*.*.*"_p);
            Handle h = XNewHandle(0);
            list->GetAccessListDataNEW(h);
            prefs->SetPrefHandle(CWebServer::kPrefWebAccessList, h);
            XDisposeHandle(h);
            list->Dispose();
            prefs->WritePrefsToDisk();
        }
        prefs->Dispose();
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "tq_set_run_prefs: error %ld writing the preferences of %s\n", long(e.code), argv[1]);
        return 1;
    }
    return 0;
}
