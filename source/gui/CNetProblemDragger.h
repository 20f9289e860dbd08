// The mouse task of a press in the problem list's table (CNetProblemTable).
// A press in another column than 0 selects rows as the table's dragger
// does. A press in column 0 tracks the row's disclosure triangle: drawn
// highlighted while the mouse is in that row's cell of column 0 (the
// whole cell counts), plain outside; released inside, the row opens or
// closes. Such a press resets the click count, so the click after it is a
// first click (no double click, no jump to the device).
#pragma once

#include "CTableDragger.h"

class CNetProblemTable;

class CNetProblemDragger : public CTableDragger {
public:
    void INetProblemDragger(CTable* table, SInt16 modifiers, SInt32 selectionFlags);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    // The point (the table's frame) is in column 0 of the pressed row.
    Boolean MouseInArrow(const LongPt* where);
    CNetProblemTable* GetTable() const;
    Boolean IsTrackingArrow() const { return trackingArrow; }

protected:
    ~CNetProblemDragger() override = default;

private:
    Boolean trackingArrow = FALSE;
    Boolean arrowHilited = FALSE;
    SInt32 pressRow = -1;
};
