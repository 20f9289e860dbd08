// A canvas window on a real X display (an Xvfb of the program's own), read
// back from the display: what is drawn outside an update and flushed, and
// what an update draws, and a part of the window scrolled, show as the
// window's image holds it, below the menu bar, with no repaint through
// Qt; through a resize and a copy of the image held while it is drawn on
// (the copy's pixels left as they were); and again after another window
// covered it and went away.
#include "XShmPresenter.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <QtTest/QtTest>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "XCanvasWindow.h"
#include "XMenus.h"
#include "XQtEventSource.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "TestSupport.h"
#include "support/QtTestInput.h"
#include "support/XvfbServer.h"

namespace {

// The scenario runs in a child of the test on an Xvfb of its own, as the
// GUI programs do (XvfbServer::Launch sets the display, Qt's X platform
// and the sanitizers' options a program on X needs).
constexpr const char* kOnDisplay = "TQ_PRESENTER_ON_DISPLAY";

QWidget* Widget(XCanvasWindow& window) { return static_cast<QWidget*>(window.GetWidget()); }
const QImage& Image(XCanvasWindow& window) { return *static_cast<const QImage*>(window.GetImage()); }

// The content as the display shows it.
QImage Shown(XCanvasWindow& window, int top) {
    QWidget* widget = Widget(window);
    const QImage& image = Image(window);
    return widget->screen()
        ->grabWindow(widget->winId(), 0, top, image.width(), image.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many of the content's pixels the display shows otherwise than the
// image holds them, once it has caught up (bounded wait).
long Differing(XCanvasWindow& window, int top) {
    long differing = -1;
    QElapsedTimer waited;
    waited.start();
    do {
        qttest::Source()->PumpEvents();
        const QImage shown = Shown(window, top);
        const QImage& image = Image(window);
        if (shown.size() != image.size()) continue;
        differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            auto* b = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) differing += (a[x] & 0xffffff) != (b[x] & 0xffffff);
        }
    } while (differing != 0 && waited.elapsed() < 5000 && (QTest::qWait(20), true));
    return differing;
}

void Paint(XQtPort* port, UInt16 red, UInt16 green, UInt16 blue, const Rect& r) {
    const RGBColor colour{red, green, blue};
    port->RGBForeColor(&colour);
    port->PaintRect(&r);
}

struct PaintWatch : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST(ShmPresenter, TheDisplayShowsWhatIsFlushedWithoutARepaintThroughResizesAndCovers) {
    if (!getenv(kOnDisplay)) {
        TQ_REQUIRE_X_TOOLS("Xvfb");
        qttest::XvfbServer server;
        ASSERT_FALSE(server.Display().empty());
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const pid_t child = server.Launch(self, {{kOnDisplay, "1"}},
                                          {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_TRUE(qttest::WaitForExit(child, &status, 120));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run on the display failed: " << status;
        return;
    }
    XQtEventSource* source = qttest::Source();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    XCanvasWindow window("On the display", 220, 140);
    InsertMenu(NewMenu(2, "File"), 0);
    window.ShowMenuBar(TRUE);
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    source->PumpEvents();
    const int top = Widget(window)->height() - window.GetHeight();
    EXPECT_GT(top, 0) << "the content sits below the menu bar";
    ASSERT_TRUE(XShmPresenter::New(Widget(window))) << "the display shares memory";

    PaintWatch watch;
    Widget(window)->installEventFilter(&watch);
    XQtPort* port = XQtGraphics::PortOf(window.GetPort());

    // Outside an update, in pieces, each flush showing what was drawn
    // since the one before.
    Paint(port, 0xffff, 0, 0, Rect{10, 10, 40, 90});
    Paint(port, 0, 0x8000, 0xffff, Rect{100, 150, 139, 219});
    window.Flush(nullptr);
    EXPECT_EQ(Differing(window, top), 0);
    Paint(port, 0x2000, 0xc000, 0x4000, Rect{30, 30, 110, 60});
    window.Flush(nullptr);
    EXPECT_EQ(Differing(window, top), 0);
    // An update's drawing, kept to its region, shows at the end of its
    // bracket.
    const Rect part{20, 70, 120, 130};
    window.InvalRect(&part);
    window.BeginUpdate();
    Paint(port, 0xffff, 0x8000, 0, Rect{0, 0, 140, 220});
    window.EndUpdate();
    EXPECT_EQ(Differing(window, top), 0);
    // A part of the window scrolled, down, up and sideways: its pixels
    // move on the display too, below the bar, and the strip it uncovers
    // shows once its update has drawn it.
    const struct {
        SInt16 dh, dv;
        UInt16 uncovered;  // the green of what the update draws there
    } scrolls[] = {{0, 20, 0x4000}, {0, -25, 0x8000}, {15, 0, 0xc000}};
    for (const auto& scroll : scrolls) {
        const Rect part{5, 5, 135, 215};
        window.ScrollRect(&part, scroll.dh, scroll.dv, nullptr);
        window.BeginUpdate();
        Paint(port, 0x6000, scroll.uncovered, 0x2000, Rect{0, 0, 140, 220});
        window.EndUpdate();
        EXPECT_EQ(Differing(window, top), 0) << scroll.dh << "," << scroll.dv;
    }
    EXPECT_EQ(watch.paints, 0) << "shown without a repaint through Qt";

    // A resize gives the window a new image: what is drawn in the part it
    // gained shows too.
    window.SetSize(300, 200);
    source->PumpEvents();
    ASSERT_EQ(Image(window).size(), QSize(300, 200));
    Paint(port, 0xffff, 0xffff, 0, Rect{150, 200, 199, 299});
    window.Flush(nullptr);
    EXPECT_EQ(Differing(window, top), 0);

    // A copy of the image held while it is drawn on: the image copies its
    // pixels on the write, and what is drawn then shows all the same; the
    // copy keeps the pixels it had through the frames that follow (the
    // segment it holds is not the one they are shown from).
    {
        const QImage held = Image(window);
        const QImage before = held.copy();
        Paint(port, 0, 0xffff, 0xffff, Rect{60, 60, 100, 160});
        window.Flush(nullptr);
        EXPECT_EQ(Differing(window, top), 0);
        Paint(port, 0xffff, 0, 0xffff, Rect{0, 0, 200, 300});
        window.Flush(nullptr);
        EXPECT_EQ(Differing(window, top), 0);
        EXPECT_TRUE(held == before) << "the held copy's pixels changed under it";
    }

    // Another window over it and gone: the part it covered shows the
    // image again, not what Qt's store held before the flushes above.
    Paint(port, 0x4000, 0, 0x4000, Rect{0, 0, 200, 300});
    window.Flush(nullptr);
    {
        QWidget cover;
        cover.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
        cover.setGeometry(QRect(Widget(window)->mapToGlobal(QPoint(0, 0)), Widget(window)->size()));
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        source->PumpEvents();
    }
    EXPECT_EQ(Differing(window, top), 0);
    Widget(window)->removeEventFilter(&watch);
}

}  // namespace
