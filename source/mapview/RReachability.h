// What a vertex or an edge keeps of the graph's reachability from its
// reference point: the mark (0 unreached, 1 reached only through an element
// that blocks the reference point, 2 reached past none), whether it is
// drawn dimmed, and whether it blocks the reference point itself (the map
// classes decide; a plain element lets it through).
#pragma once

#include "XTypes.h"

class RReachability {
public:
    SInt16 GetReachableFromRP() const { return itsReachMark; }
    void SetReachableFromRP(SInt16 mark) { itsReachMark = mark; }
    Boolean IsDimmed() const { return itsDimmed; }
    virtual void SetDimmed(Boolean on) { itsDimmed = on; }
    virtual Boolean DenyReferencePoint() { return itsDenies; }
    void SetDenyReferencePoint(Boolean on) { itsDenies = on; }

protected:
    ~RReachability() = default;

private:
    SInt16 itsReachMark = 0;
    Boolean itsDimmed = FALSE;
    Boolean itsDenies = FALSE;
};
