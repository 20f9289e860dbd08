// The GUI's event loop beside Qt's own, offscreen, in one run:
//
// - IdleTurn: one turn of the application's loop with no input and ten
//   idle chores (the wait sleeps until the 16 ms idle timer fires, the
//   chores run), beside a bare QEventLoop woken by a 16 ms QTimer. Reported
//   as the process's CPU per turn (user and system) and as the share of one
//   core over the run (run for 10 s: 625 turns). Goals: the turn at most 2
//   times the bare loop's CPU; at most 1 % of one core.
// - Click: a QtTest click on a canvas window, through the key and mouse
//   translation, the queue and DispatchEvent to a counting desktop, beside
//   the same click delivered to a plain QWidget's mousePressEvent. Goal: at
//   most 2 times Qt's delivery.
// - Flush: a 100 x 100 dirty region of a 1024 x 768 canvas put on the
//   screen, beside QWidget::update of that region and the paint it asks
//   for.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>

#include "CApplication.h"
#include "CChore.h"
#include "CDesktop.h"
#include "CGenericApp.h"
#include "CSwitchboard.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"

namespace {

double ProcessCPU() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

XQtEventSource* Source() {
    static int argc = 1;
    static char name[] = "tq-event-loop-bench";
    static char* argv[] = {name, nullptr};
    static XQtEventSource* source = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        auto* s = new XQtEventSource(argc, argv);
        QApplication::setStyle("Fusion");
        return s;
    }();
    SetEventSource(source);
    return source;
}

class CountingChore : public CChore {
public:
    void ICountingChore() {}
    void Perform(SInt32*) override {
        ++count;
        if (done) *done = 1;
    }
    SInt64 count = 0;
    SInt32* done = nullptr;  // set by the last chore: the idle turn ran

protected:
    ~CountingChore() override = default;
};

class CountingDesktop : public CDesktop {
public:
    SInt64 clicks = 0;
    void DispatchClick(EventRecord*) override { ++clicks; }

protected:
    ~CountingDesktop() override = default;
};

class BenchApp : public CGenericApp {
protected:
    ~BenchApp() override = default;
    void MakeDesktop() override { gDesktop = New<CountingDesktop>(&CountingDesktop::IDesktop, this); }
};

// The application with one canvas window and ten idle chores, made once.
struct App {
    XQtEventSource* source = Source();  // the application before any window
    BenchApp* app;
    XCanvasWindow window{"Event loop bench", 200, 150};
    CountingChore* chores[10];

    App() {
        app = New<BenchApp>(&BenchApp::IApplication, FourCC("TQbn"));
        for (CountingChore*& chore : chores) {
            chore = New<CountingChore>(&CountingChore::ICountingChore);
            app->AssignIdleChore(chore);
        }
        window.Show();
        (void)QTest::qWaitForWindowExposed(static_cast<QWidget*>(window.GetWidget()));
        // What showing the window queued (activate, update).
        Source()->PumpEvents();
        for (int i = 0; i < 10; ++i) gSwitchboard->ProcessEvent();
    }
    static App& Get() {
        static App* one = new App;
        return *one;
    }
};

void Report(benchmark::State& state, double cpu) {
    const double n = double(state.iterations());
    state.counters["cpu_us_per_turn"] = cpu / n * 1e6;
}

void BM_IdleTurn_Application(benchmark::State& state) {
    App& a = App::Get();
    // A modal loop allows idle (a bare turn dispatches with idle held
    // off); it ends after the turn in which the chores ran.
    SInt32 done = 0;
    a.chores[9]->done = &done;
    const SInt64 before = a.chores[0]->count;
    const double cpu0 = ProcessCPU();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        done = 0;
        gSwitchboard->ModalEventLoop(&done);
    }
    const double cpu = ProcessCPU() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    a.chores[9]->done = nullptr;
    Report(state, cpu);
    state.counters["idle_turns"] = double(a.chores[0]->count - before);
    state.counters["core_percent"] = cpu * 100 / wall;
}

void BM_IdleTurn_BareQEventLoop(benchmark::State& state) {
    Source();
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start();
    const double cpu0 = ProcessCPU();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state) loop.exec();
    const double cpu = ProcessCPU() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    Report(state, cpu);
    state.counters["core_percent"] = cpu * 100 / wall;
}

// 625 turns of 16 ms: ten seconds of an idle program; core_percent is the
// process's CPU over the wall time of the run.
BENCHMARK(BM_IdleTurn_Application)->Iterations(625)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTurn_BareQEventLoop)->Iterations(625)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Click_Application(benchmark::State& state) {
    App& a = App::Get();
    auto* widget = static_cast<QWidget*>(a.window.GetWidget());
    auto* desktop = static_cast<CountingDesktop*>(gDesktop);
    const SInt64 before = desktop->clicks;
    for (auto _ : state) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // The down and the up, both queued by the click.
        gSwitchboard->ProcessEvent();
        gSwitchboard->ProcessEvent();
    }
    if (desktop->clicks - before != SInt64(state.iterations())) state.SkipWithError("a click was not dispatched");
}

class CountingWidget : public QWidget {
public:
    SInt64 clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

void BM_Click_QWidget(benchmark::State& state) {
    Source();
    CountingWidget widget;
    widget.resize(200, 150);
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);
    for (auto _ : state) QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    if (widget.clicks != SInt64(state.iterations())) state.SkipWithError("a click was not delivered");
}

BENCHMARK(BM_Click_Application)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Click_QWidget)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_Flush_Canvas(benchmark::State& state) {
    Source();
    XCanvasWindow canvas("Flush bench", 1024, 768);
    canvas.Show();
    (void)QTest::qWaitForWindowExposed(static_cast<QWidget*>(canvas.GetWidget()));
    const Rect dirty = {300, 400, 400, 500};
    for (auto _ : state) canvas.Flush(&dirty);
}

class PaintingWidget : public QWidget {
public:
    QImage image{1024, 768, QImage::Format_RGB32};

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), image, event->rect());
    }
};

void BM_Flush_QWidgetUpdate(benchmark::State& state) {
    Source();
    PaintingWidget widget;
    widget.image.fill(Qt::white);
    widget.resize(1024, 768);
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);
    for (auto _ : state) {
        widget.update(QRect(400, 300, 100, 100));
        // update only posts; the paint happens when Qt delivers it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_Flush_Canvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flush_QWidgetUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
