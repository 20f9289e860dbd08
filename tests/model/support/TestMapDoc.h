// A map document for tests, fuzz targets and benchmarks of the map file:
// a map model, a map view, two access lists, a web folder name, a
// unique-ID counter and the charts it keeps. It owns all of them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CInternetPane.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "NullMapDoc.h"
#include "UString.h"

namespace tqtest {

class MapDoc : public NullMapDoc {
public:
    void IMapDoc() {
        IDirectorOwner(nullptr);
        itsInternet = New<CInternet>(&CInternet::IInternet, RTQDoc(this));
        itsGraph = New<CInternetPane>(&CInternetPane::IInternetPane, itsInternet);
        // Tests build the view themselves (RestoreRouter and kin) unless
        // they turn the view's following of the model back on.
        itsGraph->SetIgnoreChanges(TRUE);
        // A new graph takes its ID from the clock; the codec's samples and
        // the saved fixtures name a new map's graph 0.
        itsGraph->SetUniqueGraphID(0);
        itsWeb = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
        itsTarn = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    }
    void Dispose() override {
        for (CStripChartWindow* chart : itsCharts) chart->Dispose();
        CObject::ForgetCObject(&itsGraph);
        CObject::ForgetCObject(&itsInternet);
        CObject::ForgetCObject(&itsWeb);
        CObject::ForgetCObject(&itsTarn);
        CDirectorOwner::Dispose();
    }
    void GetName(unsigned char* name) override { UString::CopyPString("Map"_p, name); }
    CInternet* GetInternet() override { return itsInternet; }
    CGraphPane* GetMainGraph() override { return itsGraph; }
    UInt32 GetUniqueGraphID() override { return itsGraph->GetUniqueGraphID(); }
    CStreamAccessList* GetWebAccessList() override { return itsWeb; }
    CStreamAccessList* GetTarnAccessList() override { return itsTarn; }
    void GetWebFolderName(unsigned char* name) override {
        name[0] = UInt8(std::min<size_t>(itsFolder.size(), 255));
        memcpy(name + 1, itsFolder.data(), name[0]);
    }
    void SetWebFolderName(const unsigned char* name) override {
        itsFolder.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    UInt32 GetLastUniqueID() override { return itsLastID; }
    void SetLastUniqueID(UInt32 id) override { itsLastID = id; }
    void DoForChartWindows1(CObjectFunc1 function, void* data) override {
        for (CStripChartWindow* chart : itsCharts) function(chart, data);
    }
    CStripChartWindow* NewChartWindow() override {
        itsCharts.push_back(New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow));
        return itsCharts.back();
    }
    Boolean IsUsingColorDefinitions() override { return itsGraph->IsUsingColorDefinitions(); }

    CInternet* itsInternet = nullptr;
    CInternetPane* itsGraph = nullptr;
    CStreamAccessList* itsWeb = nullptr;
    CStreamAccessList* itsTarn = nullptr;
    std::string itsFolder;
    UInt32 itsLastID = 0;
    std::vector<CStripChartWindow*> itsCharts;

protected:
    ~MapDoc() override = default;
};

}  // namespace tqtest
