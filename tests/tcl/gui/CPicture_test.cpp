// Picture panes: a 'PICT' resource (PNG bytes) shown at its size or
// scaled into the frame, by sampled pixels; who frees a picture; bytes
// that are no picture; the pane's template; and a dialog's picture item.
#include "CPicture.h"

#include <gtest/gtest.h>

#include <string>

#include "CApplication.h"
#include "CGenericDLOGDirector.h"
#include "UInspectorViews.h"
#include "UResource.h"
#include "ViewTemplates.h"
#include "XMemory.h"
#include "support/PaneWindow.h"

namespace {

constexpr SInt16 kHalvesID = 2030;  // 12 x 8: red left half, blue right half

// A window of 100 x 60 with a picture pane of 40 x 20 at (10, 10).
struct PictureWindow : guitest::PaneWindow {
    PictureWindow() : PaneWindow(100, 60) { picture = Make(); }
    CPicture* Make() {
        return New<CPicture>([&](CPicture* p) {
            p->IPicture(top, top, 40, 20, 10, 10, sizingFollowLeft, sizingFollowTop);
        });
    }
    void Redraw() {
        Whiten();
        Rect all = {0, 0, 60, 100};
        top->DrawAll(&all);
    }
    // 'r', 'b', 'w' (white) or '?' at a point of the picture pane.
    char Colour(SInt16 h, SInt16 v) {
        canvas.GetPort()->SetOrigin(0, 0);
        CView::ForceNextPrepare();
        RGBColor c;
        XQtGraphics::PortOf(canvas.GetPort())->GetCPixel(SInt16(10 + h), SInt16(10 + v), &c);
        if (c.red > 0xF000 && c.green < 0x1000 && c.blue < 0x1000) return 'r';
        if (c.red < 0x1000 && c.green < 0x1000 && c.blue > 0xF000) return 'b';
        if (c.red > 0xF000 && c.green > 0xF000 && c.blue > 0xF000) return 'w';
        return '?';
    }
    // The colours along the pane's row v, every 2 pixels.
    std::string Row(SInt16 v) {
        std::string row;
        for (SInt16 h = 0; h < 40; h += 2) row += Colour(h, v);
        return row;
    }
    CPicture* picture;
};

std::string ResourceBytes(SInt16 id) {
    Handle h = UResource::GetResource(FourCC("PICT"), id);
    return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string();
}

// Bounds top, left, bottom, right.
bool HasBounds(CPicture* p, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
    LongRect r;
    p->GetBounds(&r);
    const LongRect expected = {top, left, bottom, right};
    return EqualLongRect(&r, &expected);
}

}  // namespace

// The bounds are the picture's size and the picture draws there, the rest
// of the pane left as it was; scaled it fills the frame and the bounds
// follow the frame, also when the frame changes size; back at its size,
// FrameToBounds makes the pane the picture's size. A missing picture is
// -192.
TEST(GUIPicture, AResourcePictureShowsAtItsSizeOrScaledToTheFrame) {
    PictureWindow w;
    CPicture* p = w.picture;
    p->UsePICT(kHalvesID);
    EXPECT_TRUE(HasBounds(p, 0, 0, 8, 12));
    w.Redraw();
    EXPECT_EQ(w.Row(2), "rrrbbbwwwwwwwwwwwwww");
    EXPECT_EQ(w.Colour(2, 9), 'w') << "below the picture";

    p->SetScaled(TRUE);
    EXPECT_TRUE(p->GetScaled());
    EXPECT_TRUE(HasBounds(p, 0, 0, 20, 40));
    w.Redraw();
    EXPECT_EQ(w.Row(2), "rrrrrrrrrrbbbbbbbbbb");
    EXPECT_EQ(w.Row(18), "rrrrrrrrrrbbbbbbbbbb");
    Rect wider = {0, 0, 0, 20};
    p->ChangeSize(&wider, FALSE);
    EXPECT_TRUE(HasBounds(p, 0, 0, 20, 60));

    p->SetScaled(FALSE);
    EXPECT_TRUE(HasBounds(p, 0, 0, 8, 12));
    p->FrameToBounds();
    SInt16 width = 0, height = 0;
    p->GetLengths(&width, &height);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 8);

    try {
        p->UsePICT(9999);
        ADD_FAILURE() << "showed a picture that does not exist";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -192);
    }
}

// A resource picture stays the resource file's: two panes share it and
// one going leaves it to the other. A picture handed over is the pane's
// and is freed when replaced (the leak check would see it otherwise);
// bytes that are no picture show as none: empty bounds, the pane erased.
TEST(GUIPicture, AResourcePictureIsSharedAndAHandedPictureOwned) {
    PictureWindow w;
    CPicture* second = w.Make();
    w.picture->UsePICT(kHalvesID);
    second->UsePICT(kHalvesID);
    EXPECT_EQ(w.picture->GetMacPicture(), second->GetMacPicture());
    EXPECT_FALSE(w.picture->OwnsPicture());
    second->Dispose();
    w.Redraw();
    EXPECT_EQ(w.Colour(2, 2), 'r');
    EXPECT_FALSE(ResourceBytes(kHalvesID).empty());

    const std::string png = ResourceBytes(kHalvesID);
    w.picture->SetMacPicture(XNewHandle(png.data(), SInt32(png.size())));
    EXPECT_TRUE(w.picture->OwnsPicture());
    EXPECT_TRUE(HasBounds(w.picture, 0, 0, 8, 12));
    w.picture->SetMacPicture(XNewHandle(png.data(), SInt32(png.size())));
    w.Redraw();
    EXPECT_EQ(w.Colour(9, 2), 'b');

    const std::string broken = png.substr(0, 20);
    w.picture->SetMacPicture(XNewHandle(broken.data(), SInt32(broken.size())));
    EXPECT_TRUE(HasBounds(w.picture, 0, 0, 0, 0));
    Rect frame;
    w.picture->GetPictureFrame(&frame);
    EXPECT_EQ(frame.right, 0);
    w.Redraw();
    EXPECT_EQ(w.Row(2), "wwwwwwwwwwwwwwwwwwww");
    w.picture->SetMacPicture(nullptr);
    EXPECT_EQ(w.picture->GetMacPicture(), nullptr);
}

// A picture pane's template: after the panorama's part the picture's id
// and the scaled flag; a template without them is refused with -50 and
// leaves nothing in the enclosure.
TEST(GUIPicture, APicturePaneIsMadeFromItsTemplate) {
    PictureWindow w;
    const ResType type = FourCC("Ptst");
    const std::vector<tqtest::TemplateField> fields = {
        {0, 2, 1},  {2, 2, 1},  {6, 2, 30},  {8, 2, 24},         {10, 2, 50},
        {12, 2, 5}, {30, 2, 1}, {32, 2, 1},  {38, 2, kHalvesID}, {40, 2, 1},
    };
    tqtest::TemplateResource good(type, 4301, tqtest::MakeTemplate(CPicture::kPictureTemplateLength, fields));
    tqtest::TemplateResource shortOne(type, 4302, tqtest::MakeTemplate(40, {{6, 2, 30}, {8, 2, 24}}));
    auto* made = New<CPicture>(&CView::IViewRes, type, SInt16(4301), static_cast<CView*>(w.top),
                               static_cast<CBureaucrat*>(w.top));
    EXPECT_EQ(made->GetMacPicture(), UResource::GetResource(FourCC("PICT"), kHalvesID));
    EXPECT_TRUE(made->GetScaled());
    EXPECT_TRUE(HasBounds(made, 0, 0, 24, 30));
    const SInt32 subviews = w.top->GetSubviewCount();
    try {
        New<CPicture>(&CView::IViewRes, type, SInt16(4302), static_cast<CView*>(w.top),
                      static_cast<CBureaucrat*>(w.top));
        ADD_FAILURE() << "made a picture pane from a short template";
    } catch (const XPlatform_Exception& e) {
        EXPECT_EQ(e.code, -50);
    }
    EXPECT_EQ(w.top->GetSubviewCount(), subviews);
}

// A dialog's picture item shows the picture its item names.
TEST(GUIPicture, ADialogsPictureItemShowsItsPicture) {
    qttest::Source();
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQpi"));
    auto* director = New<CGenericDLOGDirector>(&CGenericDLOGDirector::IDLOGDirector, SInt16(2030),
                                               static_cast<CDirectorOwner*>(gApplication));
    auto* item = dynamic_cast<CPicture*>(director->FindViewByID(4));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetMacPicture(), UResource::GetResource(FourCC("PICT"), kHalvesID));
    EXPECT_TRUE(HasBounds(item, 0, 0, 8, 12));
    CObject::ForgetCObject(&director);
    CObject::ForgetCObject(&app);
    CView::ForceNextPrepare();
}
