/*
 * Edits text in which variables appear as bracketed names, and converts it to and from the stored
 * tokens. Setting the text converts a copy before it goes into the field; getting it converts a
 * copy of what the field holds, so the field goes on showing names. The string versions wrap the
 * handle versions.
 */
#include "CVariableText.h"

#include <algorithm>
#include <cstring>

#include "CGenericApp.h"
#include "CVariableList.h"
#include "UString.h"
#include "UCarbon.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

constexpr char kVariableTextEnterChar = 3;
constexpr SInt32 kVariableTextBorder = 768;

// "<" + the human name + ">".
void BracketedName(const unsigned char* human, unsigned char* bracketed) {
    // "Smart Name" has 10 characters, so the length becomes 12 and the closing bracket goes to
    // index 12. Names from a variable list have at most 32 characters, so the sum fits the length
    // byte.
    bracketed[0] = UInt8(human[0] + 2);
    bracketed[1] = '<';
    memcpy(bracketed + 2, human + 1, human[0]);
    bracketed[human[0] + 2] = '>';
}

}  // namespace

void CVariableText::RegisterClass() {
    CGenericApp::RegisterClass("CVariableText", []() -> CObject* { return new CVariableText; });
}

void CVariableText::IVariableText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height,
                                  SInt32 hEncl, SInt32 vEncl, SizingOption hSizing, SizingOption vSizing) {
    IEditText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, -1);
    IVariableTextX();
}

void CVariableText::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CEditText::IViewTemp(enclosure, supervisor, viewData);
    IVariableTextX();
}

// Both ways of initializing end here, so a field made from a template looks the same as one made
// in code.
void CVariableText::IVariableTextX() {
    SetWholeLines(FALSE);
    SetFontNumber(kTextFont);
    SetFontSize(kTextSize);
}

void CVariableText::MakeBorder() { SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, kVariableTextBorder)); }

// ---------------------------------------------------------------------------
// The two forms

namespace {

// Every occurrence of one form of each variable, in list order, becomes
// the other form.
void ReplaceVariables(Handle text, const CVariableList* list, Boolean toHuman) {
    XAssertText(text && list, "text && list");
    // Each pass works on the result of the passes before it. If two variables share a token, the
    // first pass replaces all its occurrences and the second finds none; on the way back both
    // names give that token.
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 human, machine, bracketed;
        list->GetHumanString(human, n);
        list->GetMachineString(machine, n);
        BracketedName(human, bracketed);
        if (toHuman)
            UString::ReplaceHandleCaseInsensAll(text, machine, bracketed);
        else
            UString::ReplaceHandleCaseInsensAll(text, bracketed, machine);
    }
}

}  // namespace

void CVariableText::MachineToHuman(Handle text, const CVariableList* list) { ReplaceVariables(text, list, TRUE); }

void CVariableText::HumanToMachine(Handle text, const CVariableList* list) { ReplaceVariables(text, list, FALSE); }

void CVariableText::SetMachineText(Handle text, const CVariableList* list) {
    XAssertText(text, "text");
    Handle human = XNewHandle(text);
    XThrowIfNULL(human);
    try {
        MachineToHuman(human, list);
        // The converted copy still belongs to this method after the call, so it is disposed on the
        // normal and the throwing path alike.
        SetTextHandle(human);
    } catch (...) {
        XDisposeHandle(human);
        throw;
    }
    XDisposeHandle(human);
}

void CVariableText::GetMachineText(Handle text, const CVariableList* list) {
    XAssertText(text, "text");
    // This is the field's own handle: it is only read, and not disposed here.
    Handle own = GetTextHandle();
    const SInt32 length = XGetHandleSize(own);
    // Sizing to the exact length drops the tail of a longer old text. The handles are dereferenced
    // only afterwards, because resizing may move the block.
    XThrowIfError(XResizeHandle(text, length));
    memcpy(*text, *own, size_t(length));
    HumanToMachine(text, list);
}

void CVariableText::SetMachineString(const unsigned char* text, const CVariableList* list) {
    Handle h = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(h);
    try {
        SetMachineText(h, list);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    XDisposeHandle(h);
}

void CVariableText::GetMachineString(unsigned char* text, const CVariableList* list) {
    // Starts empty, since GetMachineText sizes the handle itself.
    Handle h = XNewHandle(SInt32(0));
    XThrowIfNULL(h);
    try {
        GetMachineText(h, list);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    // The limit applies after the conversion, because a token and its bracketed name may differ in
    // length.
    const SInt32 length = std::min<SInt32>(XGetHandleSize(h), 255);
    text[0] = UInt8(length);
    memcpy(text + 1, *h, size_t(length));
    XDisposeHandle(h);
}

// ---------------------------------------------------------------------------
// Editing

void CVariableText::InsertVariable(const unsigned char* humanName) {
    SInt32 start = 0, end = 0;
    GetSelection(&start, &end);
    // Only a real selection is cleared; with a bare insertion point start equals end and nothing
    // is deleted.
    if (end > start) PerformEditCommand(cmdClear);
    Str255 bracketed;
    BracketedName(humanName, bracketed);
    InsertTextPtr(bracketed + 1, bracketed[0], TRUE);
}

void CVariableText::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // Tested before the inherited handler, which would otherwise get these keys. Plain Return is
    // character 13, not 3, and so stays with the text. Without a supervisor the keys are dropped.
    if (theChar == kVariableTextEnterChar || keyCode == kVKEscape || (macEvent && (macEvent->modifiers & cmdKey))) {
        if (itsSupervisor) itsSupervisor->DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    CEditText::DoKeyDown(theChar, keyCode, macEvent);
}
