// The device import's entries as a table.
#include "CImportDeviceTable.h"

#include "CImportDeviceList.h"
#include "UString.h"
#include "UStringGUI.h"
#include "UTableText.h"
#include "XGraphics.h"

namespace {

// \023 is the length byte in octal, 19, and must match the text.
constexpr unsigned char kUseFixedAddress[] = "\023<Use Fixed Address>";

}  // namespace

void CImportDeviceTable::IImportDeviceTable(CView* enclosure, CBureaucrat* supervisor) {
    IArrayPane(enclosure, supervisor, 0, 0, 1, 1, sizingElastic, sizingElastic);
    SetSelectionFlags(0);
}

void CImportDeviceTable::CreateTextEnvironment() {
    CTable::CreateTextEnvironment();
    UTableText::SetTextSize(itsEnvironment, kTextSize);
}

// Row 0 shows entry 1, as the list counts from 1. The name buffer must hold a full Str255, because
// it is filled and then replaced or cut in place. Cutting needs gXGraphics; without it the name
// comes back whole.
void CImportDeviceTable::GetRowTexts(SInt32 row, unsigned char* name, unsigned char* address) {
    auto* list = dynamic_cast<CImportDeviceList*>(itsArray);
    XAssertText(list, "list");
    CNodeAddr* addr = nullptr;
    list->GetNthDevice(row + 1, name, &addr);
    XAssertText(addr, "addr");
    if (name[0] == 0)
        UString::CopyPString(kUseFixedAddress, name);
    else if (gXGraphics)
        UStringGUI::ChopStringToFit(name, kNameWidth);
    addr->GetString(address);
}

void CImportDeviceTable::DrawCell(const LongPt* cell, const Rect* rect) {
    if (!gXGraphics) return;
    Str255 name, address;
    GetRowTexts(cell->v, name, address);
    gXGraphics->MoveTo(SInt16(rect->left + textOrigin.h), SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(name);
    // With a textOrigin.h of 4, the name starts at left + 4 and, cut to 215, ends by left + 219;
    // the address starts at left + 223.
    gXGraphics->MoveTo(SInt16(rect->left + kNameWidth + 2 * textOrigin.h), SInt16(rect->top + textOrigin.v));
    gXGraphics->DrawString(address);
}
