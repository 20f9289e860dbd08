// The settings of one event log (paged dialog 1800): its name (item 1, at
// most 15 characters, shown before "<date>.txt"), the text editor that
// opens its files (item 2, the names of the 'TXTs' resources, each holding
// the editor's four-byte creator code), the update interval of a chart log
// (item 12, menu 150 whose seconds are the value table 'MENu' 150; hidden
// for every other log, whose dialog is then 24 pixels shorter), and when
// it starts a new file (item 4, menu 145), one page per schedule:
//   1 Never         (item list 1801) only a text
//   2 Once a Day    (1802) 204 the time, 201 delete old files, 202 days
//   3 Twice a Day   (1803) 301 and 302 the times, 305 delete, 306 days
//   4 Once a Week   (1804) 401 the day (menu 146), 403 the time, 404
//                   delete, 405 weeks
//   5 Twice a Week  (1805) 501 and 504 the days, 503 and 506 the times,
//                   507 delete, 508 weeks
// Times show as "H:MM AM|PM" and are read as UCloseTime's typed form: a
// time that is none ("25:00", "7:75") is refused with a stop alert (list
// 1800, ^0 the text) and keeps its page and OK. Deletion off keeps the
// count 0xFFFF (never) and shows 7 days or 12 weeks; on, the count is
// the number, 1 to 65534.
//
// The name is refused by OK with stop alerts: empty (list 1036), the name
// of another log of gEventLogList (1035, ^0 the name), or no legal log
// name ("/" in it, "." or "..": 1037). ChooseEventLogFile changes the log
// only on OK (TRUE), and then through UpdateLogFile, which reopens a
// logging log's file when a setting changed. A schedule the dialog has no
// page for shows as Never and is kept unless a schedule is chosen; an
// interval not in menu 150 shows as its first item and is kept unless
// another is chosen.
//
// Assertions (source/gui/CEventLogFileDialog): "logFile", "_IMPOSSIBLE_"
// for a page of another item list, and the item kinds: "(iconPane) &&
// INSTANCEOF(iconPane, CGenericICONPane)", "(popup) && INSTANCEOF(popup,
// CPopUpControl)".
#pragma once

#include <string>

#include "CMultiOptionDialog.h"

class CEventLogFile;

class CEventLogFileDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1800, kTimeAlert = 1800 };
    enum : SInt16 {
        kAlertNameExists = 1035,
        kAlertNameMissing = 1036,
        kAlertNameIllegal = 1037
    };
    enum : SInt16 {
        kNeverPage = 1801,
        kOnceADayPage = 1802,
        kTwiceADayPage = 1803,
        kOnceAWeekPage = 1804,
        kTwiceAWeekPage = 1805
    };
    enum : SInt16 {
        kNameItem = 1,
        kEditorItem = 2,
        kScheduleItem = 4,
        kIconItem = 11,
        kIntervalItem = 12,
        kIntervalLabelItem = 13,
        kOKItem = 14,
        kCancelItem = 15
    };
    enum : SInt16 {
        kDailyTimeItem = 204, kDailyDeleteItem = 201, kDailyKeepItem = 202,
        kTwiceDailyTime1Item = 301, kTwiceDailyTime2Item = 302, kTwiceDailyDeleteItem = 305,
        kTwiceDailyKeepItem = 306,
        kWeeklyDayItem = 401, kWeeklyTimeItem = 403, kWeeklyDeleteItem = 404, kWeeklyKeepItem = 405,
        kTwiceWeeklyDay1Item = 501, kTwiceWeeklyTime1Item = 503, kTwiceWeeklyDay2Item = 504,
        kTwiceWeeklyTime2Item = 506, kTwiceWeeklyDeleteItem = 507, kTwiceWeeklyKeepItem = 508
    };
    enum : SInt16 { kNever = 1, kOnceADay, kTwiceADay, kOnceAWeek, kTwiceAWeek };
    enum : SInt16 { kIntervalMenu = 150, kIconID = 5100, kTextFont = 3, kTextSize = 9, kNoIntervalShrink = 24 };
    enum : SInt16 { kDailyKeepShown = 7, kWeeklyKeepShown = 12 };
    static constexpr OSType kDefaultCreator = FourCC("R*ch");
    static constexpr ResType kEditorResType = FourCC("TXTs");

    static Boolean ChooseEventLogFile(CEventLogFile* log);
    // A new log of that name and flags offered in the dialog: accepted, it
    // joins gEventLogList (which owns it) and is the answer; cancelled, it
    // is dropped and the answer is NULL.
    static CEventLogFile* ChooseNewEventLogFile(const unsigned char* name, UInt32 flags);

    virtual Boolean TalkToUserReally(CEventLogFile* log);
    void InitTextParams() override;
    Boolean Validate() override;
    void UpdateDITL() override;
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

    // "H:MM AM" / "H:MM PM"; hour 0 to 23, minute 0 to 59.
    static void HourMinuteToString(int hour, int minute, unsigned char* text);
    // FALSE (hour and minute kept) for a text that is no time of day.
    static Boolean StringToHourMinute(const unsigned char* text, int* hour, int* minute);
    // The first editor of that creator, or an empty name.
    static void FindCreatorName(OSType creator, unsigned char* name);
    // The creator of the editor of that name; the default creator for an
    // unknown name or one whose resource is not four bytes.
    static void FindCreatorType(const unsigned char* name, OSType* creator);

protected:
    ~CEventLogFileDialog() override = default;

    void LoadLogFile(CEventLogFile* log);
    void SaveLogFile(CEventLogFile* log);
    // Each time field of the page shown reads as a time; the first that
    // does not is selected after its alert.
    Boolean CheckTimes();

    CEventLogFile* itsLogFile = nullptr;
    OSType itsCreator = kDefaultCreator;
    SInt32 itsCloseHour[2] = {0, 0};
    SInt32 itsCloseMinute[2] = {0, 0};
    SInt32 itsCloseDay[2] = {1, 1};
    UInt16 itsKeepCount = 0xFFFF;
    // A schedule the pop-up cannot show is kept until a page is chosen;
    // an interval menu 150 lacks (0 here) until another item is.
    Boolean itsKeepSchedule = FALSE;
    SInt16 itsLoadedInterval = 0;
};
