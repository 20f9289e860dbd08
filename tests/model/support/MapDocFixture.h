// Map documents for the map file's tests: a document with a map model, a
// map view, two access lists, a web folder name, a unique-ID counter and
// charts, kept by an application object installed as gDaemon; a debug
// dispatcher that keeps every custom log line; alerts recorded by number.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CTQDaemonApp.h"
#include "CTQMapDoc.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "MapFixture.h"
#include "support/SocketTestSupport.h"
#include "TestMapDoc.h"
#include "UStandardAlert.h"

namespace tqtest {

class MapApp : public CTQDaemonApp {
public:
    // The test keeps the list; its documents do not join it themselves.
    void AddMapDocument(CTQMapDoc*) override {}
    void RemoveMapDocument(CTQMapDoc*) override {}
    MapApp() : itsPrevious(gDaemon) { gDaemon = this; }
    ~MapApp() override {
        for (MapDoc* doc : itsDocs) doc->Dispose();
        gDaemon = itsPrevious;
    }
    MapDoc* AddDoc() {
        itsDocs.push_back(New<MapDoc>(&MapDoc::IMapDoc));
        return itsDocs.back();
    }
    void Remove(MapDoc* doc) {
        itsDocs.erase(std::find(itsDocs.begin(), itsDocs.end(), doc));
        doc->Dispose();
    }
    CTQMapDoc* FindDocumentInstance(const unsigned char*) override { return nullptr; }
    CTQMapDoc* FindDocument1(DocTest test, void* data) override {
        for (MapDoc* doc : itsDocs)
            if (test(doc, data)) return doc;
        return nullptr;
    }
    void DoForDocuments1(DocFunc function, void* data) override {
        for (MapDoc* doc : itsDocs) function(doc, data);
    }
    CTQMapDoc* CreateMapDocument() override { return nullptr; }
    CTQMapDoc* OpenMapDocument(XFile*) override { return nullptr; }
    // These maps are never put to sleep.
    Boolean IsSleeping() const override { return FALSE; }
    void DaemonSleep() override {}
    void DaemonWakeUp() override {}

    std::vector<MapDoc*> itsDocs;

private:
    CTQDaemonApp* itsPrevious;
};

inline std::vector<SInt16> gAlerts;
inline void RecordAlert(SInt16 number, const unsigned char* const*) { gAlerts.push_back(number); }

class MapFileFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDispatcher.emplace();
        gAlerts.clear();
        itsPreviousRecorder = UStandardAlert::SetRecorder(RecordAlert);
        itsProbes->itsTypes[8] = {"Non-Polling", "com.quillbay.nonpolling", 7, false, false};
    }
    void TearDown() override {
        UStandardAlert::SetRecorder(itsPreviousRecorder);
        itsApp.reset();
        itsDispatcher.reset();
        MapFixture::TearDown();
    }
    MapDoc* NewDoc() {
        if (!itsApp) itsApp = std::make_unique<MapApp>();
        return itsApp->AddDoc();
    }
    std::string SaveBytes(MapDoc* doc, UInt32 date = 0x5F000000) {
        CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 4096);
        CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
        saver->Save(RTQDoc(doc), XDateTime(date));
        Handle h = out->GetStreamHandle();
        std::string bytes(*h, size_t(XGetHandleSize(h)));
        saver->Dispose();
        out->Dispose();
        return bytes;
    }
    std::string SaveSelectionBytes(MapDoc* doc) {
        CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 4096);
        CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
        saver->SaveSelection(RTQDoc(doc));
        Handle h = out->GetStreamHandle();
        std::string bytes(*h, size_t(XGetHandleSize(h)));
        saver->Dispose();
        out->Dispose();
        return bytes;
    }
    // The document the bytes load into (a new one); the code of the
    // exception the load ended with, 0 when none.
    SInt32 LoadBytes(const std::string& bytes, MapDoc** doc, bool selection = false) {
        *doc = NewDoc();
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, h, 4096);
        CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, in, "test.map"_p);
        SInt32 code = 0;
        try {
            if (selection)
                loader->LoadSelection(RTQDoc(*doc));
            else
                loader->Load(RTQDoc(*doc));
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        itsCreationDate = loader->GetFileCreationDate().GetSeconds();
        loader->Dispose();
        in->Dispose();
        XDisposeHandle(h);
        return code;
    }

    // The event lines so far, each "kind|text".
    std::vector<std::string>& Lines() { return itsDispatcher->Lines(); }
    bool Logged(const std::string& line) { return std::find(Lines().begin(), Lines().end(), line) != Lines().end(); }

    std::optional<DispatcherInstalled> itsDispatcher;
    std::unique_ptr<MapApp> itsApp;
    UInt32 itsCreationDate = 0;

private:
    UStandardAlert::Recorder itsPreviousRecorder = nullptr;
};

}  // namespace tqtest
