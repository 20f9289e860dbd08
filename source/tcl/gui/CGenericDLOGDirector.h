// The director of every dialog of the program: it makes the generic
// dialog (CGenericDialog) from a template, centred on the screen of the
// top window, with the text fonts and sizes its subclass chooses
// (InitTextParams: system font at 12 for both), and reads and writes the
// items by item number. Dialog code never touches a pane: an accessor
// finds the pane whose id is the item number and checks its kind; a
// missing pane or a wrong kind is a programming error (an assertion with
// the expression quoted below, source/tcl/gui/CGenericDLOGDirector).
//
// Undo: a dialog whose supervisor is the application keeps its last edit
// (Notify, NotifyClean) and undoes and redoes it with command 16, naming
// it in the Undo item (string lists 128 and 130); a dialog owned by a
// document leaves undo to the document.
#pragma once

#include "CDialogDirector.h"
#include "CPane.h"

class CGenericDialog;
class CGenericHelpText;
class CMultiLineDialogText;
class CStringTable;
class CTask;
class XFile;

class CGenericDLOGDirector : public CDialogDirector {
public:
    enum : SInt32 { cmdUndo = 16 };

    virtual void IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner);
    void Dispose() override;

    void GetTextParams(SInt16* statFont, SInt16* statSize, SInt16* editFont, SInt16* editSize) const;
    virtual void InitTextParams();
    CGenericDialog* GetGenericDialog() const;

    // ---- Undo
    void Notify(CTask* task) override;
    void NotifyClean(CTask* task) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    virtual void UpdateUndo();
    CTask* GetLastTask() const { return itsLastTask; }

    // ---- Items by number
    // Edit or static text (a static text's first 255 bytes).
    void GetItemText(SInt16 item, unsigned char* text);
    void SetItemText(SInt16 item, const unsigned char* text);
    void SetItemText(SInt16 item, Handle text);
    void SetItemText(SInt16 item, SInt32 number);
    SInt32 GetItemNumericText(SInt16 item);
    void SetItemNumericText(SInt16 item, SInt32 value);
    SInt32 GetItemNumericBox(SInt16 item);
    void SetItemNumericBox(SInt16 item, SInt32 value);
    SInt16 GetItemPopup(SInt16 item);
    void GetItemPopupStr(SInt16 item, unsigned char* text);
    void SetItemPopup(SInt16 item, SInt16 choice);
    void SetItemPopupCmd(SInt16 item, SInt32 cmd);
    void SetItemPopupStr(SInt16 item, const unsigned char* text, SInt16 startItem);
    void GetItemColor(SInt16 item, RGBColor* color);
    void SetItemColor(SInt16 item, const RGBColor* color);
    Boolean GetItemCheckbox(SInt16 item);
    // Any control: radio buttons too.
    void SetItemCheckbox(SInt16 item, Boolean checked);
    Boolean GetItemFile(SInt16 item, XFile* file);
    // NULL clears the file.
    void SetItemFile(SInt16 item, const XFile* file);
    void SetItemFileType(SInt16 item, OSType type);
    // The path field chooses on a click: an existing file (plain or with
    // preview) with the prompt as the chooser's title, or a new file's
    // name.
    void SetItemFileChooseFile(SInt16 item, const unsigned char* prompt);
    void SetItemFileChooseFilePreview(SInt16 item, const unsigned char* prompt);
    void SetItemFileChooseNewFile(SInt16 item);
    void SetItemFileUnspecified(SInt16 item);
    void SelectTextField(SInt16 item);
    void SetItemEnable(SInt16 item, Boolean enable);
    void SetItemVisible(SInt16 item, Boolean visible);
    void SetItemSizing(SInt16 item, SizingOption h, SizingOption v);
    void SetItemConstraints(SInt16 item, Boolean required, SInt32 maxLength, Boolean validateOnResign);
    // A bordered, read-only text; alignCmd 40 right, 42 centred, 41 as is.
    void MakeBorderedTextField(SInt16 item, SInt32 alignCmd);
    // A read-only help text in the scroll pane of the item, from a TEXT
    // resource (fromTEXT) or through the help text's own loader, or from a
    // copy of a text handle.
    CGenericHelpText* MakeHelpText(SInt16 item, SInt16 textId, Boolean fromTEXT, Boolean whiteBackground);
    CGenericHelpText* MakeHelpText(SInt16 item, Handle text, Boolean styled, Boolean whiteBackground);
    // A string table in the scroll pane of the item, in that font and
    // size, installed as the pane's panorama.
    CStringTable* MakeStringTable(SInt16 item, SInt16 fontNumber, SInt16 fontSize);
    // An editable text of many lines in the scroll pane of the item, inset
    // 2 pixels, growing with the pane, in that font and size, installed as
    // the pane's panorama; the text answers for the item from then on.
    CMultiLineDialogText* MakeMultiLineText(SInt16 item, SInt16 fontNumber, SInt16 fontSize);
    // The button with that command, else the bevel button with it.
    void SimulateClick(SInt32 cmd);
    void SetCmdEnable(SInt32 cmd, Boolean enable);

protected:
    ~CGenericDLOGDirector() override = default;
    CPane* Item(SInt16 item) { return FindViewByID(item); }
    CGenericHelpText* NewHelpTextIn(SInt16 item, Boolean whiteBackground);

    SInt16 itsStatTextFont = 0;
    SInt16 itsStatTextSize = 12;
    SInt16 itsEditTextFont = 0;
    SInt16 itsEditTextSize = 12;
    CTask* itsLastTask = nullptr;
    Boolean itsTaskUndone = FALSE;
};
