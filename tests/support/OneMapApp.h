// The daemon's application object for fuzz targets and benchmarks that
// keep one map open: itsDoc is every document there is (none while it is
// NULL), and FindDocumentInstance answers it for itsName, ignoring case
// (an empty name names nothing).
#pragma once

#include "CTQDaemonApp.h"
#include "UString.h"

namespace tqtest {

template <class Doc>
class OneMapApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    CTQMapDoc* FindDocumentInstance(const unsigned char* name) override {
        return itsDoc && itsName[0] != 0 && UString::EqualsCaseInsens(name, itsName) ? itsDoc : nullptr;
    }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        return itsDoc && test(itsDoc, data) ? itsDoc : nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        if (itsDoc) function(itsDoc, data);
    }
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}

    Doc* itsDoc = nullptr;
    Str255 itsName = {0};
};

}  // namespace tqtest
