// A map fixture whose map belongs to a document with graph ID 0xBEEF01 and
// one device (unique ID 0x1A2B once asked, the document's last being
// 0x1A2A), and a settings folder of its own: chart series of the device
// land in "Chart Data/gbeef01" there.
#pragma once

#include "MapFixture.h"
#include "support/SettingsFolder.h"
#include "TestMapDoc.h"

namespace tqtest {

class ChartMapFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        itsDoc = New<MapDoc>(&MapDoc::IMapDoc);
        itsDoc->itsLastID = 0x1A2A;
        itsDoc->itsGraph->SetUniqueGraphID(0xBEEF01);
        itsMap = itsDoc->itsInternet;
        itsDevice = Add("10.1.0.1");
    }
    void TearDown() override {
        itsMap = nullptr;  // the document's
        CObject::ForgetCObject(&itsDoc);
        MapFixture::TearDown();
    }

    SettingsFolder itsSettings;
    MapDoc* itsDoc = nullptr;
    MapDevice* itsDevice = nullptr;
};

}  // namespace tqtest
