// The map window at scale, offscreen, beside the daemon in the same run.
// The GUI's maps are the program's map documents in their windows, on the
// world of the GUI's map document tests (tests/gui/support/
// MapDocumentFixture.h: the application with the framework's start, the
// model's fixture of probe types and recipients, no server core); the
// daemon's side is its own program (tq_daemon_map_picture: the two drawing
// surfaces are two bodies of one interface), which opens the same file as
// the daemon opens its maps and reports the seconds of each request or
// load.
//
// - Redraw: the benchmark map (tools/MakeBenchMap.cpp: 1,000 devices in a
//   1600 x 1000 area, icons and rectangles with labels of two lines, 100
//   networks, 1,100 links) in a window whose map pane shows 1600 x 1000:
//   the whole window made invalid, updated and flushed. Beside it the
//   daemon's "*map.png" of the same file, request to the last PNG byte.
//   Goals: at most 40 ms, and at most 1.5 times the daemon's picture.
// - Drag step: 20 selected vertices dragged by one pixel (back and forth
//   by turns): the XOR outline moved (the drag task's tracking step), the
//   selection moved, the damaged region redrawn through the window's
//   update and flushed. Goal: median at most 8 ms.
// - 10,000 devices (tools/MakeDeviceMap.cpp): from the file to the first
//   drawn window (open, window in front, updated, flushed), beside the
//   daemon's load of the same file. Goals: at most 3 s, and at most twice
//   the daemon's load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchResources.h"
#include "CGraphEditPane.h"
#include "CIconDatabase.h"
#include "CInterPaneUtil.h"
#include "CSwitchboard.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CVertexPane.h"
#include "CVertexTask.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XEvents.h"
#include "XFile.h"
#include "support/MapDocumentFixture.h"

namespace {

constexpr SInt16 kPaneWidth = 1600, kPaneHeight = 1000;
constexpr int kDragged = 20;

class QuietDebug : public XDebugBase {
public:
    void PrintPtr(const void*, SInt32) override {}
};

// The map document tests' world, made once for the run; the debug lines
// (probe types the fixture lacks) are dropped.
class MapWindowWorld : public guitest::MapDocumentFixture {
public:
    MapWindowWorld() {
        static QuietDebug quiet;
        gDebug = &quiet;
        tqbench::FindOwnResources();
        SetUp();
        if (!gIconDatabase) gIconDatabase = New<CIconDatabase>(&CIconDatabase::IIconDatabase);
    }
    void TestBody() override {}
    CTQApp* App() const { return app; }
    // Its documents closed, the application and services disposed: the Qt
    // objects they hold (windows, menus) go while Qt is still whole, not in
    // the exit's static destruction after Qt's own.
    void TakeDown() { TearDown(); }
};

MapWindowWorld* sWorld = nullptr;

MapWindowWorld& World() {
    if (!sWorld) sWorld = new MapWindowWorld;
    return *sWorld;
}

XCanvasWindow* Canvas(CTQDoc* doc) { return static_cast<XCanvasWindow*>(doc->GetWindow()->GetWindowPtr()); }

// Drawn and shown: the window's update draws what waits to be drawn and
// shows it on the screen.
void UpdateAndFlush(CTQDoc* doc) { doc->GetWindow()->Update(); }

// The map file in its window, in front and drawn; with a pane size, the
// window grows until its map pane shows that much.
CTQDoc* OpenMapWindow(const char* path, SInt16 paneWidth = 0, SInt16 paneHeight = 0) {
    MapWindowWorld& world = World();
    CTQDoc* doc = New<CTQDoc>(&CTQDoc::IGenericDoc, static_cast<CGenericApp*>(world.App()));
    XFile file(path);
    doc->OpenFile(&file);
    CWindow* window = doc->GetWindow();
    if (paneWidth > 0) {
        SInt16 w = 0, h = 0;
        doc->GetView()->GetMapPane()->GetFrameSpan(&w, &h);
        const XCanvasWindow* canvas = Canvas(doc);
        window->ChangeSize(SInt16(canvas->GetWidth() + paneWidth - w), SInt16(canvas->GetHeight() + paneHeight - h),
                           FALSE);
    }
    window->Select();
    UpdateAndFlush(doc);
    return doc;
}

// Each invalidation posts an update event, which the program's loop
// handles (finding each window already drawn); the benchmark runs no
// loop, so they are dropped, or the next benchmark's long load would look
// through them all for a cancel key at every step.
void DropPostedUpdates() { GetEventSource()->Queue().Flush(EventMaskOf(updateEvt)); }

void CloseMap(CTQDoc* doc) {
    doc->SetChanged(FALSE);
    doc->Close(FALSE);
}

// The daemon's side: one line of seconds for each of `count` repetitions.
std::vector<double> DaemonSeconds(const char* mode, int count, const char* map) {
    std::vector<double> seconds;
    const std::string command = std::string(TQ_DAEMON_MAP_PICTURE) + " " + mode + " " + std::to_string(count) + " " +
                                map + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return seconds;
    double s = 0;
    while (fscanf(p, "%lf", &s) == 1) seconds.push_back(s);
    if (pclose(p) != 0) seconds.clear();
    return seconds;
}

// Each iteration's time is one the daemon's program measured.
void TimeDaemon(benchmark::State& state, const char* mode, const char* map) {
    const std::vector<double> seconds = DaemonSeconds(mode, int(state.max_iterations), map);
    if (seconds.size() != size_t(state.max_iterations)) {
        state.SkipWithError("the daemon's program did not run");
        return;
    }
    size_t n = 0;
    for (auto _ : state) state.SetIterationTime(seconds[n++]);
}

// --- The benchmark map

CTQDoc* BenchMapWindow() {
    // Closed with the world's other documents when it is taken down.
    static CTQDoc* doc = OpenMapWindow(TQ_BENCH_MAP, kPaneWidth, kPaneHeight);
    return doc;
}

void BM_MapWindowRedraw(benchmark::State& state) {
    CTQDoc* doc = BenchMapWindow();
    SInt16 w = 0, h = 0;
    doc->GetView()->GetMapPane()->GetFrameSpan(&w, &h);
    if (w < kPaneWidth || h < kPaneHeight) {
        state.SkipWithError("the map pane is smaller than 1600 x 1000");
        return;
    }
    for (auto _ : state) {
        Canvas(doc)->InvalRect(nullptr);
        UpdateAndFlush(doc);
    }
    state.counters["vertices"] = double(doc->GetView()->GetMapPane()->GetNumVertices());
    DropPostedUpdates();
}
BENCHMARK(BM_MapWindowRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_DaemonMapPNG(benchmark::State& state) { TimeDaemon(state, "--time-png", TQ_BENCH_MAP); }
BENCHMARK(BM_DaemonMapPNG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(5);

// One step of a drag of 20 selected vertices across the map's middle, as
// the window's tracking draws it: the selection's outline taken away at
// the last point and drawn at the next (XOR), the selection moved by the
// step, the damaged region redrawn through the window's update, and the
// window shown.
void BM_MapWindowDragStep(benchmark::State& state) {
    CTQDoc* doc = BenchMapWindow();
    CInterPaneUtil* pane = doc->GetView()->GetMapPane();
    pane->EmptySelection();
    const SInt32 first = pane->GetNumVertices() / 2;
    for (SInt32 i = 0; i < kDragged && first + i <= pane->GetNumVertices(); ++i)
        pane->SelectVertex(pane->GetNthVertex(first + i), TRUE);
    UpdateAndFlush(doc);
    Rect sel;
    pane->GetSelectionRect(&sel);
    CGraphEditPane::cSelRect = sel;
    auto* task = New<CVertexLayoutTask>(
        [&](CVertexLayoutTask* t) { t->IVertexTask(CGraphEditPane::kNameMove, pane, FALSE); });
    LongPt start = {sel.top + 5, sel.left + 5}, previous = start;
    task->BeginTracking(&start);
    SInt16 step = 1;
    for (auto _ : state) {
        LongPt current = {previous.v, previous.h + step};
        task->KeepTracking(&current, &previous, &start);
        pane->MoveSelection(step, 0);
        UpdateAndFlush(doc);
        previous = current;
        step = SInt16(-step);
    }
    task->ToggleOutline(&previous);
    CGraphEditPane::cSelRect = Rect{0, 0, 0, 0};
    task->Dispose();
    state.counters["selected"] = double(pane->GetNumSelVertices());
    pane->EmptySelection();
    UpdateAndFlush(doc);
    DropPostedUpdates();
}
BENCHMARK(BM_MapWindowDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);

// --- 10,000 devices, from the file

void BM_MapWindowOpen10k(benchmark::State& state) {
    for (auto _ : state) {
        CTQDoc* doc = OpenMapWindow(TQ_DEVICE_MAP_10K);
        state.PauseTiming();
        if (doc->GetInternet()->GetNumRouters() != 10000) state.SkipWithError("the map does not hold 10,000 devices");
        CloseMap(doc);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapWindowOpen10k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_DaemonMapLoad10k(benchmark::State& state) { TimeDaemon(state, "--time-load", TQ_DEVICE_MAP_10K); }
BENCHMARK(BM_DaemonMapLoad10k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace

// The world is taken down before main returns.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sWorld) {
        sWorld->TakeDown();
        delete sWorld;
        sWorld = nullptr;
    }
    return 0;
}
