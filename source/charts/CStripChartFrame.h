// The pane that holds a strip chart: the chart pane (the plot, its
// panorama), the legend pane above it, the value labels at its left and
// the frame around the plot. In the daemon it stands without an enclosure
// or window and keeps the chart's title itself.
//
// Pictures: SavePicture draws the chart into a new surface left in
// gXGraphics (the caller frees it and puts its own back). The request's
// width and height are at most kMaxPictureSide (larger values are cut to
// it before the 16-bit sizes are taken), and 580 and 300 when 0 or less.
// The surface is that size grown by the offsets of the frame's subviews.
// An end time of 0 is the chart's newest time; an end time before the
// chart's first page shows the first page.
//
// Paging (web chart pages): with w = (width when positive, else 580) -
// axis width - 5 pixels and s its seconds, the first page ends at the
// start + s, the next and previous pages s later or earlier (never before
// the start + s), the last at the newest time. Main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "CScrollPane.h"
#include "XDateTime.h"

class CStripChartData;
class CStripChartLegendPane;
class CStripChartPane;

class CStripChartFrame : public CScrollPane {
public:
    enum : SInt16 { kDefaultPictWidth = 580, kDefaultPictHeight = 300, kMaxPictureSide = 4096 };
    struct PictParams {
        SInt16 width = 0;
        SInt16 height = 0;
        XDateTime endTime;
        Boolean showTitle = TRUE;
    };

    void IStripChartFrame(CView* enclosure, CBureaucrat* supervisor);

    CStripChartPane* GetChart() const;
    CStripChartLegendPane* GetLegend() const { return itsLegend; }
    void GetTitle(unsigned char* title) const;
    void SetTitle(const unsigned char* title);
    SInt16 GetAxisWidth() const { return itsAxisWidth; }
    Boolean IsPrintingToPicture() const { return itsPictureMode != 0; }

    Boolean HasDataSet(CStripChartData* data);
    void AddDataSet(CStripChartData* data);
    void RmvDataSet(CStripChartData* data);
    SInt32 GetDataSetCount();
    Boolean HasDataPoints();
    void ScrollToEnd();

    void Recalibrate();
    // In a window: the horizontal scroll bar and the size box, and the
    // placards left of the bar (options first), each 17 x 16. The plot
    // then ends above the bar, and scrolls by it as by a drag. Without
    // the window system's parts (the daemon) the frame stays as it is.
    void AddWindowParts(CPane* optionsPlacard, CPane* timescalePlacard);
    // Before the frame leaves its window: the bar, the size box and the
    // placards go.
    void DisposeWindowParts();
    void CalcAxisWidth();
    void GetInterior(LongRect* interior) override;
    void GetChartRect(LongRect* rect);
    void ChangeSize(const Rect* delta, Boolean redraw) override;
    void Draw(Rect* area) override;

    // Returns NULL: the picture is gXGraphics. params may be NULL; its
    // width and height are written back as used.
    void* SavePicture(PictParams* params);
    void SetupPrintToPictView(PictParams* params);
    void RestoreDisplayView();

    // "width", "height", "endtime" and "showtitle" of a query.
    static void ObtainChartPictParams(std::string_view query, PictParams* params);

    XDateTime GetChartLastEndTime(SInt32 width);
    XDateTime GetChartFirstEndTime(SInt32 width);
    XDateTime GetChartNextEndTime(XDateTime end, SInt32 width);
    XDateTime GetChartPrevEndTime(XDateTime end, SInt32 width);

    // Dropped legend data: the registry number of a data set, 4 bytes
    // high byte first. True when it named a live set this chart did not
    // have, which is then added; more or fewer bytes or an unknown number
    // change nothing.
    Boolean AcceptDroppedDataSet(const void* bytes, SInt32 length);
    // The drag data of the chart's data set n.
    void GetDataSetDragData(SInt32 n, UInt8 bytes[4]);
    // Drops of legend entries. The program with chart windows reads a
    // drag (SetDropReader): the bytes of the legend flavour of its item 1,
    // at most capacity of them, and their count; -1 when the drag has
    // none or is over the window it started in. Without a reader (the
    // daemon) nothing is taken.
    using DropReader = SInt32 (*)(DragReference drag, UInt8* bytes, SInt32 capacity);
    static DropReader SetDropReader(DropReader reader);
    Boolean DragWillAccept(DragReference drag) override;
    // While a drag it would take is over it: a 2-pixel frame inverted just
    // inside the frame, above the scroll bar's 15 pixels; leaving inverts
    // it back.
    void DragMouseEnter(DragReference drag) override;
    void DragMouseLeave(DragReference drag) override;
    // The data set the drop names is added when the chart lacks it.
    Boolean DragDropped(DragReference drag) override;

    // The name a new chart log is offered under: "Untitled Chart", made
    // unique in the event log list.
    static void ProposeChartLogName(unsigned char* name);
    // The daemon makes the unique name a chart log would get and a chart
    // log of that name, which it disposes at once: no log is added.
    void EditChartLogFile(unsigned char* name);

protected:
    ~CStripChartFrame() override = default;

private:
    void DrawChartFrame(const Rect* area);
    void DrawChartLabels();
    void InvertDropFrame();
    SInt32 PageSeconds(SInt32 width);

    SInt16 itsAxisWidth = 0;
    CStripChartLegendPane* itsLegend = nullptr;
    SInt32 itsPictureMode = 0;
    Str255 itsTitle = {0};
    Boolean itsDropFrameShown = FALSE;
    static inline DropReader cDropReader = nullptr;
    // The visible panes other than the chart and legend, hidden while the
    // frame is laid out for a picture.
    std::vector<CView*> itsHiddenForPicture;
};
