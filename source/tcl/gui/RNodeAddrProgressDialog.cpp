#include "RNodeAddrProgressDialog.h"

#include "UCarbon.h"
#include "UProgress.h"
#include "XDateTime.h"
#include "XPlatform.h"

RNodeAddrProgressDialog* RNodeAddrProgressDialog::cProgressDlog = nullptr;

RNodeAddrProgressDialog::RNodeAddrProgressDialog()
    : itsDeadline(XTickCount() + kShowAfterTicks), itsSavedAbortFunc(DNR_GetAbortFunc()), itsOuter(cProgressDlog) {
    cProgressDlog = this;
    DNR_SetAbortFunc(&RNodeAddrProgressDialog::MyAbortFunc);
}

// A destructor never throws: ending the window is caught and logged.
RNodeAddrProgressDialog::~RNodeAddrProgressDialog() {
    if (itsShown) {
        try {
            UProgress::End();
        } catch (...) {
            XCatchLog();
        }
    }
    DNR_SetAbortFunc(itsSavedAbortFunc);
    cProgressDlog = itsOuter;
}

Boolean RNodeAddrProgressDialog::IdleFunc() {
    if (!itsShown && SInt32(XTickCount() - itsDeadline) >= 0) {
        itsShown = TRUE;
        UProgress::Start(0, 0, kLookupMessage, nullptr);
    }
    // Taken: the Escape that stopped the lookup must not also cancel the
    // dialog the lookup ran from.
    if (!UCarbon::TakeUserCancel()) return FALSE;
    if (itsShown) {
        itsShown = FALSE;
        UProgress::End();
    }
    return TRUE;
}

// The lookup's wait cannot take an exception. A cancel seen while the
// progress came up (code 1) stops the lookup; any other failure to show
// progress is logged and the lookup goes on.
UInt8 RNodeAddrProgressDialog::MyAbortFunc() {
    try {
        if (cProgressDlog) return cProgressDlog->IdleFunc() ? 1 : 0;
        return UCarbon::CheckEventQueueForUserCancel() ? 1 : 0;
    } catch (...) {
        const SInt32 code = XCaughtException();
        XCatchLog();
        return code == kErrAssertion ? 1 : 0;
    }
}
