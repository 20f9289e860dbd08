// Drag and drop over a framework window, offscreen: a drag the program
// starts is carried by the drag hook into the window's drag handlers, as
// the window system would; drags from elsewhere come as MIME data.
#include "RDragReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApplication.h"
#include "CDesktop.h"
#include "CPane.h"
#include "CSwitchboard.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XDrag.h"
#include "XQtPort.h"
#include "support/QtTestInput.h"

namespace {

constexpr OSType kDevice = FourCC("TQdv");
const Rect kNoRect = {0, 0, 0, 0};

// A pane that takes drags carrying one flavour and logs what it hears.
class DropPane : public CPane {
public:
    void IDropPane(CWindow* window, SInt16 h, const char* name, OSType accepts, std::vector<std::string>* log) {
        IPane(window, window, 100, 100, h, 0, sizingFollowLeft, sizingFollowTop);
        itsName = name;
        itsAccepts = accepts;
        itsLog = log;
        Show();
    }
    Boolean DragWillAccept(DragReference drag) override { return RDragReference(drag).HasFlavor(1, itsAccepts); }
    void DragMouseEnter(DragReference) override { itsLog->push_back("enter " + itsName); }
    void DragMouseInside(DragReference) override { itsLog->push_back("inside " + itsName); }
    void DragMouseLeave(DragReference) override { itsLog->push_back("leave " + itsName); }
    Boolean DragDropped(DragReference dragRef) override {
        RDragReference drag(dragRef);
        std::string entry = "drop " + itsName;
        for (UInt16 i = 1; i <= drag.GetItemCount(); ++i) {
            char bytes[64];
            SInt32 n = drag.GetFlavorData(i, itsAccepts, bytes, sizeof bytes);
            entry.append(" ").append(bytes, size_t(n));
        }
        itsLog->push_back(entry);
        attributes = drag.GetAttributes();
        return TRUE;
    }
    UInt32 attributes = 0;

protected:
    ~DropPane() override = default;

private:
    std::string itsName;
    OSType itsAccepts = 0;
    std::vector<std::string>* itsLog = nullptr;
};

class DragApp : public CApplication {
protected:
    ~DragApp() override = default;
};

// A document window (template 1) with two panes: L (0..100) takes the
// program's device flavour, R (200..300) file paths.
class GUIDrag : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    DragApp* app = nullptr;
    CWindow* window = nullptr;
    XCanvasWindow* canvas = nullptr;
    DropPane* left = nullptr;
    DropPane* right = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        app = New<DragApp>(&DragApp::IApplication, FourCC("TQdg"));
        window = New<CWindow>(&CWindow::IWindow, SInt16(1), Boolean(FALSE), gDesktop,
                              static_cast<CDirectorOwner*>(app));
        window->ChangeSize(320, 120, FALSE);
        left = New<DropPane>(&DropPane::IDropPane, window, SInt16(0), "L", kDevice, &log);
        right = New<DropPane>(&DropPane::IDropPane, window, SInt16(200), "R", kDragFlavorPath, &log);
        window->Select();
        canvas = static_cast<XCanvasWindow*>(window->GetWindowPtr());
        ASSERT_TRUE(qttest::WaitExposed(canvas));
    }
    void TearDown() override {
        XSetDragExecHook(nullptr);
        window->Dispose();
        CObject::ForgetCObject(&app);
    }
    // The mouse-down that starts a drag in the window.
    void MouseDownAt(SInt16 h, SInt16 v) {
        Rect content = canvas->GetScreenBounds();
        gCurrentEvent = EventRecord{mouseDown, 0, 0, Point{SInt16(content.top + v), SInt16(content.left + h)}, 0};
    }
};

using Log = std::vector<std::string>;

// Enter, inside, leave and drop reach the views in the order the drag
// goes; the drop reads the data the drag was made with.
TEST_F(GUIDrag, TheViewsUnderADragOfTheProgramHearItInOrderAndTheDropReadsItsData) {
    MouseDownAt(10, 10);
    std::vector<Boolean> answers;
    XSetDragExecHook([&](void* data) -> SInt32 {
        answers.push_back(qttest::DragEnter(canvas, data, 10, 10));
        answers.push_back(qttest::DragMove(canvas, data, 20, 30));
        answers.push_back(qttest::DragMove(canvas, data, 250, 30));  // R does not take it
        answers.push_back(qttest::DragMove(canvas, data, 150, 30));  // nobody's
        answers.push_back(qttest::DragMove(canvas, data, 50, 50));
        answers.push_back(qttest::Drop(canvas, data, 60, 50));
        return answers.back() ? 1 : 0;  // Qt's copy, or nothing
    });
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(7, kDevice, "v42", 3, 0);
    const Rect outline = {0, 0, 40, 40};
    EXPECT_TRUE(drag.TrackDragOutline(&outline));
    EXPECT_EQ(answers, (std::vector<Boolean>{TRUE, TRUE, FALSE, FALSE, TRUE, TRUE}));
    EXPECT_EQ(log, (Log{"enter L", "inside L", "inside L", "leave L", "enter L", "inside L", "inside L", "drop L v42"}));
    EXPECT_EQ(left->attributes, kDragInsideSenderApplication | kDragInsideSenderWindow);
    EXPECT_EQ(CWindow::cViewInDropArea, nullptr);
}

// A cancel (nobody took it, or Escape) is FALSE, never an exception; the
// drag goes with its reference.
TEST_F(GUIDrag, ACancelledDragAnswersFalseAndLeavingForgetsTheView) {
    MouseDownAt(10, 10);
    XSetDragExecHook([&](void* data) -> SInt32 {
        qttest::DragEnter(canvas, data, 10, 10);
        qttest::DragLeave(canvas);
        return 0;
    });
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(1, kDevice, "v1", 2, 0);
    RgnHandle region = NewRgn();
    EXPECT_FALSE(drag.TrackDrag(region));
    DisposeRgn(region);
    EXPECT_EQ(log, (Log{"enter L", "inside L", "leave L"}));
    EXPECT_EQ(CWindow::cViewInDropArea, nullptr);
}

// Data naming a drag of another process (even the number of the drag
// this one tracks), or a number this process is not tracking, never shows
// the program's flavours: the drop is refused.
TEST_F(GUIDrag, ADragOfAnotherProcessIsRefused) {
    MouseDownAt(10, 10);
    std::vector<std::string> names;
    std::vector<Boolean> refused;
    XSetDragExecHook([&](void* ours) -> SInt32 {
        const std::string name = qttest::DragDataOf(ours, XDragNameFormat());
        const std::string serial = name.substr(name.find(':'));
        names = {"0123456789abcdef" + serial, XDragProcessNonce() + ":99", name};
        for (const std::string& forged : names) {
            void* data = qttest::NewDragData({{XDragNameFormat(), forged}});
            const Boolean entered = qttest::DragEnter(canvas, data, 10, 10);
            const Boolean dropped = qttest::Drop(canvas, data, 10, 10);
            refused.push_back(!entered && !dropped);
            qttest::DeleteDragData(data);
        }
        return 0;
    });
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(1, kDevice, "v9", 2, 0);
    EXPECT_FALSE(drag.TrackDragOutline(&kNoRect));
    // The drag's own name is taken: the forgeries are all that was refused.
    EXPECT_EQ(refused, (std::vector<Boolean>{TRUE, TRUE, FALSE})) << names[0];
    EXPECT_EQ(log, (Log{"enter L", "inside L", "inside L", "drop L v9"}));
}

// A file manager's URI list: each local file is an item with its path.
TEST_F(GUIDrag, FilesFromAFileManagerArriveAsPaths) {
    void* data = qttest::NewDragData(
        {{"text/uri-list", "file:///tmp/a%20b.txt\r\nhttp://example.invalid/x\r\nfile:///etc/hosts\r\n"}});
    EXPECT_TRUE(qttest::DragEnter(canvas, data, 250, 10));
    EXPECT_TRUE(qttest::Drop(canvas, data, 250, 10));
    qttest::DeleteDragData(data);
    EXPECT_EQ(log, (Log{"enter R", "inside R", "inside R", "drop R /tmp/a b.txt /etc/hosts"}));
    EXPECT_EQ(right->attributes, 0u);
}

// A mouse-down becomes a drag once the mouse has gone the window system's
// distance with the button held.
TEST_F(GUIDrag, AMouseDownBecomesADragOnlyPastTheDragDistanceWithTheButtonHeld) {
    const SInt16 distance = XDragStartDistance();
    ASSERT_GT(distance, 1);
    qttest::MovePointer(canvas, 10, 10);
    qttest::Press(canvas, qttest::kLeft, 0, 10, 10);
    MouseDownAt(10, 10);
    qttest::MovePointer(canvas, SInt16(10 + distance - 1), 10);
    EXPECT_FALSE(RDragReference::HasDragStarted());
    qttest::MovePointer(canvas, SInt16(10 + distance), 10);
    EXPECT_TRUE(RDragReference::HasDragStarted());
    qttest::Release(canvas, qttest::kLeft, 0, SInt16(10 + distance), 10);
    EXPECT_FALSE(RDragReference::HasDragStarted());
}

// A pane that shows the drop highlight inside its frame while a drag it
// takes is over it, and never hides it itself.
class HilitePane : public DropPane {
public:
    void DragMouseEnter(DragReference drag) override {
        DropPane::DragMouseEnter(drag);
        Rect r;
        FrameToWindR(&itsFrame, &r);
        RDragReference(drag).ShowHilite(&r, TRUE);
    }

protected:
    ~HilitePane() override = default;
};

// The highlight shows on the screen while the drag is over the pane that
// takes it: a band of two pixels in the highlight colour just inside the
// pane's frame, the rest as it was. It goes when the drag leaves the
// window and when it drops there, also when the view does not hide it.
TEST_F(GUIDrag, TheDropHighlightShowsWhileTheDragIsOverAViewThatTakesIt) {
    left->Dispose();
    left = New<HilitePane>([&](HilitePane* p) { p->IDropPane(window, 0, "L", kDevice, &log); });
    window->Update();
    const RGBColor hilite = XQtPort::GetHilite();
    const auto shows = [&](SInt16 h, SInt16 v) {
        const RGBColor c = qttest::ShownPixel(canvas, h, v);
        return c.red == hilite.red && c.green == hilite.green && c.blue == hilite.blue;
    };
    // Across the pane's top edge at h 50: its first two rows, not the third.
    std::vector<std::vector<bool>> seen;
    const auto look = [&] { seen.push_back({shows(50, 0), shows(50, 1), shows(50, 2), shows(99, 50)}); };
    MouseDownAt(10, 10);
    XSetDragExecHook([&](void* data) -> SInt32 {
        look();
        qttest::DragEnter(canvas, data, 20, 20);
        look();
        qttest::DragLeave(canvas);
        look();
        qttest::DragEnter(canvas, data, 20, 20);
        qttest::Drop(canvas, data, 20, 20);
        look();
        return 1;
    });
    RDragReference drag;
    drag.StartNewDrag();
    drag.AddDragItemFlavor(1, kDevice, "v5", 2, 0);
    EXPECT_TRUE(drag.TrackDragOutline(&kNoRect));
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{false, false, false, false},
                                                     {true, true, false, true},
                                                     {false, false, false, false},
                                                     {false, false, false, false}}));
    EXPECT_FALSE(canvas->IsDragHiliteShown());
}

// A flavour added without data is promised: the drag's send procedure is
// asked for it once, when a receiver first wants the data (a view of the
// program reading it, or another program asking for the file list), never
// while a window only looks whether the drag has it. A procedure that
// fails leaves the flavour empty, and the other program gets no file.
TEST_F(GUIDrag, APromisedFileIsAskedForOnlyWhenAReceiverWantsIt) {
    struct Promise {
        int asked = 0;
        OSErr answer = 0;
        int askedOnEnter = -1;
        std::string uris;
    };
    const DragSendDataProc send = [](OSType type, void* refCon, DragItemRef item, DragReference drag) -> OSErr {
        auto* promise = static_cast<Promise*>(refCon);
        ++promise->asked;
        if (promise->answer) return promise->answer;
        return SetDragItemFlavorData(drag, item, type, "/tmp/Lab RTT", 12, 0);
    };
    const struct {
        const char* name;
        bool dropFirst;  // a view of the program reads it before the list is asked for
        OSErr answer;
        const char* dropped;
        const char* uris;
    } rows[] = {{"dropped in the program", true, 0, "drop R /tmp/Lab RTT", "file:///tmp/Lab%20RTT\r\n"},
                {"asked by another program", false, 0, "drop R /tmp/Lab RTT", "file:///tmp/Lab%20RTT\r\n"},
                {"failing", true, -43, "drop R ", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        Promise promise;
        promise.answer = row.answer;
        MouseDownAt(10, 10);
        XSetDragExecHook([&](void* data) -> SInt32 {
            EXPECT_TRUE(qttest::DragEnter(canvas, data, 250, 10));
            promise.askedOnEnter = promise.asked;
            if (!row.dropFirst) promise.uris = qttest::DragDataOf(data, "text/uri-list");
            qttest::Drop(canvas, data, 250, 10);
            if (row.dropFirst) promise.uris = qttest::DragDataOf(data, "text/uri-list");
            return 1;
        });
        RDragReference drag;
        drag.StartNewDrag();
        drag.AddDragItemFlavor(1, kDragFlavorPath, nullptr, 0, 0);
        drag.SetDragSendProc(send, &promise);
        drag.TrackDragOutline(&kNoRect);
        XSetDragExecHook(nullptr);
        EXPECT_EQ(promise.askedOnEnter, 0);
        EXPECT_EQ(promise.asked, 1);
        EXPECT_EQ(log.back(), row.dropped);
        EXPECT_EQ(promise.uris, row.uris);
    }
}

}  // namespace
