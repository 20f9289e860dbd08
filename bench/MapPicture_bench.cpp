// A map picture, first form: an empty 1000 x 800 canvas with 1,000 framed
// rectangles (vertices), drawn off screen and written as PNG. Beside it, in
// the same run, the same scene drawn by cairo (RGB24 surface, written with
// cairo_surface_write_to_png) and by Pillow (mode "P", PNG into memory;
// timed inside Python, one draw and save per process after a warm-up).
// Five repetitions each; compare the medians.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "CGraphPane.h"
#include "BenchPython.h"
#include "CHandleStream.h"
#include "CVertexPane.h"
#include "UMapPicture.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr int kWidth = 1000, kHeight = 800, kRects = 1000;

// The scene, one formula for all three drawers.
struct Box {
    int left, top, width, height;
};
Box Scene(int i) { return Box{(i * 37) % 960, (i * 53) % 770, 12 + i % 28, 10 + i % 20}; }

class QuietDebug : public XDebugBase {
public:
    void PrintPtr(const void*, SInt32) override {}
};

CGraphPane* MakeCanvas() {
    static QuietDebug quiet;
    gDebug = &quiet;
    CGraphPane* graph = New<CGraphPane>(&CGraphPane::IGraphPane);
    for (int i = 0; i < kRects; ++i) {
        Box b = Scene(i);
        CVertexPane* v = graph->AddGenericVertex();
        VertexInfo info;
        v->GetVertexInfo(&info);
        info.left = SInt16(b.left);
        info.top = SInt16(b.top);
        info.width = SInt16(b.width);
        info.height = SInt16(b.height);
        v->SetVertexInfo(&info);
        // A rectangle takes its size from its label: the scene's size is
        // set afterwards, as a drag would.
        v->SetSize(SInt16(b.width), SInt16(b.height));
        v->Place(b.left, b.top, FALSE);
    }
    return graph;
}

void BM_OurMapPicture(benchmark::State& state) {
    static CGraphPane* graph = MakeCanvas();
    LongRect area = {0, 0, kHeight - 1, kWidth - 1};
    size_t bytes = 0;
    for (auto _ : state) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 65536);
        UMapPicture::WriteMapPicture(graph, &area, out);
        Handle h = out->GetStreamHandle();
        bytes = size_t(XGetHandleSize(h));
        CObject::ForgetCObject(&out);
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_OurMapPicture)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_CairoRGB24(benchmark::State& state) {
    std::string path = "/tmp/MapPicture_bench." + std::to_string(getpid()) + ".png";
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int i = 0; i < kRects; ++i) {
            Box b = Scene(i);
            cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, b.width, b.height);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_CairoRGB24)->Unit(benchmark::kMillisecond)->Repetitions(5);

const char* const kPillow = R"(
import io, time
from PIL import Image, ImageDraw
def draw():
    img = Image.new('P', (1000, 800), 0)
    img.putpalette([255, 255, 255, 0, 0, 0])
    d = ImageDraw.Draw(img)
    for i in range(1000):
        l, t, w, h = (i * 37) % 960, (i * 53) % 770, 12 + i % 28, 10 + i % 20
        d.rectangle([l, t, l + w, t + h], fill=0, outline=1)
    out = io.BytesIO()
    img.save(out, 'PNG')
draw()
t = time.perf_counter()
draw()
print(time.perf_counter() - t)
)";

void BM_PillowModeP(benchmark::State& state) {
    RunTimedPythonScript(state, "MapPicture_bench", kPillow, "");
}
BENCHMARK(BM_PillowModeP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace
