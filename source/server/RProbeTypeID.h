// The identity of a probe type within one run: 1 the default probe type,
// 3 and up as probe definitions load, negative numbers for old protocol
// codes without a definition, 0 none. Passed by value; holds nothing that
// needs releasing so far. The probe type database gives it its meaning.
#pragma once

#include "XTypes.h"

class RProbeTypeID {
public:
    explicit RProbeTypeID(SInt32 id = 0) : itsID(id) {}
    SInt32 GetProbeTypeID() const { return itsID; }
    bool operator==(const RProbeTypeID&) const = default;

private:
    SInt32 itsID;
};
