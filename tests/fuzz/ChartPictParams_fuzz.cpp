// libFuzzer entry point for a chart picture request's query alone: any
// text gives a width and height of 1 to 4096 and an end time that is a
// valid chart time or 0 (the newest); the same query twice gives the same
// request. A finding is any sanitizer report, an assertion or a value out
// of that range.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <string_view>

#include "CStripChartFrame.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("ChartPictParams_fuzz", true);
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    CStripChartFrame::PictParams a, b;
    CStripChartFrame::ObtainChartPictParams(query, &a);
    CStripChartFrame::ObtainChartPictParams(query, &b);
    if (a.width < 1 || a.width > 4096 || a.height < 1 || a.height > 4096) tqfuzz::Finding("size out of range");
    if (a.endTime.GetSeconds() == 0xFFFFFFFF) tqfuzz::Finding("end time reads as now");
    if (a.width != b.width || a.height != b.height || a.endTime.GetSeconds() != b.endTime.GetSeconds() ||
        a.showTitle != b.showTitle)
        tqfuzz::Finding("the same query gave two requests");
    return 0;
}
