#include "RStreamPlaces.h"

#include <algorithm>

Boolean RStreamPlaces::Admits(SInt32 taken, SInt32 held) const {
    if (taken >= itsMost || held >= itsPerHolder) return FALSE;
    // The reserve is for newcomers only.
    return held == 0 || taken < itsMost - GetReserve();
}

SInt32 RStreamPlaces::SessionShare(SInt32 most) { return std::max<SInt32>(1, most / 2); }

Boolean RStreamPlaces::AdmitsSession(SInt32 most, const Sessions& held, Boolean administrator) {
    SInt32 share = SessionShare(most);
    if (administrator) return held.taken < most && held.byUser < share;
    // With one place only, keeping it would keep every other user out.
    SInt32 open = most > 1 ? most - 1 : most;
    RStreamPlaces places(open, share);
    return places.Admits(held.taken, held.byUser) && places.Admits(held.taken, held.byAddress);
}
