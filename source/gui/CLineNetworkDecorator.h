// The placement of a known number of new devices in one column: the
// device import installs it on a map view (CInternetPane) for as long as
// it adds the devices it imports, then puts the view's own policy back.
//
// The column's left edge stands on the view's visible centre and the
// column is centred on it vertically, for count devices of the default
// device height H, 5 pixels apart: the first top is cv - (count H + 5
// (count - 1)) / 2 (toward zero), and each device goes H + 5 below the
// one before. The devices are placed in the order they come, whatever
// their own height; the column keeps going past count. Networks and links
// are not placed, and Reset changes nothing. Coordinates are 16-bit: a
// column that would pass 32767 stops at the last top that still holds a
// device of height H.
#pragma once

#include "CNetworkDecorator.h"

class CLineNetworkDecorator : public CNetworkDecorator {
public:
    enum : SInt16 { kGap = 5 };

    // A negative count counts as 0.
    void ILineNetworkDecorator(CInternetPane* pane, SInt32 count);
    void PlaceNewRouter(CRouterPane* v) override;
    void PlaceNewNetwork(CNetworkPane*) override {}
    void PlaceNewLink(CLinkEdge*) override {}
    void Reset() override {}

    SInt16 GetNextTop() const { return itsNextTop; }
    SInt16 GetLeft() const { return itsLeft; }
    SInt16 GetStep() const { return itsStep; }

protected:
    ~CLineNetworkDecorator() override = default;

private:
    SInt16 itsNextTop = 0;
    SInt16 itsLeft = 0;
    SInt16 itsStep = 0;
    SInt16 itsHeight = 0;
};
