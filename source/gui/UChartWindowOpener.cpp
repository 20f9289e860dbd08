#include "UChartWindowOpener.h"

namespace {

UChartWindowOpener::Opener gChartWindowOpener = nullptr;

}  // namespace

UChartWindowOpener::Opener UChartWindowOpener::SetOpener(Opener opener) {
    Opener previous = gChartWindowOpener;
    gChartWindowOpener = opener;
    return previous;
}

Boolean UChartWindowOpener::Open(CDirectorOwner* owner, CStripChartData* data) {
    if (!gChartWindowOpener || !data) return FALSE;
    gChartWindowOpener(owner, data);
    return TRUE;
}
