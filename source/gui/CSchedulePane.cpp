/*
 * Lets the user edit a week of on/off hours on a grid, drawing it cell by cell and turning mouse
 * positions into cells. The pane owns one schedule, which drawing, clicks and the drag task all
 * read or change through the same point-based calls. A press in the grid creates a task that
 * tracks the mouse and writes to the pane as it goes, while a double click on a legend box fills
 * the whole week. InitScheduleBox must have made the schedule before the pane is drawn, set or
 * clicked.
 */
#include "CSchedulePane.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "CGenericApp.h"
#include "CWeeklySchedule.h"
#include "LongRect.h"
#include "RCursor.h"
#include "UResource.h"
#include "UCarbon.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

constexpr RGBColor kActiveColor = {0x8000, 0x8000, 0x8000};
constexpr RGBColor kInactiveColor = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kGridColor = {0x0000, 0x0000, 0x4000};

// The right and bottom edges lie outside: with the grid spanning 34 to 226 across, h = 225 is in
// and 226 is not. The last point inside therefore still divides to hour 23.
Boolean InRect(Point pt, const Rect& r) { return pt.h >= r.left && pt.h < r.right && pt.v >= r.top && pt.v < r.bottom; }

// The first byte is the length, so the characters start one byte further on and no terminator is
// needed.
void DrawLabel(const unsigned char* text, SInt16 h, SInt16 v) {
    gXGraphics->MoveTo(h, v);
    gXGraphics->DrawText(reinterpret_cast<const char*>(text + 1), 0, text[0]);
}

// The text as a length-prefixed label, cut to what the label holds: the
// copy is bounded by the array it writes, not by what the caller passes.
template <size_t N>
void SetLabel(unsigned char (&label)[N], std::string_view text) {
    // The upper bound matters because the length is stored in one byte: N - 1 may not exceed 255.
    // The lower bound leaves room for at least one character.
    static_assert(N >= 2 && N <= 256, "a label holds its length byte and at most 255 characters");
    const size_t n = std::min(text.size(), N - 1);
    label[0] = UInt8(n);
    std::copy_n(text.data(), n, label + 1);
}

}  // namespace

// Rect fields run top, left, bottom, right, so each legend is an 8 by 8 box. Both are in pane
// points below the grid, which ends at 140, so a legend hit can never also be a grid hit.
const Rect CSchedulePane::kActiveLegend = {152, 146, 160, 154};
const Rect CSchedulePane::kInactiveLegend = {170, 146, 178, 154};

void CSchedulePane::RegisterClass() {
    CGenericApp::RegisterClass("CSchedulePane", []() -> CObject* { return new CSchedulePane; });
}

void CSchedulePane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CGenericDlogBorder::IViewTemp(enclosure, supervisor, viewData);
    InitScheduleBox();
}

// The assertion allows one call per pane; a second would lose the schedule the pane already owns.
void CSchedulePane::InitScheduleBox() {
    XAssertText(!itsSchedule, "itsSchedule == NULL");
    itsSchedule = New<CWeeklySchedule>([](CWeeklySchedule* s) { s->IWeeklySchedule(); });
    itsCursorLoaded = FALSE;
}

// The pane owns its schedule, so it is let go here, before the base class tears down the rest.
void CSchedulePane::Dispose() {
    CObject::ForgetCObject(&itsSchedule);
    CGenericDlogBorder::Dispose();
}

// Copying keeps the caller's schedule apart from the pane's: edits made in the grid don't reach it
// until the caller copies them back.
void CSchedulePane::SetSelection(const CWeeklySchedule* schedule) {
    XAssertText(schedule && itsSchedule, "schedule && itsSchedule");
    itsSchedule->CopySchedule(schedule);
    Refresh();
}

// ---------------------------------------------------------------------------
// Cells

Boolean CSchedulePane::IsSchedulePtActive(Point pt) const {
    XAssertText(itsSchedule, "itsSchedule");
    return itsSchedule->GetScheduleHour(pt.h, pt.v);
}

void CSchedulePane::SetSchedulePt(Point pt, Boolean active) {
    XAssertText(itsSchedule, "itsSchedule");
    itsSchedule->SetScheduleHour(pt.h, pt.v, active);
}

// A block drag calls this for all 168 cells at each mouse step. Leaving early when the value
// already matches means that just the cells that differ are repainted.
void CSchedulePane::SetSchedulePtActive(Point pt, Boolean active) {
    if (IsSchedulePtActive(pt) == active) return;
    SetSchedulePt(pt, active);
    DrawScheduleGridRect(pt, active);
}

// Cells are set without drawing and a single Refresh follows, instead of up to 168 separate
// paints.
void CSchedulePane::SetEntireSchedule(Boolean active) {
    XAssertText(itsSchedule, "itsSchedule");
    for (SInt16 day = 0; day < CWeeklySchedule::kDaysPerWeek; ++day)
        for (SInt16 hour = 0; hour < CWeeklySchedule::kHoursPerDay; ++hour) SetSchedulePt(Point{day, hour}, active);
    Refresh();
}

// For day 2, hour 6 the full cell is left 82, top 60, right 90, bottom 76; after the inset it
// starts at 84, 61. Right and bottom need no inset, since a rectangle excludes them and the next
// line starts exactly there. Hour 0 gets the one-pixel inset because its line is drawn thin.
void CSchedulePane::SchedulePtToGridRect(Point pt, Rect* r) {
    r->left = SInt16(kGridLeft + pt.h * kHourWidth);
    r->top = SInt16(kGridTop + pt.v * kDayHeight);
    r->right = SInt16(r->left + kHourWidth);
    r->bottom = SInt16(r->top + kDayHeight);
    // Inside the lines: the six-hourly lines are two pixels wide.
    r->left = SInt16(r->left + ((pt.h % 6 == 0 && pt.h > 0) ? 2 : 1));
    r->top = SInt16(r->top + 1);
}

// Pane point h = 100, v = 70 gives hour (100 - 34) / 8 = 8 and day (70 - 28) / 16 = 2. Division
// truncates toward zero, so h = 30 also yields hour 0 although it lies left of the grid. That is
// why the result comes from the rectangle test and not from the quotients. The cell is filled in
// even when the answer is false, which drags rely on.
Boolean CSchedulePane::PanePtToSchedulePt(Point panePt, Point* schedulePt) {
    const SInt16 hour = SInt16((panePt.h - kGridLeft) / kHourWidth), day = SInt16((panePt.v - kGridTop) / kDayHeight);
    schedulePt->h = std::clamp<SInt16>(hour, 0, CWeeklySchedule::kHoursPerDay - 1);
    schedulePt->v = std::clamp<SInt16>(day, 0, CWeeklySchedule::kDaysPerWeek - 1);
    return InRect(panePt, Rect{kGridTop, kGridLeft, kGridBottom, kGridRight});
}

Boolean CSchedulePane::LongPtToSchedulePt(const LongPt* framePt, Point* schedulePt) const {
    // Clamped before narrowing to 16 bits: an offset of 65636 would otherwise wrap to 100 and look
    // like a point in the grid.
    const SInt32 h = std::clamp<SInt32>(framePt->h - itsFrame.left, -32768, 32767),
                 v = std::clamp<SInt32>(framePt->v - itsFrame.top, -32768, 32767);
    return PanePtToSchedulePt(Point{SInt16(v), SInt16(h)}, schedulePt);
}

Rect CSchedulePane::ToFrame(const Rect& r) const {
    return Rect{SInt16(r.top + itsFrame.top), SInt16(r.left + itsFrame.left), SInt16(r.bottom + itsFrame.top),
                SInt16(r.right + itsFrame.left)};
}

// Repaints one cell straight away, outside Draw, so it prepares the pane's drawing state itself
// and puts the foreground colour back. Without a graphics object it does nothing; the schedule has
// already been changed by then.
void CSchedulePane::DrawScheduleGridRect(Point pt, Boolean active) {
    if (!gXGraphics) return;
    Prepare();
    Rect r;
    SchedulePtToGridRect(pt, &r);
    r = ToFrame(r);
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(active ? &kActiveColor : &kInactiveColor);
    gXGraphics->PaintRect(&r);
    gXGraphics->RGBForeColor(&fore);
}

// ---------------------------------------------------------------------------
// Drawing

void CSchedulePane::Draw(Rect* area) {
    // Cells are filled first and the lines drawn over them. The entry colours return before the
    // labels, because the grid lines change both foreground and background and the text should not
    // take the grid colour.
    CGenericDlogBorder::Draw(area);
    if (!gXGraphics) return;
    RGBColor fore, back;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->GetBackColor(&back);
    DrawBoxColor();
    DrawHourVertBars();
    DrawDayHorizBars();
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&fore);
    gXGraphics->RGBBackColor(&back);
    DrawHourLabels();
    DrawDayLabels();
    DrawLegend();
    gXGraphics->RGBForeColor(&fore);
    gXGraphics->RGBBackColor(&back);
}

void CSchedulePane::DrawBoxColor() {
    XAssertText(itsSchedule, "itsSchedule");
    gXGraphics->PenNormal();
    for (SInt16 day = 0; day < CWeeklySchedule::kDaysPerWeek; ++day)
        for (SInt16 hour = 0; hour < CWeeklySchedule::kHoursPerDay; ++hour) {
            Rect r;
            SchedulePtToGridRect(Point{day, hour}, &r);
            r = ToFrame(r);
            gXGraphics->RGBForeColor(itsSchedule->GetScheduleHour(hour, day) ? &kActiveColor : &kInactiveColor);
            gXGraphics->PaintRect(&r);
        }
}

// Draws 25 lines for 24 columns, the last one closing the right edge. The background is set to
// white because a gray pen pattern paints its unset pixels in the background colour.
void CSchedulePane::DrawHourVertBars() {
    const SInt16 top = SInt16(itsFrame.top), left = SInt16(itsFrame.left);
    gXGraphics->RGBForeColor(&kGridColor);
    gXGraphics->RGBBackColor(&kInactiveColor);
    for (SInt16 i = 0; i <= CWeeklySchedule::kHoursPerDay; ++i) {
        const SInt16 x = SInt16(left + kGridLeft + i * kHourWidth);
        // Hours 0 and 24 count as three-hourly, so they are solid, but not as six-hourly, so they
        // stay one pixel wide. SchedulePtToGridRect must use the same rule, or cell fills would
        // cover part of a wide line or leave a gap beside a thin one.
        const Boolean sixHourly = i == 6 || i == 12 || i == 18, threeHourly = i % 3 == 0;
        Pattern pat;
        if (threeHourly)
            gXGraphics->GetBlackPat(&pat);
        else
            gXGraphics->GetGrayPat(&pat);
        gXGraphics->PenPat(&pat);
        gXGraphics->PenSize(sixHourly ? 2 : 1, 1);
        // Three-hourly lines start two pixels higher, as tick marks under the hour labels.
        gXGraphics->MoveTo(x, SInt16(top + kGridTop - (threeHourly ? 2 : 0)));
        gXGraphics->LineTo(x, SInt16(top + kGridBottom));
    }
    gXGraphics->PenNormal();
}

void CSchedulePane::DrawDayHorizBars() {
    const SInt16 top = SInt16(itsFrame.top), left = SInt16(itsFrame.left);
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&kGridColor);
    for (SInt16 i = 0; i <= CWeeklySchedule::kDaysPerWeek; ++i) {
        const SInt16 y = SInt16(top + kGridTop + i * kDayHeight);
        gXGraphics->MoveTo(SInt16(left + kGridLeft), y);
        gXGraphics->LineTo(SInt16(left + kGridRight), y);
    }
}

// Labels 0, 3, 6 up to 24, each centred on its line with its baseline four pixels above the grid.
// Four bytes suffice: the length and at most two digits.
void CSchedulePane::DrawHourLabels() {
    for (SInt16 hour = 0; hour <= CWeeklySchedule::kHoursPerDay; hour = SInt16(hour + 3)) {
        unsigned char label[4];
        SetLabel(label, std::to_string(hour).c_str());
        const SInt16 x = SInt16(itsFrame.left + kGridLeft + hour * kHourWidth);
        DrawLabel(label, SInt16(x - gXGraphics->GetStringWidth(label) / 2), SInt16(itsFrame.top + kGridTop - 4));
    }
}

void CSchedulePane::DrawDayLabels() {
    const SInt16 ascent = gXGraphics->GetFontAscent(), descent = gXGraphics->GetFontDescent();
    for (SInt16 day = 0; day < CWeeklySchedule::kDaysPerWeek; ++day) {
        Str255 name;
        // String lists count from 1, so day 0 takes string 1.
        UResource::GetIndString(name, kDayNamesID, SInt16(day + 1));
        const SInt16 rowTop = SInt16(itsFrame.top + kGridTop + day * kDayHeight);
        // Centres the text in its row: with ascent 9 and descent 2 the baseline falls (16 + 9 - 2)
        // / 2 = 11 pixels below the row's top. The name ends four pixels left of the grid,
        // whatever its width.
        const SInt16 baseline = SInt16(rowTop + (kDayHeight + ascent - descent) / 2);
        DrawLabel(name, SInt16(itsFrame.left + kGridLeft - 4 - gXGraphics->GetStringWidth(name)), baseline);
    }
}

// The active box is painted in the foreground colour and the inactive one erased to the background
// colour. Each colour is restored before framing, so both outlines and the labels use the colour
// found on entry.
void CSchedulePane::DrawLegend() {
    const Rect active = ToFrame(kActiveLegend), inactive = ToFrame(kInactiveLegend);
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->RGBForeColor(&kActiveColor);
    gXGraphics->PaintRect(&active);
    gXGraphics->RGBForeColor(&fore);
    gXGraphics->FrameRect(&active);
    RGBColor back;
    gXGraphics->GetBackColor(&back);
    gXGraphics->RGBBackColor(&kInactiveColor);
    gXGraphics->EraseRect(&inactive);
    gXGraphics->RGBBackColor(&back);
    gXGraphics->FrameRect(&inactive);
    unsigned char label[32];
    SetLabel(label, "Active Hours");
    DrawLabel(label, SInt16(active.right + 4), SInt16(active.bottom - 1));
    SetLabel(label, "Inactive Hours");
    DrawLabel(label, SInt16(inactive.right + 4), SInt16(inactive.bottom - 1));
}

// ---------------------------------------------------------------------------
// Mouse

void CSchedulePane::DoClick(Point hitPt, SInt16 modifierKeys, UInt32 when) {
    const Point panePt = {SInt16(hitPt.v - itsFrame.top), SInt16(hitPt.h - itsFrame.left)};
    Point cell;
    // A press in the grid belongs wholly to the drag. The cell found here is not used further; the
    // task works out its own anchor from the start point.
    if (PanePtToSchedulePt(panePt, &cell)) {
        auto* task = New<CSchedulePaneTask>(&CSchedulePaneTask::ISchedulePaneTask, this,
                                            Boolean((modifierKeys & cmdKey) != 0));
        // The task is disposed on both paths, since TrackMouse may throw and the task holds a
        // schedule snapshot.
        try {
            LongPt start = {hitPt.v, hitPt.h};
            LongRect pin;
            // The pin is the whole frame, not the grid, so the mouse may leave the grid while
            // dragging; the cell is then clamped to the nearest edge.
            GetFrame(&pin);
            TrackMouse(task, &start, &pin);
        } catch (...) {
            task->Dispose();
            throw;
        }
        task->Dispose();
        return;
    }
    // Clearing the click count uses up the double click, so it is not acted on a second time. A
    // double click elsewhere outside the grid ends here without reaching the base class.
    if (gClicks == 2) {
        if (InRect(panePt, kActiveLegend)) {
            SetEntireSchedule(TRUE);
            gClicks = 0;
        } else if (InRect(panePt, kInactiveLegend)) {
            SetEntireSchedule(FALSE);
            gClicks = 0;
        }
        return;
    }
    CGenericDlogBorder::DoClick(hitPt, modifierKeys, when);
}

void CSchedulePane::AdjustCursor(Point where, RgnHandle mouseRgn) {
    LongPt frame;
    WindToFrame(where, &frame);
    Point cell;
    if (!LongPtToSchedulePt(&frame, &cell)) {
        CGenericDlogBorder::AdjustCursor(where, mouseRgn);
        return;
    }
    // The cursor resource is looked up once per pane, on first entry to the grid; if it is
    // missing, this throws and the flag stays false.
    if (!itsCursorLoaded) {
        if (!UResource::GetResource(FourCC("CURS"), kGridCursor)) XThrow(kErrResNotFound);
        itsCursorLoaded = TRUE;
    }
    RCursor::SetCursorID(kGridCursor);
}

// ---------------------------------------------------------------------------
// The drag

void CSchedulePaneTask::ISchedulePaneTask(CSchedulePane* pane, Boolean paintMode) {
    XAssertText(pane && pane->GetSelection(), "pane && pane->GetSelection()");
    ITask(0);
    itsPane = pane;
    itsPaintMode = paintMode;
    // The pane's own schedule changes during the drag, so the values from before it need a
    // separate copy. The task owns this copy but not the pane.
    itsSnapshot = New<CWeeklySchedule>([](CWeeklySchedule* s) { s->IWeeklySchedule(); });
    itsSnapshot->CopySchedule(pane->GetSelection());
}

void CSchedulePaneTask::Dispose() {
    CObject::ForgetCObject(&itsSnapshot);
    CMouseTask::Dispose();
}

// The drag's value is fixed once, as the opposite of the pressed cell. Reading it again later
// would make cells flip back and forth as the mouse crosses them.
void CSchedulePaneTask::BeginTracking(LongPt* start) {
    itsInGrid = itsPane->LongPtToSchedulePt(start, &itsAnchor);
    if (!itsInGrid) return;
    itsTarget = !itsPane->IsSchedulePtActive(itsAnchor);
    itsPane->SetSchedulePtActive(itsAnchor, itsTarget);
}

void CSchedulePaneTask::KeepTracking(LongPt* current, LongPt*, LongPt*) {
    if (!itsInGrid) return;
    Point cell;
    // The result is ignored on purpose: outside the grid the clamped cell is still used, so the
    // block or the painting follows along the edge.
    itsPane->LongPtToSchedulePt(current, &cell);
    if (itsPaintMode)
        itsPane->SetSchedulePtActive(cell, itsTarget);
    else
        SelectTimeBlock(itsAnchor, cell);
}

// Nothing is left to do at release, because each step has already written its cells into the
// pane's schedule.
void CSchedulePaneTask::EndTracking(LongPt*, LongPt*, LongPt*) {}

// The anchor may be any corner, hence the min and max. From day 1, hour 9 to day 3, hour 12 the
// block covers 3 days by 4 hours, 12 cells. Moving back to day 2, hour 10 leaves 4 in the block,
// and the other 8 return to their snapshot values, so a shrinking block leaves no trail.
void CSchedulePaneTask::SelectTimeBlock(Point anchor, Point current) {
    const SInt16 firstHour = std::min(anchor.h, current.h), lastHour = std::max(anchor.h, current.h);
    const SInt16 firstDay = std::min(anchor.v, current.v), lastDay = std::max(anchor.v, current.v);
    for (SInt16 day = 0; day < CWeeklySchedule::kDaysPerWeek; ++day)
        for (SInt16 hour = 0; hour < CWeeklySchedule::kHoursPerDay; ++hour) {
            const Boolean inBlock = hour >= firstHour && hour <= lastHour && day >= firstDay && day <= lastDay;
            itsPane->SetSchedulePtActive(Point{day, hour},
                                         inBlock ? itsTarget : itsSnapshot->GetScheduleHour(hour, day));
        }
}
