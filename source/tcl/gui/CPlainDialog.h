// A plain dialog window: what the alerts, the bug report and the windows
// that draw their own progress show. It is made from a dialog template
// ('DLOG') and its item list ('DITL'), or empty at a size of its own with
// items added one by one (the alert window), and runs modally through the
// switchboard's modal loop until an item is hit.
//
// Unlike the dialogs a director runs, it has no director, no keyboard
// targets and no fields: only the window of a dialog (CDialog) and its
// default button's ring. Its items are panes numbered as their items:
// buttons (CButton), check boxes and radio buttons, texts drawn wrapped at
// their rectangle (with ^0 to ^3 replaced by the dialog's four texts),
// alert icons (icon 0 stop, 1 note, 2 caution) and plain panes for every
// other kind (user items, edit texts, controls, pictures, overloaded
// items), in which the owner draws. A disabled item takes no clicks; an
// inactive button is drawn dimmed and cannot be pressed.
//
// Keys while it runs: Return and Enter press the default item, Escape,
// "." and the platform's cancel gesture the cancel item (each only when
// set and active), visibly, for 8 ticks; every other key and every
// command that is not one of its items is dropped, so nothing behind the
// dialog acts while it is up. The window is the framework's modal kind:
// the desktop refuses clicks on other windows.
//
// Errors: a missing or damaged template or item list throws -192.
#pragma once

#include <functional>

#include "CDialog.h"

class CButton;
class CPane;

class CPlainDialog : public CDialog {
public:
    // The click command of item n is kItemCommandBase + n.
    enum : SInt32 { kItemCommandBase = 0x7D000000 };

    // From the template and its items, hidden. texts: the four texts that
    // replace ^0 to ^3 in its text items (NULL: all empty).
    void IPlainDialog(SInt16 dlogID, const unsigned char* const texts[4]);
    // An empty window of the template's kind and title, of that content
    // size, hidden; its items come from the Add calls.
    void IPlainDialogSized(SInt16 dlogID, SInt16 width, SInt16 height);
    void Dispose() override;

    // Items at rectangles in window coordinates, numbered by the caller.
    CButton* AddButton(SInt16 item, const Rect& bounds, const unsigned char* title);
    // A disabled text item drawn in the font and size, wrapped at the
    // rectangle's width less 2.
    CPane* AddText(SInt16 item, const Rect& bounds, const unsigned char* text, SInt16 font, SInt16 size);
    CPane* AddIcon(SInt16 item, const Rect& bounds, SInt16 iconID);

    // The pane of an item, NULL when there is none.
    CPane* GetItem(SInt16 item);
    // The default item shows the default ring (a button's).
    void SetDefaultItem(SInt16 item);
    void SetCancelItem(SInt16 item);
    SInt16 GetDefaultItem() const { return itsDefaultItem; }
    SInt16 GetCancelItem() const { return itsCancelItem; }
    // An inactive button is dimmed and refuses clicks and keys.
    void SetItemActive(SInt16 item, Boolean active);

    // Placed by the decorator, shown in front and drawn at once.
    void ShowPlaced();
    // Shows it placed when hidden, and runs the modal loop until an item
    // for which closes() is true is hit (any item when closes is empty);
    // answers that item. eachEvent runs before each event of the loop.
    // The window stays up; its owner disposes it. Throws what the loop
    // throws (code 1 when the program quits meanwhile).
    SInt16 RunModal(const std::function<Boolean(SInt16)>& closes = {},
                    const std::function<void()>& eachEvent = {});
    // Shows the item pressed (its control highlighted with the part) for
    // 8 ticks; nothing for an item that is not a control.
    void PressItem(SInt16 item, SInt16 part);

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoAutoKey(char, UInt8, EventRecord*) override {}
    void DoKeyUp(char, UInt8, EventRecord*) override {}
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override {}
    void Dawdle(SInt32*) override {}

protected:
    ~CPlainDialog() override = default;

private:
    void MakeWindow(SInt16 dlogID, SInt16 width, SInt16 height, SInt16* itemListID);
    void AddItems(SInt16 itemListID, const unsigned char* const texts[4]);
    void HitItem(SInt16 item);

    SInt16 itsDefaultItem = 0;
    SInt16 itsCancelItem = 0;
    SInt16 itsItemHit = 0;
    SInt32 itsDone = 0;
    std::function<Boolean(SInt16)> itsCloses;
};
