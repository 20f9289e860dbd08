#include "RNodeAddrProgressDialog.h"

#include "UCarbon.h"

RNodeAddrProgressDialog* RNodeAddrProgressDialog::cProgressDlog = nullptr;

RNodeAddrProgressDialog::RNodeAddrProgressDialog()
    : itsSavedAbortFunc(DNR_GetAbortFunc()), itsOuter(cProgressDlog) {
    cProgressDlog = this;
    DNR_SetAbortFunc(&RNodeAddrProgressDialog::MyAbortFunc);
}

RNodeAddrProgressDialog::~RNodeAddrProgressDialog() {
    DNR_SetAbortFunc(itsSavedAbortFunc);
    cProgressDlog = itsOuter;
}

UInt8 RNodeAddrProgressDialog::MyAbortFunc() { return UCarbon::CheckEventQueueForUserCancel() ? 1 : 0; }
