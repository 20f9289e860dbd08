// The map window's pictures, on the fixture map (version 33 of the map
// file samples, tests/model/data/tqmapsamples.py):
// - the map picture the GUI's map pane draws off screen for the web
//   ("*map.png" of the window's document) against the daemon's picture of
//   the same file (its own program, tq_daemon_map_picture). Both are drawn
//   by the palette surface, but the GUI lays its labels out in the
//   window's fonts: they are quantised to the map's palette (the colours
//   the daemon's palette picture holds, black and white) and compared
//   outside the vertex labels (CTQDoc_Web_test checks the bytes of a map
//   whose labels are hidden);
// - the window itself, with its summary bar, placards and map, against its
//   golden picture (TQ_UPDATE_GOLDENS=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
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
#include "FakeWebStream.h"
#include "PngRead.h"
#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XFile.h"
#include "XPointRect.h"
#include "XQtPort.h"
#include "../mapview/support/LabelBoxes.h"
#include "support/Goldens.h"
#include "support/SampleMapFixture.h"
#include "support/QtTestInput.h"

namespace {

// The window's golden: the same drawing code on the same fonts; a few
// pixels for a change in the text engine's hinting.
constexpr int kGoldenTolerance = 50;

class MapWindowPicture : public guitest::SampleMapFixture {
protected:
    // The two pictures of the map file; labelCount: the labels shown.
    void ComparePictures(const std::string& path, size_t labelCount);
};

// A picture's pixels as indices of the palette, each the nearest entry.
std::vector<int> Quantised(const XQtPort& picture, const std::vector<unsigned>& palette) {
    std::vector<int> out;
    for (SInt16 v = 0; v < picture.GetHeight(); ++v)
        for (SInt16 h = 0; h < picture.GetWidth(); ++h) {
            RGBColor c;
            picture.GetCPixel(h, v, &c);
            const int r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
            int best = 0, bestDistance = 1 << 30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = r - int(palette[i] >> 16), dg = g - int(palette[i] >> 8 & 0xFF),
                          db = b - int(palette[i] & 0xFF);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) best = int(i), bestDistance = distance;
            }
            out.push_back(best);
        }
    return out;
}

// A quantised picture and where it lies in the map: its pixel (0, 0) is
// the content area's top-left. At: the palette index at a map point, -1
// outside the picture.
struct Placed {
    std::vector<int> pixels;
    int width, height;
    LongRect content;
    int At(SInt32 h, SInt32 v) const {
        const SInt32 x = h - content.left, y = v - content.top;
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

// The daemon's picture of the map file and its label boxes, from the
// daemon's program.
struct DaemonPicture {
    std::string png;
    LongRect content = {0, 0, 0, 0};
    Point firstVertex = {0, 0};
    std::vector<LongRect> labels;
};
DaemonPicture DaemonMapPicture(const std::string& map, const std::string& png) {
    DaemonPicture out;
    const std::string command = std::string(TQ_DAEMON_MAP_PICTURE) + " " + map + " " + png;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char line[200];
    while (fgets(line, sizeof line, p)) {
        long top, left, bottom, right;
        if (sscanf(line, "label %ld %ld %ld %ld", &top, &left, &bottom, &right) == 4)
            out.labels.push_back(LongRect{SInt32(top), SInt32(left), SInt32(bottom), SInt32(right)});
        else if (sscanf(line, "vertex %ld %ld", &left, &top) == 2)
            out.firstVertex = Point{SInt16(top), SInt16(left)};
        else if (sscanf(line, "content %ld %ld %ld %ld", &top, &left, &bottom, &right) == 4)
            out.content = LongRect{SInt32(top), SInt32(left), SInt32(bottom), SInt32(right)};
    }
    if (pclose(p) == 0) out.png = png;
    return out;
}

// The GUI's map picture and the daemon's, of one file, agree outside the
// labels once both are in the map's palette: the fixture map (its labels
// hidden) and the same with two labels shown. The comparison has to see
// the map: the daemon's picture shows its edges and vertices in colours
// other than the background.
TEST_F(MapWindowPicture, TheWindowsMapPictureMatchesTheDaemonsOutsideTheLabels) {
    struct Case {
        std::string path;
        size_t labels;
    };
    for (const Case& k : {Case{mapPath, 0}, Case{labelledPath, 2}}) {
        SCOPED_TRACE(k.path);
        ComparePictures(k.path, k.labels);
    }
}

void MapWindowPicture::ComparePictures(const std::string& path, size_t labelCount) {
    const DaemonPicture daemon = DaemonMapPicture(path, dir.File("daemon.png"));
    ASSERT_FALSE(daemon.png.empty()) << "the daemon's program made no picture";
    const std::string bytes = tqtest::ReadFileBytes(daemon.png);
    const tqtest::PngIndexed indexed = tqtest::ReadIndexedPng(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(indexed.ok) << indexed.error;
    std::vector<unsigned> palette = indexed.palette;
    palette.push_back(0xFFFFFF);
    palette.push_back(0x000000);

    CTQDoc* doc = OpenMap(path);
    auto* reply = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    ASSERT_TRUE(doc->DoHTMLMethod(reply, "*map.png"_p));
    tqtest::WriteFileBytes(dir.File("gui.png"), reply->Body());
    reply->Dispose();

    const std::unique_ptr<XQtPort> gui(XQtPort::NewFromFile(dir.File("gui.png").c_str()));
    const std::unique_ptr<XQtPort> ours(XQtPort::NewFromFile(daemon.png.c_str()));
    ASSERT_TRUE(gui && ours);
    // Each picture shows its program's content area, whose size follows
    // the labels' (fonts differ): the two are compared in the window's
    // canvas coordinates where they overlap, the daemon's placed by the
    // map's first vertex.
    CGraphPane* graph = doc->GetView()->GetMapPane();
    LongRect content;
    graph->GetContentArea(&content);
    ASSERT_GT(graph->GetNumVertices(), 0);
    const Point first = graph->GetNthVertex(1)->GetUpperLeft();
    LongRect daemonContent = daemon.content;
    OffsetLongRect(&daemonContent, first.h - daemon.firstVertex.h, first.v - daemon.firstVertex.v);
    const Placed a{Quantised(*gui, palette), gui->GetWidth(), gui->GetHeight(), content};
    const Placed b{Quantised(*ours, palette), ours->GetWidth(), ours->GetHeight(), daemonContent};
    if (labelCount == 0) {
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        EXPECT_EQ(std::vector<SInt32>({a.content.top, a.content.left}), std::vector<SInt32>({b.content.top, b.content.left}));
    }
    const SInt32 top = std::max(a.content.top, b.content.top), left = std::max(a.content.left, b.content.left);
    const SInt32 bottom = std::min(a.content.top + a.height, b.content.top + b.height);
    const SInt32 right = std::min(a.content.left + a.width, b.content.left + b.width);
    ASSERT_LT(top, bottom);
    ASSERT_LT(left, right);

    // Not compared: the label boxes of both programs, a pixel around each,
    // and each picture's corner marks (4 x 4) with a pixel around them, in
    // canvas coordinates.
    std::vector<LongRect> unseen;
    for (const auto& [labels, origin] : {std::pair(tqtest::LabelBoxes(graph, content), a.content),
                                         std::pair(daemon.labels, b.content)})
        for (const LongRect& r : labels)
            unseen.push_back(LongRect{r.top + origin.top - 1, r.left + origin.left - 1, r.bottom + origin.top + 1,
                                      r.right + origin.left + 1});
    EXPECT_EQ(tqtest::LabelBoxes(graph, content).size(), labelCount);
    EXPECT_EQ(daemon.labels.size(), labelCount);
    for (const Placed* p : {&a, &b})
        for (SInt32 v : {p->content.top, p->content.top + p->height - 4})
            for (SInt32 h : {p->content.left, p->content.left + p->width - 4})
                unseen.push_back(LongRect{v - 1, h - 1, v + 5, h + 5});
    auto isUnseen = [&](SInt32 h, SInt32 v) {
        return std::any_of(unseen.begin(), unseen.end(),
                           [&](const LongRect& r) { return v >= r.top && v < r.bottom && h >= r.left && h < r.right; });
    };

    // Both are drawn by one body: outside the labels, every pixel is the
    // same. A missing icon, a pattern out of step, a wrong colour or an
    // edge in another place differ.
    const int overlap = int((bottom - top) * (right - left));
    int compared = 0, drawn = 0, different = 0;
    std::vector<bool> coloursSeen(palette.size(), false);
    std::ostringstream where;
    for (SInt32 v = top; v < bottom; ++v)
        for (SInt32 h = left; h < right; ++h) {
            if (isUnseen(h, v)) continue;
            ++compared;
            const int x = a.At(h, v), y = b.At(h, v);
            if (palette[size_t(y)] != 0xFFFFFF) ++drawn;
            coloursSeen[size_t(y)] = true;
            if (x == y) continue;
            if (different < 20) where << " (" << h << "," << v << ") gui " << std::hex << palette[size_t(x)]
                                      << " daemon " << palette[size_t(y)] << std::dec;
            ++different;
        }
    EXPECT_GT(compared, overlap / 2) << "the labels cover most of the picture";
    EXPECT_GT(overlap, a.width * a.height * 3 / 4) << "the pictures show different parts of the map";
    EXPECT_GT(drawn, 200) << "the daemon's picture shows little of the map";
    EXPECT_GE(std::count(coloursSeen.begin(), coloursSeen.end(), true), 3);
    EXPECT_EQ(different, 0) << "of " << compared << " pixels;" << where.str();
    doc->SetChanged(FALSE);
    doc->Close(FALSE);
}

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
