// The device thresholds dialog.
#include "CThresholdDialog.h"

#include "CApplication.h"
#include "CGenericDLOGPane.h"
#include "CMiniArrowPane.h"
#include "UStandardAlert.h"
#include "XPlatform.h"

Boolean CThresholdDialog::ChooseThresholds(InterThreshSettings* settings) {
    XAssertText(settings, "settings");
    // A record of a form this program does not know is left alone.
    if (settings->version != kInternetThreshVersion) {
        UStandardAlert::SetAlertString0(settings->version);
        UStandardAlert::ResourceAlert(kStopAlertKind, kVersionAlert);
        return FALSE;
    }
    CThresholdDialog* dialog = New<CThresholdDialog>([](CThresholdDialog* d) {
        d->IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), 0, 0);
    });
    Boolean confirmed = FALSE;
    try {
        confirmed = dialog->TalkToUserReally(settings);
    } catch (...) {
        // An exception would otherwise skip the disposal below and leave the dialog behind. It
        // goes on to the caller once the dialog is gone.
        dialog->Dispose();
        throw;
    }
    dialog->Dispose();
    return confirmed;
}

Boolean CThresholdDialog::TalkToUserReally(InterThreshSettings* settings) {
    const Rect margin = {10, 2, 2, 2};
    GetDITLPane()->SetMargin(&margin);
    auto* arrows = dynamic_cast<CMiniArrowPane*>(FindViewByID(kArrowsItem));
    XAssertText(arrows, "(miniArrows) && INSTANCEOF(miniArrows, CMiniArrowPane)");
    arrows->SetClickCmds(cmdPreviousCategory, cmdNextCategory);
    // The pages load from and save into this copy, so it must be filled before the dialog runs.
    // Any answer but confirmation returns on the next line, and page edits already saved into the
    // copy never reach the caller's record.
    itsSettings = *settings;
    if (!TalkToUser(FALSE)) return FALSE;
    *settings = itsSettings;
    return TRUE;
}

// The item list's id picks the page: 1302, for example, fills the alarm field from itsSettings. A
// new page needs a case both here and in SaveSpecificDITL, or its edits would not reach the copy.
void CThresholdDialog::LoadSpecificDITL(SInt16 ditlID) {
    switch (ditlID) {
        case kDownPage: LoadDownDITL(); break;
        case kAlarmPage: LoadAlarmDITL(); break;
        case kWarningPage: LoadWarningDITL(); break;
        default: XImpossible();
    }
}

void CThresholdDialog::SaveSpecificDITL(SInt16 ditlID) {
    switch (ditlID) {
        case kDownPage: SaveDownDITL(); break;
        case kAlarmPage: SaveAlarmDITL(); break;
        case kWarningPage: SaveWarningDITL(); break;
        default: XImpossible();
    }
}

void CThresholdDialog::LoadDownDITL() { SetItemNumericText(kLostPacketsItem, itsSettings.maxLostPkts); }
void CThresholdDialog::LoadAlarmDITL() {
    SetItemNumericText(kAlarmErrorsItem, SInt32(itsSettings.alarmInterfaceErrors));
}
void CThresholdDialog::LoadWarningDITL() {
    SetItemNumericText(kWarningErrorsItem, SInt32(itsSettings.warningInterfaceErrors));
}

// The cast keeps only 16 bits, which is enough for the field's range of 1 to 10; a much wider
// range would need a wider record member.
void CThresholdDialog::SaveDownDITL() { itsSettings.maxLostPkts = SInt16(GetItemNumericText(kLostPacketsItem)); }
void CThresholdDialog::SaveAlarmDITL() {
    // The record's count is unsigned, so a negative number would turn into a huge threshold here.
    // The field's lower limit of 0 rules that out.
    itsSettings.alarmInterfaceErrors = UInt32(GetItemNumericText(kAlarmErrorsItem));
}
void CThresholdDialog::SaveWarningDITL() {
    itsSettings.warningInterfaceErrors = UInt32(GetItemNumericText(kWarningErrorsItem));
}
