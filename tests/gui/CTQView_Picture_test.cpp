// The map window's pictures, on the fixture map (version 33 of the map
// file samples, tests/model/data/tqmapsamples.py): the window itself, with
// its summary bar, placards and map, against its golden picture
// (TQ_UPDATE_GOLDENS=1 writes it anew), and the map saved from it. The
// map's picture for the web is the daemon's byte for byte, labels and all
// (CTQDoc_Web_test).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CColorDefinitions.h"
#include "CGraphPane.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CWindow.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XFile.h"
#include "XPointRect.h"
#include "XQtPort.h"
#include "support/Goldens.h"
#include "support/SampleMapFixture.h"
#include "support/QtTestInput.h"

namespace {

// The window's golden: the same drawing code on the same fonts; a few
// pixels for a change in the text engine's hinting.
constexpr int kGoldenTolerance = 50;

class MapWindowPicture : public guitest::SampleMapFixture {};

// The window of the fixture map: summary bar, placards left of the
// horizontal scroll bar, the map in its colours, as the golden holds it.
// Parts of it are checked by themselves too, so a golden written from a
// faulty drawing shows.
TEST_F(MapWindowPicture, TheMapWindowMatchesItsGolden) {
    CTQDoc* doc = OpenMap(mapPath);
    CTQView* view = doc->GetView();
    ASSERT_NE(view->GetSummaryPane(), nullptr);
    ASSERT_NE(view->GetEditPlacard(), nullptr);
    auto* canvas = static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr());
    ASSERT_TRUE(canvas->SaveImage(dir.File("window.png")));
    const std::unique_ptr<XQtPort> drawn(XQtPort::NewFromFile(dir.File("window.png").c_str()));
    ASSERT_TRUE(drawn);
    // The summary bar's texts and icons across the top; below it, the map
    // in its colours (neither white, grey nor black).
    LongRect summaryFrame;
    view->GetSummaryPane()->GetFrame(&summaryFrame);
    Rect summary;
    view->GetSummaryPane()->FrameToWindR(&summaryFrame, &summary);
    const SInt16 summaryBottom = summary.bottom;
    ASSERT_GT(summaryBottom, 10);
    // The map's part of the window, on the background of the map's own
    // colours (the fixture map has them: green).
    LongRect mapAperture;
    view->GetMapPane()->GetAperture(&mapAperture);
    Rect mapArea;
    view->GetMapPane()->FrameToWindR(&mapAperture, &mapArea);
    RGBColor background;
    view->GetMapPane()->GetPrivateColorDefinitions()->GetBackgroundColor(&background);
    ASSERT_TRUE(background.red != background.green || background.green != background.blue);
    int summaryDark = 0, mapColoured = 0, mapDrawn = 0;
    for (SInt16 v = 0; v < drawn->GetHeight(); ++v)
        for (SInt16 h = 0; h < drawn->GetWidth(); ++h) {
            RGBColor c;
            drawn->GetCPixel(h, v, &c);
            if (v < summaryBottom) summaryDark += c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
            else mapColoured += c.red != c.green || c.green != c.blue;
            const Point at = {v, h};
            if (PtInRect(at, &mapArea))
                mapDrawn += (c.red >> 8) != (background.red >> 8) || (c.green >> 8) != (background.green >> 8) ||
                            (c.blue >> 8) != (background.blue >> 8);
        }
    EXPECT_GT(summaryDark, 100) << "no summary bar texts or icons";
    EXPECT_GT(mapColoured, 100) << "no map below the summary bar";
    EXPECT_GT(mapDrawn, 20) << "nothing of the map drawn on its background";

    TQ_EXPECT_NEAR_GOLDEN(dir.File("window.png"), *drawn, "map_window.png", kGoldenTolerance);
}

}  // namespace



namespace {

// Every vertex record of a map file (its kind, number and place), read by
// the map file's independent codec.
std::vector<std::string> VertexPlaces(const std::string& file) {
    const std::string command =
        std::string("/usr/bin/python3 -c \"import json, subprocess, sys; d = json.loads(subprocess.run([sys.executable, '") +
        TQ_MAP_FILE_CODEC + "', 'decode', '" + file +
        "'], capture_output=True, check=True).stdout)\n"
        "for code, r in d['records']:\n"
        "    if code.endswith('Vx0'): print(code, r['num'], r['left'], r['top'])\"";
    std::vector<std::string> places;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return places;
    char line[200];
    while (fgets(line, sizeof line, p)) places.emplace_back(line);
    pclose(p);
    return places;
}

// A map opened in its window and saved keeps every vertex in its place:
// the map pane's place in the window (below the summary bar, inside the
// scroll pane's border) is no part of the map.
TEST_F(MapWindowPicture, AMapSavedFromItsWindowKeepsItsVerticesInPlace) {
    const std::vector<std::string> before = VertexPlaces(mapPath);
    ASSERT_EQ(before.size(), 3u);
    CTQDoc* doc = OpenMap(mapPath);
    XFile saved(dir.File("saved.map").c_str());
    ASSERT_TRUE(doc->DoSaveAs(&saved, CTQDoc::kFileType));
    EXPECT_EQ(VertexPlaces(dir.File("saved.map")), before);
}

}  // namespace
