// libFuzzer entry point for reading a chart data file back.
//
// The first input byte holds flags: bit 0 sorts the points by time before
// the file is written (so the search answers have a plain model), bit 1
// adds two points after the checks. The rest is the file as found on disk
// (a torn last point included). The set opens it; every point read back,
// page by page and one by one, must equal the big-endian decoding of the
// bytes; the starting and ending times must follow the file; requests
// outside the series must answer nothing; FindTimeIndex for times from the
// file and around them must lie in 1 to count + 1 with the point before
// earlier and the point itself not (in any file) and, for sorted points,
// be the first index at or after the time; the first GetMaximumValue must
// be the largest value from the point before the time on (at least 0);
// the invariant check must agree with a scan of the points. Added points
// must appear at the end, the first after a break marker. A finding is any
// sanitizer report, an assertion, an exception or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CStripChartData.h"
#include "FuzzSupport.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;
using Point = CStripChartData::DataPoint;

std::string gPath;

std::vector<Point> Decode(const std::string& bytes) {
    std::vector<Point> points;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
        points.push_back(CStripChartData::DecodePoint(reinterpret_cast<const UInt8*>(bytes.data() + i)));
    return points;
}

void CheckPoints(CStripChartData* set, const std::vector<Point>& model) {
    const SInt32 count = set->GetDataCount();
    if (count != SInt32(model.size())) Finding("count differs");
    const SInt32 page = CStripChartData::GetDataPageSize();
    for (SInt32 start = 1; start <= count; start += page) {
        const SInt32 end = std::min(count + 1, start + page);
        const Point* pieces[2];
        SInt32 counts[2];
        if (!set->GetDataPoints(start, end, pieces, counts)) Finding("a page was refused");
        std::vector<Point> got(pieces[0], pieces[0] + counts[0]);
        if (counts[1] > 0) got.insert(got.end(), pieces[1], pieces[1] + counts[1]);
        if (!std::equal(got.begin(), got.end(), model.begin() + (start - 1), model.begin() + (end - 1)) ||
            SInt32(got.size()) != end - start)
            Finding("a page differs");
    }
    // A few single points, the ends included.
    for (SInt32 n : {SInt32(1), count / 2, count}) {
        Point p{0, 0};
        if (n >= 1 && n <= count && (!set->GetOneDataPoint(n, &p) || !(p == model[size_t(n - 1)])))
            Finding("a point differs");
    }
    Point p{0, 0};
    const Point* pieces[2];
    SInt32 counts[2];
    if (set->GetOneDataPoint(0, &p) || set->GetOneDataPoint(count + 1, &p) ||
        set->GetDataPoints(0, 1, pieces, counts) || set->GetDataPoints(1, count + 2, pieces, counts) ||
        set->GetDataPoints(1, page + 2, pieces, counts) || set->GetDataPoints(2, 2, pieces, counts))
        Finding("a request outside the series was answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CStripChartData_fuzz", true);
    if (size < 1) return 0;
    if (gPath.empty()) {
        char tmpl[] = "/tmp/tq_chartfuzz_XXXXXX";
        if (!mkdtemp(tmpl)) Finding("no temporary folder");
        gPath = std::string(tmpl) + "/set";
    }
    const UInt8 flags = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<Point> model = Decode(bytes);
    const bool sorted = (flags & 1) != 0;
    if (sorted) {
        std::stable_sort(model.begin(), model.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
        for (size_t i = 0; i < model.size(); ++i) CStripChartData::EncodePoint(model[i], reinterpret_cast<UInt8*>(&bytes[i * 8]));
    }
    FILE* f = fopen(gPath.c_str(), "wb");
    if (!f) Finding("cannot write the file");
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Finding("short write");
    fclose(f);

    const XFile file(gPath.c_str());
    CStripChartData* set = nullptr;
    try {
        set = New<CStripChartData>(&CStripChartData::IStripChartData, FourCC("Fuzz"), &file);
        CheckPoints(set, model);

        // The ends as opening finds them.
        UInt32 starting = 0, ending = 0;
        if (!model.empty()) {
            starting = ending = model.front().time;
            for (size_t n = model.size(); n-- > 0;)
                if (model[n].time >= starting) {
                    ending = model[n].time;
                    break;
                }
        }
        // XDateTime reads 0xFFFFFFFF as "now", so such a stored time is not
        // compared.
        if ((starting != 0xFFFFFFFF && set->GetStartingTime().GetSeconds() != starting) ||
            (ending != 0xFFFFFFFF && set->GetEndingTime().GetSeconds() != ending))
            Finding("the ends differ");

        // Searches and the first maximum.
        std::vector<UInt32> asked = {0, 1, 0xFFFFFFFE, starting, ending};
        for (size_t i = 0; i < model.size(); i += 1 + model.size() / 16)
            for (UInt32 d : {0u, 1u, 0xFFFFFFFFu}) asked.push_back(model[i].time + d);
        const SInt32 count = SInt32(model.size());
        bool firstMaximum = true;
        size_t k = 0;
        for (UInt32 t : asked) {
            // 0xFFFFFFFF would mean "now".
            if (t == 0xFFFFFFFF) continue;
            const SInt32 index = set->FindTimeIndex(XDateTime(t));
            if (index < 1 || index > count + 1) Finding("an index outside the series");
            // In any file, ordered or not, the answer's neighbours frame the time.
            if ((index > 1 && model[size_t(index - 2)].time >= t) ||
                (index <= count && model[size_t(index - 1)].time < t))
                Finding("FindTimeIndex gave an index whose neighbours do not frame the time");
            if (sorted) {
                const SInt32 expected =
                    SInt32(std::lower_bound(model.begin(), model.end(), t,
                                            [](const Point& p, UInt32 v) { return p.time < v; }) -
                           model.begin()) +
                    1;
                if (index != expected) Finding("FindTimeIndex differs from the first point at or after the time");
                if (firstMaximum) {
                    firstMaximum = false;
                    SInt32 expectedMax = 0;
                    for (SInt32 n = std::max<SInt32>(1, expected - 1); n <= count; ++n)
                        expectedMax = std::max(expectedMax, model[size_t(n - 1)].value);
                    if (set->GetMaximumValue(XDateTime(t)) != (count ? expectedMax : 0)) Finding("maximum differs");
                }
            } else if (k++ % 8 == 0) {
                // A scan of the whole series each: a few suffice.
                const SInt32 maximum = set->GetMaximumValue(XDateTime(t));
                if (maximum < 0) Finding("a maximum below 0");
            }
        }

        bool healthy = bytes.size() % 8 == 0;
        for (size_t i = 0; i < model.size() && healthy; ++i)
            healthy = model[i].time != 0 && (i == 0 || model[i].time >= model[i - 1].time);
        if (set->DoInvariantCheck() != healthy) Finding("the invariant check differs");

        if ((flags & 2) && bytes.size() % 8 == 0 && ending < 0xFFFFFFF0u) {
            const UInt32 t = std::max<UInt32>(ending, 1) + (flags >> 4);
            set->AddDataPoint(XDateTime(t), 5);
            set->AddDataPoint(XDateTime(t), -6);
            model.push_back({t, CStripChartData::kBreakValue});
            model.push_back({t, 5});
            model.push_back({t, -6});
            CheckPoints(set, model);
            if (set->GetEndingTime().GetSeconds() != t) Finding("the ending time did not follow");
        }
    } catch (...) {
        Finding("an exception");
    }
    set->Dispose();
    return 0;
}
