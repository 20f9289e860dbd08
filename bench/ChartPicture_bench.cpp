// A chart picture: two chart data files each holding a year of 30-second
// points (1,051,200 points, 8.4 MB), drawn as the 580 x 300 PNG of the last
// week with the chart's own geometry (value labels, legend, grid, time
// labels; no point highlighting). Beside it, in the same run, the two
// week-long polylines drawn by cairo (C, RGB24, written with
// cairo_surface_write_to_png, the week's points read from the same files)
// and by Pillow (mode "P", ImageDraw.line over the points read with
// numpy.fromfile, PNG into memory; timed inside Python after a warm-up).
// Five repetitions each; compare the medians.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPython.h"
#include "CHandleStream.h"
#include "CStripChartData.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Times three ways of drawing the same week of points: the chart's own SavePicture, cairo and
// Pillow. MakeChart builds the chart and fills both data files once per process, and the other two
// benchmarks call it just to have those files on disk. ReadWeek and the Pillow script then read
// the files straight from Folder(), so they depend on the stored record layout: eight bytes, a
// big-endian time followed by a big-endian value. The Python text repeats several of the constants
// below as literals.
constexpr UInt32 kYearStart = 1672531200;  // 2023-01-01 UTC
constexpr SInt32 kPoints = 1051200, kStep = 30;
// The time of the last point, not one past it: 1051199 steps of 30 seconds after the start, which
// is 1704067170.
constexpr UInt32 kEnd = kYearStart + UInt32(kPoints - 1) * kStep;
constexpr UInt32 kWeek = 7 * 86400;
constexpr int kWidth = 580, kHeight = 300;

class QuietDebug : public XDebugBase {
public:
    void PrintPtr(const void*, SInt32) override {}
};

// The static is filled on the first call, so all callers get the same directory. mkdtemp writes
// the unique suffix into its argument, which is why the template is a local array and not a
// literal.
std::string Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/ChartPicture_bench_XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return folder;
}

// A sine wave between 100 and 900, which stays inside the chart's vertical maximum of 1000; the
// two sets differ only in period.
SInt32 Value(int set, SInt32 i) { return SInt32(500 + 400 * std::sin(i / (set ? 97.0 : 61.0))); }

struct Chart {
    CStripChartWindow* window = nullptr;
    CStripChartData* sets[2] = {nullptr, nullptr};
};

// The lambda runs once and later callers get the same window and sets. Each benchmark calls this
// ahead of its loop, so adding the 2,102,400 points is not timed.
Chart& MakeChart() {
    static Chart chart = [] {
        static QuietDebug quiet;
        gDebug = &quiet;
        gXGraphics = new XGraphics(100, 100);
        Chart c;
        c.window = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
        // About a week across the plot: 1102 seconds a pixel.
        c.window->Settings().secondsPerTick = 66120;
        c.window->Settings().pixelsPerTick = 60;
        // Has to agree with the two settings above: 66120 seconds a tick over 60 pixels a tick is
        // 1102. A week of 604800 seconds then spans about 549 of the 580 pixels.
        c.window->Settings().secondsPerPixel = 1102;
        c.window->Settings().verticalMax = 1000;
        c.window->Settings().verticalTicks = 5;
        c.window->Settings().pointsVisible = FALSE;
        c.window->Settings().autoMaximum = FALSE;
        CStripChartFrame* frame = c.window->GetChart();
        for (int s = 0; s < 2; s++) {
            const XFile file((Folder() + "/set" + std::to_string(s)).c_str());
            c.sets[s] = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC(s ? "Bout" : "Bin "), &file);
            // Points are added only to a set that opens empty; adding them to a filled one would
            // store the year twice.
            if (c.sets[s]->GetDataCount() == 0)
                for (SInt32 i = 0; i < kPoints; i++) c.sets[s]->AddDataPoint(XDateTime(kYearStart + UInt32(i) * kStep), Value(s, i));
            frame->AddDataSet(c.sets[s]);
        }
        return c;
    }();
    return chart;
}

void BM_OurChartPicture(benchmark::State& state) {
    Chart& chart = MakeChart();
    CStripChartFrame* frame = chart.window->GetChart();
    size_t bytes = 0;
    for (auto _ : state) {
        CStripChartFrame::PictParams params;
        params.width = kWidth;
        params.height = kHeight;
        params.endTime = XDateTime(kEnd);
        params.showTitle = FALSE;
        // The finished picture is taken from gXGraphics after SavePicture and deleted there, so
        // the old pointer is kept and put back. Without that the next round would start with
        // gXGraphics pointing at a deleted object.
        XGraphics* caller = gXGraphics;
        frame->SavePicture(&params);
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 65536);
        gXGraphics->WriteAsPNG(out);
        delete gXGraphics;
        gXGraphics = caller;
        bytes = size_t(XGetHandleSize(out->GetStreamHandle()));
        CObject::ForgetCObject(&out);
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_OurChartPicture)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The week's points of one file: a bisection over the stored times, then
// one read.
std::vector<std::pair<UInt32, SInt32>> ReadWeek(const std::string& path) {
    // A file that cannot be opened yields no points: lseek gives -1, which divided by 8 is 0, so
    // the search has nothing to look at.
    int fd = open(path.c_str(), O_RDONLY);
    auto timeAt = [fd](SInt64 n) {
        unsigned char b[4];
        if (pread(fd, b, 4, off_t(n * 8)) != 4) return UInt32(0);
        return UInt32(b[0]) << 24 | UInt32(b[1]) << 16 | UInt32(b[2]) << 8 | b[3];
    };
    SInt64 count = lseek(fd, 0, SEEK_END) / 8, lo = 0, hi = count;
    // Finds the first record at or after kEnd - kWeek, which needs the times in ascending order.
    // For these files that is record 1031039, found in at most 21 small reads, and it leaves 20161
    // points with both ends of the week included.
    while (lo < hi) {
        SInt64 mid = (lo + hi) / 2;
        if (timeAt(mid) < kEnd - kWeek) lo = mid + 1; else hi = mid;
    }
    std::vector<unsigned char> raw(size_t(count - lo) * 8);
    ssize_t got = pread(fd, raw.data(), raw.size(), off_t(lo * 8));
    close(fd);
    std::vector<std::pair<UInt32, SInt32>> points;
    // A failed read counts as 0 bytes, and an incomplete record at the end is dropped because only
    // whole groups of eight are taken.
    for (size_t i = 0; i + 8 <= size_t(std::max<ssize_t>(got, 0)); i += 8) {
        const unsigned char* p = &raw[i];
        points.push_back({UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3],
                          SInt32(UInt32(p[4]) << 24 | UInt32(p[5]) << 16 | UInt32(p[6]) << 8 | p[7])});
    }
    return points;
}

void BM_CairoRGB24(benchmark::State& state) {
    MakeChart();
    // The process id keeps two runs at the same time from writing to one file.
    std::string path = "/tmp/ChartPicture_bench." + std::to_string(getpid()) + ".png";
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int s = 0; s < 2; s++) {
            std::vector<std::pair<UInt32, SInt32>> week = ReadWeek(Folder() + "/set" + std::to_string(s));
            for (size_t i = 0; i < week.size(); i++) {
                // The subtraction is unsigned and stays at or above zero because ReadWeek starts
                // at kEnd - kWeek. The first point lands at x 30 and the last near 579; a value of
                // 500 gives y 270 - 120 = 150.
                double x = 30 + (week[i].first - (kEnd - kWeek)) / 1102.0;
                double y = kHeight - 30 - week[i].second * (kHeight - 60) / 1000.0;
                if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
            }
            // Cairo applies the source at the stroke, so the colour may follow the path. Stroking
            // also clears the path, leaving none of it for the second set.
            cairo_set_source_rgb(cr, s ? 0 : 1, 0, s ? 1 : 0);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_CairoRGB24)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Does the same work as BM_CairoRGB24: searchsorted takes the place of ReadWeek's bisection, 270
// and 240 follow from kHeight, and palette entries 1 and 2 are the red and the blue. A change to
// the size, the scale or the week in the C++ code has to be made here too, or the pictures stop
// being comparable.
const char* const kPillow = R"(
import io, sys, time
import numpy as np
from PIL import Image, ImageDraw
folder, end, week = sys.argv[1], int(sys.argv[2]), 7 * 86400
kind = np.dtype([('t', '>u4'), ('v', '>i4')])
def draw():
    img = Image.new('P', (580, 300), 0)
    img.putpalette([255, 255, 255, 255, 0, 0, 0, 0, 255])
    d = ImageDraw.Draw(img)
    for s in (0, 1):
        path = folder + '/set%d' % s
        times = np.memmap(path, dtype=kind, mode='r')['t']
        first = int(np.searchsorted(times, end - week))
        pts = np.fromfile(path, dtype=kind, count=len(times) - first, offset=first * 8)
        x = 30 + (pts['t'].astype(np.float64) - (end - week)) / 1102.0
        y = 270 - pts['v'].astype(np.float64) * 240 / 1000.0
        d.line(list(zip(x.tolist(), y.tolist())), fill=1 + s)
    out = io.BytesIO()
    img.save(out, 'PNG')
)";

void BM_PillowModeP(benchmark::State& state) {
    MakeChart();
    RunTimedPythonScript(state, "ChartPicture_bench", kPillow, " " + Folder() + " " + std::to_string(kEnd));
}
BENCHMARK(BM_PillowModeP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace
