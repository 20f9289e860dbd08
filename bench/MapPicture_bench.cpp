// Map pictures, drawn off screen and written as PNG, each beside the same
// scene drawn by cairo (RGB24 surface, written with
// cairo_surface_write_to_png) and by Pillow (mode "P", PNG into memory;
// timed inside Python, one draw and save per process after a warm-up).
// Five repetitions each; compare the medians.
// - First form: an empty 1000 x 800 canvas with 1,000 framed rectangles.
// - Map form: a 2000 x 1000 canvas of 1,000 labelled vertices on a grid of
//   50 x 40 cells, icons (the built-in 'ICN#' set, label to the right) and
//   rectangles (label inside) by turns, and 1,100 edges between grid
//   neighbours, drawn first: line styles 0 to 4 by turns, 1 to 3 pixels
//   thick, every tenth on an 8-pixel halo. cairo draws the patterns as
//   dashes and the text with its toy font; Pillow has no patterned lines,
//   so its lines are solid, and it writes with its default font.
// - The PNG of one built-in icon, as the web server sends it.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchMapScene.h"
#include "BenchPython.h"
#include "BenchResources.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CVertexPane.h"
#include "RIconID.h"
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

// Each iteration draws the graph's area and writes it as PNG.
void TimeMapPicture(benchmark::State& state, CGraphPane* graph, int width, int height) {
    LongRect area = {0, 0, height - 1, width - 1};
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

void BM_OurMapPicture(benchmark::State& state) {
    static CGraphPane* graph = MakeCanvas();
    TimeMapPicture(state, graph, kWidth, kHeight);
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
)";

void BM_PillowModeP(benchmark::State& state) {
    RunTimedPythonScript(state, "MapPicture_bench", kPillow, "");
}
BENCHMARK(BM_PillowModeP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace

namespace {

using namespace tqbench;

// --- The map form

// The built-in icons' resource bytes (icon then mask, 32 x 32, a bit a
// pixel from the left), by resource number.
std::string IconBits(int id) {
    for (const auto& entry : std::filesystem::directory_iterator(TQ_BUILT_ICONS)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(std::to_string(id) + " ", 0) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return std::string(256, '\0');
}

void BM_OurMapPictureWithIconsAndEdges(benchmark::State& state) {
    static CGraphPane* graph = MakeMap();
    TimeMapPicture(state, graph, kMapWidth, kMapHeight);
}
BENCHMARK(BM_OurMapPictureWithIconsAndEdges)->Unit(benchmark::kMillisecond)->Repetitions(5);

// One A1 surface of 32 x 32 bits from the resource rows (cairo packs the
// first pixel into the low bit of a native 32-bit word).
cairo_surface_t* BitsSurface(const std::string& bits, size_t offset) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, 32, 32);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 32; ++y) {
        uint32_t word = 0;
        for (int x = 0; x < 32; ++x)
            if (UInt8(bits[offset + size_t(y * 4 + x / 8)]) & (0x80 >> (x % 8))) word |= uint32_t(1) << x;
        memcpy(data + y * stride, &word, 4);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void BM_CairoRGB24MapWithIconsAndEdges(benchmark::State& state) {
    std::vector<cairo_surface_t*> icons, masks;
    for (int k = 0; k < kIconCount; ++k) {
        const std::string bits = IconBits(kFirstIcon + k);
        icons.push_back(BitsSurface(bits, 0));
        masks.push_back(BitsSurface(bits, 128));
    }
    const double kDashes[5][2] = {{1, 0}, {1, 3}, {4, 4}, {1, 1}, {1, 7}};
    std::string path = "/tmp/MapPicture_bench." + std::to_string(getpid()) + ".png";
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kMapWidth, kMapHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (int j = 0; j < kEdges; ++j) {
            const MapEdge e = MapEdgeScene(j);
            const MapVertex a = MapScene(e.a), b = MapScene(e.b);
            if (e.halo) {
                cairo_set_dash(cr, nullptr, 0, 0);
                cairo_set_line_width(cr, 8);
                cairo_set_source_rgb(cr, 0.6, 0.8, 1);
                cairo_move_to(cr, CentreH(a), CentreV(a));
                cairo_line_to(cr, CentreH(b), CentreV(b));
                cairo_stroke(cr);
            }
            cairo_set_dash(cr, kDashes[e.style], e.style == 0 ? 0 : 2, 0);
            cairo_set_line_width(cr, e.thickness);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, CentreH(a) + 0.5, CentreV(a) + 0.5);
            cairo_line_to(cr, CentreH(b) + 0.5, CentreV(b) + 0.5);
            cairo_stroke(cr);
        }
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        for (int i = 0; i < kVertices; ++i) {
            const MapVertex v = MapScene(i);
            if (v.icon) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_mask_surface(cr, masks[size_t(v.iconID - kFirstIcon)], v.left, v.top);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_mask_surface(cr, icons[size_t(v.iconID - kFirstIcon)], v.left, v.top);
                cairo_move_to(cr, v.left + v.width + 2, v.top + 20);
            } else {
                cairo_rectangle(cr, v.left + 0.5, v.top + 0.5, v.width, v.height);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_stroke(cr);
                cairo_move_to(cr, v.left + 7, v.top + 14);
            }
            cairo_show_text(cr, v.label.c_str());
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
    }
    for (cairo_surface_t* s : icons) cairo_surface_destroy(s);
    for (cairo_surface_t* s : masks) cairo_surface_destroy(s);
    unlink(path.c_str());
}
BENCHMARK(BM_CairoRGB24MapWithIconsAndEdges)->Unit(benchmark::kMillisecond)->Repetitions(5);

const char* const kPillowMap = R"(
import io, os, sys, time
from PIL import Image, ImageDraw, ImageFont
folder = sys.argv[1]
icons = {}
for name in os.listdir(folder):
    n = int(name.split(' ')[0])
    if 128 <= n < 140:
        bits = open(os.path.join(folder, name), 'rb').read()
        icons[n] = (Image.frombytes('1', (32, 32), bits[:128]), Image.frombytes('1', (32, 32), bits[128:256]))
font = ImageFont.load_default()
def vertex(i):
    cl, ct = (i % 40) * 50, (i // 40) * 40
    if i % 2 == 0:
        return True, cl + 2, ct + 4, 32, 32, 128 + i // 2 % 12, 'D%d' % i
    return False, cl + 7, ct + 10, 36, 19, 0, 'R%d' % i
def centre(v):
    return v[1] + v[3] // 2, v[2] + v[4] // 2
def draw():
    img = Image.new('P', (2000, 1000), 0)
    img.putpalette([255, 255, 255, 0, 0, 0, 153, 204, 255])
    d = ImageDraw.Draw(img)
    for j in range(1100):
        a = j % 1000
        b = (a + 1) % 1000 if j < 1000 else (a + 40) % 1000
        p, q = centre(vertex(a)), centre(vertex(b))
        if j % 10 == 0:
            d.line([p, q], fill=2, width=8)
        d.line([p, q], fill=1, width=1 + j % 3)
    for i in range(1000):
        icon, l, t, w, h, n, label = vertex(i)
        if icon:
            img.paste(0, (l, t), icons[n][1])
            img.paste(1, (l, t), icons[n][0])
            d.text((l + w + 2, t + 10), label, fill=1, font=font)
        else:
            d.rectangle([l, t, l + w, t + h], fill=0, outline=1)
            d.text((l + 7, t + 4), label, fill=1, font=font)
    out = io.BytesIO()
    img.save(out, 'PNG')
)";

void BM_PillowModePMapWithIconsAndEdges(benchmark::State& state) {
    RunTimedPythonScript(state, "MapPicture_bench", kPillowMap, std::string(" '") + TQ_BUILT_ICONS + "'");
}
BENCHMARK(BM_PillowModePMapWithIconsAndEdges)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

// --- One icon's PNG

void BM_OurBuiltInIconPNG(benchmark::State& state) {
    static QuietDebug quiet;
    gDebug = &quiet;
    MakeIconStore();
    RIconID icon(gIconDatabase->FindIconID(""_p, 129));
    size_t bytes = 0;
    for (auto _ : state) {
        Handle png = icon.SaveIconAsPNG();
        bytes = size_t(XGetHandleSize(png));
        XDisposeHandle(png);
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_OurBuiltInIconPNG)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
