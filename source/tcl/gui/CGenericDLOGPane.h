// A page of a generic dialog: a group border that shows the items of one
// item list at a time (the pages of paged dialogs, which change them when
// a tab is chosen). The items' rectangles are measured from the pane's
// top-left; their numbers are the id offset + their index.
//
// Loading a page disposes the panes of the page before; the pane first
// takes the keyboard from whatever item holds it, so a field of the old
// page is checked before it goes. A field whose text is wrong keeps the
// keyboard (its alert has said why): the page stays as it was and the
// answer is FALSE. Assertion (source/tcl/gui/CGenericDLOGPane):
// "(dlogWindow) && INSTANCEOF(dlogWindow, CGenericDialog)".
#pragma once

#include "CGenericDlogBorder.h"

class CGenericDLOGPane : public CGenericDlogBorder {
public:
    // Sticky both ways, margins 2, no item list, wanting clicks.
    void IGenericDLOGPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 left,
                          SInt32 top);
    void SetMargin(const Rect* margin) { itsMargin = *margin; }
    void GetMargin(Rect* margin) const { *margin = itsMargin; }
    SInt16 GetDITLid() const { return itsDITLid; }
    virtual Boolean SpecifyDITLItems(SInt16 ditlId, SInt16 idOffset);
    virtual void RemoveAllSubpanes();
    virtual void ShowAllSubpanes();

protected:
    ~CGenericDLOGPane() override = default;

    SInt16 itsDITLid = 0;
    Rect itsMargin = {2, 2, 2, 2};
};
