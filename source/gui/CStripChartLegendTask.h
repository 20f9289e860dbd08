// A press on an entry of a chart's legend. Let go on the entry, the data
// set is shown or hidden; let go elsewhere, nothing changes. A double
// click shows or hides every data set of the chart, as the first click
// left the entry pressed twice: all on, or all off. A press on the colour
// box that moves the drag distance drags the data set instead (flavour
// 'SDat': its registry number, 4 bytes high byte first, for this
// program's other charts only), with the box's outline; another chart
// window takes it (the reader this installs for chart frames), the one it
// came from does not.
//
// For a drop outside the program (a file manager copies it into the
// folder it shows) the drag also promises the data set as a text file
// (flavour 'path', which leaves the program as a file URL): written only
// when a receiver asks for it, one line a point, date, time and value
// separated by tabs, into a folder of its own in the program's temporary
// folder under the set's title in this chart (Mac Roman made UTF-8), cut
// to 31 characters. A title that is empty, "." or "..", or holds "/" or a
// NUL, promises no file. The next drag removes the previous drag's file.
// A drop on the trash is not known here: it removes nothing.
#pragma once

#include <string>

#include "CMouseTask.h"
#include "XGeometry.h"

class CStripChartLegendPane;

class CStripChartLegendTask : public CMouseTask {
public:
    enum : SInt16 { kName = 1 };
    static constexpr OSType kDataSetFlavor = FourCC("SDat");
    void IStripChartLegendTask(CStripChartLegendPane* legend, SInt32 n);
    // The legends of this program track their presses with this task.
    static void InstallForCharts();
    // The press on entry n at where (drawing coordinates), tracked.
    static void TrackLegendClick(CStripChartLegendPane* legend, SInt32 n, Point where, SInt16 modifiers);

    // The drag of entry n's data set; TRUE when a window took it.
    static Boolean DragLegendBox(CStripChartLegendPane* legend, SInt32 n, const Rect* box);
    // The file of entry n's data set written for its drag: its full path,
    // empty when its title names no file.
    static std::string WriteDataSetFile(CStripChartLegendPane* legend, SInt32 n);

    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

protected:
    ~CStripChartLegendTask() override = default;

private:
    CStripChartLegendPane* itsLegend = nullptr;
    SInt32 itsEntry = 0;
};
