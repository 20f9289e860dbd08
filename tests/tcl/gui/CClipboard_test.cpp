// The clipboard against Qt's clipboard, offscreen: what it reads and puts,
// and which contents its window asks a view for.
#include "CClipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CPicture.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "UResource.h"
#include "XMemory.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "support/QtTestInput.h"

namespace {

constexpr ResType kPict = FourCC("PICT");
constexpr ResType kTextType = FourCC("TEXT");

std::string BytesOf(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

// Records what its window would show; it has no view for anything.
class ShowingClipboard : public CClipboard {
public:
    std::vector<std::pair<ResType, std::string>> shown;
    CPane* MakeClipView(ResType type, Handle data) override {
        shown.emplace_back(type, BytesOf(data));
        return CClipboard::MakeClipView(type, data);
    }

protected:
    ~ShowingClipboard() override = default;
};

class ClipboardApp : public CApplication {
protected:
    ~ClipboardApp() override = default;
    void MakeClipboard() override {
        gClipboard = New<ShowingClipboard>(&ShowingClipboard::IClipboard, static_cast<CDirectorOwner*>(this),
                                           Boolean(TRUE));
    }
};

class GUIClipboard : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    ClipboardApp* app = nullptr;

    void SetUp() override { app = New<ClipboardApp>(&ClipboardApp::IApplication, FourCC("TQcb")); }
    void TearDown() override { CObject::ForgetCObject(&app); }
    ShowingClipboard* Clipboard() { return static_cast<ShowingClipboard*>(gClipboard); }
    void Put(ResType type, const std::string& bytes, Boolean clearFirst) {
        Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
        gClipboard->PutData(type, h, clearFirst);
        XForgetHandle(&h);
    }
    static void TheirText(const char* utf8) { qttest::PutForeignClipboardText(utf8); }
};

TEST_F(GUIClipboard, DataReadsBackAsPutAndAMissingFlavourIsNoError) {
    Put(kTextType, "caf\x8E", TRUE);
    EXPECT_EQ(gClipboard->GetStatus(), 1);
    Handle data = nullptr;
    ASSERT_TRUE(gClipboard->GetData(kTextType, &data));
    EXPECT_EQ(BytesOf(data), "caf\x8E");
    XForgetHandle(&data);
    EXPECT_EQ(gClipboard->GetDataSize(kTextType), 4);
    EXPECT_TRUE(gClipboard->DataExists(kTextType));

    data = reinterpret_cast<Handle>(1);
    EXPECT_FALSE(gClipboard->GetData(kPict, &data));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(gClipboard->GetDataSize(kPict), 0);
    EXPECT_FALSE(gClipboard->DataExists(kPict));
    // Without clearing first the flavours add up; clearing starts afresh.
    Put(kPict, "png", FALSE);
    EXPECT_TRUE(gClipboard->DataExists(kTextType));
    Put(kPict, "png", TRUE);
    EXPECT_FALSE(gClipboard->DataExists(kTextType));
    gClipboard->ScrapConverted();
    EXPECT_EQ(gClipboard->GetStatus(), 0);
}

// The window prefers the picture, follows this program's puts at once and
// another program's at the next idle turn, and closing only hides it.
TEST_F(GUIClipboard, TheWindowShowsThePictureBeforeTheTextAndFollowsEveryChange) {
    Put(kTextType, "words", TRUE);
    Put(kPict, "picture", FALSE);
    EXPECT_TRUE(Clipboard()->shown.empty());  // no window yet
    app->DoCommand(CApplication::cmdShowClipboard);
    CWindow* window = gClipboard->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    ASSERT_NE(gClipboard->GetScrollPane(), nullptr);
    EXPECT_EQ(gClipboard->GetScrollPane()->GetEnclosure(), window);
    using Shown = std::vector<std::pair<ResType, std::string>>;
    EXPECT_EQ(Clipboard()->shown, (Shown{{kPict, "picture"}}));

    Put(kTextType, "only words", TRUE);
    EXPECT_EQ(Clipboard()->shown.back(), std::make_pair(kTextType, std::string("only words")));

    const size_t before = Clipboard()->shown.size();
    TheirText("theirs");
    app->Idle();
    ASSERT_EQ(Clipboard()->shown.size(), before + 1);
    EXPECT_EQ(Clipboard()->shown.back(), std::make_pair(kTextType, std::string("theirs")));
    app->Idle();
    EXPECT_EQ(Clipboard()->shown.size(), before + 1);  // nothing new, nothing shown again

    EXPECT_TRUE(gClipboard->Close(FALSE));
    EXPECT_EQ(gClipboard->GetWindow(), window);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(gClipboard->IsWindowShown());
    // Hidden, it asks for nothing, whatever changes.
    TheirText("later");
    app->Idle();
    Put(kPict, "p2", TRUE);
    EXPECT_EQ(Clipboard()->shown.size(), before + 1);
    // Shown again with what the clipboard holds now.
    app->DoCommand(CApplication::cmdShowClipboard);
    EXPECT_EQ(gClipboard->GetWindow(), window);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(Clipboard()->shown.back(), std::make_pair(kPict, std::string("p2")));
}

// The window's close box hides it; the program quitting does not wait on it.
TEST_F(GUIClipboard, TheCloseBoxHidesTheWindowAndQuittingGoesPastIt) {
    app->DoCommand(CApplication::cmdShowClipboard);
    CWindow* window = gClipboard->GetWindow();
    ASSERT_NE(window, nullptr);
    window->Close(0);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(gClipboard->GetWindow(), window);
    app->DoCommand(CApplication::cmdShowClipboard);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(app->RequestQuit());
    EXPECT_FALSE(window->IsVisible());
}

}  // namespace

// A picture on the clipboard shows in a picture pane installed as the
// scroll pane's panorama: its bounds the picture's size, drawn at the top
// left of the window's inside, scrolling only when it is larger.
TEST_F(GUIClipboard, APictureShowsAtItsSizeInAPicturePane) {
    Handle resource = UResource::GetResource(kPict, 2030);  // 12 x 8, red and blue halves
    ASSERT_NE(resource, nullptr);
    Put(kTextType, "words", TRUE);
    Put(kPict, BytesOf(resource), FALSE);
    app->DoCommand(CApplication::cmdShowClipboard);
    auto* view = dynamic_cast<CPicture*>(gClipboard->GetClipView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(gClipboard->GetScrollPane()->GetPanorama(), view);
    EXPECT_TRUE(view->OwnsPicture());
    LongRect bounds;
    view->GetBounds(&bounds);
    const LongRect picture = {0, 0, 8, 12};
    EXPECT_TRUE(EqualLongRect(&bounds, &picture));
    LongRect frame;
    view->GetFrame(&frame);
    Rect shown;
    view->FrameToWindR(&frame, &shown);
    view->DrawAll(&shown);
    XGraphics* port = static_cast<XCanvasWindow*>(gClipboard->GetWindow()->GetWindowPtr())->GetPort();
    port->SetOrigin(0, 0);
    CView::ForceNextPrepare();
    RGBColor left, right;
    XQtGraphics::PortOf(port)->GetCPixel(SInt16(shown.left + 2), SInt16(shown.top + 2), &left);
    XQtGraphics::PortOf(port)->GetCPixel(SInt16(shown.left + 9), SInt16(shown.top + 6), &right);
    EXPECT_TRUE(left.red > 0xF000 && left.blue < 0x1000);
    EXPECT_TRUE(right.blue > 0xF000 && right.red < 0x1000);
    CScrollPane* scroll = gClipboard->GetScrollPane();
    EXPECT_EQ(scroll->GetHorizScrollBar()->GetBarMax(), 0);
    EXPECT_EQ(scroll->GetVertScrollBar()->GetBarMax(), 0);

    // A picture larger than the window (900 x 700 against 400 x 200)
    // scrolls both ways.
    XQtPort large(900, 700);
    Put(kPict, large.EncodePNG(), TRUE);
    auto* shownLarge = dynamic_cast<CPicture*>(gClipboard->GetClipView());
    ASSERT_NE(shownLarge, nullptr);
    EXPECT_EQ(scroll->GetPanorama(), shownLarge);
    shownLarge->GetBounds(&bounds);
    const LongRect largePicture = {0, 0, 700, 900};
    EXPECT_TRUE(EqualLongRect(&bounds, &largePicture))
        << bounds.top << " " << bounds.left << " " << bounds.bottom << " " << bounds.right;
    EXPECT_GT(scroll->GetHorizScrollBar()->GetBarMax(), 0);
    EXPECT_GT(scroll->GetVertScrollBar()->GetBarMax(), 0);
}
