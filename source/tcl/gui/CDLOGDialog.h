// A dialog built from a dialog template ('DLOG') and its item list
// ('DITL'), and the director that owns one (CDLOGDirector).
//
// Every item becomes a pane through the item-factory registry: the item's
// kind (UDialogResource's kinds) names the operation that makes its pane,
// each a virtual member, so a dialog class that makes some kind otherwise
// overrides that operation (the generic dialog does). A kind the registry
// does not name adds nothing. The panes sit in the innermost item already
// made that holds the new item's whole rectangle, else in the panorama;
// each takes the item's number (the id offset + its 1-based index) as its
// id, and only an enabled item takes clicks (an item that encloses others
// takes them, so they reach what it holds).
//
// Overloaded items (a static or edit text beginning with "@") name their
// pane: "$Class$TYPE$id" a class made by name from a view template placed
// at the item, "#min#max" an integer field, "!len" / "!!len" a text field,
// "RadioGroupPane" a group of radio buttons; the generic dialog adds its
// named panes. A named pane whose class this program does not have yet is
// made by the maker registered for its name (RegisterNamedItem), and
// without one it is a plain pane with a frame, so the dialog still shows
// where it goes. An icon is an icon pane (CIconPane), or such a frame
// when the program lacks the icon; a picture item shows its 'PICT'
// resource (the item's resource id) in a CPicture.
//
// Errors: a missing or damaged template or item list -192, a missing
// picture -192, an unknown class name -50, a missing view template -192;
// a radio button outside a radio group is an assertion ("( enclosure) &&
// INSTANCEOF( enclosure, CRadioGroupPane)", source/tcl/gui/CDLOGDialog).
#pragma once

#include <string>

#include "CDialog.h"
#include "CDialogDirector.h"
#include "CPane.h"
#include "UDialogItems.h"

class CDLOGDialog;

// Where an item's pane goes: its size and its place in the enclosure's
// frame coordinates.
struct DialogItemPlace {
    SInt16 width;
    SInt16 height;
    SInt32 left;
    SInt32 top;
    CView* enclosure;
};

class CDLOGDialog : public CDialog {
public:
    // The operation that makes the pane of one item kind; NULL: no pane.
    typedef CPane* (CDLOGDialog::*ItemAdder)(const DialogItemPlace& place, const UDialogItems::Item& item);
    // The maker of a named overloaded pane ("ProgressBar", "NumericBox"
    // ...) whose class comes later than the dialog machinery.
    typedef CPane* (*NamedItemMaker)(CDLOGDialog* dialog, const DialogItemPlace& place,
                                     const UDialogItems::Overloaded& overloaded);
    // Later registrations replace earlier ones.
    static void RegisterItemKind(UInt8 kind, ItemAdder adder);
    static void RegisterNamedItem(const std::string& name, NamedItemMaker maker);
    static NamedItemMaker FindNamedItem(const std::string& name);

    void IDLOGDialog(SInt16 dlogId, CDesktop* desktop, CDirector* director);

    virtual void AddDITLItems(SInt16 ditlId, SInt32 idOffset);
    // The items of a page: their rectangles measured from the page's
    // top-left, and found an enclosure inside the page only (the page
    // itself when no item holds them). Put back as before on every path.
    void AddDITLItemsInto(CPane* page, SInt16 ditlId, SInt32 idOffset);
    // Window coordinates; the panorama (or the page being filled) when no
    // item holds the rectangle.
    virtual CView* FindEnclosingView(const Rect* itemRect);
    virtual CPane* AddDITLPushBtn(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLRadioBtn(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLCheckBox(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLResControl(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLStatText(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLEditText(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLIcon(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLPicture(const DialogItemPlace& place, const UDialogItems::Item& item);
    virtual CPane* AddDITLUserItem(const DialogItemPlace& place, const UDialogItems::Item& item);
    // overloaded: the item text without its "@".
    virtual CPane* AddOverloadedItem(const unsigned char* overloaded, const DialogItemPlace& place,
                                     const UDialogItems::Item& item);

    // A pane with a four-sided frame of the given pen (user items, and
    // the stand-in of panes not built yet).
    CPane* MakeFramedPane(const DialogItemPlace& place, SInt32 borderFlags, SInt16 penSize);
    // The title and click command of a button's item text.
    static void ParseCommand(const unsigned char* itemText, unsigned char* title, SInt32* command);

    SInt16 GetStatTextFont() const { return itsStatTextFont; }
    SInt16 GetStatTextSize() const { return itsStatTextSize; }
    SInt16 GetEditTextFont() const { return itsEditTextFont; }
    SInt16 GetEditTextSize() const { return itsEditTextSize; }
    void SetTextParams(SInt16 statFont, SInt16 statSize, SInt16 editFont, SInt16 editSize);
    void SetBorderPenSize(SInt16 penSize) { itsBorderPenSize = penSize; }

protected:
    ~CDLOGDialog() override = default;
    // The base forms of an overloaded item (already parsed).
    CPane* AddBaseOverloaded(const UDialogItems::Overloaded& overloaded, const DialogItemPlace& place);
    // A named pane through its registered maker, else a framed plain pane.
    CPane* AddNamedByMaker(const UDialogItems::Overloaded& overloaded, const DialogItemPlace& place);

    SInt16 itsStatTextFont = 0;
    SInt16 itsStatTextSize = 12;
    SInt16 itsEditTextFont = 0;
    SInt16 itsEditTextSize = 12;
    SInt16 itsBorderPenSize = 1;
    // While a page is filled: where its items go and the window point of
    // its top-left.
    CPane* itsItemPage = nullptr;
    Point itsItemOffset = {0, 0};
};

// The director of a dialog made from a template: the dialog is made hidden
// and centred on the screen of the top window.
class CDLOGDirector : public CDialogDirector {
public:
    virtual void IDLOGDirector(SInt16 dlogId, CDirectorOwner* owner);

protected:
    ~CDLOGDirector() override = default;
};
