// The framework's own drawing: the X check box and its tracking, icons by
// id, bevel buttons, theme pieces, shadows and the icon images' sizes.
#include "UCheckbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UResource.h"
#include "XImageImporter.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/Goldens.h"
#include "support/PaneWindow.h"

namespace {

constexpr RGBColor kCheckboxTestWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// A window whose surface is the current port, erased white, for as long
// as the fixture lives.
class CheckboxDrawing : public ::testing::Test {
protected:
    CheckboxDrawing() : w(160, 80) {
        previous = gXGraphics;
        port = w.canvas.GetPort();
        gXGraphics = port;
        w.Whiten();
        port->PenNormal();
        const RGBColor black = {0, 0, 0};
        port->RGBForeColor(&black);
    }
    ~CheckboxDrawing() override { gXGraphics = previous; }

    XQtPort& Pixels() { return *XQtGraphics::PortOf(port); }
    RGBColor At(SInt16 h, SInt16 v) {
        RGBColor c;
        Pixels().GetCPixel(h, v, &c);
        return c;
    }
    bool IsWhite(SInt16 h, SInt16 v) {
        RGBColor c = At(h, v);
        return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
    }
    bool IsBlack(SInt16 h, SInt16 v) {
        RGBColor c = At(h, v);
        return c.red == 0 && c.green == 0 && c.blue == 0;
    }
    int NonWhiteIn(const Rect& r) {
        int n = 0;
        for (SInt16 v = r.top; v < r.bottom; ++v)
            for (SInt16 h = r.left; h < r.right; ++h) n += !IsWhite(h, v);
        return n;
    }
    // A copy of the drawing as it is now.
    std::unique_ptr<XQtPort> Snapshot(const tqtest::TempDir& dir, const char* name) {
        EXPECT_TRUE(Pixels().WritePNG(dir.File(name)));
        return std::unique_ptr<XQtPort>(XQtPort::NewFromFile(dir.File(name).c_str()));
    }
    // A click at a window point released at another, the mouse moved
    // there on the first look.
    guitest::HeldMouse* Press(SInt16 releaseH, SInt16 releaseV) {
        // The previous one goes first: each puts back the source it found.
        mouse.reset();
        mouse = std::make_unique<guitest::HeldMouse>();
        mouse->mouse = w.Global(releaseH, releaseV);
        mouse->onStep = [this](int step) {
            if (step >= 2) mouse->Release();
        };
        return mouse.get();
    }

    guitest::PaneWindow w;
    XGraphics* port = nullptr;
    XGraphics* previous = nullptr;
    std::unique_ptr<guitest::HeldMouse> mouse;
};

// 256 bytes of icon with only the listed mask pixels (row, column; both
// from 1) set.
Handle MaskWith(const std::vector<std::pair<int, int>>& pixels, SInt32 size = 256) {
    Handle h = XNewHandle(size);
    std::fill_n(*h, size, 0);
    for (auto [row, col] : pixels) {
        const int bit = col - 1;
        const SInt32 at = 128 + 4 * (row - 1) + bit / 8;
        if (at < size) (*h)[at] = char(UInt8((*h)[at]) | (0x80 >> (bit % 8)));
    }
    return h;
}

}  // namespace

// The size is measured from the top-left corner to the last row and the
// rightmost column holding a mask pixel; the image bits do not count, and
// bytes a short handle lacks are clear.
TEST(IconImageSizes, ABlackAndWhiteIconMeasuresItsMaskFromTheTopLeft) {
    std::vector<std::pair<int, int>> full;
    for (int row = 1; row <= 32; ++row) full.push_back({row, 1}), full.push_back({row, 32});
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pixels;
        SInt32 size;
        SInt16 width, height;
    } cases[] = {
        {"empty", {}, 256, 0, 0},
        {"row 1, column 32", {{1, 32}}, 256, 32, 1},
        {"row 5, column 3", {{5, 3}}, 256, 3, 5},
        {"full", full, 256, 32, 32},
        {"two pixels", {{2, 7}, {9, 4}}, 256, 7, 9},
        {"short handle", {{1, 32}, {20, 20}}, 140, 32, 1},
    };
    for (const Case& c : cases) {
        Handle icon = MaskWith(c.pixels, c.size);
        // Image bits everywhere: only the mask counts.
        std::fill_n(*icon, std::min<SInt32>(c.size, 128), char(0xFF));
        SInt16 width = -1, height = -1;
        UCheckbox::CalcBlackAndWhiteIconSize(icon, &width, &height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        XDisposeHandle(icon);
    }
}

// A picture's frame is its image's size; an importer that cannot read its
// picture logs the error and answers 10 x 10.
TEST(IconImageSizes, PicturesMeasureTheirImageAndABrokenImporterIsTenByTen) {
    Handle png = UResource::GetResource(FourCC("PNGf"), 128);
    ASSERT_NE(png, nullptr) << "the application's icon";
    SInt16 width = 0, height = 0;
    UCheckbox::CalcPictureIconSize(png, &width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);

    std::unique_ptr<XImageImporter> good(XImageImporter::NewFromData(*png, XGetHandleSize(png)));
    UCheckbox::CalcQuickTimeIconSize(good.get(), &width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);

    tqtest::CapturingDebug debug;
    const std::string junk = "not a picture";
    std::unique_ptr<XImageImporter> bad(XImageImporter::NewFromData(junk.data(), SInt32(junk.size())));
    UCheckbox::CalcQuickTimeIconSize(bad.get(), &width, &height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);
    std::unique_ptr<XImageImporter> missing(XImageImporter::NewFromFile("/nonexistent/icon.png"));
    UCheckbox::DrawQuickTimeIcon(missing.get(), Point{0, 0}, 16, 16, FALSE);
    EXPECT_NE(debug.itsText.find("UCheckbox::CalcQuickTimeIconSize err = -8969\r"), std::string::npos)
        << debug.itsText;
    EXPECT_NE(debug.itsText.find("UCheckbox::DrawQuickTimeIcon err = -8969\r"), std::string::npos) << debug.itsText;
}

// A click released outside leaves the box as it was drawn before; released
// inside it turns the mark over on screen and answers TRUE.
TEST_F(CheckboxDrawing, ACheckBoxClickTurnsTheMarkOverOnlyWhenReleasedInside) {
    const Rect box = {10, 10, 22, 22};
    struct Case {
        Boolean checked;
        SInt16 releaseH;
        Boolean result;
        Boolean markAfter;
    } cases[] = {
        {FALSE, 15, TRUE, TRUE},
        {TRUE, 15, TRUE, FALSE},
        {FALSE, 100, FALSE, FALSE},
        {TRUE, 100, FALSE, TRUE},
    };
    tqtest::TempDir dir;
    for (const Case& c : cases) {
        const Rect all = {0, 0, 80, 160};
        port->EraseRect(&all);
        UCheckbox::DrawCheckbox(&box, c.checked);
        const std::unique_ptr<XQtPort> before = Snapshot(dir, "before.png");
        // The mark's diagonal runs from (left + 1, top + 1).
        EXPECT_EQ(IsBlack(12, 12), bool(c.checked));
        Press(c.releaseH, 15);
        EXPECT_EQ(UCheckbox::TrackClickInCheckbox(&box, c.checked), c.result) << c.checked << " " << c.releaseH;
        EXPECT_EQ(IsBlack(12, 12), bool(c.markAfter)) << c.checked << " " << c.releaseH;
        EXPECT_EQ(IsBlack(19, 12), bool(c.markAfter)) << "the other stroke";
        EXPECT_TRUE(IsWhite(11, 15)) << "the pressed frame is gone";
        EXPECT_TRUE(IsBlack(10, 15)) << "the box stays framed";
        if (!c.result) {
            EXPECT_EQ(guitest::CountDifferentPixels(Pixels(), *before, all), 0);
        }
    }
}

// While the mouse is in the box the inner frame shows the press; leaving
// takes it away and keeps the mark.
TEST_F(CheckboxDrawing, TheInnerFrameShowsThePressOnlyWhileTheMouseIsInside) {
    const Rect box = {10, 10, 22, 22};
    UCheckbox::DrawCheckbox(&box, TRUE);
    std::vector<std::pair<bool, bool>> seen;  // inner frame, mark at each look
    auto* m = Press(15, 15);
    m->onStep = [&](int step) {
        seen.push_back({IsBlack(11, 15), IsBlack(13, 13)});
        m->mouse = w.Global(step == 1 ? 100 : 15, 15);
        if (step == 3) m->Release();
    };
    EXPECT_TRUE(UCheckbox::TrackClickInCheckbox(&box, TRUE, &kCheckboxTestWhite));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(true, true)) << "pressed on the way in";
    EXPECT_EQ(seen[1], std::make_pair(false, true)) << "left: not pressed, still checked";
    EXPECT_EQ(seen[2], std::make_pair(true, true)) << "back in";
}

// 'ICN#' icons: the mask in the background colour, the image in the
// foreground, scaled into the rectangle; the application's own icon is a
// picture; an id with neither is -192.
TEST_F(CheckboxDrawing, IconsComeFromPicturesOrBlackAndWhiteIconsByID) {
    // The pop-up arrow: a triangle 7 pixels wide in rows 2-5 of its box.
    const Rect arrow = {20, 20, 36, 36};
    UCheckbox::DrawIcon(&arrow, UCheckbox::kPopupArrowIconID, FALSE, FALSE);
    EXPECT_TRUE(IsBlack(24, 22));
    EXPECT_TRUE(IsBlack(30, 22));
    EXPECT_TRUE(IsWhite(31, 22));
    EXPECT_TRUE(IsBlack(27, 25));
    EXPECT_TRUE(IsWhite(26, 25));
    EXPECT_EQ(NonWhiteIn(arrow), 7 + 5 + 3 + 1);
    // Hilited, its outline is the same.
    UCheckbox::DrawIcon(&arrow, UCheckbox::kPopupArrowIconID, TRUE, FALSE);
    EXPECT_EQ(NonWhiteIn(arrow), 7 + 5 + 3 + 1);
    // Disabled, it is grey.
    UCheckbox::DrawIcon(&arrow, UCheckbox::kPopupArrowIconID, FALSE, TRUE);
    EXPECT_FALSE(IsBlack(27, 25));
    EXPECT_FALSE(IsWhite(27, 25));

    const Rect app = {20, 60, 52, 92};
    UCheckbox::DrawIcon(&app, 128, FALSE, FALSE);
    const RGBColor middle = At(76, 36);
    EXPECT_GT(middle.blue, middle.red) << "the blue square";
    EXPECT_TRUE(IsWhite(59, 36));
    EXPECT_TRUE(IsWhite(92, 36));

    const Rect none = {0, 0, 16, 16};
    try {
        UCheckbox::DrawIcon(&none, 31999, FALSE, FALSE);
        ADD_FAILURE() << "no error";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -192);
    }
}

// An icon is hilited while the mouse is over it and drawn plain after;
// the click is good only when released over it.
TEST_F(CheckboxDrawing, AnIconClickIsGoodOnlyWhenReleasedOverIt) {
    const Rect icon = {20, 20, 52, 52};
    UCheckbox::DrawIcon(&icon, 128, FALSE, FALSE);
    const RGBColor plain = At(36, 36);
    for (SInt16 releaseH : {SInt16(30), SInt16(120)}) {
        std::vector<UInt16> seen;
        auto* m = Press(releaseH, 30);
        m->onStep = [&](int) {
            seen.push_back(At(36, 36).blue);
            m->Release();
        };
        EXPECT_EQ(UCheckbox::TrackClickInIcon(&icon, 128), releaseH == 30);
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(seen[0], plain.blue) << "hilited on the press";
        EXPECT_EQ(At(36, 36).blue, plain.blue) << "plain at the end";
    }
}

// A bevel title beside a pop-up arrow starts 6 pixels in; without one it
// is centred. The fill colour paints inside a frame 3 pixels in.
TEST_F(CheckboxDrawing, ABevelTitleIsLeftAlignedBesideItsPopupArrowAndCentredWithout) {
    const Rect button = {10, 10, 32, 110};
    const unsigned char* title = reinterpret_cast<const unsigned char*>("\x01I");
    port->FontFamily(1);
    port->FontSize(12);
    const SInt16 width = port->GetStringWidth(title);
    // The first column of the title's dark pixels, right of x.
    auto firstDark = [&](SInt16 from) {
        for (SInt16 h = from; h < button.right - 14; ++h)
            for (SInt16 v = SInt16(button.top + 4); v < button.bottom - 4; ++v) {
                const RGBColor c = At(h, v);
                if (c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000) return h;
            }
        return SInt16(-1);
    };
    UCheckbox::DrawBevelButton(&button, 8, TRUE, FALSE, title, UCheckbox::kNoBevelIcon, nullptr, TRUE);
    const SInt16 left = firstDark(SInt16(button.left + 3));
    EXPECT_GE(left, button.left + 6);
    EXPECT_LE(left, button.left + 6 + width / 2);
    EXPECT_TRUE(IsBlack(SInt16(button.right - 8), SInt16(button.top + 8))) << "the pop-up arrow";

    const Rect all = {0, 0, 80, 160};
    port->EraseRect(&all);
    UCheckbox::DrawBevelButton(&button, 8, TRUE, FALSE, title, UCheckbox::kNoBevelIcon, nullptr, FALSE);
    const SInt16 centred = firstDark(SInt16(button.left + 3));
    const SInt16 expected = SInt16((button.left + button.right - width) / 2);
    EXPECT_GE(centred, expected);
    EXPECT_LE(centred, expected + width / 2 + 1);

    const RGBColor red = {0xFFFF, 0, 0};
    port->EraseRect(&all);
    UCheckbox::DrawBevelButton(&button, 8, TRUE, FALSE, nullptr, UCheckbox::kNoBevelIcon, &red, FALSE);
    EXPECT_TRUE(IsBlack(13, 13)) << "the frame";
    const RGBColor inside = At(14, 14);
    EXPECT_EQ(inside.red, 0xFFFF);
    EXPECT_EQ(inside.green, 0);
    RGBColor fore;
    port->GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0) << "the foreground is put back";
}

// Raised: light top and left, dark right and bottom; sunken the other way
// round; the pen colour is put back.
TEST_F(CheckboxDrawing, ShadowsLightAndDarkenTheirSides) {
    const RGBColor back = {0x8000, 0x8000, 0x8000};
    port->RGBBackColor(&back);
    const Rect all = {0, 0, 80, 160};
    port->EraseRect(&all);
    const Rect out = {10, 10, 30, 40}, in = {10, 60, 30, 90};
    UCheckbox::DrawShadowOut(&out);
    UCheckbox::DrawShadowIn(&in);
    struct Sample {
        const char* where;
        SInt16 h, v;
        UInt16 grey;
    } samples[] = {
        {"out top", 20, 10, 0xFFFF},    {"out left", 10, 20, 0xFFFF},   {"out right", 39, 20, 0xAAAA},
        {"out bottom", 20, 29, 0xAAAA}, {"out corner", 39, 10, 0xFFFF}, {"in top", 70, 10, 0xAAAA},
        {"in left", 60, 20, 0xAAAA},    {"in right", 89, 20, 0xFFFF},   {"in bottom", 70, 29, 0xFFFF},
        {"in corner", 60, 29, 0xFFFF},  {"inside", 25, 20, 0x8000},
    };
    for (const Sample& s : samples) {
        const RGBColor c = At(s.h, s.v);
        EXPECT_EQ(c.red >> 8, s.grey >> 8) << s.where;
    }
    RGBColor fore;
    port->GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0);
}

// Each theme piece, system icon and icon image draws inside its box and
// nowhere else, and the pieces' states look different.
TEST_F(CheckboxDrawing, ThemePiecesDrawInsideTheirBoxes) {
    const Rect all = {0, 0, 80, 160};
    const Rect box = {20, 20, 40, 80};
    struct Piece {
        const char* name;
        std::function<void()> draw;
    } pieces[] = {
        {"window header", [&] { UCheckbox::DrawWindowHeader(&box, TRUE); }},
        {"edit text frame", [&] { UCheckbox::DrawEditTextFrame(&box, TRUE); }},
        {"list box frame", [&] { UCheckbox::DrawListBoxFrame(&box, FALSE); }},
        {"placard", [&] { UCheckbox::DrawPlacard(&box, TRUE, FALSE); }},
        {"pressed placard", [&] { UCheckbox::DrawPlacard(&box, FALSE, TRUE); }},
        {"brush", [&] { UCheckbox::EraseRectWithThemeBrush(&box, 1); }},
        {"triangle", [&] { UCheckbox::DrawDisclosureTriangle(Point{20, 20}, FALSE, FALSE); }},
        {"help icon",
         [&] {
             const Rect icon = {22, 30, 38, 46};
             UCheckbox::DrawBevelIcon(UCheckbox::kHelpBevelIcon, &icon, TRUE, FALSE);
         }},
        {"picture icon",
         [&] {
             Handle png = UResource::GetResource(FourCC("PNGf"), 128);
             UCheckbox::DrawPictureIcon(png, Point{21, 40}, 18, 18, FALSE);
         }},
        {"importer icon",
         [&] {
             Handle png = UResource::GetResource(FourCC("PNGf"), 128);
             std::unique_ptr<XImageImporter> importer(XImageImporter::NewFromData(*png, XGetHandleSize(png)));
             UCheckbox::DrawQuickTimeIcon(importer.get(), Point{21, 40}, 18, 18, FALSE);
         }},
    };
    for (const Piece& p : pieces) {
        port->EraseRect(&all);
        p.draw();
        EXPECT_GT(NonWhiteIn(box), 0) << p.name;
        EXPECT_EQ(NonWhiteIn(all) - NonWhiteIn(box), 0) << p.name;
    }
    // Open triangles and pressed placards differ from the plain ones.
    // (The theme draws its frames and header alike active or not.)
    struct States {
        const char* name;
        std::function<void()> plain, other;
    } states[] = {
        {"open triangle", [&] { UCheckbox::DrawDisclosureTriangle(Point{20, 20}, FALSE, FALSE); },
         [&] { UCheckbox::DrawDisclosureTriangle(Point{20, 20}, TRUE, FALSE); }},
        {"pressed placard", [&] { UCheckbox::DrawPlacard(&box, TRUE, FALSE); },
         [&] { UCheckbox::DrawPlacard(&box, TRUE, TRUE); }},
    };
    tqtest::TempDir dir;
    for (const States& st : states) {
        port->EraseRect(&all);
        st.plain();
        const std::unique_ptr<XQtPort> plain = Snapshot(dir, "plain.png");
        port->EraseRect(&all);
        st.other();
        EXPECT_GT(guitest::CountDifferentPixels(Pixels(), *plain, box), 0) << st.name;
    }
    // An unknown brush and a value that is no bevel icon draw nothing.
    port->EraseRect(&all);
    UCheckbox::EraseRectWithThemeBrush(&box, 999);
    UCheckbox::DrawBevelIcon(UCheckbox::BevelIcon(7), &box, TRUE, FALSE);
    EXPECT_EQ(NonWhiteIn(all), 0);
}

// The header text is right-aligned in its rectangle, on the dialog
// background and clipped to it, whatever the port's origin meanwhile;
// another justification fails its assertion.
TEST_F(CheckboxDrawing, AWindowHeaderStringIsRightAlignedAndOnlyRightAligned) {
    const Rect box = {10, 10, 30, 100};
    UCheckbox::DrawWindowHeaderString(&box, reinterpret_cast<const unsigned char*>("\x03" "Map"),
                                      UCheckbox::teJustRight);
    const Rect right = {10, 80, 30, 100}, left = {10, 10, 30, 60};
    int dark = 0;
    for (SInt16 v = right.top; v < right.bottom; ++v)
        for (SInt16 h = right.left; h < right.right; ++h) {
            const RGBColor c = At(h, v);
            dark += c.red < 0x6000;
        }
    EXPECT_GT(dark, 0);
    for (SInt16 v = left.top; v < left.bottom; ++v)
        for (SInt16 h = left.left; h < left.right; ++h) ASSERT_GT(At(h, v).red, 0x6000) << h << "," << v;
    EXPECT_TRUE(IsWhite(100, 20)) << "clipped to the rectangle";
    EXPECT_EQ(XQtGraphics::PortOf(port)->GetOrigin().h, 0) << "the origin is put back";

    EXPECT_ASSERTION(UCheckbox::DrawWindowHeaderString(&box, reinterpret_cast<const unsigned char*>("\x01x"), 0),
                     "justify == teJustRight");
    EXPECT_EQ(XQtGraphics::PortOf(port)->GetOrigin().h, 0) << "put back on the way out";
}

// A bevel button with a title and its pop-up arrow beside a checked X
// check box, as the golden picture holds them.
TEST_F(CheckboxDrawing, ABevelButtonWithAPopupArrowBesideACheckedBoxMatchesItsGolden) {
    const Rect button = {10, 10, 32, 100}, box = {15, 115, 27, 127};
    port->FontFamily(1);
    port->FontSize(12);
    UCheckbox::DrawBevelButton(&button, 8, TRUE, FALSE, reinterpret_cast<const unsigned char*>("\x05Speed"),
                               UCheckbox::kNoBevelIcon, nullptr, TRUE);
    UCheckbox::DrawCheckbox(&box, TRUE);
    tqtest::TempDir dir;
    const std::unique_ptr<XQtPort> drawn = Snapshot(dir, "drawn.png");
    ASSERT_TRUE(drawn);
    TQ_EXPECT_MATCHES_GOLDEN(dir.File("drawn.png"), *drawn, "bevel_popup_and_checkbox.png");
}
