/*
 * Writes a strip chart's contents to a map stream and reads them back, including streams of other
 * format versions. Save and Load pass over the same fields in the same order with no field tags,
 * so a field added to one needs its counterpart in the other, under a version test in Load. Titles
 * travel as length-prefixed strings of at most 255 bytes. Providers are stored as a kind and a
 * number, which Load turns back into pointers through the loader.
 */
#include "CStripChartWindow.h"

#include <algorithm>

#include "CLink.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "UTQFileFormat.h"

using namespace UTQFileFormat;

void CStripChartWindow::IStripChartWindow() { ICollaborator(); }

void CStripChartWindow::ForgetProvider(const CNetCollaborator* provider) {
    // The set itself stays, with its statistic, colour and title; Save then writes it with the
    // reference 0, 0.
    for (ChartDataSet& set : itsDataSets)
        if (set.provider == provider) set.provider = nullptr;
}

static void PutText(CStream* stream, const std::string& text) {
    Str255 p;
    p[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), p[0], p + 1);
    stream->PutStr255(p);
}

static std::string GetText(CStream* stream) {
    Str255 p;
    stream->GetStr255(p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

void CStripChartWindow::Save(CStream* stream, ProviderNumber number, void* data) {
    const ChartSettings& s = itsSettings;
    stream->PutLong(SInt32(itsUniqueID));
    for (SInt32 v : {s.verticalMax, s.verticalMin, s.secondsPerPixel, s.secondsPerTick}) stream->PutLong(v);
    for (SInt16 v : {s.pixelsPerTick, s.verticalDecimals, s.verticalTicks, s.chartHeight}) stream->PutShort(v);
    stream->PutBoolean(s.dateVisible ? 1 : 0);
    // Two flags share this byte: bit 7 says hidden, the low bits say the time is visible. A hidden
    // chart that shows the time gives 0x81.
    stream->PutBoolean(UInt8((s.timeVisible ? 1 : 0) + (s.hidden ? 0x80 : 0)));
    for (Boolean b : {s.hours24, s.dayOfWeek, s.pointsVisible, s.legendVisible, s.autoMaximum})
        stream->PutBoolean(b ? 1 : 0);
    PutText(stream, itsTitle);
    stream->PutLong(SInt32(itsDataSets.size()));
    for (const ChartDataSet& set : itsDataSets) {
        SInt32 n = set.provider ? number(set, data) : 0;
        if (n == 0)
            WriteReference(stream, 0, 0);
        else
            WriteReference(stream, set.providerIsLink ? kTypeLink : kTypeRouter, n);
        stream->PutLong(set.statistic);
        // Load reads this byte and ignores it, but it must stay so that the colour is read from
        // the right position.
        stream->PutBoolean(1);
        stream->PutColor(set.color);
        stream->PutShort(set.lineWidth);
        PutText(stream, set.title);
    }
    Str255 log;
    log[0] = UInt8(std::min<size_t>(itsEventLogName.size(), 255));
    std::copy_n(itsEventLogName.begin(), log[0], log + 1);
    stream->SafePutStr255(log);
}

void CStripChartWindow::Load(CStream* stream, CTQFileLoader* loader) {
    if (loader->IsVersion20()) itsUniqueID = loader->VerifyChartUniqueID(UInt32(stream->GetLong()));
    if (!loader->IsVersion16()) stream->GetRect(itsContentRect);
    ChartSettings s;
    s.verticalMax = stream->GetLong();
    s.verticalMin = stream->GetLong();
    s.secondsPerPixel = stream->GetLong();
    s.secondsPerTick = stream->GetLong();
    s.pixelsPerTick = stream->GetShort();
    s.verticalDecimals = stream->GetShort();
    s.verticalTicks = stream->GetShort();
    s.chartHeight = stream->GetShort();
    s.dateVisible = stream->GetBoolean() != 0;
    UInt8 time = stream->GetBoolean();
    s.timeVisible = (time & 0x7F) != 0;
    s.hidden = (time & 0x80) != 0;
    s.hours24 = stream->GetBoolean() != 0;
    s.dayOfWeek = stream->GetBoolean() != 0;
    s.pointsVisible = stream->GetBoolean() != 0;
    s.legendVisible = stream->GetBoolean() != 0;
    s.autoMaximum = stream->GetBoolean() != 0;
    itsTitle = GetText(stream);
    if (loader->IsVersion5() && !loader->IsVersion21()) {
        Handle extra = stream->GetHandle();
        XForgetHandle(&extra);
    }
    // With 100 bytes left in the stream, a count of 5 passes and a count of 6 is refused.
    SInt32 count = stream->GetLong();
    // A data set takes at least 20 bytes: a count the stream cannot hold
    // is refused before anything is made for it.
    if (count < 0 || count > (stream->Size() - stream->Position()) / 20) stream->FailStream(kStreamErrBadData);
    std::vector<ChartDataSet> sets;
    for (SInt32 i = 0; i < count; i++) {
        ChartDataSet set;
        UInt32 kind = UInt32(stream->GetLong());
        SInt32 number = stream->GetLong();
        if (kind == kTypeLink) {
            set.provider = loader->LookupLink(number);
            set.providerIsLink = TRUE;
        } else if (kind == kTypeRouter) {
            set.provider = loader->LookupRouter(number);
        } else if (kind != 0 || number != 0) {
            // Only the pair 0, 0 means a set without a provider; an unknown kind, or a number
            // without a kind, is bad data.
            stream->FailStream(kStreamErrBadData);
        }
        if (kind != 0 && !set.provider) stream->FailStream(kStreamErrBadData);
        set.statistic = stream->GetLong();
        stream->GetBoolean();
        stream->GetColor(set.color);
        // A stream without stored widths gets 1, and the next line raises a stored zero or
        // negative width to 1.
        set.lineWidth = loader->IsVersion21() ? stream->GetShort() : 1;
        if (set.lineWidth < 1) set.lineWidth = 1;
        set.title = GetText(stream);
        sets.push_back(set);
    }
    // Cleared first, so that a format without a log name does not leave an earlier name behind.
    itsEventLogName.clear();
    if (loader->IsVersion22()) {
        Str255 log;
        stream->SafeGetStr255(log);
        itsEventLogName.assign(reinterpret_cast<const char*>(log + 1), log[0]);
    }
    // Taken over only at the end: a read that throws leaves the old settings and data sets, though
    // the ID, rectangle, title and log name may already be new.
    itsSettings = s;
    itsDataSets = std::move(sets);
}
