// The Qt region inside a region handle of XRegion.h, for the stand-in's own
// code (this header names a Qt type: only files of this folder include it).
#pragma once

#include <QRegion>

#include "XGraphics.h"

QRegion& QRegionOf(RgnHandle rgn);
