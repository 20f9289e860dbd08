// The text field of the text-with-variables editor: a plain text in
// 9-point Geneva, as long as the text engine takes, wrapped to the pane
// without keeping to whole lines. It shows each variable of a
// CVariableList in its human form ("<Smart Name>") and gives the text back
// in its machine form ("${NICKNAME}"); both conversions ignore case, and
// bracketed text that names no variable of the list passes unchanged.
//
// Keys: Enter, Escape and any key with Command (Ctrl) held go to the
// supervisor (the dialog: Enter and Ctrl+Return confirm, Escape cancels);
// every other key, Return and Tab included, is typed into the text.
//
// Dialog items may name it ("@$CVariableText$..."): RegisterClass makes it
// known by its name. A copy that cannot be had throws -108; a caller's
// handle that cannot grow throws its resize error.
#pragma once

#include "CEditText.h"

class CVariableList;

class CVariableText : public CEditText {
public:
    enum : SInt16 { kTextFont = 3, kTextSize = 9 };

    // Made by its name for a dialog item.
    static void RegisterClass();

    void IVariableText(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                       SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;

    // The field shows the machine text with the list's variables in their
    // human form; the caller's handle is only read.
    void SetMachineText(Handle text, const CVariableList* list);
    // The caller's handle gets the field's text with the list's variables
    // in their machine form.
    void GetMachineText(Handle text, const CVariableList* list);
    void SetMachineString(const unsigned char* text, const CVariableList* list);
    // The machine text cut to 255 characters.
    void GetMachineString(unsigned char* text, const CVariableList* list);
    // The selection (if any) deleted, then "<" + name + ">" typed in.
    void InsertVariable(const unsigned char* humanName);
    // An edit-text frame around the pane.
    void MakeBorder();

    // The conversions in place, variable by variable in list order.
    static void MachineToHuman(Handle text, const CVariableList* list);
    static void HumanToMachine(Handle text, const CVariableList* list);

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;

protected:
    ~CVariableText() override = default;

    void IVariableTextX();
};
