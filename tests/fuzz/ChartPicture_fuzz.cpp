// libFuzzer entry point for drawing a chart picture from outside input.
//
// The input is a chart's stored settings (the 32 bytes of a map file's
// chart record, in its order: configured maximum, minimum, seconds per
// pixel, seconds between ticks, pixels between ticks, decimal count, tick
// count, axis height and the seven flag bytes), one byte of decimal places
// for the data set, one byte n, n bytes of a picture request's query
// ("width", "height", "endtime", "showtitle") and the rest as a chart data
// file. The chart is drawn as it is for the web and written as PNG. A
// finding is any sanitizer report, an assertion, an exception, a surface
// larger than 4096 x 4096 plus the frame's own offsets, a PNG that libpng
// cannot decode, or a caller's surface not put back.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CStripChartData.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "CStripChartWindow.h"
#include "FuzzSupport.h"
#include "PngRead.h"
#include "XGraphics.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

std::string gPath;

SInt32 Long(const uint8_t* p) { return SInt32(UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]); }
SInt16 Short(const uint8_t* p) { return SInt16(UInt16(p[0] << 8 | p[1])); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("ChartPicture_fuzz", true);
    if (size < 34) return 0;
    if (gPath.empty()) {
        char tmpl[] = "/tmp/tq_chartpicture_XXXXXX";
        if (!mkdtemp(tmpl)) Finding("no temporary folder");
        gPath = std::string(tmpl) + "/set";
    }
    if (!gXGraphics) gXGraphics = new XGraphics(100, 100);
    ChartSettings s;
    s.verticalMax = Long(data);
    s.verticalMin = Long(data + 4);
    s.secondsPerPixel = Long(data + 8);
    s.secondsPerTick = Long(data + 12);
    s.pixelsPerTick = Short(data + 16);
    s.verticalDecimals = Short(data + 18);
    s.verticalTicks = Short(data + 20);
    s.chartHeight = Short(data + 22);
    s.dateVisible = data[24] != 0;
    s.timeVisible = (data[25] & 0x7F) != 0;
    s.hidden = (data[25] & 0x80) != 0;
    s.hours24 = data[26] != 0;
    s.dayOfWeek = data[27] != 0;
    s.pointsVisible = data[28] != 0;
    s.legendVisible = data[29] != 0;
    s.autoMaximum = data[30] != 0;
    const SInt16 places = SInt16(SInt8(data[31]));
    const size_t queryLength = data[32];
    if (size < 33 + queryLength) return 0;
    const std::string query(reinterpret_cast<const char*>(data + 33), queryLength);
    const std::string file(reinterpret_cast<const char*>(data + 33 + queryLength), size - 33 - queryLength);

    FILE* f = fopen(gPath.c_str(), "wb");
    if (!f) Finding("cannot write the file");
    if (!file.empty() && fwrite(file.data(), 1, file.size(), f) != file.size()) Finding("short write");
    fclose(f);

    XGraphics* caller = gXGraphics;
    CStripChartWindow* window = nullptr;
    CStripChartData* set = nullptr;
    try {
        window = New<CStripChartWindow>(&CStripChartWindow::IStripChartWindow);
        window->Settings() = s;
        window->SetTitle("Fuzzed chart");
        CStripChartFrame* frame = window->GetChart();
        const XFile xfile(gPath.c_str());
        set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Fuzz"), &xfile);
        set->SetDecimalPlaces(places);
        frame->AddDataSet(set);
        CStripChartFrame::PictParams params;
        CStripChartFrame::ObtainChartPictParams(query, &params);
        frame->SavePicture(&params);
        XGraphics* picture = gXGraphics;
        gXGraphics = caller;
        if (picture == caller) Finding("no picture was made");
        LongRect aperture;
        picture->GetAperture(&aperture);
        SInt32 growH = 0, growV = 0;
        for (CView* view : frame->GetSubviews())
            if (auto* pane = dynamic_cast<CPane*>(view)) {
                growH += pane->GetHEncl();
                growV += pane->GetVEncl();
            }
        const SInt64 w = SInt64(aperture.right) - aperture.left + 1, h = SInt64(aperture.bottom) - aperture.top + 1;
        if (w < 1 || h < 1 || w > 4096 + growH || h > 4096 + growV) Finding("picture size out of range");
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
        picture->WriteAsPNG(out);
        delete picture;
        Handle bytes = out->GetStreamHandle();
        std::vector<unsigned char> png(*bytes, *bytes + XGetHandleSize(bytes));
        out->Dispose();
        tqtest::PngIndexed decoded = tqtest::ReadIndexedPng(png);
        if (!decoded.ok || decoded.width != w || decoded.height != h) Finding("the PNG does not decode to the picture");
        // A second look at the paging values must not stop either.
        frame->GetChartPrevEndTime(params.endTime, params.width);
        frame->GetChartNextEndTime(params.endTime, params.width);
        frame->GetChartFirstEndTime(params.width);
    } catch (...) {
        Finding("an exception escaped");
    }
    if (gXGraphics != caller) Finding("the caller's surface was not put back");
    CObject::ForgetCObject(&window);
    CObject::ForgetCObject(&set);
    return 0;
}
