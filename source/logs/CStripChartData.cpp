#include "CStripChartData.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "CLogFile.h"
#include "CStream.h"
#include "CStripChartDataFile.h"
#include "USharedAccess.h"
#include "UString.h"
#include "XPlatform.h"

namespace {
constexpr SInt32 kPagePoints = CStripChartData::kFilePageSize / CStripChartData::kPointSize;
}

namespace {

std::unordered_map<UInt32, CStripChartData*>& Registry() {
    static std::unordered_map<UInt32, CStripChartData*> registry;
    return registry;
}

UInt32 gLastRegistryID = 0;

}  // namespace

CStripChartData* CStripChartData::FindByRegistryID(UInt32 id) {
    auto found = Registry().find(id);
    return found == Registry().end() ? nullptr : found->second;
}

void CStripChartData::IStripChartData(OSType code, const XFile* file) {
    XAssertText(file, "file");
    ICollaborator();
    itsCode = code;
    itsFile = *file;
    itsPoints.resize(kPagePoints);
    itsBytes.resize(kFilePageSize);
    // A new file is made with the shared access; one found keeps its own.
    itsLogFile = New<CLogFile>(&CLogFile::ILogFile, SInt32(kFilePageSize), file, USharedAccess::FileMode());
    itsDecimalPlaces = 0;
    itsBreakPending = TRUE;
    ReadEnds();
    do {
        itsRegistryID = ++gLastRegistryID;
    } while (itsRegistryID == 0 || Registry().count(itsRegistryID) != 0);
    Registry()[itsRegistryID] = this;
}

void CStripChartData::Dispose() {
    if (itsRegistryID != 0) Registry().erase(itsRegistryID);
    itsRegistryID = 0;
    BroadcastChange(kDataSetDisposed, nullptr);
    CObject::ForgetCObject(&itsLogFile);
    CCollaborator::Dispose();
}

void CStripChartData::GetDefaultDataTitle(unsigned char* text) { UString::CopyPString("Subclass should override."_p, text); }

CCollaborator* CStripChartData::GetProvider() { return GetProviderCount() > 0 ? GetNthProvider(1) : nullptr; }

// ---------------------------------------------------------------------------
// Points in the file

void CStripChartData::EncodePoint(const DataPoint& point, UInt8 bytes[kPointSize]) {
    const UInt32 value = UInt32(point.value);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = UInt8(point.time >> (24 - 8 * i));
        bytes[4 + i] = UInt8(value >> (24 - 8 * i));
    }
}

CStripChartData::DataPoint CStripChartData::DecodePoint(const UInt8 bytes[kPointSize]) {
    UInt32 time = 0, value = 0;
    for (int i = 0; i < 4; ++i) {
        time = (time << 8) | bytes[i];
        value = (value << 8) | bytes[4 + i];
    }
    return {time, SInt32(value)};
}

SInt32 CStripChartData::GetDataCount() const { return itsLogFile ? itsLogFile->GetEnd() / kPointSize : 0; }

Boolean CStripChartData::ReadBytes(SInt32 first, SInt32 count) {
    XAssert(first >= 1 && count >= 0 && count <= kPagePoints);
    const SInt32 start = (first - 1) * kPointSize;
    const SInt32 end = start + count * kPointSize;
    if (end > itsLogFile->GetEnd()) return FALSE;
    const char* pieces[2];
    SInt32 lengths[2];
    itsLogFile->GetData(start, end, pieces, lengths);
    // The window's pages need not start on a point (a torn file), so a
    // point may straddle the two pieces: join them first.
    if (lengths[0] + lengths[1] != end - start) return FALSE;
    if (lengths[0] > 0) memcpy(itsBytes.data(), pieces[0], size_t(lengths[0]));
    if (lengths[1] > 0) memcpy(itsBytes.data() + lengths[0], pieces[1], size_t(lengths[1]));
    return TRUE;
}

Boolean CStripChartData::ReadPoints(SInt32 first, SInt32 count) {
    if (!ReadBytes(first, count)) return FALSE;
    for (SInt32 i = 0; i < count; ++i) itsPoints[size_t(i)] = DecodePoint(itsBytes.data() + i * kPointSize);
    return TRUE;
}

Boolean CStripChartData::ReadPointTime(SInt32 n, UInt32* time) {
    if (!ReadPoints(n, 1)) return FALSE;
    *time = itsPoints[0].time;
    return TRUE;
}

Boolean CStripChartData::GetOneDataPoint(SInt32 n, DataPoint* point) {
    if (n < 1 || n > GetDataCount() || !ReadPoints(n, 1)) return FALSE;
    *point = itsPoints[0];
    return TRUE;
}

Boolean CStripChartData::GetDataPoints(SInt32 start, SInt32 end, const DataPoint* pieces[2], SInt32 counts[2]) {
    pieces[0] = pieces[1] = nullptr;
    counts[0] = counts[1] = 0;
    if (start < 1 || start >= end || end > GetDataCount() + 1 || end - start > kPagePoints) return FALSE;
    if (!ReadPoints(start, end - start)) return FALSE;
    pieces[0] = itsPoints.data();
    counts[0] = end - start;
    return TRUE;
}

// The times a fresh set knows: the first point's, and the last point's or,
// when a damaged file ends earlier than it starts, the last one not
// earlier than the first.
void CStripChartData::ReadEnds() {
    itsStartingTime = itsEndingTime = itsPrevEndingTime = 0;
    std::fill(std::begin(itsTailTimes), std::end(itsTailTimes), 0);
    const SInt32 count = GetDataCount();
    if (count == 0 || !ReadPointTime(1, &itsStartingTime)) return;
    for (SInt32 n = count; n >= 1; --n) {
        if (!ReadPointTime(n, &itsEndingTime)) break;
        if (itsEndingTime >= itsStartingTime) break;
    }
    for (SInt32 k = 0; k < 3 && count - k >= 1; ++k)
        if (!ReadPointTime(count - k, &itsTailTimes[k])) itsTailTimes[k] = 0;
    itsPrevEndingTime = itsEndingTime;
}

// ---------------------------------------------------------------------------
// Adding

Boolean CStripChartData::Write(const UInt8* bytes, SInt32 length) {
    const SInt32 before = itsLogFile->GetEnd();
    itsLogFile->Append(bytes, length);
    return itsLogFile->GetEnd() == before + length;
}

void CStripChartData::AddDataPoint(XDateTime time, SInt32 value) {
    XAssertText(time.IsValid(), "time.IsValid()");
    const UInt32 t = time.GetSeconds();
    if (t < itsEndingTime) {
        gDebug->Printf("CStripChartData::AddDataPoint failed because time is out of order: time=%lu, value=%d\r", t,
                       value);
        return;
    }
    UInt8 bytes[2 * kPointSize];
    SInt32 length = 0;
    if (itsBreakPending) {
        EncodePoint({t, kBreakValue}, bytes);
        length += kPointSize;
    }
    EncodePoint({t, value}, bytes + length);
    length += kPointSize;
    // Appended in one piece, so a failed write leaves no lone marker.
    if (!Write(bytes, length)) return;
    if (itsBreakPending) {
        itsBreakPending = FALSE;
        if (itsStartingTime == 0) itsStartingTime = t;
        itsTailTimes[2] = itsTailTimes[0];
        itsTailTimes[1] = itsTailTimes[0] = t;
    } else {
        itsTailTimes[2] = itsTailTimes[1];
        itsTailTimes[1] = itsTailTimes[0];
        itsTailTimes[0] = t;
    }
    itsPrevEndingTime = itsEndingTime;
    itsEndingTime = t;
    if (value > itsCachedMaximum) itsCachedMaximum = value;
    BroadcastChange(kDataPointAdded, nullptr);
}

// ---------------------------------------------------------------------------
// Finding a time

// A file cut short by someone else can leave remembered indexes beyond
// its end.
void CStripChartData::ForgetStaleCaches(SInt32 count) {
    if (itsCachedIndex1 > count + 1) itsCachedIndex1 = 0;
    if (itsCachedIndex0 > count + 1) {
        itsCachedIndex0 = itsCachedIndex1;
        itsCachedTime0 = itsCachedTime1;
        itsCachedIndex1 = 0;
    }
    if (itsMaxStartIndex > count) itsMaxStartIndex = 0;
    // A file cut short may have been rewritten: its pages are read afresh.
    if (count < itsKnownCount) std::fill(std::begin(itsPageTimes), std::end(itsPageTimes), PageTime{});
    itsKnownCount = count;
}

// The first time of file page `page` (0-based), through a small table
// keyed by page: the top steps of every bisection probe the same pages, and
// an append-only file never changes a page's first point.
Boolean CStripChartData::PageFirstTime(SInt32 page, UInt32* time) {
    // The probed pages are 1 plus multiples of powers of two: a
    // multiplicative hash spreads them over the slots where page modulo the
    // slot count would pile them into a few.
    PageTime& slot = itsPageTimes[(UInt32(page) * 2654435761u) >> 24];
    if (slot.page == page + 1) {
        *time = slot.time;
        return TRUE;
    }
    if (!ReadPointTime(page * kPagePoints + 1, time)) return FALSE;
    slot = {page + 1, *time};
    return TRUE;
}

// The first point in [low, high) at or after time, or high: a bisection,
// first over the first points of the whole pages in the range, then over
// the one page left. Each step keeps "point low - 1 is earlier than time"
// and "point high is not", so even a file out of order gets an index
// whose neighbours frame the time. 0 when the file fell short.
SInt32 CStripChartData::Bisect(SInt32 low, SInt32 high, UInt32 time) {
    // Pages whose first point lies strictly inside (low, high).
    SInt32 pageLow = (low - 1) / kPagePoints + 1;
    const SInt32 pageEnd = (high - 2) / kPagePoints + 1;  // one past the last
    // The steps split a power-of-two span of pages, so the pages probed
    // first stay the same while the series grows and the table keeps them;
    // a step beyond the real pages goes left without reading.
    SInt32 pageHigh = pageLow;
    while (pageHigh < pageEnd) pageHigh = pageLow + std::max<SInt32>(1, 2 * (pageHigh - pageLow));
    while (pageLow < pageHigh) {
        const SInt32 mid = pageLow + (pageHigh - pageLow) / 2;
        UInt32 first = 0;
        if (mid >= pageEnd) {
            pageHigh = mid;
            continue;
        }
        if (!PageFirstTime(mid, &first)) return 0;
        if (first < time) {
            low = mid * kPagePoints + 2;
            pageLow = mid + 1;
        } else {
            high = mid * kPagePoints + 1;
            pageHigh = mid;
        }
    }
    if (low >= high) return low;
    // [low, high) now lies within one page: one read, and only the times
    // the search looks at are decoded.
    if (!ReadBytes(low, high - low)) return 0;
    const SInt32 base = low;
    SInt32 l = 0, h = high - low;
    while (l < h) {
        const SInt32 mid = l + (h - l) / 2;
        if (DecodePoint(itsBytes.data() + mid * kPointSize).time < time)
            l = mid + 1;
        else
            h = mid;
    }
    return base + l;
}

SInt32 CStripChartData::FindTimeIndex(XDateTime when) {
    const SInt32 count = GetDataCount();
    if (count == 0) return 1;
    ForgetStaleCaches(count);
    const UInt32 time = when.GetSeconds();
    if (time > itsEndingTime) return count + 1;
    if (time == itsTailTimes[0] && itsTailTimes[1] < time) return count;
    if (count >= 2 && time == itsTailTimes[1] && itsTailTimes[2] < time) return count - 1;
    if (time <= itsStartingTime) return 1;
    if (itsCachedIndex0 != 0 && time == itsCachedTime0) return itsCachedIndex0;
    if (itsCachedIndex1 != 0 && time == itsCachedTime1) {
        std::swap(itsCachedTime0, itsCachedTime1);
        std::swap(itsCachedIndex0, itsCachedIndex1);
        return itsCachedIndex0;
    }
    // The whole file is bisected, not the side of a remembered answer:
    // the same first steps each time are the ones the page table holds.
    const SInt32 found = Bisect(1, count + 1, time);
    // The file fell short under the search: nothing is remembered.
    if (found == 0) return count + 1;
    itsCachedTime1 = itsCachedTime0;
    itsCachedIndex1 = itsCachedIndex0;
    itsCachedTime0 = time;
    itsCachedIndex0 = found;
    return found;
}

SInt32 CStripChartData::GetMaximumValue(XDateTime since) {
    const SInt32 count = GetDataCount();
    if (count == 0) return 0;
    const SInt32 start = std::max<SInt32>(1, FindTimeIndex(since) - 1);
    ForgetStaleCaches(count);
    if (start == itsMaxStartIndex) return itsCachedMaximum;
    if (itsMaxStartIndex != 0 && count - std::max(start, itsMaxStartIndex) + 1 > kMaxRescan) return itsCachedMaximum;
    SInt32 maximum = 0;
    for (SInt32 first = start; first <= count;) {
        const SInt32 n = std::min(kPagePoints, count - first + 1);
        if (!ReadPoints(first, n)) return itsCachedMaximum;
        for (SInt32 i = 0; i < n; ++i) maximum = std::max(maximum, itsPoints[size_t(i)].value);
        first += n;
    }
    itsCachedMaximum = maximum;
    itsMaxStartIndex = start;
    return maximum;
}

// ---------------------------------------------------------------------------
// Texts

void CStripChartData::TimeToString(const DataPoint& point, unsigned char* text) {
    XDateTime(point.time).GetString_MonthDD_HHMMSS(text);
}

void CStripChartData::ValueToString(const DataPoint& point, unsigned char* text) const {
    // The sign goes in front once: C's division would print -0.5 as
    // "0.-5" and -1.5 as "-1.-5".
    const SInt64 value = point.value;
    const long magnitude = long(value < 0 ? -value : value);
    const char* sign = value < 0 ? "-" : "";
    switch (itsDecimalPlaces) {
        case 1: {
            Str255 digits;
            UString::Printf(digits, "%ld.%ld", magnitude / 10, magnitude % 10);
            UString::Printf(text, "%s%#s", sign, digits);
            break;
        }
        case 2: {
            Str255 digits;
            UString::Printf(digits, "%ld.%2.2ld", magnitude / 100, magnitude % 100);
            UString::Printf(text, "%s%#s", sign, digits);
            break;
        }
        default:
            // Decimal places other than 1 and 2 are set by our own code
            // only; show the stored value rather than stop.
            UString::Printf(text, "%ld", long(point.value));
            break;
    }
}

void CStripChartData::SaveAsText(CStream* stream) {
    XAssert(stream);
    const SInt32 count = GetDataCount();
    for (SInt32 first = 1; first <= count;) {
        const SInt32 n = std::min(kPagePoints, count - first + 1);
        if (!ReadPoints(first, n)) return;
        // Printing reads nothing of the file, so the page stays put.
        for (SInt32 i = 0; i < n; ++i) {
            const DataPoint point = itsPoints[size_t(i)];
            Str255 date, time, value, line;
            XDateTime(point.time).GetString_MMDD(date);
            XDateTime(point.time).GetString_HHMMSS(time);
            ValueToString(point, value);
            UString::Printf(line, "%#s\t%#s\t%#s\r", date, time, value);
            stream->Put(line + 1, line[0]);
        }
        first += n;
    }
}

Boolean CStripChartData::DoInvariantCheck() {
    if (itsLogFile->GetEnd() % kPointSize != 0) {
        gDebug->Printf("Chart data is not a multiple of data point size.\r");
        return FALSE;
    }
    if (itsLogFile->GetPageSize() % kPointSize != 0) {
        gDebug->Printf("Chart page size is not a multiple of data point size.\r");
        return FALSE;
    }
    const SInt32 count = GetDataCount();
    UInt32 previous = 0;
    for (SInt32 first = 1; first <= count;) {
        const SInt32 n = std::min(kPagePoints, count - first + 1);
        if (!ReadPoints(first, n)) return FALSE;
        for (SInt32 i = 0; i < n; ++i) {
            const UInt32 t = itsPoints[size_t(i)].time;
            if (t == 0) {
                gDebug->Printf("Chart data has zero timestamp\r");
                return FALSE;
            }
            if (t < previous) {
                gDebug->Printf("Chart data is out of time sequence\r");
                return FALSE;
            }
            previous = t;
        }
        first += n;
    }
    return TRUE;
}
