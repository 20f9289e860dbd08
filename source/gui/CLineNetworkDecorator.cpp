#include "CLineNetworkDecorator.h"

#include <algorithm>

#include "CInternetPane.h"
#include "CRouterPane.h"

void CLineNetworkDecorator::ILineNetworkDecorator(CInternetPane* pane, SInt32 count) {
    XAssertText(pane, "internetPane != NULL");
    INetworkDecorator(pane);
    // The import's count comes from a file or the clipboard: kept to what
    // 16-bit coordinates can hold before it is multiplied.
    SInt32 n = std::clamp<SInt32>(count, 0, 32767);
    SInt32 h = CRouterPane::CalcDefaultVertexHeight();
    Point c = pane->GetVisibleCenter();
    itsHeight = SInt16(h);
    itsStep = SInt16(h + kGap);
    itsLeft = c.h;
    SInt32 total = n * h + kGap * std::max<SInt32>(n - 1, 0);
    itsNextTop = SInt16(std::max<SInt32>(SInt32(c.v) - total / 2, -32768));
}

void CLineNetworkDecorator::PlaceNewRouter(CRouterPane* v) {
    XAssertText(v, "rPane != NULL");
    v->SetUpperLeft(itsLeft, itsNextTop);
    SInt32 next = SInt32(itsNextTop) + itsStep;
    itsNextTop = SInt16(std::min<SInt32>(next, 32767 - itsHeight));
    itsPane->UpdateScrollBars();
}
