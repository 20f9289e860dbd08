// The settings a new strip chart starts with. Class-wide values kept in
// preferences 1044 to 1054 (upper bound, lower bound, automatic maximum,
// divisions, date, time, legend, 24-hour time, day of week, highlighted
// points, seconds between time ticks); whether the title shows is not kept.
// Loading takes only the preferences that are found, so a store without
// them leaves the start values. Main thread only.
#pragma once

#include "XTypes.h"

class CStripChartPaneDefaults {
public:
    enum : SInt16 {
        kPrefVerticalUpperBound = 1044,
        kPrefVerticalLowerBound,
        kPrefMaxAutoAdjust,
        kPrefVerticalDivisions,
        kPrefShowDate,
        kPrefShowTime,
        kPrefShowLegend,
        kPref24HourTime,
        kPrefDayOfWeek,
        kPrefHiliteDataPoint,
        kPrefTimeInterval
    };

    static inline SInt32 cDefaultVerticalUpperBound = 100;
    static inline SInt32 cDefaultVerticalLowerBound = 0;
    static inline Boolean cDefaultMaxAutoAdjust = TRUE;
    static inline SInt16 cDefaultVerticalDivisions = 3;
    static inline Boolean cDefaultShowDate = TRUE;
    static inline Boolean cDefaultShowTime = TRUE;
    static inline Boolean cDefaultShowLegend = TRUE;
    static inline Boolean cDefault24HourTime = TRUE;
    static inline Boolean cDefaultDayOfWeek = FALSE;
    static inline Boolean cDefaultHiliteDataPoint = TRUE;
    static inline SInt32 cDefaultTimeInterval = 60;
    static inline Boolean cDefaultShowTitle = FALSE;

    // Both need the preference store (gPrefs).
    static void LoadPrefSettings();
    static void SavePrefSettings();
};
