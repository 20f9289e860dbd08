// The mouse task that moves the divider of a parameter table: while the
// button is held a 2-pixel grey column over the table's height follows
// the mouse, drawn inverting (drawn twice at one place it is gone); at the
// release the column goes and the divider moves to the mouse's x, which
// the table's TrackMouse keeps within its divider limits.
#pragma once

#include "CTableDragger.h"
#include "LongRect.h"

class CTCPStringMapTable;

class CTCPStringMapTableDragger : public CTableDragger {
public:
    void ITCPStringMapTableDragger(CTCPStringMapTable* table);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

protected:
    ~CTCPStringMapTableDragger() override = default;
    // Inverts the column at the feedback rectangle (frame coordinates).
    void InvertFeedback();

    CTCPStringMapTable* itsStringMapTable = nullptr;
    // The column shown now; empty when none.
    LongRect itsFeedback = {0, 0, 0, 0};
};
