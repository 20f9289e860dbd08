/*
 * Moves the start values of new charts between memory and the preference store. Two tables pair
 * the address of each long and Boolean value with its preference number, and both loading and
 * saving walk them, so an entry added to a table takes part in both. The one short value is in
 * neither table and needs its own line in each method.
 */
#include "CStripChartPaneDefaults.h"

#include "CTQPrefs.h"
#include "XPlatform.h"

namespace {

struct LongField {
    SInt32* value;
    SInt16 number;
};
struct BoolField {
    Boolean* value;
    SInt16 number;
};

using D = CStripChartPaneDefaults;
const LongField kLongs[] = {{&D::cDefaultVerticalUpperBound, D::kPrefVerticalUpperBound},
                            {&D::cDefaultVerticalLowerBound, D::kPrefVerticalLowerBound},
                            {&D::cDefaultTimeInterval, D::kPrefTimeInterval}};
const BoolField kBools[] = {{&D::cDefaultMaxAutoAdjust, D::kPrefMaxAutoAdjust},
                            {&D::cDefaultShowDate, D::kPrefShowDate},
                            {&D::cDefaultShowTime, D::kPrefShowTime},
                            {&D::cDefaultShowLegend, D::kPrefShowLegend},
                            {&D::cDefault24HourTime, D::kPref24HourTime},
                            {&D::cDefaultDayOfWeek, D::kPrefDayOfWeek},
                            {&D::cDefaultHiliteDataPoint, D::kPrefHiliteDataPoint}};

// A preference counts as found only when GetPref answers exactly the wanted size: 4 for a long, 2
// for the short, 1 for a Boolean. With any other answer the value in memory stays as it is. The
// size must not exceed the 4 bytes of the buffer.
Boolean Found(SInt16 number, SInt32 size) {
    UInt8 bytes[4];
    SInt32 length = size;
    return gPrefs->GetPref(number, bytes, &length) == size;
}

}  // namespace

void CStripChartPaneDefaults::LoadPrefSettings() {
    XAssert(gPrefs);
    for (const LongField& f : kLongs)
        if (Found(f.number, 4)) *f.value = gPrefs->GetPrefLong(f.number);
    for (const BoolField& f : kBools)
        if (Found(f.number, 1)) *f.value = gPrefs->GetPrefBoolean(f.number);
    if (Found(kPrefVerticalDivisions, 2)) cDefaultVerticalDivisions = gPrefs->GetPrefShort(kPrefVerticalDivisions);
}

void CStripChartPaneDefaults::SavePrefSettings() {
    XAssert(gPrefs);
    for (const LongField& f : kLongs) gPrefs->SetPrefLong(f.number, *f.value);
    for (const BoolField& f : kBools) gPrefs->SetPrefBoolean(f.number, *f.value);
    gPrefs->SetPrefShort(kPrefVerticalDivisions, cDefaultVerticalDivisions);
}
