// The mouse task of the users-and-groups table: a group's disclosure
// triangle, a user dragged onto a group, and otherwise the table's own
// selection tracking (see CUsersAndGroupsTable).
#pragma once

#include "CTableDragger.h"
#include "XGeometry.h"

class CUsersAndGroupsTable;

class CUsersAndGroupsDragger : public CTableDragger {
public:
    void IUsersAndGroupsDragger(CUsersAndGroupsTable* table, SInt16 modifiers, SInt32 selectionFlags);

    void BeginTracking(LongPt* start) override;
    void KeepTracking(LongPt* current, LongPt* previous, LongPt* start) override;
    void EndTracking(LongPt* current, LongPt* previous, LongPt* start) override;

    Boolean IsDraggingUser() const { return itsDraggingUser; }
    Boolean IsInTriangle() const { return itsInTriangle; }

protected:
    ~CUsersAndGroupsDragger() override = default;
    // The gray outline of the dragged row at the mouse, drawn in inverting
    // mode (drawn twice at one place it is gone).
    void DrawOutline(const LongPt* mouse);
    // The group row under the point is highlighted, the one before not.
    void TrackGroupHilite(const LongPt* point);

    CUsersAndGroupsTable* itsUsersTable = nullptr;
    Boolean itsDraggingUser = FALSE;
    Boolean itsInTriangle = FALSE;
    Boolean itsTrianglePressed = FALSE;
    // The dragged row's frame rectangle, relative to the mouse.
    LongRect itsOutline = {0, 0, 0, 0};
    LongPt itsUserCell = {-1, -1};
    LongPt itsHilitedCell = {-1, -1};
};
