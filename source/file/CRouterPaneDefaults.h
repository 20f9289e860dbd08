// The look of new device icons: preferences 1029 to 1035, starting from
// shape -1, colour 1, font 3, size 9, style 0, position 5 and no format.
#pragma once

#include "TPaneDefaults.h"

class CRouterPaneDefaults : public TPaneDefaults<1029, -1> {};
