// A pop-up menu control: it shows the current choice of its menu and a
// click pops the menu up over it with the choice under the mouse; the
// choice is the control value (1-based; 0 none, only with the
// no-selection flag, which makes the minimum 0) and the maximum holds
// the item count. Items are added literally (no metacharacters): from
// strings (longer than 255 bytes cut to 255, empty ones skipped), lists
// split at a delimiter, or the names of a resource type.
//
// The template's title may start with flags, taken off the title after
// the menu bar has read the title's command number (the click command):
// "@" no selection, "!" a command per item (the menu's command numbers,
// so the menu bar is told of the menu first), "$" always send (a choice
// of the item already chosen still counts). The menu is the template's
// minimum field: the one the program has, or loaded from the resource
// file (kErrResNotFound when missing), shared by every pop-up of that id
// and disposed with the last of them. Template
// kinds 2048 to 2063 become 1008 to 1023.
//
// Item numbers outside 1..count, a negative length and a missing text or
// menu are assertion failures.
#pragma once

#include "CControl.h"

class CPopUpControl : public CControl {
public:
    // The fourth argument is not used.
    virtual void IPopUpControl(CView* enclosure, CBureaucrat* supervisor, SInt16 resID, SInt32 extra);

    SInt16 GetSelection();
    void SetSelection(SInt16 item);
    SInt16 GetNumItems();
    void SetNumItems(SInt16 count);
    // Items startMenuItem.. compared without regard to case; FALSE when
    // none is equal (a start past the last item included).
    Boolean SetSelectionStr(const unsigned char* text, SInt16 startMenuItem);
    void AddItem(const unsigned char* text, SInt16 position);
    void AddSeparator();
    void AddPtr(const char* text, SInt32 itemLen);
    // Every piece between delimiters (after the last one too) through
    // AddPtr; an error while adding ends the adding and is logged.
    void AddMultipleItems(const char* text, SInt32 textLen, char delimiter);
    void AddMultipleItems(Handle someText, char delimiter);
    void AddResMenu(ResType type);
    void GetPopupItem(SInt16 item, unsigned char* text);
    void RemoveItem(SInt16 item);
    // From the end until at most keep are left.
    void RemoveItems(SInt16 keep);
    void CheckMenuItems(Boolean checked);
    void SetTextParams(SInt16 font, SInt16 size, SInt16 face);
    void SetPopupFontAndSize(SInt16 font, SInt16 size);
    virtual void SetClickCmd(SInt32 command) { itsClickCmd = command; }
    SInt32 GetClickCmd() const { return itsClickCmd; }
    void SetWhiteBackground(Boolean on) { itsWhiteBackground = on; }
    MenuHandle GetMenuHandle();
    SInt16 GetMenuID();
    SInt16 GetMenuItemCount();
    virtual void AddItemSpecial(const unsigned char* text);
    virtual void RemoveItemsSpecial();
    virtual void UpdateNumItems();
    // Called before the menu shows; nothing here.
    virtual void AdjustMenuItems() {}
    // The menu bar resets the items, then the supervisor enables and
    // marks them.
    virtual void UpdateOurMenu();
    virtual void RegisterWithBartender();
    // As a free pop-up at a point of the enclosure: the new item, or 0
    // when the choice did not change.
    SInt16 PopUpSelect(Point point);
    // Moves the point (enclosure coordinates) so the menu shows whole on
    // its screen (inset by 2); returns the menu's width.
    SInt16 PositionOnScreen(Point* point);
    void Dispose() override;

    Boolean HasNoSelection() const { return itsNoSelection; }
    Boolean HasItemCommands() const { return itsItemCommands; }
    Boolean AlwaysSends() const { return itsAlwaysSend; }

    void Prepare() override;
    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    void DoGoodClick(SInt16 part) override;
    SInt16 FindPart(Point where) override;

protected:
    ~CPopUpControl() override = default;

    void InitControlResource(SInt16 resID, Boolean* visible) override;
    void RegisterWithBartender(SInt16 menuID);
    void DrawControl() override;
    // Pops the menu up over the control with the choice under the mouse
    // and makes what was chosen the value; the part, or 0 when nothing
    // was chosen.
    SInt16 TrackPopUp();

    Boolean itsWhiteBackground = FALSE;
    SInt32 itsClickCmd = 0;
    SInt32 itsTextFont = 0;
    SInt32 itsTextSize = 0;
    UInt8 itsTextFace = 0;
    Boolean itsNoSelection = FALSE;
    Boolean itsItemCommands = FALSE;
    Boolean itsAlwaysSend = FALSE;
    // The last choice made in the menu: its menu (a submenu's for an item
    // of one) and item.
    SInt16 itsLastMenu = 0;
    SInt16 itsLastItem = 0;
    Boolean itsTracking = FALSE;
    // Whether the menu is one the pop-ups loaded themselves (counted).
    Boolean itsLoadedMenu = FALSE;
};
