// The grid in which the user paints the hours of the week a notification
// recipient may be told of events: seven rows (Sunday to Saturday) by
// twenty-four columns (hours), each cell on ("Active Hours") or off
// ("Inactive Hours"). A dialog item names it; the dialog gives it the
// recipient's schedule (SetSelection) and copies it back from
// GetSelection on OK.
//
// Schedule points: v the day (0 Sunday to 6 Saturday), h the hour (0 to
// 23). Pane points are frame points less the frame's top-left.
//
// A press in the grid starts a drag (CSchedulePaneTask): the pressed cell
// flips, and the block from it to the mouse takes the same value while
// every other cell shows its value from before the drag, so the block
// follows the mouse. With the Command key (Ctrl) held the drag paints:
// only the cells passed over change. A double click on a legend box turns
// every cell on ("Active Hours") or off ("Inactive Hours").
#pragma once

#include "CGenericDlogBorder.h"
#include "CMouseTask.h"
#include "XTypes.h"

class CWeeklySchedule;

class CSchedulePane : public CGenericDlogBorder {
public:
    enum : SInt16 {
        kHourWidth = 8,
        kDayHeight = 16,
        kGridTop = 28,
        kGridLeft = 34,
        kGridBottom = kGridTop + 7 * kDayHeight,
        kGridRight = kGridLeft + 24 * kHourWidth,
        kGridCursor = 3,
        kDayNamesID = 310
    };

    // Made by its name for a dialog item.
    static void RegisterClass();

    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    void Dispose() override;

    // Copies the schedule into the pane's own and redraws.
    void SetSelection(const CWeeklySchedule* schedule);
    // The pane's own schedule; callers copy from it.
    CWeeklySchedule* GetSelection() const { return itsSchedule; }

    void DoClick(Point hitPt, SInt16 modifierKeys, UInt32 when) override;
    void AdjustCursor(Point where, RgnHandle mouseRgn) override;
    void Draw(Rect* area) override;

    Boolean IsSchedulePtActive(Point pt) const;
    void SetSchedulePt(Point pt, Boolean active);
    // Sets the cell and redraws it, only when its value changes.
    void SetSchedulePtActive(Point pt, Boolean active);
    void SetEntireSchedule(Boolean active);
    // The cell's rectangle, pane points, inside the grid's lines.
    static void SchedulePtToGridRect(Point pt, Rect* r);
    // The cell under a pane point, clamped into the grid: whether the
    // point lies in the grid.
    static Boolean PanePtToSchedulePt(Point panePt, Point* schedulePt);
    Boolean LongPtToSchedulePt(const LongPt* framePt, Point* schedulePt) const;
    void DrawScheduleGridRect(Point pt, Boolean active);

    static const Rect kActiveLegend, kInactiveLegend;

protected:
    ~CSchedulePane() override = default;

    void InitScheduleBox();
    void DrawBoxColor();
    void DrawHourVertBars();
    void DrawDayHorizBars();
    void DrawHourLabels();
    void DrawDayLabels();
    void DrawLegend();
    // A pane rectangle moved to frame coordinates.
    Rect ToFrame(const Rect& r) const;

    CWeeklySchedule* itsSchedule = nullptr;
    Boolean itsCursorLoaded = FALSE;
};

// One drag in the grid of a schedule pane.
class CSchedulePaneTask : public CMouseTask {
public:
    void ISchedulePaneTask(CSchedulePane* pane, Boolean paintMode);
    void Dispose() override;

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    // The block between the two cells, both included, takes the drag's
    // value; every other cell goes back to its value before the drag.
    void SelectTimeBlock(Point anchor, Point current);

protected:
    ~CSchedulePaneTask() override = default;

    CSchedulePane* itsPane = nullptr;
    CWeeklySchedule* itsSnapshot = nullptr;
    Point itsAnchor = {0, 0};
    Boolean itsTarget = FALSE;
    Boolean itsPaintMode = FALSE;
    Boolean itsInGrid = FALSE;
};
