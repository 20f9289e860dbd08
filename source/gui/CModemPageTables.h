// The two lists of the modem paging settings sheet: the paging
// subscribers (CModemPageUserTable, icon 5014) and the paging services
// (CModemPageServiceTable, icon 5013) of gModemPageServer, one row per
// item of the server's live list (not owned), one row selected at a time,
// fitted to its scroll pane. Each row draws its icon and the name cut to
// the cell. A click below the last row keeps the selection.
//
// DoAdd appends a new item to the server's list and selects its row:
//   a service "New Service" (7 data bits, even parity, 1 stop bit, 9600
//   baud, empty texts);
//   a subscriber "New Subscriber", else "New Subscriber 1", 2, ... (the
//   first free, names compared without regard to case), no service.
// Both draw their id from URandom (getrandom), stepping by 7 until it is
// not 0 and no other item of the list has it. DoRemove takes the selected
// row's item out of the list (deselected first) and disposes it, then
// selects the row before it (or the first); a removed service's
// subscribers are left without a service. Both answer what they did.
#pragma once

#include "CArrayPane.h"

class CList;
class CModemPageService;
class CModemPageUser;

// The shape both tables share.
class CModemPageTable : public CArrayPane {
public:
    enum : SInt16 { kRowHeight = 18, kTextSize = 9, kIconSize = 16, kNameIndent = 20 };

    void IModemPageTable(CView* enclosure, CBureaucrat* supervisor, CList* list, SInt16 iconID);
    void Dispose() override;

    CObject* GetSelectedItem();
    void SelectItem(CObject* item);
    // The item's row drawn again (when it is in the list).
    void DoUpdate(CObject* item);

    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;
    void CreateTextEnvironment() override;
    void ClickOutsideBounds(const LongPt* where, SInt16 modifiers, UInt32 when) override;

protected:
    ~CModemPageTable() override = default;
    virtual void GetItemName(CObject* item, unsigned char* name) = 0;
    // After a removal: the row before it, or the first.
    void SelectAfterRemoval(SInt32 removedIndex);

    CList* itsList = nullptr;
    SInt16 itsIconID = 0;
};

class CModemPageUserTable : public CModemPageTable {
public:
    enum : SInt16 { kIconID = 5014 };

    void IModemPageUserTable(CView* enclosure, CBureaucrat* supervisor, CList* users);
    CModemPageUser* GetSelectedUser();
    CModemPageUser* DoAdd();
    // The removed subscriber's numeric id, 0 when none was selected.
    UInt32 DoRemove();
    Boolean IsUniqueUserName(const unsigned char* name) const;
    Boolean IsUniqueUserNumID(UInt32 id) const;

protected:
    ~CModemPageUserTable() override = default;
    void GetItemName(CObject* item, unsigned char* name) override;
};

class CModemPageServiceTable : public CModemPageTable {
public:
    enum : SInt16 { kIconID = 5013 };

    void IModemPageServiceTable(CView* enclosure, CBureaucrat* supervisor, CList* services);
    CModemPageService* GetSelectedService();
    CModemPageService* DoAdd();
    // The removed service's id, 0 when none was selected.
    UInt32 DoRemove();
    Boolean IsUniqueServiceID(UInt32 id) const;

protected:
    ~CModemPageServiceTable() override = default;
    void GetItemName(CObject* item, unsigned char* name) override;
};
