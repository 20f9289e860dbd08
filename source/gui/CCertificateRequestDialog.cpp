// The certificate request dialog.
#include "CCertificateRequestDialog.h"

#include <cctype>
#include <cstring>

#include "CCSRUtils.h"
#include "RCursor.h"
#include "RStandardPutFile.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UChooseDialog.h"
#include "UProgress.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XFile.h"
#include "XFileHandle.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XSocketSSL_Utils.h"

namespace {

enum : SInt16 { kNoteAlert = 1 };
constexpr SInt32 kMaxFieldLength = 255;
constexpr SInt32 kCountryLength = 2;

// The fields in the order of the request's subject (SSLSubjectName).
constexpr SInt16 kSubjectItems[SSLSubjectName::kFieldCount] = {
    CCertificateRequestDialog::kCountryItem, CCertificateRequestDialog::kStateItem,
    CCertificateRequestDialog::kCityItem,    CCertificateRequestDialog::kOrganizationItem,
    CCertificateRequestDialog::kUnitItem,    CCertificateRequestDialog::kCommonNameItem};

// The fields in the order OK checks them.
constexpr SInt16 kCheckedItems[] = {
    CCertificateRequestDialog::kCommonNameItem, CCertificateRequestDialog::kOrganizationItem,
    CCertificateRequestDialog::kUnitItem,       CCertificateRequestDialog::kCountryItem,
    CCertificateRequestDialog::kStateItem,      CCertificateRequestDialog::kCityItem};

// CCSRUtils calls this around key generation, TRUE before and FALSE after. The FALSE call undoes
// both effects of the TRUE call, so the two must come in pairs or the status text and the watch
// cursor stay up.
void KeyWait(Boolean making) {
    if (making) {
        Str255 text;
        CCertificateRequestDialog::GetKeyWaitText(text);
        RCursor::SetWatchCursor();
        UProgress::StatusStart(text);
    } else {
        UProgress::StatusEnd();
        RCursor::SetArrowCursor();
    }
}

// A dotted IPv4 address of four numbers: the alternative name then names
// an address rather than a host.
Boolean IsDottedAddress(const unsigned char* text) {
    SInt32 parts = 0, digits = 0, value = 0;
    for (SInt32 i = 1; i <= text[0]; ++i) {
        const unsigned char c = text[i];
        if (c == '.') {
            // A dot needs a number before it, so "10..0.1" and ".1.2.3" are refused here.
            if (digits == 0) return FALSE;
            ++parts;
            digits = value = 0;
        } else if (isdigit(c)) {
            value = value * 10 + (c - '0');
            // The test runs at each digit, so value cannot grow past three digits: "256" fails at
            // its third digit and "0001" at its fourth, while "001" passes.
            if (++digits > 3 || value > 255) return FALSE;
        } else {
            return FALSE;
        }
    }
    // The last number has no dot after it, so four numbers mean three dots plus pending digits.
    // "1.2.3." ends with digits 0 and "1.2.3.4.5" with parts 4; both give FALSE, as does an empty
    // string.
    return digits > 0 && parts == 3;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries

Boolean CCertificateRequestDialog::ChooseCertificateRequest() {
    return UChooseDialog::Run<CCertificateRequestDialog>(kDialogID,
                                                         [](CCertificateRequestDialog* d) { return d->TalkToUser(); });
}

void CCertificateRequestDialog::InstallKeyWait() { CCSRUtils::InstallKeyWaitStep(&KeyWait); }

void CCertificateRequestDialog::GetKeyWaitText(unsigned char* text) {
    UString::Printf(text, "Generating a new %ld-bit private key. Please stand by...", CCSRUtils::kNewKeyBits);
}

// ---------------------------------------------------------------------------
// Running

Boolean CCertificateRequestDialog::TalkToUser() {
    {
        // The braces release the pending request before the modal dialog runs; the fields keep
        // their own copies of the text.
        SKForgetHandle request(CCSRUtils::GetCertificateRequest());
        if (request.Get() != nullptr) InitTextFields(request.Get());
    }
    for (SInt16 item : kCheckedItems)
        SetItemConstraints(item, TRUE, item == kCountryItem ? kCountryLength : kMaxFieldLength, item != kCountryItem);
    Boolean keyStored;
    {
        // The stored key is fetched just to learn whether there is one. Its copy is released at
        // the closing brace, so no key is held while the user fills in the dialog.
        SKForgetKey stored(CCSRUtils::GetPrivateKey());
        keyStored = stored.Get() != nullptr;
    }
    if (!keyStored) {
        // Checked and then disabled, the box cannot be cleared, so without a stored key the code
        // after OK goes to GeneratePrivateKey.
        SetItemCheckbox(kNewKeyItem, TRUE);
        SetItemEnable(kNewKeyItem, FALSE);
    }
    if (DoModalDialog(cmdOK) != cmdOK) return FALSE;

    // The stored key is fetched again, since the earlier copy is gone. A checked box, or a stored
    // key that cannot be had now, leaves key null and the next line makes a new one.
    Handle key = GetItemCheckbox(kNewKeyItem) ? nullptr : CCSRUtils::GetPrivateKey();
    if (key == nullptr) key = CCSRUtils::GeneratePrivateKey();
    // From here keeper releases the key on each way out, including a throw from GenerateCSR or the
    // saving.
    SKForgetKey keeper(key);
    // The result tells whether the user confirmed, not whether a request was made, so a missing
    // key still answers TRUE.
    if (key == nullptr) return TRUE;
    SKForgetHandle request(GenerateCSR(key));
    if (request.Get() != nullptr) SaveCertificateRequest(request.Get());
    return TRUE;
}

void CCertificateRequestDialog::InitTextFields(Handle certReq) {
    XAssertText(certReq, "certReq");
    Str255 fields[SSLSubjectName::kFieldCount];
    SSLSubjectName subject;
    // The subject holds pointers into the local buffers, so GetSubjectNameFromCSR fills fields
    // through them.
    for (SInt32 i = 0; i < SSLSubjectName::kFieldCount; ++i) subject.fields[i] = fields[i];
    if (!XSocketSSL_Utils::GetSubjectNameFromCSR(certReq, &subject)) return;
    // A field the request lacks keeps its example, which OK refuses.
    for (SInt32 i = 0; i < SSLSubjectName::kFieldCount; ++i)
        if (fields[i][0] > 0) SetItemText(kSubjectItems[i], fields[i]);
}

// Reads the six fields in the subject's order into local buffers. The subject and the alternative
// name refer to those buffers, which therefore have to last until the call in the last line
// returns.
Handle CCertificateRequestDialog::GenerateCSR(Handle privateKey) {
    XAssertText(privateKey, "privateKey");
    Str255 fields[SSLSubjectName::kFieldCount];
    SSLSubjectName subject;
    for (SInt32 i = 0; i < SSLSubjectName::kFieldCount; ++i) {
        GetItemText(kSubjectItems[i], fields[i]);
        subject.fields[i] = fields[i];
    }
    // The common name is the request's alternative name too; OK let only
    // letters, digits, "-", "." and "_" into it, so it cannot reach the
    // extension's own syntax.
    const unsigned char* name = fields[SSLSubjectName::kCommonName];
    Str255 alt;
    UString::Printf(alt, "%s%#s", IsDottedAddress(name) ? "IP:" : "DNS:", name);
    SSLSubjectAltName altName = {alt};
    return XSocketSSL_Utils::GenerateCSR(privateKey, &subject, &altName, nullptr);
}

void CCertificateRequestDialog::SaveCertificateRequest(Handle certReq) {
    XAssertText(certReq, "certReq");
    // The length is taken once and used for both the write and the truncation; an empty request is
    // neither stored nor offered for saving.
    const SInt32 length = XGetHandleSize(certReq);
    if (length <= 0) return;
    // Stored before the save dialog opens, so cancelling that dialog or failing to write the copy
    // still leaves the pending request in place.
    CCSRUtils::SaveCertItem(certReq, CCSRUtils::kPendingRequestName);

    Str255 name;
    GetItemText(kCommonNameItem, name);
    while (name[0] > 0 && name[name[0]] == '.') --name[0];
    UString::ConcatPStrings(name, ".csr"_p);
    RStandardPutFile put;
    put.SetDefaultName(name);
    XFile file;
    if (!put.ChooseFileName(&file)) return;
    try {
        XFileHandle out;
        out.Open(&file, "rwc");
        // Write gets the bare pointer *certReq, so the handle stays locked, and its block in
        // place, until the end of the try block.
        SKHandleLock lock(certReq);
        out.Write(*certReq, length);
        // The chosen file may already exist and be longer than the request; without this the old
        // end would follow the new text.
        out.Truncate(length);
    } catch (const XPlatform_Exception& e) {
        XCatchLog();
        UStandardAlert::ErrorAlert(e.code);
    }
}

// ---------------------------------------------------------------------------
// Checks

Boolean CCertificateRequestDialog::Validate() {
    // The base class checks the fields' constraints first, so the checks below deal with required
    // fields that are filled in. Each check reports its own failure, and returning at once keeps
    // it to one alert per OK.
    if (!CGenericDLOGDirector::Validate()) return FALSE;
    for (SInt16 item : kCheckedItems)
        if (!CheckLegalChars(item)) return FALSE;
    // The country's constraint sets a maximum of 2, which still lets a single character through;
    // this asks for exactly 2.
    if (!CheckLength(kCountryItem, kCountryLength)) return FALSE;
    return CheckDomainName(kCommonNameItem);
}

Boolean CCertificateRequestDialog::CheckLegalChars(SInt16 item) {
    Str255 text;
    GetItemText(item, text);
    static const char kExample[] = "<e.g.";
    // The size less the closing zero, which is 5. A text shorter than that cannot be an example.
    const SInt32 exampleLength = SInt32(sizeof kExample - 1);
    Boolean example = text[0] >= exampleLength;
    // Compares from text[1], past the Pascal length byte, and folds the text's case to match the
    // lower-case pattern: "<E.G. London>" is recognised, while "<eg London>" fails at its third
    // character.
    for (SInt32 i = 0; example && i < exampleLength; ++i)
        example = tolower(text[i + 1]) == kExample[i];
    if (example) {
        ReportError(kMessagesList, kExampleText, item);
        return FALSE;
    }
    // Printable ASCII only; the range ends at 125, so "~" is refused too.
    for (SInt32 i = 1; i <= text[0]; ++i)
        if (text[i] < 32 || text[i] > 125) {
            ReportError(kMessagesList, kIllegalCharacter, item);
            return FALSE;
        }
    return TRUE;
}

Boolean CCertificateRequestDialog::CheckLength(SInt16 item, SInt32 length) {
    Str255 text;
    GetItemText(item, text);
    if (text[0] == length) return TRUE;
    ReportError(kMessagesList, kNotTwoLetters, item);
    return FALSE;
}

// Allows ASCII letters and digits in practice, because Validate has already run CheckLegalChars on
// the same field. An empty text passes; refusing it is left to the field's own constraint.
Boolean CCertificateRequestDialog::CheckDomainName(SInt16 item) {
    Str255 text;
    GetItemText(item, text);
    for (SInt32 i = 1; i <= text[0]; ++i) {
        const unsigned char c = text[i];
        if (isalnum(c) || c == '-' || c == '.' || c == '_') continue;
        ReportError(kMessagesList, kNotADomainName, item);
        return FALSE;
    }
    return TRUE;
}

// Reads the text anew so that the alert can quote it, and selects the field so that the user
// returns to the one at fault. The strings have to be set before CustomAlert shows them.
void CCertificateRequestDialog::ReportError(SInt16 list, SInt16 index, SInt16 item) {
    Str255 text;
    GetItemText(item, text);
    SelectTextField(item);
    UStandardAlert::SetAlertStrings(list, index, text, nullptr, nullptr);
    UStandardAlert::CustomAlert(kNoteAlert);
}
