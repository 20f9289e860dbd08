// The table of a server's access list in the server options sheet: one row
// per rule of a CStreamAccessList (not owned: the sheet's private copy),
// in the list's order, which is the order the rules are tried in.
//
// A row, from its cell's left: the rule's icon (7001 allow, 7000 deny) in
// a 16 x 16 square, "ALLOW" or "DENY" 21 pixels in, and the address
// pattern as the list writes it 71 pixels in; font 3 at size 9. A rule
// that an earlier one already covers can never decide and is drawn dimmed
// (grey text, the icon disabled).
//
// Editing (each on the first selected row; without one DoEdit and
// DoRemove do nothing):
// - DoAdd offers allow "*.*.*.*" in the rule dialog (526) and appends the
//   rule confirmed; the first row is then selected.
// - DoEdit offers the row's access and pattern and replaces both on OK;
//   the rule keeps its user, authentication and read-write fields.
// - DoRemove deletes the row's rule; a list left empty gets deny
//   "*.*.*.*", so a removal never leaves a list without rules.
// - While the table is active, a row pressed and dragged moves its rule
//   (CArrayPaneDragger).
//
// Clipboard (Edit menu while the table has the keyboard, also inside the
// modal sheet):
// - Copy (19) puts the selected rows as 'TEXT', each line ended by a
//   carriage return: "<accesslist>", per row "\t<access allow='true'
//   address='10.1.2-9.*'/>" (allow 'false' for deny; a rule naming a user
//   or group adds user='name' usertype='user'|'group'|'none'), then
//   "</accesslist>". Pattern and name are escaped as XML attribute text.
// - Paste (20) reads the clipboard's text from any program through the
//   access list's bounded XML reader and, when it reads cleanly, replaces
//   the whole list with what it read (text without access elements leaves
//   no rule, which refuses every client). Malformed text is refused with a
//   beep and the list stays as it was. Paste is enabled while the
//   clipboard holds text, Copy always.
// Assertions (source/gui/CStreamAccessTable): "list", "gClipboard".
#pragma once

#include "CArrayPane.h"

class CScrollPane;
class CStreamAccessList;

class CStreamAccessTable : public CArrayPane {
public:
    enum : SInt16 { kRowHeight = 18, kTextFont = 3, kTextSize = 9 };
    enum : SInt16 { kDenyIconID = 7000, kAllowIconID = 7001, kAccessLeft = 21, kAddressLeft = 71 };
    enum : SInt16 { kEditMenuID = 3 };

    // The table fills the scroll pane and becomes its panorama; the list
    // is shown, not owned. `unused` is FALSE in every use.
    virtual void IStreamAccessTable(CScrollPane* scrollPane, CBureaucrat* supervisor, CStreamAccessList* list,
                                    Boolean unused);

    virtual void DoAdd();
    virtual void DoRemove();
    virtual void DoEdit();
    void DoCopySelection();
    void DoPasteSelection();

    CStreamAccessList* GetAccessList() const;
    // The 1-based rule of the first selected row; 0 without one.
    SInt32 GetFirstSelectedRule();
    // Selects that 1-based rule's row alone.
    void SelectRule(SInt32 rule);

    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    Boolean BecomeGopher(Boolean becoming) override;
    CMouseTask* MakeMouseTask(SInt16 modifiers) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;

protected:
    ~CStreamAccessTable() override = default;
    void CreateTextEnvironment() override;
    // As many rows as the list has rules, all redrawn (after the list was
    // emptied and refilled, which it does not broadcast).
    void SyncRows();
};
