// A daemon with no documents that only counts its sleeps and wakes, for
// driving the local control server without a running core.
#pragma once

#include "CTQDaemonApp.h"

namespace tqtest {

class SleepRecordingDaemon : public CTQDaemonApp {
public:
    CTQDaemonDoc* FindDocumentInstance(const unsigned char*) override { return nullptr; }
    CTQDaemonDoc* FindDocument1(DocTest, void*) override { return nullptr; }
    void DoForDocuments1(DocFunc, void*) override {}
    CTQDaemonDoc* CreateDocument() override { return nullptr; }
    CTQDaemonDoc* OpenDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return itsSleeping; }
    void DaemonSleep() override {
        ++itsSleeps;
        itsSleeping = TRUE;
    }
    void DaemonWakeUp() override {
        ++itsWakes;
        itsSleeping = FALSE;
    }

    Boolean itsSleeping = FALSE;
    int itsSleeps = 0;
    int itsWakes = 0;
};

}  // namespace tqtest
