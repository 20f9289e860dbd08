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
//
// A new vertex never covers a device or network already shown, and in a
// window it is placed where it can be seen: a place of its column that a
// shown vertex takes (with its label), or that lies outside the frame of
// a map in a window, is passed over for the column's next one; when none
// of the column's next places will do, the vertex goes to the free place
// nearest the visible centre on a grid of its own size, and only when the
// frame holds no free place at all to the column's place after all. The
// daemon's map has no window: its frame is the part of the map that the
// map's window shows (CGraphPane::ShowWindowArea), so the daemon places
// by the same rule in the same view; a graph with an empty frame has no
// view to keep to.
#pragma once

#include "CObject.h"
#include "XGeometry.h"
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
    // How many further places of its column a vertex may try, and how many
    // rings of places around the visible centre, in a window and without.
    enum : SInt32 { kColumnTries = 24, kMaxRings = 64, kMaxRingsWithoutWindow = 16 };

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
    // The column's next place for a vertex of that size (its upper left);
    // the column grows by it.
    Point NextPlace(Column* column, Side side, SInt16 w, SInt16 h);
    void Place(Column* column, Side side, CVertexPane* v);
    // v's box (frame and label) moved to put its upper left at spot meets
    // no other shown device or network and, in a window, lies in view.
    Boolean IsFree(CVertexPane* v, Point spot);
    // The free place nearest the visible centre, on a grid of v's size.
    Boolean FindFreeNearCentre(CVertexPane* v, Point* spot);

    Column itsWest, itsEast, itsCentre;
};
