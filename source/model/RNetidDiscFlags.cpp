/*
 * Translates between discovery method bits, the names used in lists and the probe types of the
 * devices found. One table drives all three functions, so a row added there reaches the lookup,
 * the name list and the parser alike. A row with an empty name takes part only in the probe type
 * lookup.
 */
#include "RNetidDiscFlags.h"

#include "UString.h"
#include "XPlatform.h"

namespace {

struct MethodRow {
    UInt32 mask;
    const char* name;  // empty: not named in lists
    const char* probeType;
};
const MethodRow kMethods[] = {
    {RNetidDiscFlags::kDiscoverActive, "ACTIVE", "com.quillbay.automatic"},
    {RNetidDiscFlags::kDiscoverNamed, "NAMED", "com.quillbay.automatic"},
    {RNetidDiscFlags::kDiscoverSNMP, "SNMP", "com.quillbay.snmp"},
    {RNetidDiscFlags::kDiscoverRouters, "", "com.quillbay.snmp"},
    {RNetidDiscFlags::kDiscoverAirport, "AIRPORT", "com.quillbay.snmp"},
};

}  // namespace

RProbeTypeID RNetidDiscFlags::LookupDiscoverProbeType(UInt32 mask) {
    for (const MethodRow& row : kMethods) {
        if (row.mask != mask) continue;
        Str255 name;
        UString::CtoPcopy(row.probeType, name);
        return RProbeTypeID(name);
    }
    return RProbeTypeID();
}

void RNetidDiscFlags::GetNetworkDiscoveryFlagList(unsigned char* out) {
    out[0] = 0;
    for (const MethodRow& row : kMethods) {
        if (row.name[0] == 0) continue;
        Str255 name;
        UString::CtoPcopy(row.name, name);
        UString::ConcatPStrings(out, name);
        UString::ConcatPStrings(out, ","_p);
    }
}

RNetidDiscFlags RNetidDiscFlags::ParseNetworkDiscoverFlagList(const unsigned char* list) {
    XAssertText(list, "flagList");
    UInt32 bits = 0;
    SInt32 start = 1;
    // Runs one position past the last character so that the final word is closed without a
    // trailing comma. For "SNMP,named" (length 10) words end at i = 5 and i = 11, giving 0x4 | 0x2
    // = 0x6.
    for (SInt32 i = 1; i <= list[0] + 1; ++i) {
        if (i <= list[0] && list[i] != ',') continue;
        Str255 word;
        UString::CopyFromVoidPtr(list + start, i - start, word);
        for (const MethodRow& row : kMethods) {
            if (row.name[0] == 0) continue;
            Str255 name;
            UString::CtoPcopy(row.name, name);
            if (UString::EqualsCaseInsens(word, name)) bits |= row.mask;
        }
        start = i + 1;
    }
    return RNetidDiscFlags(bits);
}
