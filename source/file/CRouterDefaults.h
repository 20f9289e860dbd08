// The SNMP read community that new devices start with.
//
// One class-wide value, empty until the server-core start-up loads it from
// preference 1001; every change is stored at once, and the shut-down stores
// it again. Without a preference store (gPrefs NULL) loading and storing do
// nothing. The community is a secret: nothing here logs it.
#pragma once

#include "XTypes.h"

class CRouterDefaults {
public:
    enum : SInt16 { kPrefDefaultCommunity = 1001 };

    static inline Str255 cDefaultCommunity = {0};

    static void LoadPrefSettings();
    static void SavePrefSettings();
    // Copies the community into `out` when given; returns the stored one.
    static const unsigned char* GetDefaultCommunity(unsigned char* out);
    static void SetDefaultCommunity(const unsigned char* str);
};
