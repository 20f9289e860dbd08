/*
 * Turns clicks on a pane into a numbered selection and a command for the supervisor. DoClick asks
 * FindItem for the item, ChangeSelection swaps the highlight and stores the number, and only then
 * does the command go out, so a supervisor that calls GetSelection already sees the new item.
 * Calling ChangeSelection directly sends nothing.
 */
#include "CSelector.h"

void CSelector::ISelector(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                          SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing,
                          SInt16 theItemCount, SInt16 theSelection, SInt16 theCommandBase) {
    IPanorama(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    itemCount = theItemCount;
    selection = theSelection;
    commandBase = theCommandBase;
    wantsClicks = TRUE;
}

SInt32 CSelector::ChoiceCommand(SInt16 item) const {
    // In 64 bits: the most negative base times 65536 is already -2^31.
    return SInt32(-(SInt64(commandBase) * 65536 + item));
}

void CSelector::DoClick(Point point, SInt16, UInt32) {
    const SInt16 item = FindItem(point);
    if (item == selection) {
        if (gClicks == 2) DoDoubleClick();
        return;
    }
    ChangeSelection(item);
    if (itsSupervisor) itsSupervisor->DoCommand(ChoiceCommand(item));
}

Boolean CSelector::HitSamePart(Point first, Point second) {
    // Window to drawing coordinates, as a click is handed to DoClick.
    SInt32 dh = 0, dv = 0;
    GetOrigin(&dh, &dv);
    auto drawing = [&](Point p) { return Point{SInt16(p.v + dv), SInt16(p.h + dh)}; };
    return FindItem(drawing(first)) == FindItem(drawing(second));
}

void CSelector::ChangeSelection(SInt16 item) {
    if (item == selection) return;
    // The old item is still in selection here, so both hilites must come before the store below.
    if (ReallyVisible()) {
        HiliteItem(selection, 0);
        HiliteItem(item, 1);
    }
    selection = item;
}
