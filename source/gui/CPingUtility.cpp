/*
 * Turns the menus' ping requests into one terminal run of fping over an address range. A subnet is
 * first narrowed to its first and last host, and a single device is a range of one. Make supplies
 * the controller, from the installed maker if there is one; CanTest makes a controller just to ask
 * it and disposes it again.
 */
#include "CPingUtility.h"

#include <cstdio>

#include "XPlatform.h"

namespace {

CPingUtility::Maker gPingUtilityMaker = nullptr;

std::string DottedAddress(UInt32 address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 0xFF),
                  unsigned((address >> 8) & 0xFF), unsigned(address & 0xFF));
    return text;
}

}  // namespace

void CPingUtility::IPingUtility() { IAppController(FourCC("EcTl"), "fping"_p); }

void CPingUtility::TestAppleTalkNet(SInt16) { ReportLaunchError(kErrFileNotFound, FALSE); }

void CPingUtility::TestIPRange(UInt32 first, UInt32 last) {
    LaunchInTerminal({"-g", DottedAddress(first), DottedAddress(last)});
}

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

CPingUtility* CPingUtility::Make() {
    return gPingUtilityMaker ? gPingUtilityMaker() : New<CPingUtility>(&CPingUtility::IPingUtility);
}

Boolean CPingUtility::CanTest(Boolean appleTalk) {
    if (!appleTalk) return TRUE;
    CPingUtility* utility = Make();
    const Boolean can = utility->TestsAppleTalk();
    utility->Dispose();
    return can;
}
