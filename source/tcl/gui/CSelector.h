// A pane that picks one item of a set: items are numbered from 1 (0 is
// none), and a click that lands on another item than the selected one
// selects it and sends the supervisor the menu-item form of the choice,
// -(command base x 65536 + item). A click on the selected item sends
// nothing; as the second click of a double click it calls DoDoubleClick.
// A click on no item while one is selected deselects it and so sends
// -(command base x 65536).
//
// This class knows neither where its items are nor how they look:
// FindItem (always 0 here), HiliteItem and DoDoubleClick are the
// subclass's (CGridSelector puts the items in a grid of cells).
// Changing the selection unhilites the old item and hilites the new one
// when the pane is visible; nothing is drawn otherwise.
#pragma once

#include "CPanorama.h"

class CSelector : public CPanorama {
public:
    // Wants clicks.
    void ISelector(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                   SizingOption hSizing, SizingOption vSizing, SInt16 itemCount, SInt16 selection,
                   SInt16 commandBase);

    // point: in drawing coordinates.
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;
    // Both points (window coordinates) find the same item.
    Boolean HitSamePart(Point first, Point second) override;

    virtual void ChangeSelection(SInt16 item);
    virtual SInt16 GetSelection() { return selection; }
    virtual void SetCommandBase(SInt16 base) { commandBase = base; }
    virtual SInt16 GetCommandBase() { return commandBase; }
    // state: 0 normal, 1 hilited, 2 a blink (subclasses).
    virtual void HiliteItem(SInt16 /*item*/, SInt16 /*state*/) {}
    // The item under a point in drawing coordinates, 0 for none.
    virtual SInt16 FindItem(Point /*point*/) { return 0; }
    virtual void DoDoubleClick() {}
    SInt16 GetItemCount() const { return itemCount; }
    // The command a choice of the item sends.
    SInt32 ChoiceCommand(SInt16 item) const;

protected:
    ~CSelector() override = default;

    SInt16 itemCount = 0;
    SInt16 selection = 0;
    SInt16 commandBase = 0;
};
