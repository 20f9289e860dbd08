/*
 * Measures, wraps and draws the legend of a strip chart, with an optional line above it for the
 * title and the time, and finds the entry under a click. Recalibrate measures the titles and sets
 * the pane's size; drawing and click finding then walk the stored widths through ForEachEntry, so
 * both see the same positions. CalcLegendHeight repeats that walk's wrapping rule and has to stay
 * in step with it. Clicks go to a tracker shared by the panes.
 */
#include "CStripChartLegendPane.h"

#include <algorithm>
#include <utility>

#include "CStripChartDataOverrides.h"
#include "CStripChartFrame.h"
#include "CStripChartPane.h"
#include "UColor.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr RGBColor kDarkGray = {0x4444, 0x4444, 0x4444};

// Cuts text from the end until it fits width pixels.
void ChopStringToFit(unsigned char* text, SInt32 width) {
    while (text[0] > 0 && gXGraphics->GetStringWidth(text) > width) text[0]--;
}

}  // namespace

// The width follows the frame, but the height does not: it is worked out from the legend's rows in
// CalcHeight.
void CStripChartLegendPane::IStripChartLegendPane(CStripChartFrame* frame, CStripChartPane* chart) {
    IPane(frame, frame, 1, 1, 0, 0, sizingElastic, sizingFollowTop);
    itsFrame_ = frame;
    itsChart = chart;
    FitToEnclFrame(TRUE, FALSE);
    wantsClicks = TRUE;
}

// Needs a surface with the legend's bold font already set, as Recalibrate arranges. Entry n is
// stored at n - 1.
void CStripChartLegendPane::CalcLegendWidths() {
    itsLegendWidths.clear();
    for (SInt32 n = 1; n <= itsChart->GetDataSetCount(); n++) {
        Str255 title;
        itsChart->GetNthDataSetTitle(n, title);
        itsLegendWidths.push_back(gXGraphics->GetStringWidth(title));
    }
}

// Box, gap and title together. With an ascent of 9 and a title of 50 this is 60: a box 6 wide, a
// gap of 4, then the text.
SInt16 CStripChartLegendPane::GetLegendWidth(SInt32 n) const {
    return SInt16(itsLegendAscent + itsLegendWidths[size_t(n - 1)] + 1);
}

SInt16 CStripChartLegendPane::CalcLegendHeight() {
    SInt32 rows = 1, x = 1;
    for (SInt32 n = 1; n <= SInt32(itsLegendWidths.size()); n++) {
        SInt32 w = GetLegendWidth(n);
        // At a width of 200, entries of 90 start at 1 and 101, and the third wraps, since 201 + 90
        // is too far. The test for x > 1 keeps an entry wider than the pane from leaving an empty
        // row before it.
        if (x > 1 && x + w >= width) {
            rows++;
            x = 1;
        }
        x += w + 10;
    }
    return SInt16(std::min<SInt32>(rows * itsLegendLineHeight + 4, 0x3FFF));
}

SInt16 CStripChartLegendPane::CalcHeight() {
    // A hidden legend still keeps 5 pixels above the plot.
    SInt16 h = itsChart->IsLegendVisible() ? CalcLegendHeight() : SInt16(5);
    if (itsChart->IsTitleVisible()) h = SInt16(h + itsTitleLineHeight + 4);
    return h;
}

void CStripChartLegendPane::Recalibrate(SInt32 left) {
    XGraphics* g = gXGraphics;
    // Without a surface the last measurements stay in use, and just the place and size are
    // renewed.
    if (g) {
        SInt16 family = g->GetFontFamily(), size = g->GetFontSize(), style = g->GetFontStyle();
        g->FontFamily(CStripChartPane::kLabelFont);
        g->FontStyle(bold);
        g->FontSize(kLegendSize);
        itsLegendAscent = g->GetFontAscent();
        itsLegendLineHeight = SInt16(itsLegendAscent + g->GetFontDescent());
        // Has to run before the title's size is set, or the entries would be measured in the wrong
        // font size.
        CalcLegendWidths();
        g->FontSize(kTitleSize);
        itsTitleAscent = g->GetFontAscent();
        itsTitleLineHeight = SInt16(itsTitleAscent + g->GetFontDescent());
        g->FontFamily(family);
        g->FontSize(size);
        g->FontStyle(style);
    }
    LongRect outer;
    itsFrame_->GetFrame(&outer);
    SInt32 w = std::max<SInt32>(0, outer.right - outer.left - left);
    Place(left, 0, FALSE);
    // The width is set first, with a height of 1 for the moment, because CalcHeight wraps the rows
    // at the pane's current width.
    SetLengths(SInt16(std::min<SInt32>(w, 0x7FFF)), 1, FALSE);
    SetLengths(width, CalcHeight(), FALSE);
}

// Wraps the titles measured earlier at the present width. TRUE tells the frame that the plot below
// must be fitted again.
Boolean CStripChartLegendPane::Resized() {
    SInt16 h = CalcHeight();
    if (h == height) return FALSE;
    SetLengths(width, h, FALSE);
    return TRUE;
}

void CStripChartLegendPane::Draw(Rect*) {
    if (!gXGraphics) return;
    SInt16 family = gXGraphics->GetFontFamily(), size = gXGraphics->GetFontSize();
    SInt16 style = gXGraphics->GetFontStyle(), mode = gXGraphics->GetTextMode();
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->FontFamily(CStripChartPane::kLabelFont);
    if (itsChart->IsLegendVisible()) DrawChartLegend();
    if (itsChart->IsTitleVisible()) DrawChartTitle();
    gXGraphics->RGBForeColor(&fore);
    gXGraphics->FontFamily(family);
    gXGraphics->FontSize(size);
    gXGraphics->FontStyle(style);
    gXGraphics->TextMode(mode);
}

void CStripChartLegendPane::GetLegendBoxRect(SInt32 h, SInt32 baseline, Rect* box) const {
    // The box is a square standing on the text's baseline, 3 pixels smaller than the ascent and at
    // least 1.
    SInt32 side = std::max<SInt32>(1, itsLegendAscent - 3);
    LongRect r;
    SetLongRect(&r, h, baseline - side, h + side, baseline);
    const_cast<CStripChartLegendPane*>(this)->FrameToQDR(&r, box);
}

Boolean CStripChartLegendPane::DrawLegendBox(const Rect* box, SInt32 n) {
    RGBColor color;
    SInt16 pen;
    Boolean visible;
    itsChart->GetNthDataSetColor(n, &color, &pen, &visible);
    // A hidden set shows an empty box. The outline is drawn one pixel outside, so it does not
    // cover the colour.
    if (visible) {
        gXGraphics->RGBForeColor(&color);
        gXGraphics->PaintRect(box);
    }
    gXGraphics->RGBForeColor(&UColor::kBlack);
    Rect frame = *box;
    InsetRect(&frame, -1, -1);
    gXGraphics->FrameRect(&frame);
    return visible;
}

template <class Visit>
void CStripChartLegendPane::ForEachEntry(Visit visit) {
    SInt32 baseline = itsLegendAscent + 2;
    if (itsChart->IsTitleVisible()) baseline += itsTitleLineHeight + 4;
    baseline += itsFrame.top;
    SInt32 x = 1;
    // Bounded by both counts, because data sets may have come or gone since the widths were
    // measured.
    for (SInt32 n = 1; n <= SInt32(itsLegendWidths.size()) && n <= itsChart->GetDataSetCount(); n++) {
        SInt32 w = GetLegendWidth(n);
        if (x > 1 && x + w >= width) {
            x = 1;
            baseline += itsLegendLineHeight;
        }
        Rect box;
        GetLegendBoxRect(itsFrame.left + x, baseline, &box);
        if (visit(n, box, w)) return;
        x += w + 10;
    }
}

void CStripChartLegendPane::DrawChartLegend() {
    gXGraphics->FontStyle(bold);
    gXGraphics->TextMode(1);
    gXGraphics->FontSize(kLegendSize);
    ForEachEntry([&](SInt32 n, const Rect& box, SInt32) {
        Boolean visible = DrawLegendBox(&box, n);
        Str255 title;
        itsChart->GetNthDataSetTitle(n, title);
        SInt16 left = SInt16(box.right + 4);
        Rect whole;
        FrameToQDR(&itsFrame, &whole);
        // A title that starts beyond the pane's right edge is cut down to nothing, as the chopping
        // stops at length 0.
        ChopStringToFit(title, whole.right - left);
        gXGraphics->RGBForeColor(visible ? &UColor::kBlack : &kDarkGray);
        CStripChartPane::DrawChartString(left, box.bottom, title);
        return FALSE;
    });
}

void CStripChartLegendPane::DrawChartTitle() {
    Rect whole;
    FrameToQDR(&itsFrame, &whole);
    gXGraphics->RGBForeColor(&UColor::kBlack);
    gXGraphics->TextMode(1);
    gXGraphics->FontSize(kLegendSize);
    gXGraphics->FontStyle(0);
    Str255 date;
    XDateTime(XDateTime::kNow).GetString_MonthDD_HHMMSS(date);
    // The time of drawing goes at the right edge and is measured first, because its left end
    // limits the title.
    SInt16 dateLeft = SInt16(whole.right - gXGraphics->GetStringWidth(date));
    SInt16 baseline = SInt16(whole.top + itsTitleAscent + 2);
    gXGraphics->MoveTo(dateLeft, baseline);
    gXGraphics->DrawString(date);
    Str255 title;
    itsFrame_->GetTitle(title);
    gXGraphics->FontStyle(bold);
    gXGraphics->FontSize(kTitleSize);
    SInt16 w = gXGraphics->GetStringWidth(title);
    SInt16 left = SInt16((whole.left + whole.right - w) / 2);
    // The title is centred unless it would come within 5 pixels of the date. In a pane 500 wide
    // with the date at 400, a title of 300 would end at 400, so it starts at 20 instead and is cut
    // only beyond 375 pixels.
    if (left + w > dateLeft - 5) {
        left = SInt16(whole.left + 20);
        ChopStringToFit(title, dateLeft - 5 - left);
    }
    CStripChartPane::DrawChartString(left, baseline, title);
}

// ---------------------------------------------------------------------------
// Clicks

SInt32 CStripChartLegendPane::FindLegendEntry(Point where, Rect* box, Rect* entry) {
    // On a result of 0, box and entry are not to be used: they are unset or hold the last entry
    // tried.
    if (!itsChart->IsLegendVisible()) return 0;
    Rect whole;
    FrameToQDR(&itsFrame, &whole);
    SInt32 found = 0;
    ForEachEntry([&](SInt32 n, const Rect& at, SInt32 w) {
        *box = at;
        // The clickable area is a full line high and spans box and title: a baseline of 11, an
        // ascent of 9 and a line height of 12 give 2 to 14.
        SInt32 top = box->bottom - itsLegendAscent;
        *entry = Rect{SInt16(top), box->left, SInt16(top + itsLegendLineHeight),
                      SInt16(std::min<SInt32>(box->left + w, whole.right))};
        if (!PtInRect(where, entry) && !PtInRect(where, box)) return FALSE;
        found = n;
        return TRUE;
    });
    return found;
}

void CStripChartLegendPane::DoClick(Point where, SInt16 modifiers, UInt32) {
    Rect box, entry;
    SInt32 n = FindLegendEntry(where, &box, &entry);
    // Without a tracker a click does nothing; toggling is left to it.
    if (n > 0 && cClickTracker) cClickTracker(this, n, where, modifiers);
}

void CStripChartLegendPane::ToggleEntry(SInt32 n) {
    itsChart->ToggleNthDataSetVisible(n);
    Refresh();
    itsChart->Refresh();
}

void CStripChartLegendPane::SetAllVisible(Boolean visible) {
    // The list offers just a toggle, so sets already in the wanted state are skipped. Both sides
    // become bool because two nonzero Boolean values may differ and still both mean visible.
    CStripChartDataOverrides* sets = itsChart->GetDataSetList();
    for (SInt32 n = 1; n <= itsChart->GetDataSetCount(); n++)
        if (bool(sets->IsNthDataSetVisible(n)) != bool(visible)) sets->ToggleNthDataSetVisible(n);
    Refresh();
    itsChart->Refresh();
}

// Returns the former tracker so that the caller can put it back.
CStripChartLegendPane::ClickTracker CStripChartLegendPane::SetClickTracker(ClickTracker tracker) {
    return std::exchange(cClickTracker, tracker);
}
