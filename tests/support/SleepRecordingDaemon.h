// A daemon with no documents that only counts its sleeps and wakes, for
// driving the local control server without a running core.
#pragma once

#include "CTQDaemonApp.h"

namespace tqtest {

class SleepRecordingDaemon : public CTQDaemonApp {
public:
    // It has no documents.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    CTQMapDoc* FindDocumentInstance(const unsigned char*) override { return nullptr; }
    CTQMapDoc* FindDocument1(DocTest, void*) override { return nullptr; }
    void DoForDocuments1(DocFunc, void*) override {}
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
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
