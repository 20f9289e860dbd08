/*
 * Moves the community as a whole length-prefixed string between its callers, the class-wide buffer
 * and the preference store.
 */
#include "CRouterDefaults.h"

#include <cstring>

#include "CTQPrefs.h"
#include "XPlatform.h"

void CRouterDefaults::LoadPrefSettings() {
    if (gPrefs) gPrefs->GetPrefString(kPrefDefaultCommunity, cDefaultCommunity);
}

void CRouterDefaults::SavePrefSettings() {
    if (gPrefs) gPrefs->SetPrefString(kPrefDefaultCommunity, cDefaultCommunity);
}

const unsigned char* CRouterDefaults::GetDefaultCommunity(unsigned char* out) {
    if (out) memcpy(out, cDefaultCommunity, size_t(cDefaultCommunity[0]) + 1);
    return cDefaultCommunity;
}

void CRouterDefaults::SetDefaultCommunity(const unsigned char* str) {
    XAssert(str);
    // The string passed in may be the pointer GetDefaultCommunity returned, so the two ranges can
    // overlap.
    memmove(cDefaultCommunity, str, size_t(str[0]) + 1);
    SavePrefSettings();
}
