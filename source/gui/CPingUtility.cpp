#include "CPingUtility.h"

namespace {

CPingUtility::Maker gPingUtilityMaker = nullptr;

}  // namespace

void CPingUtility::SubnetRange(UInt32 address, UInt32 mask, UInt32* first, UInt32* last) {
    // 31 and 32 bits: no subnet or broadcast address to leave out.
    if ((~mask) <= 1) {
        *first = *last = address;
        return;
    }
    *first = (address & mask) + 1;
    *last = (address | ~mask) - 1;
}

void CPingUtility::TestIPSubnet(UInt32 address, UInt32 mask) {
    UInt32 first = 0, last = 0;
    SubnetRange(address, mask, &first, &last);
    TestIPRange(first, last);
}

CPingUtility::Maker CPingUtility::SetMaker(Maker maker) {
    Maker previous = gPingUtilityMaker;
    gPingUtilityMaker = maker;
    return previous;
}

Boolean CPingUtility::IsAvailable() { return gPingUtilityMaker != nullptr; }

CPingUtility* CPingUtility::Make() { return gPingUtilityMaker ? gPingUtilityMaker() : nullptr; }
