#include "CFindDialog.h"

#include "CNodeAddr.h"
#include "UString.h"

Str255 CFindDialog::cSearchString = {0};
CNodeAddr* CFindDialog::cSearchAddress = nullptr;

void CFindDialog::GetSearchString(unsigned char* text) { UString::CopyPString(cSearchString, text); }

CNodeAddr* CFindDialog::GetSearchAddress() { return cSearchAddress; }

Boolean CFindDialog::SearchStringExists() { return cSearchString[0] > 0; }

void CFindDialog::SetSearch(const unsigned char* text, CNodeAddr* address) {
    if (text)
        UString::CopyPString(text, cSearchString);
    else
        cSearchString[0] = 0;
    if (address != cSearchAddress) CObject::ForgetCObject(&cSearchAddress);
    cSearchAddress = address;
}
