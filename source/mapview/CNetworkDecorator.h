// Where a map view (CInternetPane) puts a new vertex: the placement policy
// it asks for each device, network and link that appears while the map is
// open. The map file reader restores positions and asks nobody.
//
// CSimpleNetworkDecorator, the view's policy: networks stack in a centre
// column on the visible centre, devices in a west column whose right edge
// stands 100 pixels left of the centre, or, with attribute 0x20 (found by
// a subnet scan), in an east column whose left edge stands 100 pixels to
// its right. In each column the first object sits on the centre, the
// second above it, the third below, and so on outward, 5 pixels apart.
// Coordinates are 16-bit: a column that would pass 32767 (or -32768)
// starts again on the centre line 200 pixels further out (west columns
// further west, east and centre columns further east) instead of
// wrapping. Reset starts every column afresh. Links are not placed.
#pragma once

#include "CObject.h"
#include "XTypes.h"

class CInternetPane;
class CLinkEdge;
class CNetworkPane;
class CRouterPane;
class CVertexPane;

class CNetworkDecorator : public CObject {
public:
    void INetworkDecorator(CInternetPane* pane);
    virtual void PlaceNewRouter(CRouterPane* v) = 0;
    virtual void PlaceNewNetwork(CNetworkPane* v) = 0;
    virtual void PlaceNewLink(CLinkEdge* e) = 0;
    virtual void Reset() = 0;

protected:
    ~CNetworkDecorator() override = default;

    CInternetPane* itsPane = nullptr;
};

class CSimpleNetworkDecorator : public CNetworkDecorator {
public:
    enum : SInt16 { kSideOffset = 100, kGap = 5, kColumnStep = 200 };

    void ISimpleNetworkDecorator(CInternetPane* pane);
    void PlaceNewRouter(CRouterPane* v) override;
    void PlaceNewNetwork(CNetworkPane* v) override;
    void PlaceNewLink(CLinkEdge*) override {}
    void Reset() override;

protected:
    ~CSimpleNetworkDecorator() override = default;

private:
    enum Side { kWest, kEast, kCentre };
    struct Column {
        SInt16 top = 0, bottom = 0, x = 0, count = 0;
    };
    void Place(Column* column, Side side, CVertexPane* v);

    Column itsWest, itsEast, itsCentre;
};
