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
// - The benchmark map (tools/MakeBenchMap.cpp writes it at build time),
//   opened from its file by the daemon's application object: 1,000
//   devices in a 1600 x 1000 area, icons and rectangles with labels of two
//   lines, in five statuses by turns (unknown, up, warning, alarm, down),
//   100 networks and 1,100 link edges, every tenth on a halo, in the
//   shipped status colours. Ours is the whole map's picture as the daemon
//   serves it: the map document's web method for "*map.png", from the
//   request to the last PNG byte in a reply stream in memory; beside it
//   the same picture drawn and written as PNG directly, without the
//   request, and the map's image map. The scene is exported as drawn (frames, colours,
//   label lines, edge ends) as JSON; cairo draws the export, Pillow reads
//   it from the JSON file.
//   Goals: the picture within 50 ms and within 1.3 times the faster of
//   the two; the image map within 5 ms.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchDaemonCore.h"
#include "BenchMap.h"
#include "BenchMapScene.h"
#include "BenchPython.h"
#include "BenchResources.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CIconDatabase.h"
#include "CInternetPane.h"
#include "CLinkEdge.h"
#include "CRouter.h"
#include "CTQMapDocument.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "FakeWebStream.h"
#include "RIconID.h"
#include "RTQDoc.h"
#include "UMapPicture.h"
#include "UResource.h"
#include "XFile.h"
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

// The built-in icons and their masks as cairo surfaces, by resource number
// from kFirstIcon.
struct CairoIcons {
    CairoIcons() {
        for (int k = 0; k < kIconCount; ++k) {
            const std::string bits = IconBits(kFirstIcon + k);
            icons.push_back(BitsSurface(bits, 0));
            masks.push_back(BitsSurface(bits, 128));
        }
    }
    ~CairoIcons() {
        for (cairo_surface_t* s : icons) cairo_surface_destroy(s);
        for (cairo_surface_t* s : masks) cairo_surface_destroy(s);
    }
    std::vector<cairo_surface_t*> icons, masks;
};

// A cairo picture written as PNG, and gone.
void WriteCairoPNG(cairo_t* cr, cairo_surface_t* surface, const std::string& path) {
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

void BM_CairoRGB24MapWithIconsAndEdges(benchmark::State& state) {
    const CairoIcons cairoIcons;
    const std::vector<cairo_surface_t*>& icons = cairoIcons.icons;
    const std::vector<cairo_surface_t*>& masks = cairoIcons.masks;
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
        WriteCairoPNG(cr, surface, path);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_CairoRGB24MapWithIconsAndEdges)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Pillow's reading of the built-in icons (bits, mask) from `folder`.
const std::string kPillowIcons = R"(
icons = {}
for name in os.listdir(folder):
    n = int(name.split(' ')[0])
    if 128 <= n < 140:
        bits = open(os.path.join(folder, name), 'rb').read()
        icons[n] = (Image.frombytes('1', (32, 32), bits[:128]), Image.frombytes('1', (32, 32), bits[128:256]))
font = ImageFont.load_default()
)";

const std::string kPillowMap = R"(
import io, os, sys, time
from PIL import Image, ImageDraw, ImageFont
folder = sys.argv[1]
)" + kPillowIcons + R"(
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
    RunTimedPythonScript(state, "MapPicture_bench", kPillowMap.c_str(), std::string(" '") + TQ_BUILT_ICONS + "'");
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

namespace {

// --- The benchmark map

// The map as the picture shows it: frames, colours and label lines of the
// vertices (0 rectangle, 1 icon, 2 wire), and each edge's ends, thickness
// and halo.
struct SceneRGB {
    int r, g, b;
};
struct SceneVertex {
    int kind, left, top, right, bottom, icon;
    SceneRGB fore, back;
    std::vector<std::string> lines;
};
struct SceneEdge {
    int h1, v1, h2, v2, thickness;
    bool halo;
    SceneRGB haloColor;
};
struct MapExport {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<SceneVertex> vertices;
    std::vector<SceneEdge> edges;
};

SceneRGB RGBOf(CGraphPane* graph, SInt16 code) {
    RGBColor c;
    graph->GetColorDefinitions()->GetColor(CColorDefinitions::CheckColorCode(code), &c);
    return SceneRGB{c.red / 257, c.green / 257, c.blue / 257};
}

// The benchmark map opened from its file as the daemon opens a map, on
// the server core as the daemon tests run it.
struct BenchMap {
    BenchMap() {
        XFile file(TQ_BENCH_MAP);
        if (RTQDoc::OpenFile(&file, &doc) == 0) graph = dynamic_cast<CInternetPane*>(doc.GetMainGraph());
        core.DropLog();
    }
    ~BenchMap() {
        if (doc.Exists()) doc.CloseFile();
    }
    BenchMap(const BenchMap&) = delete;
    BenchMap& operator=(const BenchMap&) = delete;

    tqbench::DaemonCore core;
    RTQDoc doc;
    CInternetPane* graph = nullptr;
    MapExport scene;
};

// Loads the map, puts its devices in their statuses and its halos on.
BenchMap* LoadBenchMap() {
    static std::unique_ptr<BenchMap> loaded;
    if (loaded) return loaded.get();
    static tqbench::QuietDebug quiet;
    gDebug = &quiet;
    // The built-in icons, from the program's resources: the core's start
    // makes an icon store only when the daemon program installs one.
    tqbench::MakeIconStore();
    loaded = std::make_unique<BenchMap>();
    if (!loaded->graph) {
        fprintf(stderr, "The benchmark map %s could not be opened\n", TQ_BENCH_MAP);
        exit(1);
    }
    CInternetPane* graph = loaded->graph;
    // The map is drawn in the shared colours: the program's factory record.
    if (Handle record = UResource::GetResource(FourCC("PREF"), CColorDefinitions::kPrefOldRecord)) {
        const UInt8* p = reinterpret_cast<const UInt8*>(*record);
        for (SInt32 i = 0; i < CColorDefinitions::kStoredCount && XGetHandleSize(record) >= 6 * (i + 1); ++i, p += 6) {
            RGBColor c = {UInt16(p[0] << 8 | p[1]), UInt16(p[2] << 8 | p[3]), UInt16(p[4] << 8 | p[5])};
            graph->GetColorDefinitions()->SetColor(CColorDefinitions::kStoredCodes[i], &c);
        }
        UResource::ReleaseResource(record);
    }
    // Unknown, up, warning, alarm, down by turns.
    for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
        CRouter* device = graph->GetNthVertex(i)->GetRouter();
        if (!device) continue;
        switch (device->GetUniqueID() % 5) {
            case 1: device->SetStatusUP(), device->BroadcastChange(CRouter::kRouterUp, nullptr); break;
            case 2:
            case 3:
                device->SetStatusUP();
                device->SetThreshLevel(device->GetUniqueID() % 5 == 2 ? kThresholdWarning : kThresholdAlarm);
                device->BroadcastChange(CRouter::kRouterThreshChanged, nullptr);
                break;
            case 4: device->SetStatusDOWN(), device->BroadcastChange(CRouter::kRouterDown, nullptr); break;
            default: break;
        }
    }
    for (SInt32 j = 1; j <= graph->GetNumEdges(); ++j)
        if (j % 10 == 1) graph->GetNthEdge(j)->SetHaloColor(CColorDefinitions::kAcknowledge);

    // The export, in the picture's coordinates.
    MapExport& s = loaded->scene;
    LongRect content;
    graph->GetContentArea(&content);
    s.left = content.left, s.top = content.top;
    s.width = content.right - content.left, s.height = content.bottom - content.top;
    for (SInt32 i = 1; i <= graph->GetNumVertices(); ++i) {
        CVertexPane* v = graph->GetNthVertex(i);
        if (!v->IsVisible()) continue;
        Point ul = v->GetUpperLeft(), lr = v->GetLowerRight();
        SceneVertex out{0, ul.h - s.left, ul.v - s.top, lr.h - s.left, lr.v - s.top, 0,
                        RGBOf(graph, v->GetColor()), RGBOf(graph, v->GetBackColor()), {}};
        if (CVertexPane::IsWireShape(v->GetShape())) {
            Point p1, p2;
            v->GetEndPts(&p1, &p2);
            out.kind = 2;
            out.left = p1.h - s.left, out.top = p1.v - s.top, out.right = p2.h - s.left, out.bottom = p2.v - s.top;
        } else if (v->NamesIcon()) {
            out.kind = 1;
            out.icon = v->GetShape();
        }
        const std::string& text = v->GetVertexLabel()->GetText();
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find('\r', at);
            if (end == std::string::npos) end = text.size();
            out.lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        s.vertices.push_back(out);
    }
    for (SInt32 j = 1; j <= graph->GetNumEdges(); ++j) {
        CEdge* e = graph->GetNthEdge(j);
        if (!e->IsVisible() || !e->GetV1() || !e->GetV2()) continue;
        Point a = e->GetV1()->GetIncidentPt(e->GetV2()->GetCenter(), e->GetV2());
        Point b = e->GetV2()->GetIncidentPt(e->GetV1()->GetCenter(), e->GetV1());
        s.edges.push_back(SceneEdge{a.h - s.left, a.v - s.top, b.h - s.left, b.v - s.top,
                                    std::max<int>(1, e->GetThickness()), e->GetHaloColor() != 0,
                                    RGBOf(graph, e->GetHaloColor())});
    }
    return loaded.get();
}

std::string JSONString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20 || c > 0x7E) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The export as a JSON file, for Pillow.
std::string SceneFile() {
    static std::string path;
    if (!path.empty()) return path;
    const MapExport& s = LoadBenchMap()->scene;
    path = "/tmp/MapPicture_bench." + std::to_string(getpid()) + ".json";
    static struct Remove {
        ~Remove() { unlink(path.c_str()); }
    } remove;
    std::ofstream out(path);
    auto rgb = [](const SceneRGB& c) {
        char text[40];
        snprintf(text, sizeof text, "[%d,%d,%d]", c.r, c.g, c.b);
        return std::string(text);
    };
    out << "{\"width\":" << s.width << ",\"height\":" << s.height << ",\"vertices\":[";
    for (size_t i = 0; i < s.vertices.size(); ++i) {
        const SceneVertex& v = s.vertices[i];
        out << (i ? "," : "") << "{\"kind\":" << v.kind << ",\"r\":[" << v.left << "," << v.top << "," << v.right
            << "," << v.bottom << "],\"icon\":" << v.icon << ",\"fore\":" << rgb(v.fore) << ",\"back\":" << rgb(v.back)
            << ",\"lines\":[";
        for (size_t k = 0; k < v.lines.size(); ++k) out << (k ? "," : "") << JSONString(v.lines[k]);
        out << "]}";
    }
    out << "],\"edges\":[";
    for (size_t j = 0; j < s.edges.size(); ++j) {
        const SceneEdge& e = s.edges[j];
        out << (j ? "," : "") << "{\"p\":[" << e.h1 << "," << e.v1 << "," << e.h2 << "," << e.v2
            << "],\"w\":" << e.thickness << ",\"halo\":" << (e.halo ? rgb(e.haloColor) : "null") << "}";
    }
    out << "]}\n";
    return path;
}

void BM_OurBenchMapPicture(benchmark::State& state) {
    CInternetPane* graph = LoadBenchMap()->graph;
    size_t bytes = 0;
    for (auto _ : state) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 65536);
        UMapPicture::WriteMapPicture(graph, nullptr, out);
        bytes = size_t(XGetHandleSize(out->GetStreamHandle()));
        CObject::ForgetCObject(&out);
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_OurBenchMapPicture)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same picture as the daemon serves it: the map document's web method
// for "*map.png", from the request to the last byte of the PNG in the
// reply stream (memory here, a socket in the server).
void BM_OurBenchMapPNGRequest(benchmark::State& state) {
    BenchMap* map = LoadBenchMap();
    size_t bytes = 0;
    for (auto _ : state) {
        auto* reply = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
        if (!map->doc.DoHTMLMethod(reply, "*map.png"_p) || reply->itsHeader.empty()) {
            reply->Dispose();
            state.SkipWithError("the map document wrote no picture");
            break;
        }
        bytes = size_t(XGetHandleSize(reply->itsBody->GetStreamHandle()));
        reply->Dispose();
    }
    state.counters["pngBytes"] = double(bytes);
}
BENCHMARK(BM_OurBenchMapPNGRequest)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_OurBenchMapImageMap(benchmark::State& state) {
    CInternetPane* graph = LoadBenchMap()->graph;
    size_t bytes = 0;
    for (auto _ : state) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 65536);
        CTQMapDocument::WriteImageMap(graph, out);
        bytes = size_t(XGetHandleSize(out->GetStreamHandle()));
        CObject::ForgetCObject(&out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_OurBenchMapImageMap)->Unit(benchmark::kMillisecond)->Repetitions(5);

void SetSource(cairo_t* cr, const SceneRGB& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void BM_CairoRGB24BenchMap(benchmark::State& state) {
    const MapExport& s = LoadBenchMap()->scene;
    const CairoIcons cairoIcons;
    const std::vector<cairo_surface_t*>& icons = cairoIcons.icons;
    const std::vector<cairo_surface_t*>& masks = cairoIcons.masks;
    std::string path = "/tmp/MapPicture_bench." + std::to_string(getpid()) + ".png";
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (const SceneEdge& e : s.edges) {
            if (e.halo) {
                cairo_set_line_width(cr, 8);
                SetSource(cr, e.haloColor);
                cairo_move_to(cr, e.h1, e.v1);
                cairo_line_to(cr, e.h2, e.v2);
                cairo_stroke(cr);
            }
            cairo_set_line_width(cr, e.thickness);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, e.h1 + 0.5, e.v1 + 0.5);
            cairo_line_to(cr, e.h2 + 0.5, e.v2 + 0.5);
            cairo_stroke(cr);
        }
        cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 9);
        for (const SceneVertex& v : s.vertices) {
            double textH = v.left + 4, textV = v.top + 11;
            if (v.kind == 2) {
                cairo_set_line_width(cr, 4);
                SetSource(cr, v.fore);
                cairo_move_to(cr, v.left, v.top);
                cairo_line_to(cr, v.right, v.bottom);
                cairo_stroke(cr);
                cairo_set_line_width(cr, 2);
                SetSource(cr, v.back);
                cairo_move_to(cr, v.left, v.top);
                cairo_line_to(cr, v.right, v.bottom);
                cairo_stroke(cr);
                textV = v.bottom + 12;
            } else if (v.kind == 1 && v.icon >= kFirstIcon && v.icon < kFirstIcon + kIconCount) {
                SetSource(cr, v.back);
                cairo_mask_surface(cr, masks[size_t(v.icon - kFirstIcon)], v.left, v.top);
                SetSource(cr, v.fore);
                cairo_mask_surface(cr, icons[size_t(v.icon - kFirstIcon)], v.left, v.top);
                textV = v.bottom + 11;
            } else {
                cairo_set_line_width(cr, 1);
                cairo_rectangle(cr, v.left + 0.5, v.top + 0.5, v.right - v.left - 1, v.bottom - v.top - 1);
                SetSource(cr, v.back);
                cairo_fill_preserve(cr);
                SetSource(cr, v.fore);
                cairo_stroke(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (const std::string& line : v.lines) {
                cairo_move_to(cr, textH, textV);
                cairo_show_text(cr, line.c_str());
                textV += 11;
            }
        }
        WriteCairoPNG(cr, surface, path);
    }
    unlink(path.c_str());
}
BENCHMARK(BM_CairoRGB24BenchMap)->Unit(benchmark::kMillisecond)->Repetitions(5);

const std::string kPillowBenchMap = R"(
import io, json, os, sys, time
from PIL import Image, ImageDraw, ImageFont
scene = json.load(open(sys.argv[1]))
folder = sys.argv[2]
)" + kPillowIcons + R"(
def draw():
    img = Image.new('P', (scene['width'], scene['height']), 0)
    palette = {(255, 255, 255): 0}
    def colour(c):
        c = tuple(c)
        if c not in palette:
            palette[c] = len(palette)
        return palette[c]
    black = colour([0, 0, 0])
    d = ImageDraw.Draw(img)
    for e in scene['edges']:
        p = e['p']
        if e['halo'] is not None:
            d.line(p, fill=colour(e['halo']), width=8)
        d.line(p, fill=black, width=e['w'])
    for v in scene['vertices']:
        l, t, r, b = v['r']
        fore, back = colour(v['fore']), colour(v['back'])
        x, y = l + 4, t + 2
        if v['kind'] == 2:
            d.line([l, t, r, b], fill=fore, width=4)
            d.line([l, t, r, b], fill=back, width=2)
            y = b + 3
        elif v['kind'] == 1 and v['icon'] in icons:
            img.paste(back, (l, t), icons[v['icon']][1])
            img.paste(fore, (l, t), icons[v['icon']][0])
            y = b + 2
        else:
            d.rectangle([l, t, r - 1, b - 1], fill=back, outline=fore)
        for line in v['lines']:
            d.text((x, y), line, fill=black, font=font)
            y += 11
    flat = [0] * 768
    for c, i in palette.items():
        flat[3 * i:3 * i + 3] = c
    img.putpalette(flat)
    out = io.BytesIO()
    img.save(out, 'PNG')
)";

void BM_PillowModePBenchMap(benchmark::State& state) {
    RunTimedPythonScript(state, "MapPicture_bench", kPillowBenchMap.c_str(),
                         " '" + SceneFile() + "' '" + std::string(TQ_BUILT_ICONS) + "'");
}
BENCHMARK(BM_PillowModePBenchMap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

}  // namespace
