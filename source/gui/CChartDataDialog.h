// The data set dialog (template 531, "Edit Legend Color & Text"): the
// colour of a chart's data set (item 1, a swatch whose click opens the
// colour picker), its line width (item 7, pop-up menu 522: 1 to 3 pixels)
// and its title in the chart (item 2), all in font 3 at size 9.
// ChooseChartDataOptions starts from the values given and, confirmed
// (OK), writes the three back and answers TRUE; anything else changes
// nothing. The data set's file must be given (assertion "file"); the
// window system here has no proxy icons, so the window does not show it.
#pragma once

#include "CGenericDLOGDirector.h"

class XFile;

class CChartDataDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 531, kColorItem = 1, kTitleItem = 2, kStyleItem = 7, kTextFont = 3, kTextSize = 9 };
    enum : SInt16 { kMinStyle = 1, kMaxStyle = 3 };

    static Boolean ChooseChartDataOptions(RGBColor* color, SInt16* style, unsigned char* title, XFile* file);
    virtual Boolean TalkToUser(RGBColor* color, SInt16* style, unsigned char* title);
    void InitTextParams() override;

protected:
    ~CChartDataDialog() override = default;
};
