// The scope around an address lookup: its abort function for its lifetime,
// the earlier one put back after it (nested scopes, exceptions), and the
// cancel gesture stopping the lookup.
#include "RNodeAddrProgressDialog.h"

#include <gtest/gtest.h>

#include "DNRUtil.h"
#include "XEventSource.h"
#include "XEvents.h"

namespace {

UInt8 ProgressNeverAbort() { return 0; }

void PostProgressKey(UInt8 ch, UInt8 keyCode, UInt16 modifiers) {
    GetEventSource()->Post(EventRecord{keyDown, UInt32(keyCode) << 8 | ch, 0, Point{0, 0}, modifiers});
}

TEST(RNodeAddrProgressDialog, InstallsItsAbortFunctionAndPutsTheEarlierOneBack) {
    DNR_SetAbortFunc(ProgressNeverAbort);
    EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), nullptr);
    {
        RNodeAddrProgressDialog outer;
        DNRAbortFunc installed = DNR_GetAbortFunc();
        EXPECT_NE(installed, &ProgressNeverAbort);
        EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), &outer);
        {
            RNodeAddrProgressDialog inner;
            EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), &inner);
        }
        EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), &outer);
        EXPECT_EQ(DNR_GetAbortFunc(), installed);
    }
    EXPECT_EQ(DNR_GetAbortFunc(), &ProgressNeverAbort);
    EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), nullptr);
    try {
        RNodeAddrProgressDialog scope;
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(DNR_GetAbortFunc(), &ProgressNeverAbort);
    DNR_SetAbortFunc(nullptr);
}

TEST(RNodeAddrProgressDialog, TheCancelGestureStopsTheLookup) {
    GetEventSource()->Queue().Flush(everyEvent);
    RNodeAddrProgressDialog scope;
    DNRAbortFunc abort = DNR_GetAbortFunc();
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(abort(), 0);
    PostProgressKey('a', 0x00, 0);
    PostProgressKey('.', kVKPeriod, 0);  // a period without Command
    EXPECT_EQ(abort(), 0);
    PostProgressKey(27, kVKEscape, 0);
    EXPECT_NE(abort(), 0);
    GetEventSource()->Queue().Flush(everyEvent);
    PostProgressKey('.', kVKPeriod, cmdKey);
    EXPECT_NE(abort(), 0);
    GetEventSource()->Queue().Flush(everyEvent);
}

}  // namespace
