// The window of every dialog of the program (CGenericDLOGDirector's): a
// dialog built from its template and item list, never scrolling, whose
// items read style markers at the end of their titles ("Name&_" bold and
// underlined, "Total]" right-aligned, "`" the small font, "~" the plain
// one), whose user items are group borders drawn under the other items,
// whose control items are tab controls (definition id 128 or 17744) or
// pop-up menus, and whose overloaded items may name the generic panes:
// "DLOGPane" (a page that shows one item list at a time), "DoubleLine",
// "BevelButton#title#command", "PasswordText", "RadioGroupPane",
// "GenericHelpText", "ScrollPane" (bordered, with a vertical bar, empty
// until the dialog's code installs what it scrolls), and the panes registered by name (CDLOGDialog's
// RegisterNamedItem: "ProgressBar", "NumericBox", "MiniArrowPane",
// "ColorChoicePane", "GenericICONPane"), or a framed plain pane where no
// maker is registered yet.
//
// Its director must be a CGenericDLOGDirector, whose text parameters the
// items take (assertion "(theSupervisor) && INSTANCEOF(theSupervisor,
// CGenericDLOGDirector)", source/tcl/gui/CGenericDialog). Return or Enter
// in a dialog without a default button, and Escape or the cancel gesture
// in one without a Cancel button, go to the director. A missing
// control template is -192.
#pragma once

#include "CDLOGDialog.h"

class CGenericDialog : public CDLOGDialog {
public:
    enum : SInt16 { kTabControlProc = 128, kOldTabControlProc = 17744 };

    // The template's dialog, at least 5 x 5.
    virtual void IGenericDialog(SInt16 dlogId, CDesktop* desktop, CDirector* director);

    void MakePanorama(Boolean hScroll, Boolean vScroll, Boolean sizeBox) override;
    void AddDITLItems(SInt16 ditlId, SInt32 idOffset) override;
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void Close(UInt16 modifiers) override;
    // The first keyboard candidate takes the keyboard (its text selected).
    virtual void UpdateGopher();
    // The static-text font or size is not 0.
    Boolean UseSpecialFont() const { return itsStatTextFont != 0 || itsStatTextSize != 0; }

    CPane* AddDITLPushBtn(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLRadioBtn(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLCheckBox(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLResControl(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLStatText(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLEditText(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddDITLUserItem(const DialogItemPlace& place, const UDialogItems::Item& item) override;
    CPane* AddOverloadedItem(const unsigned char* overloaded, const DialogItemPlace& place,
                             const UDialogItems::Item& item) override;
    // A plain pane whose border draws its top and bottom lines only.
    virtual CPane* AddDoubleLineItem(const DialogItemPlace& place);

protected:
    ~CGenericDialog() override = default;
    // A button, check box or radio button of that kind with the item's
    // command and markers.
    CPane* AddMarkedButton(const DialogItemPlace& place, const UDialogItems::Item& item, SInt16 kind,
                           CView* enclosure, CBureaucrat* supervisor);
};
