/*
 * Lays out and draws a strip chart with its legend, value labels and outline, for a window or for
 * a picture, and works out the page times of web charts. Layout runs through Recalibrate: the axis
 * width first, then the legend, then the plot, which GetInterior gives the room that is left.
 * SavePicture moves the same views to a new surface and size, draws them, and leaves it to scope
 * guards to bring the display layout back. itsPictureMode links the two, because GetInterior
 * answers differently while it is set. Dropped data sets arrive as registry numbers through one
 * reader shared by the frames.
 */
#include "CStripChartFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CStripChartData.h"
#include "CStripChartLegendPane.h"
#include "CStripChartPane.h"
#include "CWebStream.h"
#include "SKPictureState.h"
#include "SKSetBackColor.h"
#include "UColor.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// Lays the frame out for the display again when the picture is done.
class SKDisplayView {
public:
    explicit SKDisplayView(CStripChartFrame* frame) : itsFrame(frame) {}
    ~SKDisplayView() { itsFrame->RestoreDisplayView(); }
    SKDisplayView(const SKDisplayView&) = delete;
    SKDisplayView& operator=(const SKDisplayView&) = delete;

private:
    CStripChartFrame* itsFrame;
};

// Takes 64 bits so that the limit is applied before the value is narrowed: 5000 gives 4096, while
// 0 or -5 gives the fallback.
SInt16 PictureSide(SInt64 requested, SInt16 fallback) {
    if (requested <= 0) return fallback;
    return SInt16(std::min<SInt64>(requested, CStripChartFrame::kMaxPictureSide));
}

}  // namespace

void CStripChartFrame::IStripChartFrame(CView* enclosure, CBureaucrat* supervisor) {
    IScrollPane(enclosure, supervisor, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclosure(TRUE, TRUE);
    auto* chart = New<CStripChartPane>(&CStripChartPane::IStripChartPane, this, this, SInt16(0), SInt16(0), 1, 1,
                                       sizingElastic, sizingElastic);
    chart->SetDblClickCmd(170);
    InstallPanorama(chart);
    SetSteps(4, 1);
    // The legend is made after the panorama, which is why GetInterior and ChangeSize test
    // itsLegend for null. Recalibrate uses it without a test and has to come after this line.
    itsLegend = New<CStripChartLegendPane>(&CStripChartLegendPane::IStripChartLegendPane, this, chart);
    Recalibrate();
}

CStripChartPane* CStripChartFrame::GetChart() const {
    auto* chart = dynamic_cast<CStripChartPane*>(itsPanorama);
    XAssertText(chart, "(itsPanorama) && INSTANCEOF(itsPanorama, CStripChartPane)");
    return chart;
}

void CStripChartFrame::GetTitle(unsigned char* title) const { memcpy(title, itsTitle, size_t(itsTitle[0]) + 1); }

// memmove allows title to point into itsTitle itself. The length byte bounds the copy, at most 256
// bytes including that byte.
void CStripChartFrame::SetTitle(const unsigned char* title) { memmove(itsTitle, title, size_t(title[0]) + 1); }

Boolean CStripChartFrame::HasDataSet(CStripChartData* data) { return GetChart()->HasDataSet(data); }

void CStripChartFrame::AddDataSet(CStripChartData* data) {
    GetChart()->AddDataSet(data);
    // Another set can change the value labels and the legend's rows, so axis width, legend and
    // plot are laid out afresh.
    Recalibrate();
}

void CStripChartFrame::RmvDataSet(CStripChartData* data) {
    GetChart()->RmvDataSet(data);
    Recalibrate();
}

SInt32 CStripChartFrame::GetDataSetCount() { return GetChart()->GetDataSetCount(); }

// Two or more data sets count as having points without a look at them; a single one needs at least
// two points. With no data set, the count test fails before GetNthDataSet(1) is called.
Boolean CStripChartFrame::HasDataPoints() {
    CStripChartPane* chart = GetChart();
    return chart->GetDataSetCount() > 1 || (chart->GetDataSetCount() == 1 && chart->GetNthDataSet(1)->GetDataCount() > 1);
}

void CStripChartFrame::ScrollToEnd() { GetChart()->ScrollToEnd(); }

// ---------------------------------------------------------------------------
// Layout

void CStripChartFrame::CalcAxisWidth() {
    CStripChartPane* chart = GetChart();
    // Without ticks a margin of 5 pixels remains. Otherwise the width is the widest label plus 7;
    // with no surface to measure on, a label counts 6 pixels a character plus 1, so four
    // characters give 25 and an axis width of 32.
    if (chart->GetVerticalTickCount() <= 0) {
        itsAxisWidth = 5;
        return;
    }
    XGraphics* g = gXGraphics;
    SInt16 widest = 0;
    for (SInt16 i = 0; i < chart->GetVerticalTickCount(); i++) {
        Str255 label;
        chart->ConvertValueToVerticalLabel(chart->GetNthVerticalTick(i), label);
        widest = std::max<SInt16>(widest, g ? g->GetStringWidth(label) : SInt16(6 * label[0] + 1));
    }
    itsAxisWidth = SInt16(widest + 7);
}

// The order matters: the legend starts at the new axis width less 1, its height follows from the
// width left to it, and GetInterior needs both the axis width and that height before the plot can
// be fitted.
void CStripChartFrame::Recalibrate() {
    CalcAxisWidth();
    itsLegend->Recalibrate(itsAxisWidth - 1);
    GetChart()->FitToEnclosure(TRUE, TRUE);
    Refresh();
}

void CStripChartFrame::GetInterior(LongRect* interior) {
    if (itsHorizSBar && !itsPictureMode) {
        // In a window: inside the frame, above the bar.
        CScrollPane::GetInterior(interior);
    } else {
        // A picture (the bar hidden) and the daemon's frame (which has no
        // bar) lay the plot out alike: the bar's room is the plot's, so a
        // chart copied or printed in the program is the web's picture.
        *interior = itsFrame;
        interior->bottom += 15;
    }
    // What remains after the legend's height, the axis width and 5 pixels at the right is the
    // plot's. A frame 580 wide with an axis width of 32 leaves 543 pixels; PageSeconds subtracts
    // the same 5 and has to change with this.
    SInt16 lw = 0, lh = 0;
    if (itsLegend) itsLegend->GetLengths(&lw, &lh);
    interior->top += lh;
    interior->left += itsAxisWidth;
    interior->right -= 5;
    // A frame too small for its margins yields an empty rectangle, not one with its edges crossed.
    if (interior->right < interior->left) interior->right = interior->left;
    if (interior->bottom < interior->top) interior->bottom = interior->top;
}

void CStripChartFrame::GetChartRect(LongRect* rect) {
    CStripChartPane* chart = GetChart();
    LongRect f;
    chart->GetFrame(&f);
    chart->FrameToEnclR(&f);
    // Measured by the chart's own width and height, not by the size of its pane. The rectangle is
    // then grown by one pixel on each side, so that the outline lies around the plot and not on
    // it.
    SetLongRect(rect, f.left, f.top, f.left + chart->GetChartWidth(), f.top + chart->GetChartHeight());
    InsetLongRect(rect, -1, -1);
}

void CStripChartFrame::ChangeSize(const Rect* delta, Boolean redraw) {
    CScrollPane::ChangeSize(delta, redraw);
    // A new width can wrap the legend into more or fewer rows. The plot is fitted again when that
    // changed the legend's height.
    if (itsLegend && itsLegend->Resized()) GetChart()->FitToEnclosure(TRUE, TRUE);
}

// ---------------------------------------------------------------------------
// Drawing

void CStripChartFrame::Draw(Rect* area) {
    if (!gXGraphics) return;
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    SKSetBackColor back(IsPrinting() ? &UColor::kWhite : nullptr);
    gXGraphics->RGBForeColor(&UColor::kBlack);
    SInt16 family = gXGraphics->GetFontFamily(), size = gXGraphics->GetFontSize();
    // The label font is set before the labels are drawn because DrawChartLabels takes both string
    // widths and the ascent from the surface's current font.
    gXGraphics->FontFamily(CStripChartPane::kLabelFont);
    gXGraphics->FontSize(CStripChartPane::kLabelSize);
    DrawChartFrame(area);
    DrawChartLabels();
    gXGraphics->FontFamily(family);
    gXGraphics->FontSize(size);
    gXGraphics->RGBForeColor(&fore);
}

void CStripChartFrame::DrawChartFrame(const Rect* area) {
    if (IsPrinting()) gXGraphics->EraseRect(area);
    LongRect chart;
    GetChartRect(&chart);
    Rect qd;
    FrameToQDR(&chart, &qd);
    gXGraphics->PenNormal();
    gXGraphics->FrameRect(&qd);
}

void CStripChartFrame::DrawChartLabels() {
    CStripChartPane* chart = GetChart();
    SInt16 mode = gXGraphics->GetTextMode();
    gXGraphics->TextMode(1);
    SInt16 ascent = gXGraphics->GetFontAscent();
    for (SInt16 i = 0; i < chart->GetVerticalTickCount(); i++) {
        Str255 label;
        chart->ConvertValueToVerticalLabel(chart->GetNthVerticalTick(i), label);
        LongPt at;
        // Labels are right-aligned, ending 3 pixels before the axis width. Half the ascent is
        // added to centre the text on its tick: with an ascent of 9, a label position of 100 puts
        // the baseline at 104.
        SetLongPt(&at, itsAxisWidth - gXGraphics->GetStringWidth(label) - 3,
                  chart->GetVerticalLabelPos(chart->GetNthVerticalTick(i)) + ascent / 2);
        Point qd;
        FrameToQD(&at, &qd);
        gXGraphics->MoveTo(qd.h, qd.v);
        gXGraphics->DrawString(label);
    }
    gXGraphics->TextMode(mode);
}

// ---------------------------------------------------------------------------
// Pictures

void* CStripChartFrame::SavePicture(PictParams* params) {
    // Stands in for a NULL params, so the sizes and end time written back below have somewhere to
    // go.
    PictParams none;
    if (!params) params = &none;
    params->width = PictureSide(params->width, kDefaultPictWidth);
    params->height = PictureSide(params->height, kDefaultPictHeight);
    LongRect r;
    GetFrame(&r);
    r.right = r.left + params->width;
    r.bottom = r.top + params->height;
    Rect qd, wind;
    FrameToQDR(&r, &qd);
    FrameToWindR(&r, &wind);
    LongRect grown;
    QDToLongRect(&wind, &grown);
    for (CView* view : itsSubviews) {
        // Only the chart and its legend are in the picture.
        if (view != itsPanorama && view != itsLegend) continue;
        if (auto* pane = dynamic_cast<CPane*>(view)) {
            grown.right += pane->GetHEncl();
            grown.bottom += pane->GetVEncl();
        }
    }
    // The surface's rectangle includes its right and bottom edges.
    grown.right -= 1;
    grown.bottom -= 1;
    // The previous gXGraphics is replaced here without being kept, so a caller that needs it must
    // hold on to it before the call.
    XGraphics* picture = new XGraphics(&grown);
    gXGraphics = picture;
    gXGraphics->RGBBackColor(&UColor::kWhite);
    gXGraphics->RGBForeColor(&UColor::kBlack);
    // Prepared as the picture's pane: a frame inside a window would
    // otherwise take the window's surface and draw the picture there.
    cPreparedView = nullptr;
    printing = TRUE;
    Prepare();
    RestoreEnvironment();
    RgnHandle saved = gXGraphics->NewRgn();
    if (!saved) XThrow(kErrMemFull);
    gXGraphics->GetClip(saved);
    gXGraphics->ClipRect(&qd);
    SKPictureState keep(this, gXGraphics, saved);
    // Made before the picture layout begins, so the display layout returns even if the setup
    // throws. Guards end in reverse order: the frame is laid out again before keep is destroyed.
    SKDisplayView display(this);
    SetupPrintToPictView(params);
    // Hiding the window's controls prepared them on their window's
    // surface: the picture is the surface again.
    gXGraphics = picture;
    cPreparedView = nullptr;
    cPageArea = {-32768, -32768, 32767, 32767};
    printing = TRUE;
    for (CView* view : itsSubviews)
        if (auto* pane = dynamic_cast<CPane*>(view)) pane->SetPrinting(TRUE);
    SKSetBackColor white(&UColor::kWhite);
    cPreparedView = nullptr;
    // Draws the requested size, not the grown one; the growth only enlarged the surface.
    DrawAll(&wind);
    return nullptr;
}

void CStripChartFrame::AddWindowParts(CPane* optionsPlacard, CPane* timescalePlacard) {
    XAssertText(optionsPlacard, "itsOptionsBtn");
    XAssertText(timescalePlacard, "itsTimescaleBtn");
    AddScrollParts(TRUE, FALSE, TRUE);
    if (itsHorizSBar) {
        // Installed left to right: each one takes the bar's left end.
        InstallHorizSubpaneLeft(optionsPlacard, -1);
        InstallHorizSubpaneLeft(timescalePlacard, -1);
    } else {
        // No bar to sit beside: the placards keep the bottom left corner.
        SInt32 left = 0;
        // The placards go side by side along the bottom edge: with widths of 17, the options
        // placard is at 0 and the timescale placard at 17.
        for (CPane* placard : {optionsPlacard, timescalePlacard}) {
            SInt16 w = 0, h = 0;
            placard->GetLengths(&w, &h);
            placard->SetSizing(sizingFollowLeft, sizingFollowBottom);
            placard->Place(left, height - h, FALSE);
            left += w;
        }
    }
    Recalibrate();
}

void CStripChartFrame::DisposeWindowParts() {
    RemoveScrollParts();
    // Walks a copy of the list, so a view that leaves itsSubviews when disposed does not upset the
    // loop. Whatever is neither chart nor legend goes, not just the two placards.
    for (CView* view : std::vector<CView*>(itsSubviews))
        if (view != itsPanorama && view != itsLegend) view->Dispose();
}

void CStripChartFrame::SetupPrintToPictView(PictParams* params) {
    XAssert(params);
    // Set before the layout below, because GetInterior reads it to give the scroll bar's room to
    // the plot.
    itsPictureMode = 1;
    // The window's own panes (placards) stay out of the picture.
    itsHiddenForPicture.clear();
    // Panes that are already hidden are not recorded, so RestoreDisplayView does not show them by
    // mistake.
    for (CView* view : itsSubviews)
        if (view != itsPanorama && view != itsLegend && view->IsVisible()) {
            itsHiddenForPicture.push_back(view);
            view->Hide();
        }
    CStripChartPane* chart = GetChart();
    if (!params->endTime.IsValid()) params->endTime = chart->CalcEndingTime();
    chart->UpdatePrintingTimes(params->endTime, params->width);
    // The title adds a line to the legend pane's height, so this has to precede Recalibrate. An
    // empty title takes no room.
    if (params->showTitle && itsTitle[0] > 0) chart->SetTitleVisible(TRUE);
    Recalibrate();
    SInt16 w, h;
    GetLengths(&w, &h);
    // ChangeSize takes the movement of the edges, not a size: going from 400 x 200 to 580 x 300
    // moves the right edge by 180 and the bottom by 100.
    Rect delta = {0, 0, SInt16(params->height - h), SInt16(params->width - w)};
    ChangeSize(&delta, FALSE);
    // A frame without an enclosure keeps whatever size it last had (1 x 1
    // at first), where the plot could not be fitted: it is fitted again to
    // the picture's size.
    Recalibrate();
}

void CStripChartFrame::RestoreDisplayView() {
    // The mode and the title are reset before Recalibrate, which would otherwise lay out for the
    // picture once more. The hidden panes come back last, and clearing their list keeps a second
    // call from showing them again.
    itsPictureMode = 0;
    GetChart()->SetTitleVisible(FALSE);
    Recalibrate();
    FitToEnclFrame(TRUE, TRUE);
    for (CView* view : itsHiddenForPicture) view->Show();
    itsHiddenForPicture.clear();
}

void CStripChartFrame::ObtainChartPictParams(std::string_view query, PictParams* params) {
    XAssert(params);
    Str255 value;
    auto integer = [&](const char* name) -> SInt64 {
        Str255 n;
        UString::CtoPcopy(name, n);
        if (!CWebStream::FindParamValue(query, n, value, TRUE)) return 0;
        // The value is length-prefixed, so it is copied into a terminated string for strtoll. Text
        // without a leading number gives 0, as a missing parameter does, and so the default size
        // or the newest time.
        std::string text(reinterpret_cast<const char*>(value + 1), value[0]);
        return strtoll(text.c_str(), nullptr, 10);
    };
    // Sizes are cut before they become 16-bit: 70000 is 4096, not 4464.
    params->width = PictureSide(integer("width"), kDefaultPictWidth);
    params->height = PictureSide(integer("height"), kDefaultPictHeight);
    SInt64 end = integer("endtime");
    // A negative time becomes 0, and a larger one is cut so that it fits in 32 bits instead of
    // wrapping to an early time.
    params->endTime = XDateTime(UInt32(std::clamp<SInt64>(end, 0, 0xFFFFFFFE)));
    params->showTitle = TRUE;
    // The title stays on unless the value is one of the four words below, in upper or lower case;
    // other text leaves it on.
    if (CWebStream::FindParamValue(query, "showtitle"_p, value, TRUE)) {
        std::string text(reinterpret_cast<const char*>(value + 1), value[0]);
        for (const char* no : {"false", "0", "no", "off"})
            if (strcasecmp(text.c_str(), no) == 0) params->showTitle = FALSE;
    }
}

// ---------------------------------------------------------------------------
// Paging

SInt32 CStripChartFrame::PageSeconds(SInt32 width) {
    // With an axis width of 32, a width of 0 stands for 580 and gives 543 pixels, while a width of
    // 30 gives -7, which is raised to 0. Cutting at kMaxPictureSide keeps a page as long as the
    // picture that shows it.
    SInt32 w = (width > 0 ? std::min<SInt32>(width, kMaxPictureSide) : kDefaultPictWidth) - itsAxisWidth - 5;
    return GetChart()->ChartDistanceToSeconds(std::max<SInt32>(0, w));
}

XDateTime CStripChartFrame::GetChartLastEndTime(SInt32) { return GetChart()->CalcEndingTime(); }

XDateTime CStripChartFrame::GetChartFirstEndTime(SInt32 width) {
    XDateTime start = GetChart()->GetStartingTime();
    if (!start.IsValid()) return XDateTime();
    // Added in 64 bits and then cut: in 32 bits, 0xFFFFFFF0 plus 100 would wrap round to 84.
    return XDateTime(UInt32(std::min<UInt64>(UInt64(start.GetSeconds()) + UInt32(PageSeconds(width)), 0xFFFFFFFE)));
}

XDateTime CStripChartFrame::GetChartNextEndTime(XDateTime end, SInt32 width) {
    // An invalid end means the newest page. The result is not held to the chart's newest time, so
    // it can lie beyond the data.
    if (!end.IsValid()) end = GetChart()->CalcEndingTime();
    if (!end.IsValid()) return end;
    return XDateTime(UInt32(std::min<UInt64>(UInt64(end.GetSeconds()) + UInt32(PageSeconds(width)), 0xFFFFFFFE)));
}

XDateTime CStripChartFrame::GetChartPrevEndTime(XDateTime end, SInt32 width) {
    if (!end.IsValid()) end = GetChart()->CalcEndingTime();
    UInt32 s = UInt32(PageSeconds(width));
    // Tested before the unsigned subtraction, which would wrap for an end smaller than the page.
    if (!end.IsValid() || end.GetSeconds() <= s) return XDateTime();
    UInt32 result = end.GetSeconds() - s;
    XDateTime first = GetChartFirstEndTime(width);
    // Keeps the result from falling before the first page: with a start of 1000 and pages of 600
    // seconds, an end of 2000 gives 1400, raised to 1600.
    if (first.IsValid() && result < first.GetSeconds()) result = first.GetSeconds();
    return XDateTime(result);
}

// ---------------------------------------------------------------------------
// Dropped data sets

Boolean CStripChartFrame::AcceptDroppedDataSet(const void* bytes, SInt32 length) {
    if (!bytes || length != 4) return FALSE;
    const UInt8* b = static_cast<const UInt8*>(bytes);
    // Put together by shifts, so the machine's byte order has no part in it: 0, 0, 1, 2 is 258.
    // The bytes are widened first, since a high byte of 128 or more would not fit a signed int
    // after the shift.
    CStripChartData* data = CStripChartData::FindByRegistryID(UInt32(b[0]) << 24 | UInt32(b[1]) << 16 |
                                                              UInt32(b[2]) << 8 | b[3]);
    if (!data || HasDataSet(data)) return FALSE;
    AddDataSet(data);
    return TRUE;
}

CStripChartFrame::DropReader CStripChartFrame::SetDropReader(DropReader reader) {
    return std::exchange(cDropReader, reader);
}

Boolean CStripChartFrame::DragWillAccept(DragReference drag) {
    UInt8 bytes[4];
    // Asks just whether there is legend data. Its length and the data set it names are checked at
    // the drop, so a drag accepted here can still be refused there.
    return cDropReader && cDropReader(drag, bytes, SInt32(sizeof bytes)) > 0;
}

void CStripChartFrame::DragMouseEnter(DragReference) {
    // Inverting twice erases the frame, so the flag guards against a repeated enter, as it does
    // against a leave without an enter.
    if (!itsDropFrameShown) InvertDropFrame();
}

void CStripChartFrame::DragMouseLeave(DragReference) {
    if (itsDropFrameShown) InvertDropFrame();
}

void CStripChartFrame::InvertDropFrame() {
    Prepare();
    // Returns before the flag is changed, so that itsDropFrameShown keeps matching what has been
    // drawn.
    if (!gXGraphics) return;
    LongRect r;
    GetFrame(&r);
    r.top += 1;
    r.left += 1;
    r.right -= 1;
    r.bottom -= 1 + 15;
    Rect qd;
    FrameToQDR(&r, &qd);
    gXGraphics->PenSize(2, 2);
    gXGraphics->PenMode(patXor);
    gXGraphics->FrameRect(&qd);
    gXGraphics->PenNormal();
    itsDropFrameShown = !itsDropFrameShown;
}

Boolean CStripChartFrame::DragDropped(DragReference drag) {
    // The inverted frame goes first, before AddDataSet can lay out and redraw the chart beneath
    // it.
    if (itsDropFrameShown) InvertDropFrame();
    if (!cDropReader) return FALSE;
    // One byte more than a registry number: longer data is refused.
    UInt8 bytes[5];
    const SInt32 length = cDropReader(drag, bytes, SInt32(sizeof bytes));
    return length > 0 && AcceptDroppedDataSet(bytes, length);
}

void CStripChartFrame::GetDataSetDragData(SInt32 n, UInt8 bytes[4]) {
    UInt32 id = GetChart()->GetNthDataSet(n)->GetRegistryID();
    // The reverse of AcceptDroppedDataSet: shifts of 24, 16, 8 and 0 turn 258 into 0, 0, 1, 2.
    for (int i = 0; i < 4; i++) bytes[i] = UInt8(id >> (24 - 8 * i));
}

// ---------------------------------------------------------------------------
// Chart logs

void CStripChartFrame::ProposeChartLogName(unsigned char* name) {
    UString::CopyPString("Untitled Chart"_p, name);
    // Without a list, or when the name is free, the plain name stands.
    if (gEventLogList && gEventLogList->FindEventLog(name, FALSE)) gEventLogList->DuplicateName(name);
    XAssertText(name[0] <= CEventLogFile::kMaxEventLogName, "name[0] <= kMaxEventLogName");
}

void CStripChartFrame::EditChartLogFile(unsigned char* name) {
    ProposeChartLogName(name);
    // No dialog offers the new log here: it is made and given up at once,
    // never joins the list and never opens a file.
    CEventLogFile* log = New<CEventLogFile>(
        [](CEventLogFile* l, const unsigned char* n, UInt32 f) { l->IEventLogFile(n, f); }, name,
        UInt32(CEventLogFile::kChartLog));
    log->Dispose();
}
