// The bridge record and its lines in the device's information text.
#include "CBridgeInfo.h"

#include <algorithm>

#include "CInternet.h"
#include "CRouter.h"
#include "CStream.h"
#include "MacRomanLiteral.h"
#include "UString.h"
#include "UTQMLText.h"

namespace {

// Bytes as upper-case hexadecimal pairs joined by "-"; true when any byte
// is not zero.
Boolean HexWithDashes(const UInt8* bytes, SInt32 count, unsigned char* text) {
    // text[0] serves as the running length, so text is a valid length-prefixed string after each
    // step. The result has 3 * count - 1 characters: 17 for a base address, 23 for a root. A byte
    // 0xA5 gives "A5", high half first.
    static const char kDigits[] = "0123456789ABCDEF";
    Boolean nonZero = FALSE;
    text[0] = 0;
    for (SInt32 i = 0; i < count; ++i) {
        if (i > 0) text[++text[0]] = '-';
        text[++text[0]] = kDigits[bytes[i] >> 4];
        text[++text[0]] = kDigits[bytes[i] & 15];
        if (bytes[i] != 0) nonZero = TRUE;
    }
    return nonZero;
}

// Carries the searched text through the untyped data pointer of FindRouter1 to HasBridgeSuffix.
struct SuffixSearch {
    const unsigned char* text;
};

// A root has two priority bytes before the address, so the base address is compared with the end
// of the text: 80-00-00-11-22-33-44-55 matches the device whose base is 00-11-22-33-44-55. Devices
// without a bridge record or with an all-zero base are passed over.
Boolean HasBridgeSuffix(CObject* object, void* data) {
    auto* device = static_cast<CRouter*>(object);
    auto* bridge = dynamic_cast<CBridgeInfo*>(device->GetNetAttribute(CBridgeInfo::kKey));
    Str255 base;
    if (!bridge || !bridge->GetBaseBridgeAddress(base)) return FALSE;
    return UString::HasSuffixExactMatch(static_cast<SuffixSearch*>(data)->text, base);
}

}  // namespace

void CBridgeInfo::IBridgeInfo(CRouter* router) {
    INetAttribute(kKey);
    itsInfo = {};
    router->AddNetAttribute(this);
}

// Replaces the whole record, so no value of an earlier reply remains.
void CBridgeInfo::Update(const MIBBridgeInfo* info) { itsInfo = *info; }

// The text is written even when the result is false; it is then all zeros with dashes, and callers
// must go by the result.
Boolean CBridgeInfo::GetBaseBridgeAddress(unsigned char* text) const {
    return HexWithDashes(itsInfo.baseBridgeAddress, 6, text);
}

Boolean CBridgeInfo::GetStpDesignatedRoot(unsigned char* text) const {
    return HexWithDashes(itsInfo.designatedRoot, 8, text);
}

Boolean CBridgeInfo::HasBridgeInfo() const {
    return std::any_of(std::begin(itsInfo.baseBridgeAddress), std::end(itsInfo.baseBridgeAddress),
                       [](UInt8 b) { return b != 0; });
}

CRouter* CBridgeInfo::FindBridgeID(CInternet* map, const unsigned char* text) {
    if (!map) return nullptr;
    SuffixSearch search{text};
    return map->FindRouter1(HasBridgeSuffix, &search);
}

void CBridgeInfo::Print(CStream* s, CInternet* map) {
    Str255 text;
    s->Printf("≤B5≥Bridge Information≤0P≥\r"_mr);
    if (GetBaseBridgeAddress(text))
        s->Printf("  ≤4≥Base Bridge Address:≤0≥ %#s\r"_mr, text);
    else
        s->Printf("  ≤4≥Base Bridge Address:≤0≥ ≤I≥None≤P≥\r"_mr);
    // The buffer is reused from here on: the root's text replaces the base address, which has been
    // printed by now. If the root is a device of the map, its neutralised label replaces that text
    // in turn; otherwise, or with no map, the hexadecimal form is printed.
    if (GetStpDesignatedRoot(text)) {
        // The root is a bridge of the map when one has its address: named
        // by its label, which is outside text.
        if (CRouter* root = FindBridgeID(map, text)) {
            Str255 nick;
            root->GetNickName(nick);
            UTQMLText::NeutralizeBrackets(nick, text);
        }
        s->Printf("  ≤4≥ Spanning Tree Root:≤0≥ %#s\r"_mr, text);
    } else {
        s->Printf("  ≤4≥ Spanning Tree Root:≤0≥ ≤I≥None≤P≥\r"_mr);
    }
    s->Printf("  ≤4≥          Root Cost:≤0≥ %ld\r"_mr, itsInfo.rootCost);
    s->Printf("  ≤4≥          Root Port:≤0≥ %ld\r"_mr, itsInfo.rootPort);
    s->Printf("  ≤4≥       STP Priority:≤0≥ %ld\r"_mr, itsInfo.priority);
}
