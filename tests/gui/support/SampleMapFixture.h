// The GUI's map documents over the fixture map: version 33 of the map file
// samples (tests/model/data/tqmapsamples.py, its labels hidden) and the
// same map with its device's and network's labels shown, each opened in
// its window with the map icons the program's server core would load.
// The program that uses it defines TQ_MAP_SAMPLES and carries the map
// icons the build writes.
#pragma once

#include <cstdlib>
#include <string>

#include "CIconDatabase.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XFile.h"
#include "support/MapDocumentFixture.h"
#include "support/QtTestInput.h"

namespace guitest {

class SampleMapFixture : public MapDocumentFixture {
protected:
    void SetUp() override {
        MapDocumentFixture::SetUp();
        // The store of map icons, which the program's server core makes:
        // the map's vertices find their icons in it as the map is read.
        if (!gIconDatabase) gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
        const std::string command = std::string("/usr/bin/python3 ") + TQ_MAP_SAMPLES + " " + dir.Path();
        ASSERT_EQ(system(command.c_str()), 0) << command;
        mapPath = dir.File("v33.map");
        const std::string labelled = std::string("/usr/bin/python3 -c \"import sys, os; sys.path.insert(0, os.path.dirname('") +
                                     TQ_MAP_SAMPLES + "')); import tqmapsamples as s; s.write('" + dir.Path() +
                                     "', 'labelled.map', s.replace(s.replace(s.sample(33), 'RVx0', {'label_visible': 1}), "
                                     "'NVx0', {'label_visible': 1}))\"";
        ASSERT_EQ(system(labelled.c_str()), 0) << labelled;
        labelledPath = dir.File("labelled.map");
    }

    void TearDown() override {
        MapDocumentFixture::TearDown();
        CObject::ForgetCObject(&gIconDatabase);
    }

    // The map file in its window, in front, drawn.
    CTQDoc* OpenMap(const std::string& path) {
        CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(app));
        XFile file(path.c_str());
        doc->OpenFile(&file);
        doc->GetWindow()->Select();
        auto* canvas = static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
        EXPECT_TRUE(qttest::WaitExposed(canvas));
        SKIdleAllowed idle;
        for (int turn = 0; turn < 400 && (app->FrontMostDocument() != doc || canvas->IsUpdatePending()); ++turn)
            gSwitchboard->ProcessEvent();
        EXPECT_EQ(app->FrontMostDocument(), doc);
        return doc;
    }

    tqtest::TempDir dir;
    std::string mapPath, labelledPath;
};

}  // namespace guitest
