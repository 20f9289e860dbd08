// A list table beside QTableView, offscreen, side by side in one run: a
// list of 1,000 and of 10,000 rows in six columns (a name, an address, two
// numbers, a status and a date), DejaVu Sans 12 px, in a window of 600 x
// 400 with the list filling it.
//
// - ScrollRow: one row down (the panorama's bit scroll and the drawing of
//   the strip it uncovers, through the window's update), then one row back.
//   The "scroll" counter is the time of one scroll. Goal: at most 1 ms.
// - ScrollPage: one page down and one back, each drawn. Goal: at most 4 ms.
// - SelectAll: Select All with its redraw (every visible cell inverted),
//   then Deselect All with its redraw; "change" is one of them.
// - QTableView over a QStandardItemModel of the same rows, font and size:
//   the same scrolls (the vertical bar moved by one row or one page), each
//   followed by rendering the view's viewport into an image of its size.
//
// Goals against Qt: within 1.5 times the QTableView's time; 10,000 rows
// within 1.2 times the 1,000 rows' time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CApplication.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CListTable.h"
#include "CTableData.h"
#include "CWindow.h"
#include "UString.h"
#include "XCanvasWindow.h"
#include "XPlatform.h"
#include "XQtEventSource.h"

// Qt's headers after the framework's: Qt's "slots" keyword is a macro,
// and the framework's arrays have a field of that name.
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr SInt16 kListBenchWidth = 600;
constexpr SInt16 kListBenchHeight = 400;
constexpr SInt16 kListBenchRowHeight = 18;

const char* const kListBenchTitles[6] = {"Name", "Address", "Polls", "Lost", "Status", "Since"};
const SInt16 kListBenchWidths[6] = {110, 110, 70, 60, 80, 120};

// One row's six texts, as the list shows them (the date as its time of day).
void ListBenchRow(SInt32 row, std::string texts[6]) {
    static const char* const kStatus[] = {"up", "down", "warning", "alarm"};
    char text[64];
    snprintf(text, sizeof text, "router-%05d", int(row));
    texts[0] = text;
    snprintf(text, sizeof text, "10.%d.%d.%d", int(row / 65536), int(row / 256 % 256), int(row % 256));
    texts[1] = text;
    texts[2] = std::to_string(row * 37);
    texts[3] = std::to_string(row % 7);
    texts[4] = kStatus[row % 4];
    snprintf(text, sizeof text, "%d:%02d:%02d PM", int(1 + row % 12), int(row % 60), int(row * 7 % 60));
    texts[5] = text;
}

struct ListBenchWorld {
    ListBenchWorld() {
        static int argc = 1;
        static char name[] = "tq-list-table-bench";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        source = std::make_unique<XQtEventSource>(argc, argv);
        SetEventSource(source.get());
        app = New<CApplication>(&CApplication::IApplication, FourCC("TQlb"));
        director = New<CDirector>(&CDirector::IDirector, static_cast<CDirectorOwner*>(app));
    }
    ~ListBenchWorld() {
        CObject::ForgetCObject(&director);
        CObject::ForgetCObject(&app);
        SetEventSource(nullptr);
    }
    std::unique_ptr<XQtEventSource> source;
    CApplication* app = nullptr;
    CDirector* director = nullptr;
};

ListBenchWorld& World() {
    static ListBenchWorld* world = new ListBenchWorld;
    return *world;
}

// A window of the bench's size holding a list of `rows` rows, shown and
// drawn once; scrolled to the middle of the list.
struct ListBenchWindow {
    explicit ListBenchWindow(SInt32 rows) {
        ListBenchWorld& world = World();
        data = New<CTableData>(&CTableData::ITableData, SInt32(6));
        std::string texts[6];
        for (SInt32 row = 1; row <= rows; ++row) {
            data->AddRow();
            ListBenchRow(row, texts);
            Str255 s;
            UString::StdToP(texts[0], s);
            data->SetElemString(row, 1, s);
            UString::StdToP(texts[1], s);
            data->SetElemString(row, 2, s);
            data->SetElemUnsigned(row, 3, UInt32(row * 37));
            data->SetElemInteger(row, 4, row % 7);
            UString::StdToP(texts[4], s);
            data->SetElemString(row, 5, s);
            data->SetElemDateTime(row, 6, UInt32(1700000000 + row * 61));
        }
        window = New<CWindow>([&](CWindow* w) { w->IWindow(1, FALSE, gDesktop, world.director); });
        window->ChangeSize(kListBenchWidth, kListBenchHeight, FALSE);
        CListTable::Layout layout;
        layout.width = -1;
        layout.height = -1;
        layout.hSizing = sizingElastic;
        layout.vSizing = sizingElastic;
        for (int col = 0; col < 6; ++col) {
            CListTable::ColumnTemplate column;
            UString::StdToP(kListBenchTitles[col], column.title);
            column.width = kListBenchWidths[col];
            column.command = 0;
            layout.columns.push_back(column);
        }
        list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(window),
                               static_cast<CBureaucrat*>(world.director), layout);
        list->SetDefaults(0, kListBenchRowHeight);
        list->SetTableData(data);
        window->Select();
        LongPt middle = {SInt32(rows / 2) * kListBenchRowHeight, 0};
        list->ScrollTo(&middle, FALSE);
        window->Update();
    }
    ~ListBenchWindow() {
        CObject::ForgetCObject(&window);
        CObject::ForgetCObject(&data);
        CView::ForceNextPrepare();
    }
    SInt16 Page() {
        SInt16 h, v;
        list->GetFrameSpan(&h, &v);
        return SInt16(v - kListBenchRowHeight);
    }

    CTableData* data = nullptr;
    CWindow* window = nullptr;
    CListTable* list = nullptr;
};

void ListScroll(benchmark::State& state, bool page) {
    ListBenchWindow w(SInt32(state.range(0)));
    const SInt32 by = page ? w.Page() : kListBenchRowHeight;
    for (auto _ : state) {
        w.list->Scroll(0, by, TRUE);
        w.list->Scroll(0, -by, TRUE);
    }
    state.counters["scroll"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ListTable_ScrollRow(benchmark::State& state) { ListScroll(state, false); }
BENCHMARK(BM_ListTable_ScrollRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ListTable_ScrollPage(benchmark::State& state) { ListScroll(state, true); }
BENCHMARK(BM_ListTable_ScrollPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ListTable_SelectAll(benchmark::State& state) {
    ListBenchWindow w(SInt32(state.range(0)));
    for (auto _ : state) {
        w.list->DoCommand(CTable::cmdSelectAll);
        w.list->DeselectAll(TRUE);
    }
    state.counters["change"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListTable_SelectAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// QTableView

struct QtBenchView {
    explicit QtBenchView(SInt32 rows) : model(rows, 6) {
        World();
        std::string texts[6];
        for (SInt32 row = 1; row <= rows; ++row) {
            ListBenchRow(row, texts);
            for (int col = 0; col < 6; ++col)
                model.setItem(row - 1, col, new QStandardItem(QString::fromStdString(texts[col])));
        }
        QStringList titles;
        for (const char* t : kListBenchTitles) titles << t;
        model.setHorizontalHeaderLabels(titles);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        view.setFont(font);
        view.setModel(&model);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(kListBenchRowHeight);
        for (int col = 0; col < 6; ++col) view.setColumnWidth(col, kListBenchWidths[col]);
        view.resize(kListBenchWidth, kListBenchHeight);
        view.show();
        view.verticalScrollBar()->setValue(rows / 2);
        image = QImage(view.viewport()->size(), QImage::Format_RGB32);
        Render();
    }
    void Render() { view.viewport()->render(&image); }

    QStandardItemModel model;
    QTableView view;
    QImage image;
};

void QtScroll(benchmark::State& state, bool page) {
    QtBenchView q(SInt32(state.range(0)));
    QScrollBar* bar = q.view.verticalScrollBar();
    const int by = page ? bar->pageStep() : 1;
    const int start = bar->value();
    for (auto _ : state) {
        bar->setValue(start + by);
        q.Render();
        bar->setValue(start);
        q.Render();
    }
    state.counters["scroll"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QTableView_ScrollRow(benchmark::State& state) { QtScroll(state, false); }
BENCHMARK(BM_QTableView_ScrollRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_QTableView_ScrollPage(benchmark::State& state) { QtScroll(state, true); }
BENCHMARK(BM_QTableView_ScrollPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_QTableView_SelectAll(benchmark::State& state) {
    QtBenchView q(SInt32(state.range(0)));
    for (auto _ : state) {
        q.view.selectAll();
        q.Render();
        q.view.clearSelection();
        q.Render();
    }
    state.counters["change"] =
        benchmark::Counter(double(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QTableView_SelectAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The program's name locates its resources (the window and menu templates).
int main(int argc, char** argv) {
    XPlatformInit(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
