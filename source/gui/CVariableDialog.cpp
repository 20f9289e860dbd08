// The editor of texts with variables.
#include "CVariableDialog.h"

#include <algorithm>
#include <cstring>

#include "CApplication.h"
#include "CCheckBox.h"
#include "CGenericDialog.h"
#include "CScrollPane.h"
#include "CVariableList.h"
#include "CVariableTable.h"
#include "CVariableText.h"
#include "CWindow.h"
#include "UChooseDialog.h"
#include "UCarbon.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

// One rectangle serves every string list, so a pager message editor opens where a label editor was
// last closed.
Rect CVariableDialog::cPreferredPos = {0, 0, 0, 0};

namespace {

constexpr SInt16 kVariableDescriptionFont = 3, kVariableDescriptionSize = 9;
constexpr SInt32 kVariableDescriptionAlign = 41;  // as the text is
constexpr char kVariableEnterChar = 3, kVariableReturnChar = 13;
constexpr SInt32 kVariableClickStarted = 4;

// What a click on the check box will do, with its quotation marks in Mac
// Roman (0xD2, 0xD3).
constexpr const char* kHideLabelMakesVisible =
    "Click the \xD2Hide Label\xD3 button to make the label visible on the map when it is positioned exterior to "
    "the current item's shape.";
constexpr const char* kHideLabelMakesInvisible =
    "Click the \xD2Hide Label\xD3 button to make the label invisible on the map when it is positioned exterior "
    "to the current item's shape.";

// Makes a length-prefixed string of a C string, cut to the 255 characters that a length byte can
// count, so a Str255 is large enough for the result.
void VariableDialogPString(unsigned char* to, const char* from) {
    const size_t length = std::min<size_t>(strlen(from), 255);
    to[0] = UInt8(length);
    memcpy(to + 1, from, length);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries

Boolean CVariableDialog::ChooseVariableStr(unsigned char* text, SInt16 listID, Boolean hasHide, Boolean* hide) {
    // The editor works on a handle because the text may grow past 255 characters while it is
    // edited. The caller's string is written only after OK.
    Handle h = XNewHandle(text + 1, text[0]);
    XThrowIfNULL(h);
    Boolean changed = FALSE;
    try {
        changed = ChooseVariableHndl(h, listID, hasHide, hide);
    } catch (...) {
        XDisposeHandle(h);
        throw;
    }
    if (changed) {
        // The cut is made on the machine text: of 300 characters the first 255 are kept, even if
        // that splits a token.
        const SInt32 length = std::min<SInt32>(XGetHandleSize(h), 255);
        text[0] = UInt8(length);
        memcpy(text + 1, *h, size_t(length));
    }
    XDisposeHandle(h);
    return changed;
}

Boolean CVariableDialog::ChooseVariableHndl(Handle text, SInt16 listID, Boolean hasHide, Boolean* hide) {
    CVariableDialog* dialog = New<CVariableDialog>([](CVariableDialog* d) {
        d->IDLOGDirector(kDialogID, static_cast<CDirectorOwner*>(gApplication));
    });
    Boolean changed = FALSE;
    try {
        changed = dialog->TalkToUser(text, listID, hasHide, hide);
    } catch (...) {
        // The dialog is released on the throwing path as well as the normal one. The answer is
        // kept in a local because the dialog is gone by the time it is returned.
        CObject::ForgetCObject(&dialog);
        throw;
    }
    CObject::ForgetCObject(&dialog);
    return changed;
}

// ---------------------------------------------------------------------------
// Running

void CVariableDialog::InitTextParams() {
    // The inherited settings come first, so that the font and size set here have the last word.
    CGenericDLOGDirector::InitTextParams();
    // The description is the one static text.
    itsStatTextFont = kVariableDescriptionFont;
    itsStatTextSize = kVariableDescriptionSize;
}

void CVariableDialog::Dispose() {
    // Both pointers are cleared before the inherited teardown. The command, notification and
    // description methods test them, so a message that arrives during the teardown finds nothing
    // to work on.
    itsVariableText = nullptr;
    itsVariableTable = nullptr;
    CGenericDLOGDirector::Dispose();
}

// Puts the text and the list into the scroll panes that the dialog has as items 1 and 2. It can
// run only once for a dialog: afterwards those numbers belong to the inner panes, and the scroll
// pane assertions would fail.
void CVariableDialog::BuildVariableItems(SInt16 listID) {
    // The dialog window takes the keys the text and the list pass on:
    // Escape presses Cancel there, Enter comes back here.
    CBureaucrat* keys = itsWindow;
    auto* textScroll = dynamic_cast<CScrollPane*>(Item(kTextItem));
    XAssertText(textScroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    textScroll->SetSizing(sizingElastic, sizingElastic);
    LongRect interior;
    textScroll->GetInterior(&interior);
    itsVariableText = New<CVariableText>([&](CVariableText* t) {
        t->IVariableText(textScroll, keys, SInt16(interior.right - interior.left),
                         SInt16(interior.bottom - interior.top), 0, 0, sizingElastic, sizingElastic);
    });
    textScroll->InstallPanorama(itsVariableText);
    // The text answers for item 1, as the field it is.
    textScroll->SetID(0);
    itsVariableText->SetID(kTextItem);

    auto* listScroll = dynamic_cast<CScrollPane*>(Item(kListItem));
    XAssertText(listScroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    // The list keeps its size in the lower left corner, while the elastic text pane above takes up
    // the room gained by resizing.
    listScroll->SetSizing(sizingFollowLeft, sizingFollowBottom);
    itsVariableTable = New<CVariableTable>(&CVariableTable::IVariableTable, static_cast<CView*>(listScroll), keys,
                                           listID);
    listScroll->InstallPanorama(itsVariableTable);
    listScroll->SetID(0);
    itsVariableTable->SetID(kListItem);
    itsVariableTable->SetDblClickCmd(cmdInsertVariable);
    // Makes the table's selection changes arrive in ProviderChanged, which refreshes the
    // description.
    DependUpon(itsVariableTable);
}

Boolean CVariableDialog::TalkToUser(Handle text, SInt16 listID, Boolean hasHide, Boolean* hide) {
    XAssertText(text, "textH");
    // This has to come first: it makes the text and the table, and the table holds the list that
    // the conversion, the title and the description need.
    BuildVariableItems(listID);
    CVariableList* list = itsVariableTable->GetVariableList();
    itsVariableText->SetMachineText(text, list);
    MakeBorderedTextField(kDescriptionItem, kVariableDescriptionAlign);
    ShowDescription();
    Str255 title;
    list->GetTitle(title);
    itsWindow->SetTitle(title);

    SetItemSizing(kDescriptionItem, sizingElastic, sizingFollowBottom);
    SetItemSizing(kOKItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kCancelItem, sizingFollowRight, sizingFollowBottom);
    SetItemSizing(kHideItem, sizingFollowLeft, sizingFollowBottom);
    if (hasHide)
        SetItemCheckbox(kHideItem, hide ? *hide : FALSE);
    else
        SetItemVisible(kHideItem, FALSE);
    // Through this dependency ProviderChanged hears of the press on the check box, before the
    // click has become a command.
    if (CPane* box = Item(kHideItem)) DependUpon(box);

    UChooseDialog::PlaceResizableWindow(itsWindow, cPreferredPos, kMinWidth, kMinHeight);

    // No default button: Return stays in the text.
    const SInt32 ending = DoModalDialog(0);
    // Read before the ending is tested, so that Cancel stores the position too, and while the
    // window still exists.
    itsWindow->GetContentRect(&cPreferredPos);
    if (ending != cmdOK) return FALSE;
    // The same list converts in both directions. A bracketed name that the user typed by hand
    // therefore becomes a token just like an inserted one.
    itsVariableText->GetMachineText(text, list);
    // When the check box was not offered, *hide becomes FALSE on OK even if it came in as TRUE.
    if (hide) *hide = hasHide ? GetItemCheckbox(kHideItem) : FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Keys, commands and the description

void CVariableDialog::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    // The event may be null, and then a Return does not count as Ctrl+Return and goes to the
    // inherited handler.
    const Boolean ctrlReturn = theChar == kVariableReturnChar && macEvent && (macEvent->modifiers & cmdKey);
    if (theChar == kVariableEnterChar || ctrlReturn) {
        SimulateClick(cmdOK);
        return;
    }
    CGenericDLOGDirector::DoKeyDown(theChar, keyCode, macEvent);
}

void CVariableDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        // The press has already deselected the list in ShowHideLabelHelp, so this normally
        // replaces the help with the instructions.
        case cmdHideLabel: ShowDescription(); break;
        case cmdInsertVariable: {
            // Without the keyboard in the text there is no insertion point to use, and the command
            // is dropped without a message.
            if (!itsVariableText || !itsVariableTable || gGopher != itsVariableText) break;
            const SInt32 n = itsVariableTable->GetSelectedVariable();
            // Variables count from 1 and 0 means no selected row, so the list is not asked for an
            // item 0.
            if (n < 1) break;
            Str255 human;
            itsVariableTable->GetVariableList()->GetHumanString(human, n);
            itsVariableText->InsertVariable(human);
            break;
        }
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

// Handles two notifications itself, a changed selection in the list and a press on the check box,
// and passes the others on.
void CVariableDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (itsVariableTable && provider == itsVariableTable && reason == CTable::kTableSelectionChanged) {
        ShowDescription();
        return;
    }
    // Only the label editor's item 6 is the check box (the mail message
    // editor's is its Cancel button).
    if (provider == Item(kHideItem) && reason == kVariableClickStarted && dynamic_cast<CCheckBox*>(provider)) {
        ShowHideLabelHelp();
        return;
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}

void CVariableDialog::ShowDescription() {
    if (!itsVariableTable) return;
    CVariableList* list = itsVariableTable->GetVariableList();
    Str255 text;
    const SInt32 n = itsVariableTable->GetSelectedVariable();
    if (n > 0)
        list->GetDescription(text, n);
    else
        list->GetInstructions(text);
    SetItemText(kDescriptionItem, text);
}

void CVariableDialog::ShowHideLabelHelp() {
    // Deselecting comes before the help is set: if it broadcasts a selection change,
    // ShowDescription writes the instructions, and the help must be written over them, not the
    // other way round.
    if (itsVariableTable) itsVariableTable->DeselectAll(TRUE);
    Str255 text;
    // The box still has its value from before the click. If it is checked the label is hidden now,
    // so the text says that the click will make it visible.
    VariableDialogPString(text, GetItemCheckbox(kHideItem) ? kHideLabelMakesVisible : kHideLabelMakesInvisible);
    SetItemText(kDescriptionItem, text);
    // Draws the new text at once, because it is to be read while the mouse button is still down.
    if (itsWindow) itsWindow->Update();
}
