// The device thresholds of a map (paged dialog 1300): a "Device Status:"
// pop-up (item 4, menu 142) chooses the page, the small arrows (item 5)
// step to the previous and the next status without wrapping, and each
// page holds one number of the map's threshold record:
//   1 Down    (item list 1301) item 102  lost packets before a device is
//             down, 1 to 10
//   2 Alarm   (item list 1302) item 202  interface errors per minute for
//             an alarm, 0 to 30000
//   3 Warning (item list 1303) item 302  the same for a warning
// An out-of-range number keeps its page and OK (its field says why).
//
// ChooseThresholds edits a copy of the record and writes it back only on
// OK (TRUE). A record of another version than 1 is not opened: a stop
// alert (list 1300, ^0 the version) says so and the answer is FALSE.
// Assertions (source/gui/CThresholdDialog): "settings",
// "(miniArrows) && INSTANCEOF(miniArrows, CMiniArrowPane)",
// "_IMPOSSIBLE_" for a page of another item list.
#pragma once

#include "CInternet.h"
#include "CMultiOptionDialog.h"

class CThresholdDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1300, kVersionAlert = 1300 };
    enum : SInt16 { kDownPage = 1301, kAlarmPage = 1302, kWarningPage = 1303 };
    enum : SInt16 { kArrowsItem = 5, kLostPacketsItem = 102, kAlarmErrorsItem = 202, kWarningErrorsItem = 302 };
    enum : SInt16 { kOKItem = 1, kCancelItem = 2 };
    enum : SInt16 { kStopAlertKind = 0 };

    static Boolean ChooseThresholds(InterThreshSettings* settings);

    virtual Boolean TalkToUserReally(InterThreshSettings* settings);
    virtual void LoadDownDITL();
    virtual void LoadAlarmDITL();
    virtual void LoadWarningDITL();
    virtual void SaveDownDITL();
    virtual void SaveAlarmDITL();
    virtual void SaveWarningDITL();
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

protected:
    ~CThresholdDialog() override = default;

    InterThreshSettings itsSettings = {kInternetThreshVersion, 0, 0, 0};
};
