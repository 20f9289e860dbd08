#include "CFakeRouter.h"

void CFakeRouter::InformStatusDown() {
    UpdateFakeLink();
    CRouter::InformStatusDown();
}

void CFakeRouter::InformUpdate() {
    UpdateFakeLink();
    CRouter::InformUpdate();
}

void CFakeRouter::InformUpdateDown() {
    UpdateFakeLink();
    CRouter::InformUpdateDown();
}
