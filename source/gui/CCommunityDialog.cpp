// The community dialog.
#include "CCommunityDialog.h"

#include "CRouterDefaults.h"
#include "UChooseDialog.h"
#include "XPlatform.h"

// Lets the user edit a community string in place: the caller's buffer fills the field and is
// overwritten when the dialog ends with OK or with the default button.
Boolean CCommunityDialog::ChooseCommunity(unsigned char* community) {
    XAssertText(community, "community");
    return UChooseDialog::Run<CCommunityDialog>(kDialogID,
                                                [&](CCommunityDialog* d) { return d->TalkToUser(community); });
}

Boolean CCommunityDialog::TalkToUser(unsigned char* community) {
    SetItemText(kCommunityItem, community);
    SelectTextField(kCommunityItem);
    const SInt32 ending = DoModalDialog(cmdOK);
    // Both endings read the field back, since DoCommand has put the default text there before it
    // ends the dialog with cmdUseDefault.
    if (ending != cmdOK && ending != cmdUseDefault) return FALSE;
    GetItemText(kCommunityItem, community);
    return TRUE;
}

void CCommunityDialog::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdUseDefault) {
        CGenericDLOGDirector::DoCommand(theCommand);
        return;
    }
    Str255 community;
    CRouterDefaults::GetDefaultCommunity(community);
    SetItemText(kCommunityItem, community);
    EndDialog(cmdUseDefault, TRUE);
}
