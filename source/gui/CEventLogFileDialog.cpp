// The event log file dialog.
#include "CEventLogFileDialog.h"

#include <algorithm>
#include <cstring>

#include "CApplication.h"
#include "CButton.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CGenericDialog.h"
#include "CGenericICONPane.h"
#include "CPopUpControl.h"
#include "CWindow.h"
#include "UCloseTime.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// The items of a schedule page: its time fields and day pop-ups (0 where
// the page has fewer), its deletion check box and number, and the number
// shown while deletion is off.
struct LogSchedulePage {
    SInt16 ditl;
    // The index is the closing point: slot 0 goes with element 0 of itsCloseHour, itsCloseMinute
    // and itsCloseDay, slot 1 with element 1.
    SInt16 time[2];
    SInt16 day[2];
    SInt16 deleteItem, keepItem, keepShown;
};

// One row per schedule page lets loading, saving and checking share the same loops. A new page
// needs a row here, or LogSchedulePageToKeep stops on it.
const LogSchedulePage kLogSchedulePages[] = {
    {CEventLogFileDialog::kOnceADayPage, {CEventLogFileDialog::kDailyTimeItem, 0}, {0, 0},
     CEventLogFileDialog::kDailyDeleteItem, CEventLogFileDialog::kDailyKeepItem, CEventLogFileDialog::kDailyKeepShown},
    {CEventLogFileDialog::kTwiceADayPage,
     {CEventLogFileDialog::kTwiceDailyTime1Item, CEventLogFileDialog::kTwiceDailyTime2Item}, {0, 0},
     CEventLogFileDialog::kTwiceDailyDeleteItem, CEventLogFileDialog::kTwiceDailyKeepItem,
     CEventLogFileDialog::kDailyKeepShown},
    {CEventLogFileDialog::kOnceAWeekPage, {CEventLogFileDialog::kWeeklyTimeItem, 0},
     {CEventLogFileDialog::kWeeklyDayItem, 0}, CEventLogFileDialog::kWeeklyDeleteItem,
     CEventLogFileDialog::kWeeklyKeepItem, CEventLogFileDialog::kWeeklyKeepShown},
    {CEventLogFileDialog::kTwiceAWeekPage,
     {CEventLogFileDialog::kTwiceWeeklyTime1Item, CEventLogFileDialog::kTwiceWeeklyTime2Item},
     {CEventLogFileDialog::kTwiceWeeklyDay1Item, CEventLogFileDialog::kTwiceWeeklyDay2Item},
     CEventLogFileDialog::kTwiceWeeklyDeleteItem, CEventLogFileDialog::kTwiceWeeklyKeepItem,
     CEventLogFileDialog::kWeeklyKeepShown},
};

const LogSchedulePage* LogSchedulePageOf(SInt16 ditlID) {
    for (const LogSchedulePage& page : kLogSchedulePages)
        if (page.ditl == ditlID) return &page;
    return nullptr;
}

// The page an item list loads and saves: none for Never's, which holds
// only its text; an item list of no page is impossible.
const LogSchedulePage* LogSchedulePageToKeep(SInt16 ditlID) {
    if (ditlID == CEventLogFileDialog::kNeverPage) return nullptr;
    const LogSchedulePage* page = LogSchedulePageOf(ditlID);
    if (!page) XImpossible();
    return page;
}

// The editor resource whose four bytes are the creator in refCon.
Boolean findCreator(Handle h, void* refCon) {
    // The size is tested first, so the four bytes are read only from a resource that has them.
    return XGetHandleSize(h) == 4 &&
           GetBE32(reinterpret_cast<const unsigned char*>(*h)) == *static_cast<const OSType*>(refCon);
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and running

Boolean CEventLogFileDialog::ChooseEventLogFile(CEventLogFile* log) {
    XAssertText(log, "logFile");
    CEventLogFileDialog* dialog = New<CEventLogFileDialog>([](CEventLogFileDialog* d) {
        d->IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), 0, 0);
    });
    Boolean changed = FALSE;
    try {
        changed = dialog->TalkToUserReally(log);
    } catch (...) {
        dialog->Dispose();
        throw;
    }
    dialog->Dispose();
    return changed;
}

// The log belongs to this function until AddEventLog has returned, and to gEventLogList from then
// on. Cancelling disposes of it here.
CEventLogFile* CEventLogFileDialog::ChooseNewEventLogFile(const unsigned char* name, UInt32 flags) {
    CEventLogFile* log = New<CEventLogFile>([&](CEventLogFile* l) { l->IEventLogFile(name, flags); });
    Boolean added = FALSE;
    try {
        if (ChooseEventLogFile(log)) {
            gEventLogList->AddEventLog(log);
            added = TRUE;
        }
    } catch (...) {
        // If AddEventLog itself throws, added is still FALSE and the log is dropped.
        if (!added) log->Dispose();
        throw;
    }
    if (added) return log;
    log->Dispose();
    return nullptr;
}

void CEventLogFileDialog::InitTextParams() {
    CMultiOptionDialog::InitTextParams();
    itsStatTextFont = itsEditTextFont = kTextFont;
    itsStatTextSize = itsEditTextSize = kTextSize;
}

// Prepares the icon and the editor pop-up, loads the log into the dialog, runs it, and saves only
// on OK. The pop-up must be filled before LoadLogFile, which selects an editor in it by name.
Boolean CEventLogFileDialog::TalkToUserReally(CEventLogFile* log) {
    XAssertText(log, "logFile");
    // Validate passes this log to EqualNameCount so that a log's own name isn't taken for a
    // duplicate.
    itsLogFile = log;
    auto* icon = dynamic_cast<CGenericICONPane*>(Item(kIconItem));
    XAssertText(icon, "(iconPane) && INSTANCEOF(iconPane, CGenericICONPane)");
    icon->UpdateIcon(kIconID);
    auto* editors = dynamic_cast<CPopUpControl*>(Item(kEditorItem));
    XAssertText(editors, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    editors->RemoveItems(0);
    editors->AddResMenu(kEditorResType);
    LoadLogFile(log);
    if (!TalkToUser(FALSE)) return FALSE;
    SaveLogFile(log);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The log

void CEventLogFileDialog::LoadLogFile(CEventLogFile* log) {
    SetItemText(kNameItem, log->GetNamePtr());

    itsCreator = log->GetCreatorCode();
    Str255 editor;
    FindCreatorName(itsCreator, editor);
    if (GetMaxPopupItem(kEditorItem) > 0) {
        // The first item is the fallback for a creator that no editor resource holds; a name that
        // was found then replaces it. An empty pop-up is left alone.
        SetItemPopup(kEditorItem, 1);
        if (editor[0] > 0) SetItemPopupStr(kEditorItem, editor, 1);
    }

    // An interval of 0 means the log has none, so its items are hidden and the space closed up:
    // the buttons move up by kNoIntervalShrink and the window loses the same height, a content 300
    // high becoming 276.
    if (log->GetUpdateInterval() == 0) {
        SetItemVisible(kIntervalItem, FALSE);
        SetItemVisible(kIntervalLabelItem, FALSE);
        // OK and Cancel by their commands: their item numbers are the
        // item list's business.
        for (SInt32 cmd : {SInt32(cmdOK), SInt32(cmdCancel)})
            if (CButton* button = GetGenericDialog()->FindButton(cmd)) button->Offset(0, -kNoIntervalShrink, FALSE);
        LongRect content;
        itsWindow->GetInterior(&content);
        itsWindow->ChangeSize(SInt16(content.right - content.left),
                              SInt16(content.bottom - content.top - kNoIntervalShrink), FALSE);
    } else {
        SInt16 item = 0;
        if (!UResource::TCLMenuValueToItem(kIntervalMenu, SInt32(log->GetUpdateInterval()), &item)) item = 0;
        // Stays 0 when the menu lacks the stored interval, although the pop-up then shows item 1.
        // SaveLogFile tells the two cases apart by this field.
        itsLoadedInterval = item;
        SetItemPopup(kIntervalItem, item > 0 ? item : 1);
    }

    // Both points are loaded whatever the schedule, so changing from a once page to a twice page
    // shows the log's stored second time.
    for (SInt16 point = 0; point < 2; ++point) {
        UInt8 hour = 0, minute = 0, day = 1;
        log->GetCloseTime(point, &hour, &minute);
        log->GetCloseDayOfWeek(point, &day);
        // Stored settings are outside input: a time or day that is none
        // shows as midnight or Sunday rather than reaching an assertion.
        const Boolean isTime = UCloseTime::IsTimeOfDay(hour, minute);
        itsCloseHour[point] = isTime ? hour : 0;
        itsCloseMinute[point] = isTime ? minute : 0;
        itsCloseDay[point] = day >= 1 && day <= 7 ? day : 1;
    }
    itsKeepCount = log->GetKeepLastCount();

    SInt16 category = kNever;
    itsKeepSchedule = FALSE;
    if (log->IsCloseEnabled()) {
        // The count per day is tested before the count per week, so a log with 1 per day and 2 per
        // week shows as Once a Day. An enabled log with 0 per day and 3 per week matches no page:
        // it shows as Never, and itsKeepSchedule protects its setting.
        if (log->GetClosePerDay() == 1)
            category = kOnceADay;
        else if (log->GetClosePerDay() == 2)
            category = kTwiceADay;
        else if (log->GetClosePerWeek() == 1)
            category = kOnceAWeek;
        else if (log->GetClosePerWeek() == 2)
            category = kTwiceAWeek;
        else
            itsKeepSchedule = TRUE;
    }
    // Comes last because LoadSpecificDITL fills a page from the fields set above.
    SetCategoryID(category);
}

// The name, editor and interval are read from their items, but the schedule's times, days and
// count come from the fields, which SaveSpecificDITL must have brought up to date from the page.
void CEventLogFileDialog::SaveLogFile(CEventLogFile* log) {
    Str255 name;
    GetItemText(kNameItem, name);
    log->SetName(name);

    Str255 editor = {0};
    GetItemPopupStr(kEditorItem, editor);
    OSType creator = kDefaultCreator;
    FindCreatorType(editor, &creator);
    log->SetCreatorCode(creator, TRUE);

    if (log->GetUpdateInterval() != 0) {
        const SInt16 item = GetItemPopup(kIntervalItem);
        SInt32 seconds = 0;
        // When the loaded interval wasn't in the menu, item 1 counts as untouched and nothing is
        // written; any other item is a real choice. When it was in the menu, whatever item is
        // shown is stored.
        if ((itsLoadedInterval > 0 || item != 1) && UResource::TCLMenuItemToValue(kIntervalMenu, item, &seconds) &&
            seconds > 0)
            log->SetUpdateInterval(UInt32(seconds));
    }

    // A kept schedule leaves the enabled flag and both counts of the log alone. The times, days
    // and number of files below are written all the same.
    if (!itsKeepSchedule) {
        switch (GetCategoryID()) {
            case kOnceADay:
            case kTwiceADay:
                log->SetCloseEnabled(TRUE);
                log->SetClosePerDay(UInt8(GetCategoryID() == kOnceADay ? 1 : 2));
                break;
            case kOnceAWeek:
            case kTwiceAWeek:
                log->SetCloseEnabled(TRUE);
                log->SetClosePerWeek(UInt8(GetCategoryID() == kOnceAWeek ? 1 : 2));
                break;
            default:
                log->SetCloseEnabled(FALSE);
                break;
        }
    }
    // Points that the chosen schedule doesn't use are written too, with the values they were
    // loaded with or last given on a page.
    for (SInt16 point = 0; point < 2; ++point) {
        log->SetCloseTime(point, UInt8(itsCloseHour[point]), UInt8(itsCloseMinute[point]));
        log->SetCloseDayOfWeek(point, UInt8(itsCloseDay[point]));
    }
    log->SetKeepLastCount(itsKeepCount);
    // Must follow all the setters, so that the log acts on the complete new settings.
    log->UpdateLogFile();
}

// ---------------------------------------------------------------------------
// Pages

void CEventLogFileDialog::LoadSpecificDITL(SInt16 ditlID) {
    const LogSchedulePage* page = LogSchedulePageToKeep(ditlID);
    if (!page) return;
    for (int point = 0; point < 2; ++point) {
        if (page->time[point] != 0) {
            Str255 text;
            HourMinuteToString(itsCloseHour[point], itsCloseMinute[point], text);
            SetItemText(page->time[point], text);
        }
        if (page->day[point] != 0) SetItemPopup(page->day[point], SInt16(itsCloseDay[point]));
    }
    // The count kKeepAll stands for deletion being off. On a weekly page it shows a clear box and
    // 12, while a count of 5 shows a checked box and 5.
    const Boolean deleting = itsKeepCount != CEventLogFile::kKeepAll;
    SetItemCheckbox(page->deleteItem, deleting);
    SetItemNumericText(page->keepItem, deleting ? SInt32(itsKeepCount) : SInt32(page->keepShown));
}

// The reverse of LoadSpecificDITL: it moves the page's items into the fields, where they outlast
// the page and wait for SaveLogFile.
void CEventLogFileDialog::SaveSpecificDITL(SInt16 ditlID) {
    const LogSchedulePage* page = LogSchedulePageToKeep(ditlID);
    if (!page) return;
    for (int point = 0; point < 2; ++point) {
        if (page->time[point] != 0) {
            Str255 text;
            GetItemText(page->time[point], text);
            int hour = itsCloseHour[point], minute = itsCloseMinute[point];
            // A text that can't be read leaves the point's earlier time in place; "1:30 PM" stores
            // 13 and 30.
            if (StringToHourMinute(text, &hour, &minute)) {
                itsCloseHour[point] = hour;
                itsCloseMinute[point] = minute;
            }
        }
        if (page->day[point] != 0) itsCloseDay[point] = GetItemPopup(page->day[point]);
    }
    // With the box clear the number beside it is ignored, so the 7 or 12 shown as a suggestion is
    // never saved as a count.
    itsKeepCount = GetItemCheckbox(page->deleteItem) ? UInt16(GetItemNumericText(page->keepItem))
                                                     : UInt16(CEventLogFile::kKeepAll);
}

Boolean CEventLogFileDialog::CheckTimes() {
    // Uses the plain lookup, not LogSchedulePageToKeep: an item list without a row, such as
    // Never's, has no times to check and passes.
    const LogSchedulePage* page = LogSchedulePageOf(GetDITLid());
    if (!page) return TRUE;
    for (SInt16 item : page->time) {
        if (item == 0) continue;
        Str255 text;
        GetItemText(item, text);
        int hour = 0, minute = 0;
        if (StringToHourMinute(text, &hour, &minute)) continue;
        // The alert quotes the text as typed, and its field is then selected for correction. Later
        // fields wait until this one reads as a time.
        UStandardAlert::SetAlertStrings(text);
        UStandardAlert::ResourceAlert(0, kTimeAlert);
        SelectTextField(item);
        return FALSE;
    }
    return TRUE;
}

// A time that is none keeps its page as a field out of range does.
void CEventLogFileDialog::UpdateDITL() {
    // Opening the dialog gets here with no page up yet. There is nothing to check then, and
    // itsKeepSchedule must survive, or merely opening and confirming would lose a schedule that
    // has no page.
    if (GetDITLid() > 0) {
        if (!CheckTimes()) {
            // The pop-up already shows the new choice while the old page stays, so it is set back
            // to match that page.
            GetCategoryControl()->SetValue(itsPreviousPopupItem);
            return;
        }
        // A schedule chosen, even the one shown at first, replaces one the
        // dialog has no page for.
        itsKeepSchedule = FALSE;
    }
    CMultiOptionDialog::UpdateDITL();
}

// Checks the base class's rules, then the name, then the times of the page shown. At most one
// alert comes from the name tests.
Boolean CEventLogFileDialog::Validate() {
    if (!CMultiOptionDialog::Validate()) return FALSE;
    Str255 name;
    GetItemText(kNameItem, name);
    SInt16 alert = 0;
    // The order decides the message: an empty name is reported as missing before it can reach the
    // duplicate or legality tests. The duplicate test is skipped while there is no log list.
    if (name[0] == 0)
        alert = kAlertNameMissing;
    else if (gEventLogList && gEventLogList->EqualNameCount(name, itsLogFile) > 0)
        alert = kAlertNameExists;
    else if (!CEventLogFile::IsLegalName(name))
        alert = kAlertNameIllegal;
    if (alert != 0) {
        UStandardAlert::SetAlertStrings(name);
        UStandardAlert::ResourceAlert(0, alert);
        SelectTextField(kNameItem);
        return FALSE;
    }
    return CheckTimes();
}

// ---------------------------------------------------------------------------
// Times and editors

void CEventLogFileDialog::HourMinuteToString(int hour, int minute, unsigned char* text) {
    // Callers must pass a valid time; LoadLogFile meets this by turning a stored time that is none
    // into 0:00. For example, 13 and 5 give "1:05 PM".
    XAssertText(hour >= 0 && hour <= 23, "hour >= 0 && hour <= 23");
    XAssertText(minute >= 0 && minute <= 59, "minute >= 0 && minute <= 59");
    const std::string shown = UCloseTime::Text12(hour, minute);
    UString::CtoPcopy(shown.c_str(), SInt32(shown.size()), text);
}

Boolean CEventLogFileDialog::StringToHourMinute(const unsigned char* text, int* hour, int* minute) {
    // Reading into locals keeps the caller's values intact on failure, which SaveSpecificDITL
    // relies on.
    UInt8 h = 0, m = 0;
    if (!UCloseTime::ReadTyped(UString::PToStd(text), &h, &m)) return FALSE;
    *hour = h;
    *minute = m;
    return TRUE;
}

void CEventLogFileDialog::FindCreatorName(OSType creator, unsigned char* name) {
    name[0] = 0;
    Handle h = UResource::FindAppResource1(kEditorResType, findCreator, &creator);
    // A resource whose name can't be looked up counts as not found, and the answer is the empty
    // name that LoadLogFile tests for.
    if (h && UResource::LookupResourceName(h, name) != 0) name[0] = 0;
}

void CEventLogFileDialog::FindCreatorType(const unsigned char* name, OSType* creator) {
    *creator = kDefaultCreator;
    if (name[0] == 0) return;
    Handle h = UResource::GetResourceByName(kEditorResType, name);
    // Only a resource of exactly four bytes is read, in the same byte order that findCreator uses,
    // so the two lookups agree on a creator.
    if (h && XGetHandleSize(h) == 4) *creator = GetBE32(reinterpret_cast<const unsigned char*>(*h));
}
