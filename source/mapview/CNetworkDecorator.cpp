#include "CNetworkDecorator.h"

#include "CInternetPane.h"
#include "CNetworkPane.h"
#include "CRouter.h"
#include "CRouterPane.h"

void CNetworkDecorator::INetworkDecorator(CInternetPane* pane) { itsPane = pane; }

void CSimpleNetworkDecorator::ISimpleNetworkDecorator(CInternetPane* pane) {
    XAssertText(pane, "internetPane != NULL");
    INetworkDecorator(pane);
    Reset();
}

void CSimpleNetworkDecorator::Reset() { itsWest = itsEast = itsCentre = Column(); }

void CSimpleNetworkDecorator::PlaceNewRouter(CRouterPane* v) {
    XAssertText(v, "rPane != NULL");
    CRouter* r = v->GetRouter();
    XAssertText(r, "r");
    if (r->HasAttribute(CRouter::kAttrFoundBySubnetScan))
        Place(&itsEast, kEast, v);
    else
        Place(&itsWest, kWest, v);
}

void CSimpleNetworkDecorator::PlaceNewNetwork(CNetworkPane* v) {
    XAssertText(v, "nPane != NULL");
    Place(&itsCentre, kCentre, v);
}

void CSimpleNetworkDecorator::Place(Column* column, Side side, CVertexPane* v) {
    SInt16 w, h;
    v->GetSize(&w, &h);
    // Halves toward zero, as 16-bit division gives them.
    auto half = [](SInt32 n) { return n / 2; };
    SInt32 top;
    SInt32 count = SInt32(column->count) + 1;
    if (count == 1) {
        Point c = itsPane->GetVisibleCenter();
        SInt32 x = side == kWest ? c.h - kSideOffset : side == kEast ? c.h + kSideOffset : c.h;
        top = c.v - half(h);
        column->top = SInt16(top);
        column->bottom = SInt16(top + h);
        column->x = SInt16(x);
    } else if (count % 2 == 0) {
        top = SInt32(column->top) - kGap - h;
    } else {
        top = SInt32(column->bottom) + kGap;
    }
    // Past the 16-bit plane the column starts over on the centre line,
    // further out.
    if (top < -32768 || top + h > 32767) {
        Point c = itsPane->GetVisibleCenter();
        SInt32 x = SInt32(column->x) + (side == kWest ? -kColumnStep : kColumnStep);
        if (x < -32768 || x > 32767) x = side == kWest ? -32768 + w : 32767 - w;
        count = 1;
        top = c.v - half(h);
        column->top = SInt16(top);
        column->bottom = SInt16(top + h);
        column->x = SInt16(x);
    } else if (count % 2 == 0) {
        column->top = SInt16(top);
    } else if (count > 1) {
        column->bottom = SInt16(top + h);
    }
    column->count = SInt16(count);
    SInt32 left = side == kWest ? column->x - w : side == kEast ? column->x : column->x - half(w);
    v->SetUpperLeft(SInt16(left), SInt16(top));
}
