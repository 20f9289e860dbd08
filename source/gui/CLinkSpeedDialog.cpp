// The link speed dialog and its field.
#include "CLinkSpeedDialog.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "CWindow.h"
#include "UChooseDialog.h"
#include "UTextFieldRules.h"
#include "XPlatform.h"

namespace {

// When set, this function answers ChooseLinkSpeed in place of the dialog.
CLinkSpeedDialog::Dialog gLinkSpeedAnswer = nullptr;

// List 133's reasons of the integer fields.
enum : SInt16 { kLinkSpeedNoNumber = 3, kLinkSpeedOutOfRange = 4 };

}  // namespace

// ---------------------------------------------------------------------------
// The dialog

CLinkSpeedDialog::Dialog CLinkSpeedDialog::SetDialog(Dialog dialog) {
    // The former answer is returned so that the caller can put it back afterwards.
    return std::exchange(gLinkSpeedAnswer, dialog);
}

Boolean CLinkSpeedDialog::ChooseLinkSpeed(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex,
                                          Boolean* fullDuplex, Boolean speedInMegabits) {
    XAssertText(speed, "speed");
    XAssertText(fullDuplex, "fullDuplex");
    if (gLinkSpeedAnswer) return gLinkSpeedAnswer(reportedSpeed, speed, typeIsFullDuplex, fullDuplex, speedInMegabits);
    return UChooseDialog::Run<CLinkSpeedDialog>(kDialogID, [&](CLinkSpeedDialog* d) {
        return d->TalkToUser(reportedSpeed, speed, typeIsFullDuplex, fullDuplex, speedInMegabits);
    });
}

Boolean CLinkSpeedDialog::TalkToUser(UInt32 reportedSpeed, UInt32* speed, Boolean typeIsFullDuplex,
                                     Boolean* fullDuplex, Boolean speedInMegabits) {
    // These are stored before the modal loop because DoCommand reads the reported values when Set
    // Default is chosen.
    itsReportedSpeed = reportedSpeed;
    itsReportedFullDuplex = typeIsFullDuplex;
    itsInMbps = speedInMegabits;
    // Must precede the uses of the speed item below: they cast it to CLinkSpeedText and use the
    // result unchecked.
    MakeSpeedField();
    char reported[24];
    std::snprintf(reported, sizeof reported, "%lu", static_cast<unsigned long>(reportedSpeed));
    Str255 text;
    // The count goes into byte 0 and the characters follow without their terminator, making a
    // Pascal string: 1000 becomes the byte 4 and then "1000".
    text[0] = UInt8(std::char_traits<char>::length(reported));
    std::memcpy(text + 1, reported, text[0]);
    SetItemText(kReportedItem, text);
    if (speedInMegabits) {
        SetItemText(kUnitItem1, "Mbps"_p);
        SetItemText(kUnitItem2, "Mbps"_p);
    }
    // The number is shown as passed; megabits change only the unit labels, never the value.
    dynamic_cast<CLinkSpeedText*>(Item(kSpeedItem))->SetSpeed(*speed);
    SetItemPopup(kTypeItem, *fullDuplex ? kFullDuplex : kBaseband);
    SelectTextField(kSpeedItem);
    if (DoModalDialog(cmdOK) == cmdCancel) return FALSE;
    UInt64 typed = 0;
    // GetSpeed stores nothing above 4294967295, so narrowing to 32 bits below loses no digits.
    dynamic_cast<CLinkSpeedText*>(Item(kSpeedItem))->GetSpeed(&typed);
    *speed = UInt32(typed);
    *fullDuplex = GetItemPopup(kTypeItem) == kFullDuplex;
    return TRUE;
}

void CLinkSpeedDialog::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdSetDefault) {
        CGenericDLOGDirector::DoCommand(theCommand);
        return;
    }
    dynamic_cast<CLinkSpeedText*>(Item(kSpeedItem))->SetSpeed(itsReportedSpeed);
    SetItemPopup(kTypeItem, itsReportedFullDuplex ? kFullDuplex : kBaseband);
    SelectTextField(kSpeedItem);
}

void CLinkSpeedDialog::MakeSpeedField() {
    CLinkSpeedText* field = UChooseDialog::MakeFieldInFrame<CLinkSpeedText>(this, Item(kSpeedItem), kSpeedItem);
    field->SetAlignCmd(40);
}

// ---------------------------------------------------------------------------
// The field

Boolean CLinkSpeedText::GetSpeed(UInt64* speed) {
    Str255 text;
    if (GetLength() > 255) return FALSE;
    GetTextString(text);
    const char* first = reinterpret_cast<const char*>(text + 1);
    const char* last = first + text[0];
    UInt64 value = 0;
    if (first == last || *first < '0' || *first > '9') return FALSE;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value > kMaxSpeed) return FALSE;
    *speed = value;
    return TRUE;
}

void CLinkSpeedText::SetSpeed(UInt64 speed) {
    char digits[24];
    // A 64-bit number has at most 20 digits, so the 24-byte buffer always suffices and the error
    // can be ignored. No terminator is written; the length is passed instead.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, speed);
    (void)error;
    SetTextPtr(reinterpret_cast<const unsigned char*>(digits), SInt32(end - digits));
}

Boolean CLinkSpeedText::Validate() {
    if (!CDialogText::Validate()) return FALSE;
    UInt64 speed = 0;
    if (GetSpeed(&speed)) return TRUE;
    // Digits alone that read as no 64-bit number, or one above the range,
    // are out of range; anything else is no number.
    Str255 text;
    // So "5000000000" is reported as out of range, and "12a" or an empty field as no number. More
    // than 255 characters also count as no number, even if all are digits, because they cannot be
    // fetched into a Str255.
    Boolean digitsOnly = GetLength() > 0 && GetLength() <= 255;
    if (digitsOnly) {
        GetTextString(text);
        for (SInt16 i = 1; i <= text[0]; ++i) digitsOnly = digitsOnly && text[i] >= '0' && text[i] <= '9';
    }
    if (!digitsOnly) {
        ReportInvalidText(kLinkSpeedNoNumber);
        return FALSE;
    }
    // The bounds are spelled out for the message, so they must be changed along with kMaxSpeed.
    ReportInvalidText(kLinkSpeedOutOfRange, "0"_p, "4294967295"_p);
    return FALSE;
}

void CLinkSpeedText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    const Boolean command = macEvent != nullptr && (macEvent->modifiers & cmdKey) != 0;
    // A minus sign is dropped unless the command key is down; a null event counts as no command
    // key. This filters single keys only, and Validate still judges the complete text.
    if ((theChar == '-' && !command) || !UTextFieldRules::IsIntegerKey(UInt8(theChar), command)) return;
    CDialogText::DoKeyDown(theChar, keyCode, macEvent);
}
