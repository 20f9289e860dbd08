// The data set dialog of a chart.
#include "CChartDataDialog.h"

#include <algorithm>

#include "UChooseDialog.h"
#include "XFile.h"
#include "XPlatform.h"

// Each pointer must be given, but file is just checked: the dialog itself works on the other
// three.
Boolean CChartDataDialog::ChooseChartDataOptions(RGBColor* color, SInt16* style, unsigned char* title, XFile* file) {
    XAssertText(file, "file");
    XAssertText(color, "color");
    XAssertText(style, "style");
    XAssertText(title, "title");
    return UChooseDialog::Run<CChartDataDialog>(
        kDialogID, [&](CChartDataDialog* d) { return d->TalkToUser(color, style, title); });
}

void CChartDataDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

Boolean CChartDataDialog::TalkToUser(RGBColor* color, SInt16* style, unsigned char* title) {
    SetItemColor(kColorItem, color);
    // A style outside the menu's range opens at the nearest item: 0 shows as 1 and 7 as 3. The
    // caller's value is replaced only after OK.
    SetItemPopup(kStyleItem, std::clamp<SInt16>(*style, kMinStyle, kMaxStyle));
    SetItemText(kTitleItem, title);
    // Leaving here, before the first write to the caller's variables, is what makes cancelling
    // change nothing.
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;
    GetItemText(kTitleItem, title);
    GetItemColor(kColorItem, color);
    *style = GetItemPopup(kStyleItem);
    return TRUE;
}
