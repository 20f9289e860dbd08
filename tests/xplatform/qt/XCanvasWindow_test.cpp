#include "XCanvasWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QAction>
#include <QFontInfo>
#include <QPaintEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "XAppleEvents.h"
#include "XKeyTable.h"
#include "XMenus.h"
#include "XQtEventSource.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "TestSupport.h"
#include "support/QtTestInput.h"

namespace {

class CanvasTest : public testing::Test {
protected:
    XQtEventSource* source = qttest::Source();
    XCanvasWindow window{"Canvas test", 200, 120};

    void SetUp() override {
        window.Show();
        ASSERT_TRUE(qttest::WaitExposed(&window));
        source->PumpEvents();
        source->Queue().Flush(everyEvent);
    }
    std::vector<EventRecord> Drain() {
        source->PumpEvents();
        std::vector<EventRecord> events;
        XQueuedEvent e;
        while (source->Queue().Take(everyEvent, &e)) events.push_back(e.event);
        return events;
    }
};

TEST_F(CanvasTest, AClickArrivesAsMouseDownAndUpWithCommandShiftOption) {
    qttest::Click(&window, qttest::kLeft, qttest::kCtrl | qttest::kShift | qttest::kAlt, 30, 40);
    qttest::Click(&window, qttest::kRight, 0, 5, 6);
    std::vector<EventRecord> events = Drain();
    ASSERT_EQ(events.size(), 4u);
    Rect bounds = window.GetScreenBounds();
    EXPECT_EQ(events[0].what, mouseDown);
    EXPECT_EQ(events[0].modifiers, cmdKey | shiftKey | optionKey);
    EXPECT_EQ(events[0].where.h, bounds.left + 30);
    EXPECT_EQ(events[0].where.v, bounds.top + 40);
    EXPECT_EQ(events[0].message & kMouseContextual, 0u);
    EXPECT_EQ(events[1].what, mouseUp);
    EXPECT_EQ(events[2].what, mouseDown);
    EXPECT_EQ(events[2].message & kMouseContextual, kMouseContextual);
}

// A held button is down for whoever asks Qt until the loop that tracks it
// (here: pumping until it is up) lets the release through.
TEST_F(CanvasTest, AHeldButtonStaysDownUntilLetGoFromQtsLoop) {
    qttest::Press(&window, qttest::kLeft, 0, 30, 40);
    EXPECT_TRUE(qttest::AnyButtonDown());
    SInt32 asked = 0;
    qttest::ReleaseWhen(&window, qttest::kLeft, 31, 42, [&] { return ++asked == 3; });
    while (qttest::AnyButtonDown()) source->PumpEvents();
    EXPECT_EQ(asked, 3);
    std::vector<EventRecord> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    Rect bounds = window.GetScreenBounds();
    EXPECT_EQ(events[0].what, mouseDown);
    EXPECT_EQ(events[0].where.h, bounds.left + 30);
    EXPECT_EQ(events[1].what, mouseUp);
    EXPECT_EQ(events[1].where.v, bounds.top + 42);
}

TEST_F(CanvasTest, KeysAndCommittedTextArriveAsKeyDowns) {
    qttest::KeyClick(&window, qttest::kKeyEscape, 0);
    qttest::Commit(&window, "h\xc3\xa9\xe4\xb8\xad");
    std::vector<EventRecord> events = Drain();
    std::vector<UInt32> downs;
    for (const EventRecord& e : events)
        if (e.what == keyDown) downs.push_back(e.message & 0xFFFF);
    EXPECT_EQ(downs, (std::vector<UInt32>{0x351B, 0x0400 | 'h', 0x7F8E}));
    EXPECT_TRUE(events.size() >= 4u && events[1].what == keyUp);
}

// A key is down from its press to its release, auto-repeat included;
// losing the keyboard lets every key go.
TEST_F(CanvasTest, AKeyIsDownFromItsPressToItsRelease) {
    const SInt16 kF1 = 0x7A, kEsc = 0x35;
    EXPECT_FALSE(XKeyIsDown(kF1));
    qttest::KeyPress(&window, qttest::kKeyF1, 0);
    EXPECT_TRUE(XKeyIsDown(kF1));
    EXPECT_FALSE(XKeyIsDown(kEsc));
    qttest::KeyRelease(&window, qttest::kKeyF1, 0);
    EXPECT_FALSE(XKeyIsDown(kF1));
    qttest::KeyPress(&window, qttest::kKeyEscape, 0);
    EXPECT_TRUE(XKeyIsDown(kEsc));
    XReleaseAllKeys();
    EXPECT_FALSE(XKeyIsDown(kEsc));
    EXPECT_FALSE(XKeyIsDown(-1));
    EXPECT_FALSE(XKeyIsDown(200));
    Drain();
}

TEST_F(CanvasTest, TheIdleTimerFiresWhileTheWaitSleepsAndEndsItWithANullEvent) {
    static int fired = 0;
    fired = 0;
    const UInt16 mask = everyEvent & ~EventMaskOf(updateEvt) & ~EventMaskOf(activateEvt);
    XQueuedEvent e;
    // No timer: the wait sleeps its 3 ticks and gives a null event.
    EXPECT_FALSE(source->WaitNextEvent(mask, &e, 3));
    EXPECT_EQ(e.event.what, nullEvent);
    source->InstallIdleTimer(16, [](void*) { ++fired; }, nullptr);
    // A wait of ten seconds ends after the first idle turn of the timer.
    EXPECT_FALSE(source->WaitNextEvent(mask, &e, 600));
    EXPECT_EQ(e.event.what, nullEvent);
    EXPECT_EQ(fired, 1);
    source->RemoveIdleTimer();
}

// Descriptors given to the wait: while none is ready and no event but an
// update is handed out, none may be ready; one that data reaches (or one
// watched for room to write) ends that at the next wait, and stays so
// until the descriptors are given again; any other event ends it too.
TEST_F(CanvasTest, WatchedDescriptorsTellWhenOneMayBeReady) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair), 0);
    const UInt16 mask = everyEvent & ~EventMaskOf(activateEvt);
    XQueuedEvent e;
    auto waitUntilReady = [&] {
        for (int n = 0; n < 300 && !source->DescriptorsMayBeReady(); ++n) source->WaitNextEvent(mask, &e, 1);
        return bool(source->DescriptorsMayBeReady());
    };
    const std::vector<pollfd> reading = {{pair[0], POLLIN, 0}};
    source->WatchDescriptors(reading);
    for (int n = 0; n < 3; ++n) source->WaitNextEvent(mask, &e, 1);
    EXPECT_FALSE(source->DescriptorsMayBeReady()) << "nothing sent";
    source->Post(EventRecord{updateEvt, UInt32(window.GetNumber()), 0, Point{0, 0}, 0});
    EXPECT_TRUE(source->WaitNextEvent(mask, &e, 1));
    EXPECT_FALSE(source->DescriptorsMayBeReady()) << "after an update";
    ASSERT_EQ(send(pair[1], "x", 1, 0), 1);
    EXPECT_TRUE(waitUntilReady()) << "a datagram waits";
    // Given again with the datagram still there: ready at once.
    source->WatchDescriptors(reading);
    EXPECT_FALSE(source->DescriptorsMayBeReady());
    EXPECT_TRUE(waitUntilReady()) << "the datagram still waits";
    char byte;
    ASSERT_EQ(recv(pair[0], &byte, 1, 0), 1);
    source->WatchDescriptors(reading);
    source->WaitNextEvent(mask, &e, 1);
    EXPECT_FALSE(source->DescriptorsMayBeReady()) << "read";
    source->Post(EventRecord{keyDown, 'a', 0, Point{0, 0}, 0});
    EXPECT_TRUE(source->WaitNextEvent(mask, &e, 1));
    EXPECT_EQ(e.event.what, keyDown);
    EXPECT_TRUE(source->DescriptorsMayBeReady()) << "after a key";
    source->WatchDescriptors({{pair[1], POLLOUT, 0}});
    EXPECT_TRUE(waitUntilReady()) << "room to write";
    source->WatchDescriptors({});
    close(pair[0]);
    close(pair[1]);
}

TEST_F(CanvasTest, SigtermArrivesAsAQuitAppleEvent) {
    source->PostQuitOnTermination();
    kill(getpid(), SIGTERM);
    XQueuedEvent e;
    ASSERT_TRUE(source->WaitNextEvent(highLevelEventMask, &e, 120));
    ASSERT_EQ(e.event.what, kHighLevelEvent);
    ASSERT_TRUE(e.appleEvent);
    OSType id = 0;
    ASSERT_EQ(AEGetAttributePtr(e.appleEvent.get(), keyEventIDAttr, typeType, nullptr, &id, sizeof id, nullptr), 0);
    EXPECT_EQ(id, kAEQuitApplication);
}

TEST_F(CanvasTest, TheBackingImageIsSavedAsPNG) {
    tqtest::TempDir dir;
    EXPECT_TRUE(window.SaveImage(dir.File("canvas.png")));
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("canvas.png")).substr(1, 3), "PNG");
    EXPECT_NE(XCanvasWindow::FromNumber(window.GetNumber()), nullptr);
}

// Inside the update bracket drawing lands only in what was invalid (the
// port's origin moved meanwhile), the region is empty from the start, and
// afterwards the port draws everywhere again.
TEST_F(CanvasTest, DrawingInsideTheUpdateBracketLandsOnlyInTheUpdateRegion) {
    window.BeginUpdate();  // the expose's
    window.EndUpdate();
    EXPECT_FALSE(window.IsUpdatePending());
    Rect invalid = {10, 10, 20, 20};
    window.InvalRect(&invalid);
    XQtPort* port = XQtGraphics::PortOf(window.GetPort());
    port->SetOrigin(5, 5);
    window.BeginUpdate();
    EXPECT_FALSE(window.IsUpdatePending());
    EXPECT_ASSERTION(window.BeginUpdate(), "!updating");
    Rect all = {5, 5, 125, 205};
    port->PaintRect(&all);
    RGBColor in, out;
    port->GetCPixel(20, 20, &in);    // window 15,15
    port->GetCPixel(35, 35, &out);   // window 30,30
    EXPECT_EQ(in.red, 0);
    EXPECT_EQ(out.red, 0xFFFF);
    port->SetOrigin(0, 0);
    window.EndUpdate();
    Rect whole = {0, 0, 120, 200};
    port->PaintRect(&whole);
    port->GetCPixel(30, 30, &out);
    EXPECT_EQ(out.red, 0);
    port->GetCPixel(199, 119, &out);
    EXPECT_EQ(out.red, 0);
    EXPECT_ASSERTION(window.EndUpdate(), "updating");
}

// A window that goes away takes its waiting update and activate events
// along and leaves the other windows' queued.
TEST_F(CanvasTest, AWindowThatGoesAwayTakesItsWaitingEventsAlong) {
    auto other = std::make_unique<XCanvasWindow>("Other", 100, 80);
    const UInt32 stays = window.GetNumber(), goes = other->GetNumber();
    const Rect part = {10, 10, 20, 20};
    window.InvalRect(&part);
    other->InvalRect(&part);
    source->Post(EventRecord{activateEvt, goes, 0, Point{0, 0}, activeFlag});
    source->Post(EventRecord{activateEvt, stays, 0, Point{0, 0}, activeFlag});
    auto count = [](const std::vector<EventRecord>& events, UInt16 what, UInt32 number) {
        return std::count_if(events.begin(), events.end(),
                             [&](const EventRecord& e) { return e.what == what && e.message == number; });
    };
    other.reset();
    const std::vector<EventRecord> events = Drain();
    EXPECT_EQ(count(events, updateEvt, stays), 1);
    EXPECT_EQ(count(events, activateEvt, stays), 1);
    EXPECT_EQ(count(events, updateEvt, goes), 0);
    EXPECT_EQ(count(events, activateEvt, goes), 0);
}

// The keys handed to a window behind a modal one (the window in front when
// an alert went, just before the dialog its answer opens came up, or a
// window manager's choice) go back to the modal window: the window behind
// posts no activation and stays behind it.
TEST_F(CanvasTest, AWindowBehindAModalOneHandedTheKeysGivesThemBack) {
    XCanvasWindow modal("Modal", 100, 80);
    modal.SetWindowClass(kMovableModalWindowClass);
    modal.Show();
    ASSERT_TRUE(qttest::WaitExposed(&modal));
    auto active = [](XCanvasWindow* w) {
        for (int i = 0; i < 200 && XCanvasWindow::ActiveWindow() != w; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return XCanvasWindow::ActiveWindow() == w;
    };
    ASSERT_TRUE(active(&modal));
    Drain();

    static_cast<QWidget*>(window.GetWidget())->activateWindow();
    EXPECT_TRUE(active(&modal));
    const std::vector<EventRecord> events = Drain();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [&](const EventRecord& e) {
                                return e.what == activateEvt && e.message == window.GetNumber() &&
                                       (e.modifiers & activeFlag);
                            }),
              0);
    EXPECT_EQ(XCanvasWindow::WindowsInOrder().front(), &modal);
}

// However often a window is invalidated before its update, one update
// event waits for it, and the update draws all of it; invalidated again
// after the update was taken, it gets the next one.
TEST_F(CanvasTest, OneUpdateEventWaitsForAWindowInvalidatedManyTimes) {
    auto updates = [&](const std::vector<EventRecord>& events) {
        return std::count_if(events.begin(), events.end(), [&](const EventRecord& e) {
            return e.what == updateEvt && e.message == UInt32(window.GetNumber());
        });
    };
    const Rect parts[] = {{10, 10, 20, 20}, {50, 60, 70, 80}, {100, 0, 120, 200}};
    for (const Rect& r : parts) window.InvalRect(&r);
    window.InvalRect(nullptr);
    EXPECT_EQ(updates(Drain()), 1);
    EXPECT_EQ(window.GetUpdateRects().size(), 1u);  // the whole window
    window.InvalRect(&parts[0]);
    EXPECT_EQ(updates(Drain()), 1);
}

// A flush without bounds shows what the port drew outside an update since
// the last one, not the whole window: a long slanted line repaints a band
// along it, and a flush with nothing drawn repaints nothing.
TEST_F(CanvasTest, AFlushRepaintsWhatWasDrawnSinceTheLastOne) {
    struct PaintWatch : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } watch;
    auto* widget = static_cast<QWidget*>(window.GetWidget());
    widget->installEventFilter(&watch);
    XQtPort* port = XQtGraphics::PortOf(window.GetPort());
    port->MoveTo(0, 0);
    port->LineTo(199, 119);
    window.Flush(nullptr);
    widget->removeEventFilter(&watch);
    for (int x = 0; x < 200; x += 9) {
        const int y = (x * 119 + 99) / 199;
        EXPECT_TRUE(watch.painted.contains(QPoint(x, y))) << x << "," << y;
    }
    int area = 0;
    for (const QRect& r : watch.painted) area += r.width() * r.height();
    EXPECT_LT(area, 200 * 120 / 3);
    watch.painted = QRegion();
    widget->installEventFilter(&watch);
    window.Flush(nullptr);
    widget->removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted.isEmpty());
}

// The content starts below the bar's height, which follows the bar's font.
TEST_F(CanvasTest, TheMenuBarsHeightFollowsItsFont) {
    MenuHandle file = NewMenu(2, "File");
    InsertMenu(file, 0);
    window.ShowMenuBar(TRUE);
    source->PumpEvents();
    auto* bar = static_cast<QMenuBar*>(window.GetMenuBar());
    ASSERT_NE(bar, nullptr);
    auto barHeight = [&] {
        const Rect b = window.GetMenuBarBounds();
        return b.bottom - b.top;
    };
    const int before = barHeight();
    EXPECT_EQ(before, bar->sizeHint().height());
    QFont big = bar->font();
    big.setPixelSize(3 * QFontInfo(big).pixelSize());
    bar->setFont(big);
    EXPECT_GT(barHeight(), before);
    EXPECT_EQ(barHeight(), bar->sizeHint().height());
    window.ShowMenuBar(FALSE);
    DisposeMenu(file);
}

TEST_F(CanvasTest, AMenuBarSitsAboveTheContentWhichKeepsItsSizeAndPlace) {
    MenuHandle file = NewMenu(2, "File & Co");
    MenuHandle edit = NewMenu(3, "Edit");
    MenuHandle sub = NewMenu(4, "Recent");
    InsertMenu(file, 0);
    InsertMenu(sub, -1);
    auto* widget = static_cast<QWidget*>(window.GetWidget());
    const Rect before = window.GetScreenBounds();
    window.ShowMenuBar(TRUE);
    source->PumpEvents();
    auto* bar = static_cast<QMenuBar*>(window.GetMenuBar());
    ASSERT_NE(bar, nullptr);
    const int barHeight = bar->sizeHint().height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(widget->height(), 120 + barHeight);
    EXPECT_EQ(window.GetWidth(), 200);
    EXPECT_EQ(window.GetHeight(), 120);
    const Rect after = window.GetScreenBounds();
    EXPECT_EQ(after.top, widget->mapToGlobal(QPoint(0, 0)).y() + barHeight);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    const Rect barBounds = window.GetMenuBarBounds();
    EXPECT_EQ(barBounds.top, after.top - barHeight);
    EXPECT_EQ(barBounds.bottom, after.top);
    EXPECT_EQ(barBounds.left, after.left);
    EXPECT_EQ(barBounds.right, after.right);
    // The bar's titles follow the bar, literally; submenus show no title.
    auto titles = [&] {
        std::vector<std::pair<std::string, bool>> t;
        for (QAction* a : bar->actions()) t.emplace_back(a->text().toStdString(), a->isEnabled());
        return t;
    };
    EXPECT_EQ(titles(), (std::vector<std::pair<std::string, bool>>{{"File && Co", true}}));
    InsertMenu(edit, 0);
    file->enabled = FALSE;
    DrawMenuBar();
    EXPECT_EQ(titles(), (std::vector<std::pair<std::string, bool>>{{"File && Co", false}, {"Edit", true}}));
    window.ShowMenuBar(FALSE);
    EXPECT_EQ(window.GetMenuBar(), nullptr);
    EXPECT_EQ(widget->height(), 120);
    EXPECT_EQ(window.GetScreenBounds().top, widget->mapToGlobal(QPoint(0, 0)).y());
    for (MenuHandle m : {file, edit, sub}) DisposeMenu(m);
}

// Before a window is shown its structure is the widget: the menu bar on
// top of the content, so that placing the structure keeps the bar on the
// screen.
// An item's key shows after a tab in its text, with the keys it needs:
// Ctrl unless it needs no Command key, then Meta, Alt and Shift; the Tab
// key alone shows as "Tab" (its glyph), which a blank would hide.
TEST_F(CanvasTest, AMenuItemShowsItsKeyAndTheTabKeyByName) {
    struct Case {
        char key;
        UInt8 modifiers;
        SInt16 glyph;
        const char* shown;
    };
    const Case cases[] = {
        {'c', kMenuNoModifiers, 0, "Item\tCtrl+C"},
        {'h', kMenuShiftModifier, 0, "Item\tCtrl+Shift+H"},
        {'k', kMenuOptionModifier | kMenuControlModifier, 0, "Item\tCtrl+Meta+Alt+K"},
        {'\t', kMenuNoCommandModifier, kMenuTabGlyph, "Item\tTab"},
        {'\t', kMenuNoCommandModifier, 0, "Item\tTab"},
        {0, kMenuNoModifiers, 0, "Item"},
    };
    MenuHandle menu = NewMenu(7, "Edit");
    for (const Case& c : cases) {
        XMenuItem item;
        item.text = "Item";
        item.commandKey = c.key;
        item.modifiers = c.modifiers;
        item.keyGlyph = c.glyph;
        menu->items.push_back(item);
    }
    InsertMenu(menu, 0);
    auto* widget = static_cast<QMenu*>(GetMenuWidget(menu));
    ASSERT_NE(widget, nullptr);
    const QList<QAction*> actions = widget->actions();
    ASSERT_EQ(size_t(actions.size()), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ(actions[qsizetype(n)]->text().toStdString(), cases[n].shown) << "item " << n + 1;
    DeleteMenu(7);
    DisposeMenu(menu);
}

TEST(CanvasStructure, AHiddenWindowsStructureHoldsItsMenuBar) {
    qttest::Source();
    MenuHandle file = NewMenu(2, "File");
    InsertMenu(file, 0);
    XCanvasWindow window("Hidden", 200, 120);
    window.ShowMenuBar(TRUE);
    window.MoveTo(40, 100);
    const int bar = static_cast<QMenuBar*>(window.GetMenuBar())->sizeHint().height();
    ASSERT_GT(bar, 0);
    const Rect content = window.GetScreenBounds(), structure = window.GetStructureBounds();
    EXPECT_EQ(content.top, 100);
    EXPECT_EQ(structure.top, 100 - bar);
    EXPECT_EQ(structure.left, 40);
    EXPECT_EQ(structure.bottom, content.bottom);
    EXPECT_EQ(structure.right, content.right);
    window.ShowMenuBar(FALSE);
    DisposeMenu(file);
}

// In the background means another program is in front: none of the
// program's shown windows is active. With no window shown the program is
// behind nobody, though nothing of it has the focus. (The offscreen
// platform activates every window it shows, so the third case, shown and
// inactive, needs a real display.)
TEST(CanvasApplication, TheProgramIsNotBehindAnotherWithoutAWindowNorWithAnActiveOne) {
    qttest::Source();
    // Nothing of the program has had the focus yet when the suite runs in a
    // process of its own. Run after other suites, whose windows had it,
    // the program may be active already: only the window's case is left.
    const bool neverActive = QGuiApplication::applicationState() != Qt::ApplicationActive;
    XCanvasWindow window("Shown", 40, 30);
    if (neverActive) {
        EXPECT_FALSE(XCanvasWindow::ProgramInBackground());
    }
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    for (int i = 0; i < 200 && QGuiApplication::applicationState() != Qt::ApplicationActive; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_FALSE(XCanvasWindow::ProgramInBackground());
}

}  // namespace
