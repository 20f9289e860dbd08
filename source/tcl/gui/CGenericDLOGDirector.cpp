// The generic dialogs' director: making the dialog, undo of its last edit,
// and the item accessors.
#include "CGenericDLOGDirector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CApplication.h"
#include "CBevelButton.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CColorChoicePane.h"
#include "CDesktop.h"
#include "CDialogText.h"
#include "CEditText.h"
#include "CGenericDialog.h"
#include "CGenericHelpText.h"
#include "CIntegerText.h"
#include "CMultiLineDialogText.h"
#include "CNumericBox.h"
#include "CPathNameText.h"
#include "CPopUpControl.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CStringTable.h"
#include "CTask.h"
#include "RCursor.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// UpdateUndo joins two strings for the menu: the wording (entry 3 or 4 of list 128) and the task's
// name from list 130, picked by the task's own name index.
enum : SInt16 { kGenericUndoStrings = 128, kGenericTaskNames = 130, kGenericUndoWording = 3, kGenericRedoWording = 4 };
enum : SInt32 { kGenericBorderedTextFlags = 79, kGenericHelpBorderFlags = 256 };
enum : SInt32 { kGenericAlignRight = 40, kGenericAlignLeft = 41, kGenericAlignCenter = 42 };

}  // namespace

// ---------------------------------------------------------------------------
// Making and disposing

void CGenericDLOGDirector::IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner) {
    IDialogDirector(owner);
    itsLastTask = nullptr;
    itsTaskUndone = FALSE;
    // Set before the dialog is made, so that GetTextParams already has values to give if it is
    // asked while the items are being built.
    InitTextParams();
    itsWindow = New<CGenericDialog>(&CGenericDialog::IGenericDialog, dlogId, gDesktop, static_cast<CDirector*>(this));
    // Without a decorator the window stays where its own initialiser put it.
    if (gDecorator) gDecorator->CenterWindow(itsWindow, kTopWindowScreen);
}

void CGenericDLOGDirector::Dispose() {
    // The task goes first, while the director is still whole; after the inherited Dispose its
    // fields must not be touched.
    CObject::ForgetCObject(&itsLastTask);
    RCursor::SetWatchCursor();
    CDialogDirector::Dispose();
}

void CGenericDLOGDirector::GetTextParams(SInt16* statFont, SInt16* statSize, SInt16* editFont,
                                         SInt16* editSize) const {
    *statFont = itsStatTextFont;
    *statSize = itsStatTextSize;
    *editFont = itsEditTextFont;
    *editSize = itsEditTextSize;
}

void CGenericDLOGDirector::InitTextParams() {
    itsStatTextFont = 0;
    itsStatTextSize = 12;
    itsEditTextFont = 0;
    itsEditTextSize = 12;
}

// The cast gives NULL both for no window and for a window of another class; SimulateClick and
// SetCmdEnable count on that and then do nothing.
CGenericDialog* CGenericDLOGDirector::GetGenericDialog() const { return dynamic_cast<CGenericDialog*>(itsWindow); }

// ---------------------------------------------------------------------------
// Undo, for dialogs the application owns

void CGenericDLOGDirector::Notify(CTask* task) {
    // The director keeps the task itself only when the application is its direct supervisor. Under
    // any other supervisor the inherited handling applies, and itsLastTask stays NULL.
    if (itsSupervisor != gApplication) {
        CDialogDirector::Notify(task);
        return;
    }
    // For a dialog the application owns, both kinds of notice are treated alike: the task is just
    // remembered for undo.
    NotifyClean(task);
}

void CGenericDLOGDirector::NotifyClean(CTask* task) {
    if (itsSupervisor != gApplication) {
        CDialogDirector::NotifyClean(task);
        return;
    }
    // There is one level of undo, so a new task replaces the old one. The same task may be
    // reported again, and the test keeps it from being disposed just before its pointer is stored.
    // A NULL task drops the old one and leaves nothing to undo.
    if (itsLastTask != task) CObject::ForgetCObject(&itsLastTask);
    itsLastTask = task;
    // A task just reported counts as done, so the next undo command calls Undo even if the
    // previous task had been left undone.
    itsTaskUndone = FALSE;
}

void CGenericDLOGDirector::DoCommand(SInt32 theCommand) {
    if (theCommand != cmdUndo || itsSupervisor != gApplication) {
        CDialogDirector::DoCommand(theCommand);
        return;
    }
    // With no task the command ends here; it is not handed to the inherited DoCommand.
    if (!itsLastTask) return;
    // One command serves both ways. The first cmdUndo finds the flag FALSE, calls Undo and sets it
    // TRUE; the second calls Redo and sets it back to FALSE.
    if (itsTaskUndone)
        itsLastTask->Redo();
    else
        itsLastTask->Undo();
    itsTaskUndone = !itsTaskUndone;
    // Must follow the flip, since the wording is chosen from the new state of the flag.
    UpdateUndo();
}

void CGenericDLOGDirector::UpdateMenus() {
    // The inherited update runs first, so that what is set below for cmdUndo has the last word.
    CDialogDirector::UpdateMenus();
    // The test for a task also meets the assertion UpdateUndo makes when the dialog is active.
    if (itsSupervisor != gApplication || !itsLastTask || !gBartender) return;
    gBartender->EnableCmd(cmdUndo);
    UpdateUndo();
}

// Builds the undo item's text as a Pascal string: the wording first, then the task's name appended
// to it. DoCommand and UpdateMenus both call it, each after checking that there is a task.
void CGenericDLOGDirector::UpdateUndo() {
    if (!gBartender) return;
    Str255 text;
    if (active) {
        XAssertText(itsLastTask, "itsLastTask");
        UResource::GetIndString(text, kGenericUndoStrings, itsTaskUndone ? kGenericRedoWording : kGenericUndoWording);
        Str255 name;
        UResource::GetIndString(name, kGenericTaskNames, itsLastTask->GetNameIndex());
        // The joined text must fit the 255 bytes a length byte can count, so the name is cut to
        // the room left. A wording of 5 bytes leaves 250: a name of 6 is copied whole and the
        // length becomes 11.
        const size_t n = std::min<size_t>(name[0], size_t(255 - text[0]));
        memcpy(text + 1 + text[0], name + 1, n);
        text[0] = UInt8(text[0] + n);
    } else {
        // An inactive dialog shows the plain undo wording without a task name, whatever the flag
        // says, and so needs no task.
        UResource::GetIndString(text, kGenericUndoStrings, kGenericUndoWording);
    }
    gBartender->SetCmdText(cmdUndo, text);
}

// ---------------------------------------------------------------------------
// Texts

void CGenericDLOGDirector::GetItemText(SInt16 item, unsigned char* text) {
    // Reads edit texts and labels only; a missing item or a pane of another class fails. The
    // caller's buffer must have room for a full Str255, 256 bytes.
    CPane* pane = Item(item);
    XAssertText(pane, "dlogText");
    if (auto* edit = dynamic_cast<CEditText*>(pane)) {
        edit->GetTextString(text);
        return;
    }
    if (auto* label = dynamic_cast<CStaticText*>(pane)) {
        Handle h = label->GetTextHandle();
        // A label's text may be longer than a Pascal string can hold: 300 bytes come back as the
        // first 255. A missing handle gives an empty string.
        const SInt32 length = h ? std::min<SInt32>(XGetHandleSize(h), 255) : 0;
        text[0] = UInt8(length);
        if (length > 0) memcpy(text + 1, *h, size_t(length));
        return;
    }
    XImpossible();
}

namespace {

// Gives an item's text pane (an edit text or a label) its new text.
template <typename Set>
void GenericSetItemText(CPane* pane, Set set) {
    // Shared by the Pascal string and handle forms of SetItemText. The caller passes a generic
    // lambda, compiled once for each of the two pane classes, so both classes must offer the
    // setter it names.
    XAssertText(pane, "editText");
    if (auto* edit = dynamic_cast<CAbstractText*>(pane)) {
        set(edit);
        return;
    }
    if (auto* label = dynamic_cast<CStaticText*>(pane)) {
        set(label);
        // The redraw is asked for only here; the branch for edit texts leaves it to the pane's own
        // setter.
        label->Refresh();
        return;
    }
    XImpossible();
}

}  // namespace

void CGenericDLOGDirector::SetItemText(SInt16 item, const unsigned char* text) {
    GenericSetItemText(Item(item), [text](auto* pane) { pane->SetTextString(text); });
}

void CGenericDLOGDirector::SetItemText(SInt16 item, Handle text) {
    GenericSetItemText(Item(item), [text](auto* pane) { pane->SetTextHandle(text); });
}

void CGenericDLOGDirector::SetItemText(SInt16 item, SInt32 number) {
    // Large enough for the longest 32-bit value, -2147483648, which takes 11 characters and the
    // closing zero.
    char digits[16];
    const int n = snprintf(digits, sizeof digits, "%d", int(number));
    Str255 text;
    // snprintf returns the count without the closing zero, which is just what the length byte
    // needs: -42 gives 3.
    text[0] = UInt8(n);
    memcpy(text + 1, digits, size_t(n));
    SetItemText(item, text);
}

SInt32 CGenericDLOGDirector::GetItemNumericText(SInt16 item) {
    // Works on CIntegerText fields only; a CNumericBox has its own pair of accessors below, and
    // using the wrong pair fails the assertion.
    auto* field = dynamic_cast<CIntegerText*>(Item(item));
    XAssertText(field, "(intText) && INSTANCEOF(intText, CIntegerText)");
    return field->GetIntValue();
}

void CGenericDLOGDirector::SetItemNumericText(SInt16 item, SInt32 value) {
    auto* field = dynamic_cast<CIntegerText*>(Item(item));
    XAssertText(field, "(intText) && INSTANCEOF(intText, CIntegerText)");
    field->SetIntValue(value);
}

SInt32 CGenericDLOGDirector::GetItemNumericBox(SInt16 item) {
    auto* box = dynamic_cast<CNumericBox*>(Item(item));
    XAssertText(box, "(box) && INSTANCEOF(box, CNumericBox)");
    return box->GetValue();
}

void CGenericDLOGDirector::SetItemNumericBox(SInt16 item, SInt32 value) {
    auto* box = dynamic_cast<CNumericBox*>(Item(item));
    XAssertText(box, "(box) && INSTANCEOF(box, CNumericBox)");
    box->SetValue(value);
}

// ---------------------------------------------------------------------------
// Pop-ups and check boxes

namespace {

// The one check behind all the pop-up accessors. A missing item fails it as well, since a
// dynamic_cast of NULL is NULL.
CPopUpControl* GenericPopupOf(CPane* pane) {
    auto* popup = dynamic_cast<CPopUpControl*>(pane);
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    return popup;
}

}  // namespace

SInt16 CGenericDLOGDirector::GetItemPopup(SInt16 item) { return GenericPopupOf(Item(item))->GetSelection(); }

void CGenericDLOGDirector::GetItemPopupStr(SInt16 item, unsigned char* text) {
    CPopUpControl* popup = GenericPopupOf(Item(item));
    const SInt16 choice = popup->GetSelection();
    // Emptied first, so that a pop-up with nothing chosen (a selection of 0 or less) gives an
    // empty string and not the buffer's old contents.
    text[0] = 0;
    if (choice > 0) popup->GetPopupItem(choice, text);
}

void CGenericDLOGDirector::SetItemPopup(SInt16 item, SInt16 choice) { GenericPopupOf(Item(item))->SetSelection(choice); }

// Chooses by command number: the bartender finds the menu item that carries the command, and its
// position becomes the selection.
void CGenericDLOGDirector::SetItemPopupCmd(SInt16 item, SInt32 cmd) {
    CPopUpControl* popup = GenericPopupOf(Item(item));
    if (!gBartender) return;
    SInt16 menuID = 0, menuItem = 0;
    OpaqueMenuRef* menu = nullptr;
    gBartender->FindMenuItem(cmd, &menuID, &menu, &menuItem);
    // The command may be absent, or belong to another menu, where its position would mean nothing
    // to this pop-up; the selection then stays as it was. If it is item 3 of menu 200, a pop-up on
    // menu 200 selects 3 and one on menu 201 is left alone.
    if (menuItem > 0 && menuID == popup->GetMenuID()) popup->SetSelection(menuItem);
}

void CGenericDLOGDirector::SetItemPopupStr(SInt16 item, const unsigned char* text, SInt16 startItem) {
    GenericPopupOf(Item(item))->SetSelectionStr(text, startItem);
}

void CGenericDLOGDirector::GetItemColor(SInt16 item, RGBColor* color) {
    auto* colorPane = dynamic_cast<CColorChoicePane*>(Item(item));
    XAssertText(colorPane, "(colorPane) && INSTANCEOF(colorPane, CColorChoicePane)");
    colorPane->GetColor(color);
}

void CGenericDLOGDirector::SetItemColor(SInt16 item, const RGBColor* color) {
    auto* colorPane = dynamic_cast<CColorChoicePane*>(Item(item));
    XAssertText(colorPane, "(colorPane) && INSTANCEOF(colorPane, CColorChoicePane)");
    colorPane->SetColor(color);
}

Boolean CGenericDLOGDirector::GetItemCheckbox(SInt16 item) {
    auto* box = dynamic_cast<CCheckBox*>(Item(item));
    XAssertText(box, "(box) && INSTANCEOF(box, CCheckBox)");
    return box->IsChecked();
}

void CGenericDLOGDirector::SetItemCheckbox(SInt16 item, Boolean checked) {
    // Takes any CControl, which is wider than GetItemCheckbox, where the pane must be a CCheckBox.
    auto* control = dynamic_cast<CControl*>(Item(item));
    XAssertText(control, "(box) && INSTANCEOF(box, CControl)");
    control->SetValue(checked ? 1 : 0);
}

// ---------------------------------------------------------------------------
// File fields

namespace {

// The one check behind all the file field accessors; a missing item or a pane of another class
// fails it.
CPathNameText* GenericPathOf(CPane* pane) {
    auto* text = dynamic_cast<CPathNameText*>(pane);
    XAssertText(text, "(text) && INSTANCEOF(text, CPathNameText)");
    return text;
}

}  // namespace

Boolean CGenericDLOGDirector::GetItemFile(SInt16 item, XFile* file) {
    return GenericPathOf(Item(item))->GetFileLocation(file);
}

void CGenericDLOGDirector::SetItemFile(SInt16 item, const XFile* file) {
    CPathNameText* text = GenericPathOf(Item(item));
    // A NULL file empties the field, with the same effect as SetItemFileUnspecified.
    if (file)
        text->SetFileLocation(file);
    else
        text->ClearFileLocation();
}

void CGenericDLOGDirector::SetItemFileType(SInt16 item, OSType type) { GenericPathOf(Item(item))->SetFileType(type); }

void CGenericDLOGDirector::SetItemFileChooseFile(SInt16 item, const unsigned char* prompt) {
    GenericPathOf(Item(item))->SetClickChooser(CPathNameText::kClickChoosesFile, prompt);
}

void CGenericDLOGDirector::SetItemFileChooseFilePreview(SInt16 item, const unsigned char* prompt) {
    GenericPathOf(Item(item))->SetClickChooser(CPathNameText::kClickChoosesFilePreview, prompt);
}

void CGenericDLOGDirector::SetItemFileChooseNewFile(SInt16 item) {
    GenericPathOf(Item(item))->SetClickChooser(CPathNameText::kClickChoosesNewFile, nullptr);
}

void CGenericDLOGDirector::SetItemFileUnspecified(SInt16 item) { GenericPathOf(Item(item))->ClearFileLocation(); }

// ---------------------------------------------------------------------------
// Any item

void CGenericDLOGDirector::SelectTextField(SInt16 item) {
    auto* text = dynamic_cast<CEditText*>(Item(item));
    XAssertText(text, "( text) && INSTANCEOF( text, CEditText)");
    // The field may refuse to become the gopher; its selection is then left alone.
    if (text->BecomeGopher(TRUE)) text->SelectAll(TRUE);
}

void CGenericDLOGDirector::SetItemEnable(SInt16 item, Boolean enable) {
    CPane* view = Item(item);
    XAssertText(view, "aView");
    if (enable)
        view->Activate();
    else
        view->Deactivate();
}

void CGenericDLOGDirector::SetItemVisible(SInt16 item, Boolean visible) {
    CPane* pane = Item(item);
    XAssertText(pane, "(aPane) && INSTANCEOF(aPane, CPane)");
    if (visible)
        pane->Show();
    else
        pane->Hide();
}

void CGenericDLOGDirector::SetItemSizing(SInt16 item, SizingOption h, SizingOption v) {
    CPane* pane = Item(item);
    XAssertText(pane, "(aPane) && INSTANCEOF(aPane, CPane)");
    pane->SetSizing(h, v);
}

void CGenericDLOGDirector::SetItemConstraints(SInt16 item, Boolean required, SInt32 maxLength,
                                              Boolean validateOnResign) {
    auto* text = dynamic_cast<CDialogText*>(Item(item));
    // Constraints belong to CDialogText, so a plain CEditText, though SelectTextField accepts it,
    // fails here.
    XAssertText(text, "(text) && INSTANCEOF(text, CDialogText)");
    text->SetConstraints(required, maxLength);
    text->SetValidateOnResign(validateOnResign);
}

void CGenericDLOGDirector::MakeBorderedTextField(SInt16 item, SInt32 alignCmd) {
    CPane* pane = Item(item);
    XAssertText(pane, "( thePane) && INSTANCEOF( thePane, CPane)");
    auto* edit = dynamic_cast<CEditText*>(pane);
    auto* label = dynamic_cast<CStaticText*>(pane);
    // Checked before anything is changed, so a pane of the wrong class gets no border.
    if (!edit && !label) XImpossible();
    pane->SetBorder(New<CPaneBorder>(&CPaneBorder::IPaneBorder, kGenericBorderedTextFlags));
    // Turns off editing, selecting and styling, which makes an edit text display only, as a label
    // is.
    if (edit) edit->Specify(FALSE, FALSE, FALSE);
    // Left is taken as the alignment the pane already has and is not applied: passing 41 for a
    // centred pane leaves it centred.
    if (alignCmd != kGenericAlignLeft) {
        if (edit) edit->SetAlignCmd(alignCmd);
        if (label) label->SetAlignCmd(alignCmd);
    }
}

// ---------------------------------------------------------------------------
// Help texts

CGenericHelpText* CGenericDLOGDirector::NewHelpTextIn(SInt16 item, Boolean whiteBackground) {
    // Common start of both MakeHelpText forms: puts an empty help text inside the item's scroll
    // pane, which becomes both its enclosure and its supervisor. The caller loads the text
    // afterwards.
    auto* scroll = dynamic_cast<CScrollPane*>(Item(item));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    scroll->SetWhiteBackground(whiteBackground);
    CGenericHelpText* text = New<CGenericHelpText>([&](CGenericHelpText* t) { t->IGenericHelpText(scroll, scroll); });
    // Not editable but still selectable; the third argument passes the text's own styling setting
    // back unchanged.
    text->Specify(FALSE, TRUE, text->IsStylable());
    text->SetWhiteBackgroundOption(whiteBackground);
    // A border the scroll pane already has is kept, with its own margin.
    if (!scroll->GetBorder()) {
        CPaneBorder* border = New<CPaneBorder>(&CPaneBorder::IPaneBorder, kGenericHelpBorderFlags);
        const Rect margin = {1, 1, -1, -1};
        border->SetMargin(&margin);
        scroll->SetBorder(border);
    }
    scroll->InstallPanorama(text);
    return text;
}

CGenericHelpText* CGenericDLOGDirector::MakeHelpText(SInt16 item, SInt16 textId, Boolean fromTEXT,
                                                     Boolean whiteBackground) {
    CGenericHelpText* text = NewHelpTextIn(item, whiteBackground);
    if (fromTEXT) {
        Handle h = UResource::GetTEXTResource(textId);
        // A missing resource is reported as an error to the caller, not shown as an empty help
        // text.
        if (!h) XThrow(kErrResNotFound);
        try {
            text->LoadTextFromHandle(h, TRUE);
        } catch (...) {
            // The resource is released on both ways out: here before the error is passed on, and
            // below after a normal load.
            UResource::ReleaseResource(h);
            throw;
        }
        UResource::ReleaseResource(h);
    } else {
        // Here the help text finds and loads the resource by its number itself, so there is no
        // handle to release.
        text->LoadTextFromResource(textId);
    }
    return text;
}

CGenericHelpText* CGenericDLOGDirector::MakeHelpText(SInt16 item, Handle source, Boolean styled,
                                                     Boolean whiteBackground) {
    CGenericHelpText* text = NewHelpTextIn(item, whiteBackground);
    // The help text reads from its own copy; the caller's handle stays.
    text->LoadTextFromHandle(source, styled);
    return text;
}

CStringTable* CGenericDLOGDirector::MakeStringTable(SInt16 item, SInt16 fontNumber, SInt16 fontSize) {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(item));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    // The scroll pane is passed twice, as enclosing view and as supervisor; the casts give New the
    // exact types the initialiser takes.
    CStringTable* table = New<CStringTable>(&CStringTable::IStringTable, static_cast<CView*>(scroll),
                                            static_cast<CBureaucrat*>(scroll), fontNumber, fontSize);
    scroll->InstallPanorama(table);
    return table;
}

CMultiLineDialogText* CGenericDLOGDirector::MakeMultiLineText(SInt16 item, SInt16 fontNumber, SInt16 fontSize) {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(item));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    LongRect interior;
    scroll->GetInterior(&interior);
    auto* text = New<CMultiLineDialogText>([&](CMultiLineDialogText* t) {
        // The text starts 2 in from the left and top and is 4 smaller each way, which leaves a
        // margin of 2 on every side: an interior of 200 by 80 gives a text of 196 by 76. Its
        // supervisor is this director, not the scroll pane as for the help text and string table.
        t->IDialogText(scroll, this, SInt16(interior.right - interior.left - 4),
                       SInt16(interior.bottom - interior.top - 4), 2, 2, sizingElastic, sizingElastic, -1);
    });
    text->SetFontNumber(fontNumber);
    text->SetFontSize(fontSize);
    scroll->InstallPanorama(text);
    // The item number moves from the scroll pane to the text inside it, so that the accessors
    // taking an item number reach the text. The pane gives it up first, so the two never share it.
    scroll->SetID(0);
    text->SetID(item);
    return text;
}

// ---------------------------------------------------------------------------
// Buttons by command

void CGenericDLOGDirector::SimulateClick(SInt32 cmd) {
    CGenericDialog* dialog = GetGenericDialog();
    if (!dialog) return;
    // Plain buttons are searched before bevel buttons and only one is clicked, even if both kinds
    // carry the command. A command that no button has does nothing.
    if (CButton* button = dialog->FindButton(cmd)) {
        button->SimulateClick();
        return;
    }
    if (CBevelButton* bevel = dialog->FindBevelButton(cmd)) bevel->SimulateClick();
}

void CGenericDLOGDirector::SetCmdEnable(SInt32 cmd, Boolean enable) {
    if (CGenericDialog* dialog = GetGenericDialog()) dialog->SetCmdEnable(cmd, enable);
}
