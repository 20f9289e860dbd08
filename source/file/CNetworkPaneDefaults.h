// The look of new network icons: preferences 1036 to 1042, starting from
// shape -2, colour 1, font 3, size 9, style 0, position 5 and no format.
#pragma once

#include "TPaneDefaults.h"

class CNetworkPaneDefaults : public TPaneDefaults<1036, -2> {};
