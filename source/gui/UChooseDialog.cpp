// The dialogs installed where the map's commands and the problem list ask
// for them, and the place of a resizable dialog's window.
#include "UChooseDialog.h"

#include <algorithm>

#include "CAckMessageDialog.h"
#include "CAlignmentDialog.h"
#include "CCommentDialog.h"
#include "CCommunityDialog.h"
#include "CIconDialog.h"
#include "CNetProblemTable.h"
#include "CNetworkSizeDialog.h"
#include "CRotateDialog.h"
#include "CRouterInfoDialog.h"
#include "CScaleDialog.h"
#include "CTCPProbeDialog.h"
#include "CThresholdDialog.h"
#include "CTimeoutDialog.h"
#include "CWatermarkDialog.h"
#include "CWindow.h"
#include "UMapDialogs.h"
#include "XPointRect.h"

void UChooseDialog::InstallMapDialogs() {
    // Installed() gives a reference, so the assignments below change the shared record itself and
    // not a copy.
    UMapDialogs& dialogs = UMapDialogs::Installed();
    dialogs.chooseRotate = CRotateDialog::ChooseRotate;
    dialogs.chooseScale = CScaleDialog::ChooseScale;
    dialogs.chooseAlignment = CAlignmentDialog::ChooseAlignment;
    dialogs.chooseNetworkSize = CNetworkSizeDialog::ChooseNetworkSize;
    dialogs.chooseCommunity = CCommunityDialog::ChooseCommunity;
    dialogs.chooseTimeout = CTimeoutDialog::ChooseTimeout;
    dialogs.chooseComment = CCommentDialog::ChooseComment;
    dialogs.chooseWatermarks = CWatermarkDialog::ChooseWatermarks;
    dialogs.chooseIcon = CIconDialog::ChooseIcon;
    dialogs.chooseThresholds = CThresholdDialog::ChooseThresholds;

    // The problem list's, whose numbers are of other widths.
    CNetProblemTable::SetAckMessageChooser([](unsigned char* message, SInt32* minutes) {
        // The dialog writes 16 bits and the list expects 32, so a local of the dialog's width
        // takes the answer and is widened afterwards.
        UInt16 chosen = 0;
        const Boolean confirmed = CAckMessageDialog::ChooseAckMessage(message, &chosen);
        *minutes = chosen;
        // The minutes are written on a Cancel too, so the caller must go by this result and not by
        // the number.
        return confirmed;
    });
    CNetProblemTable::SetCommunityChooser(CCommunityDialog::ChooseCommunity);
    CNetProblemTable::SetTimeoutChooser([](SInt16* seconds) {
        // The present seconds go in as the dialog's starting value; they are written back only
        // after a confirmed answer, so a Cancel leaves them as they were.
        SInt32 chosen = *seconds;
        // A lambda with no stated return type needs the same type at each return, hence the
        // Boolean casts.
        if (!CTimeoutDialog::ChooseTimeout(&chosen)) return Boolean(FALSE);
        *seconds = SInt16(chosen);
        return Boolean(TRUE);
    });
    CNetProblemTable::SetCommentChooser(CCommentDialog::ChooseComment);

    // The device info window's and the add-devices dialog's probe
    // parameters.
    CRouterInfoDialog::SetProbeParameterEditor(CTCPProbeDialog::EditProbeParameters);
}

void UChooseDialog::PlaceResizableWindow(CWindow* window, const Rect& preferred, SInt16 minWidth, SInt16 minHeight) {
    window->SetMinWindowSize(minWidth, minHeight);
    if (!EmptyRect(&preferred)) window->SetContentRect(&preferred);
    // The size is read back from the window, so the check below also covers a window that got no
    // preferred rectangle.
    Rect content;
    window->GetContentRect(&content);
    const SInt16 width = SInt16(content.right - content.left), height = SInt16(content.bottom - content.top);
    // Each side is raised by itself: with a least size of 320 by 200, a content of 500 by 120
    // becomes 500 by 200, and one of 300 by 240 becomes 320 by 240.
    if (width < minWidth || height < minHeight)
        window->ChangeSize(std::max(width, minWidth), std::max(height, minHeight), FALSE);
}
