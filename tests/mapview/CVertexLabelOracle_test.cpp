// Vertex labels against what we did not write: frame sizes against a
// single-precision Python model (numpy float32) of the label metrics and
// shape formulas, and label text against the system libgd drawing the same
// glyphs with its own small font at the label's place.
#include <gd.h>
#include <gdfonts.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "XGraphics.h"
#include "support/GraphSurfaceFixture.h"
#include "support/PlaceVertex.h"
#include "support/TakePicture.h"

namespace {

using namespace tqtest;

const char* const kLabelModel = R"(
import sys
import numpy as np
f32 = np.float32
def cdiv(a, b):
    return int(a / b)
def g(a, b, c):
    a, b, c = f32(a), f32(b), f32(c)
    return int(np.trunc(b / np.sqrt(f32(1) - (a * a) / (c * c))))
def frame(shape, text):
    lines = text.split('\r')
    if lines and lines[-1] == '':
        lines.pop()
    lw = max([6 * len(l) + 1 if l else 0 for l in lines], default=0)
    lh = 16 * len(lines) - 1
    if lw == 0:
        return (33 if shape == -5 else 16, 16)
    W, H = lw + 14, lh + 4
    if shape in (-1, -6):
        return (W, H)
    if shape == -5:
        return (W + H, H + cdiv(5 * W, 16))
    if W > H:
        h = lh + 6
        hh = cdiv(h, 2)
        return (2 * g(hh, cdiv(W, 2), hh + 10), h)
    w = lw + 16
    ww = cdiv(w, 2)
    return (w, 2 * g(ww, cdiv(H, 2), ww + 10))
texts = [bytes.fromhex(t).decode('latin-1') for t in sys.argv[1:]]
for shape in (-1, -2, -5, -6):
    for t in texts:
        print(shape, *frame(shape, t))
)";

class VertexLabelOracle : public GraphSurfaceFixture {
protected:
    TempDir itsDir;
};

}  // namespace

TEST_F(VertexLabelOracle, FrameSizesEqualTheSinglePrecisionModelForEveryShape) {
    const std::vector<std::string> texts = {"",           "a",      "abc",        "Router 12", "a\rbb",
                                            "a\rb\rc\rd", "x\r",    "Main Switch, Building 7",
                                            "ab\rcd\ref", "Caf\x8E", std::string(40, 'w')};
    std::string args;
    for (const std::string& t : texts) args += " '" + (t.empty() ? std::string("") : Hex(t)) + "'";
    WriteFileBytes(itsDir.File("model.py"), kLabelModel);
    std::istringstream model(RunOracle("/usr/bin/python3 '" + itsDir.File("model.py") + "'" + args));
    int checked = 0;
    for (SInt16 shape : {CVertexPane::kShapeRect, CVertexPane::kShapeOval, CVertexPane::kShapeCloud,
                         CVertexPane::kShapeText}) {
        for (const std::string& t : texts) {
            int s = 0, w = 0, h = 0;
            ASSERT_TRUE(model >> s >> w >> h);
            ASSERT_EQ(s, shape);
            CVertexPane* v = PlaceVertex(itsGraph->AddGenericVertex(), 0, 0, 50, 50);
            if (shape != CVertexPane::kShapeRect) v->SetShape(shape);
            v->SetLabelHandle("?", 1);
            v->SetLabelHandle(t.data(), SInt32(t.size()));
            VertexInfo info;
            v->GetVertexInfo(&info);
            EXPECT_EQ(info.width, w) << shape << " '" << t << "'";
            EXPECT_EQ(info.height, h) << shape << " '" << t << "'";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 44);
}

namespace {

// The set pixels of libgd's own small font drawing the text with its
// top-left at (x, y), in a picture of the given size.
std::vector<bool> LibgdText(int width, int height, const std::vector<std::pair<std::pair<int, int>, std::string>>& runs) {
    gdImagePtr im = gdImageCreate(width, height);
    int white = gdImageColorAllocate(im, 255, 255, 255);
    int black = gdImageColorAllocate(im, 0, 0, 0);
    gdImageFilledRectangle(im, 0, 0, width - 1, height - 1, white);
    for (const auto& [at, text] : runs) {
        std::string bytes = text;
        gdImageString(im, gdFontGetSmall(), at.first, at.second, reinterpret_cast<unsigned char*>(bytes.data()), black);
    }
    std::vector<bool> set(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) set[size_t(y) * size_t(width) + size_t(x)] = gdImageGetPixel(im, x, y) == black;
    gdImageDestroy(im);
    return set;
}

}  // namespace

// A label "Café" (Mac Roman 0x8E) shows libgd's é (ISO 8859-2 0xE9) where
// libgd puts it: centred in the rectangle, two lines of a text shape
// centred line by line, and a label beside an icon 2 pixels right of it.
TEST_F(VertexLabelOracle, LabelsSitWhereLibgdPutsTheirText) {
    CVertexPane* rect = PlaceVertex(itsGraph->AddGenericVertex(), 0, 0, 10, 10);
    rect->SetLabelHandle("Caf\x8E", 4);  // 25 x 15: frame 39 x 19 on the old centre (5, 5)
    CVertexPane* text = PlaceVertex(itsGraph->AddGenericVertex(), 100, 0, 10, 10);
    text->SetShape(CVertexPane::kShapeText);
    text->SetLabelHandle("a\rbb", 4);  // 13 x 31: frame 27 x 35 on (105, 5)
    CVertexPane* icon = PlaceVertex(itsGraph->AddGenericVertex(), 0, 100, 20, 20);
    icon->SetShape(128);
    icon->SetLabelHandle("r1", 2);  // 13 x 15 at the right: left 22, top 102
    Picture p = TakePicture(itsGraph);
    LongRect content;
    itsGraph->GetContentArea(&content);
    auto px = [&](int h, int v) { return std::make_pair(h - int(content.left), v - int(content.top)); };
    // rect: frame (-14, -4) to (25, 15), label left (-14 + 25 - 25) / 2 = -7, top (-4 + 15 - 15) / 2 = -2.
    // text: frame (92, -12) to (119, 23), label left (92 + 119 - 13) / 2 = 99, top (-12 + 23 - 31) / 2 = -10;
    //   its box is one pixel wider than the label, each line centred in it, "bb" a line height lower.
    // icon: frame (0, 100) to (20, 120), label left 20 + 2, top (100 + 120 - 15) / 2 = 102.
    Rect textBox = {-10, 99, 21, 113};
    int mid = (textBox.left + textBox.right) / 2;
    std::vector<std::pair<std::pair<int, int>, std::string>> runs = {
        {px(-7, -2), "Caf\xE9"},
        {px(mid - 7 / 2, textBox.top), "a"},
        {px(mid - 13 / 2, textBox.top + 16), "bb"},
        {px(22, 102), "r1"},
    };
    std::vector<bool> theirs = LibgdText(p.width, p.height, runs);
    struct Area {
        int left, top, right, bottom;  // graph coordinates, inclusive
    };
    const Area areas[] = {{-7, -2, 17, 12}, {99, -10, 112, 20}, {22, 102, 34, 116}};
    int compared = 0, setPixels = 0;
    for (const Area& a : areas)
        for (int v = a.top; v <= a.bottom; ++v)
            for (int h = a.left; h <= a.right; ++h) {
                auto [x, y] = px(h, v);
                bool mine = p.At(x, y) != kWhite;
                bool want = theirs[size_t(y) * size_t(p.width) + size_t(x)];
                EXPECT_EQ(mine, want) << "at " << h << "," << v;
                ++compared;
                setPixels += want;
            }
    EXPECT_GT(setPixels, 40);
    EXPECT_GT(compared, 600);
    // The Latin-2 glyph of the raw byte is another picture: drawing the
    // bytes untranslated would fail the comparison.
    EXPECT_NE(LibgdText(8, 16, {{{0, 0}, "\x8E"}}), LibgdText(8, 16, {{{0, 0}, "\xE9"}}));
}
