// The device's links and what they tell about networks: the placeholder
// link.
#include "CRouter.h"

#include "CInternet.h"
#include "CLink.h"
#include "CListOfLinks.h"

void CRouter::UpdateFakeLink() {
    if (!IsAddressKnown()) return;
    if (CLink* fake = itsLinks ? itsLinks->GetFakeLink() : nullptr) {
        fake->UpdateFakeLink(GetAddress());
    } else if (CInternet* map = GetInternet()) {
        map->CreateFakeLink(this);
    }
}
