// The names of the variables that vertex labels may use, as the label
// editor and remote clients offer them: each name followed by ",", the last
// one too. Device labels and network labels have tables of their own; the
// vertex panes that fill labels take their variable names from these lists,
// in this order.
#pragma once

#include "XTypes.h"

class ULabelVariables {
public:
    static constexpr SInt16 kDeviceVariableCount = 12;
    static constexpr SInt16 kNetworkVariableCount = 10;
    static const char* const cDeviceVariables[kDeviceVariableCount];
    static const char* const cNetworkVariables[kNetworkVariableCount];

    // The device labels' names (a length-prefixed string).
    static void GetDeviceLabelVariables(unsigned char* text);
    // The network labels' names.
    static void GetNetworkLabelVariables(unsigned char* text);
};
