/*
 * Keeps one opener function for the whole program, null at first; Open calls it only when a data
 * set is given too.
 */
#include "UChartWindowOpener.h"

#include <utility>

namespace {

UChartWindowOpener::Opener gChartWindowOpener = nullptr;

}  // namespace

UChartWindowOpener::Opener UChartWindowOpener::SetOpener(Opener opener) {
    return std::exchange(gChartWindowOpener, opener);
}

Boolean UChartWindowOpener::Open(CDirectorOwner* owner, CStripChartData* data) {
    if (!gChartWindowOpener || !data) return FALSE;
    gChartWindowOpener(owner, data);
    return TRUE;
}
