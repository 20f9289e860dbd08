// libFuzzer entry point for map pictures: a map file is loaded, bent by a
// small script at the input's end, then pictured whole and with the
// context of each device (as "*map.png" and "?context=" draw them), and
// its image map is written.
//
// Input: the map file, then the script, then one byte giving the script's
// length. The script works in steps of four bytes (operation, index of a
// vertex or edge, a 16-bit value): move a vertex to the value (with
// -32768 and 32767 the extremes), size it, give it a back colour or a
// shape code of the value, give it a label of up to 255 bytes, each byte
// value once in turn from the value on, give an edge a halo and mark
// colour of the value, or put the reference point's badge on or off.
//
// A finding is what the map-file targets find while loading (see
// FuzzMapFile.h), any sanitizer report, an assertion, a single allocation
// while drawing larger than a picture of 8192 x 8192 bytes plus a margin,
// a picture that libpng cannot read back, or an image-map line that does
// not end in a carriage return alone.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CEdge.h"
#include "CHandleStream.h"
#include "CInternetPane.h"
#include "CRouterPane.h"
#include "CTQMapDocument.h"
#include "CVertexPane.h"
#include "FuzzMapFile.h"
#include "OneMapApp.h"
#include "UMapPicture.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;

// No single allocation while drawing may pass a picture of the largest
// size, 8192 x 8192 bytes, and a margin.
constexpr size_t kPictureCap = size_t(8192) * 8192 + (4u << 20);

std::string Take(CHandleStream* out) {
    Handle h = out->GetStreamHandle();
    return std::string(*h, size_t(XGetHandleSize(h)));
}

void CheckPNG(const std::string& bytes) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) Finding("a picture libpng cannot read");
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) Finding("a picture libpng cannot decode");
    if (image.width > 8192 || image.height > 8192) Finding("a picture beyond 8192 pixels on a side");
}

std::string Picture(CInternetPane* graph, const LongRect* area) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
    XGraphics* before = gXGraphics;
    tqfuzz::gLimit = kPictureCap;
    UMapPicture::WriteMapPicture(graph, area, out);
    tqfuzz::gLimit = 0;
    if (gXGraphics != before) Finding("the drawing surface was not put back");
    std::string bytes = Take(out);
    CObject::ForgetCObject(&out);
    return bytes;
}

void Bend(CInternetPane* graph, const uint8_t* script, size_t size) {
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint8_t op = script[at] % 7;
        SInt32 index = script[at + 1];
        SInt16 value = SInt16((script[at + 2] << 8) | script[at + 3]);
        SInt16 extreme = (value & 1) ? SInt16(32767) : SInt16(-32768);
        if (op == 5) {
            if (graph->GetNumEdges() == 0) continue;
            CEdge* e = graph->GetNthEdge(1 + index % graph->GetNumEdges());
            e->SetHaloColor(value);
            e->SetXColor(SInt16(value >> 3));
            continue;
        }
        if (graph->GetNumVertices() == 0) continue;
        CVertexPane* v = graph->GetNthVertex(1 + index % graph->GetNumVertices());
        switch (op) {
            case 0: v->SetUpperLeft((value & 2) ? extreme : value, (value & 4) ? extreme : SInt16(value >> 1)); break;
            case 1: v->SetSize(SInt16(value & 0x7FFF), SInt16((value ^ 0x5A5A) & 0x7FFF)); break;
            case 2: v->SetBackColor(value); break;
            case 3: v->SetShape(value == 0 ? SInt16(-1) : value); break;
            case 4: {
                char label[255];
                for (int i = 0; i < 255; i++) label[i] = char(uint8_t(value + i));
                v->SetLabelHandle(label, 1 + (uint8_t(value) % 255));
                break;
            }
            case 6: v->SetBadge(v->GetBadge() == 0 ? 1 : 0); break;
            default: break;
        }
    }
}

}  // namespace

// The badge's picture comes from the program's own resources, found
// through the program's path.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    XPlatformParseArguments(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The image map names each device's map through the open documents:
    // the input's map is the only one open.
    static tqtest::OneMapApp<tqfuzz::FuzzDoc>* app = nullptr;
    if (!app) {
        tqfuzz::SetUpMapFile("MapPicture_fuzz");
        gXGraphics = new XGraphics(16, 16);
        app = new tqtest::OneMapApp<tqfuzz::FuzzDoc>;
        gDaemon = app;
    }
    if (size < 1 || size > (1 << 20)) return 0;
    size_t scriptSize = std::min<size_t>(data[size - 1], size - 1);
    size_t mapSize = size - 1 - scriptSize;

    auto* doc = New<tqfuzz::FuzzDoc>(&tqfuzz::FuzzDoc::IMapDoc);
    app->itsDoc = doc;
    if (tqfuzz::Load(doc, data, mapSize, false, true) == 0) {
        CInternetPane* graph = doc->itsGraph;
        Bend(graph, data + mapSize, scriptSize);
        CheckPNG(Picture(graph, nullptr));
        // Each device's context, as "?context=" asks for it.
        std::vector<CRouterPane*> devices;
        graph->DoForRouterPane1([](CObject* v, void* list) {
            static_cast<std::vector<CRouterPane*>*>(list)->push_back(static_cast<CRouterPane*>(v));
        }, &devices);
        for (size_t i = 0; i < devices.size() && i < 16; i++) {
            LongRect area;
            CTQMapDocument::GetContextArea(devices[i], &area);
            CheckPNG(Picture(graph, &area));
        }
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        tqfuzz::gLimit = kPictureCap;
        CTQMapDocument::WriteImageMap(graph, out);
        tqfuzz::gLimit = 0;
        std::string areas = Take(out);
        CObject::ForgetCObject(&out);
        if (areas.find('\n') != std::string::npos) Finding("an image-map line ends in a line feed");
        if (!areas.empty() && areas.back() != '\r') Finding("an image-map line does not end in a carriage return");
    }
    app->itsDoc = nullptr;
    doc->Dispose();
    return 0;
}
