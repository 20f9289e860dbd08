// The scope around an address lookup: its abort function for its lifetime,
// the earlier one put back after it (nested scopes, exceptions), the
// cancel gesture stopping the lookup, and progress shown only for a long
// lookup.
#include "RNodeAddrProgressDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "CApplication.h"
#include "CProgressBar.h"
#include "CProgressDialog.h"
#include "CWindow.h"
#include "DNRUtil.h"
#include "TestSupport.h"
#include "XDateTime.h"
#include "XEventSource.h"
#include "XEvents.h"
#include "support/QtTestInput.h"

namespace {

UInt8 ProgressNeverAbort() { return 0; }

void PostProgressKey(UInt8 ch, UInt8 keyCode, UInt16 modifiers) {
    // The message holds the key code in bits 8 to 15, above the character in the low byte: 'a'
    // with key code 0 gives 0x61.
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
        // The inner scope must put back what it found, which is the outer one's function and not
        // ProgressNeverAbort.
        EXPECT_EQ(DNR_GetAbortFunc(), installed);
    }
    EXPECT_EQ(DNR_GetAbortFunc(), &ProgressNeverAbort);
    EXPECT_EQ(RNodeAddrProgressDialog::GetActive(), nullptr);
    // The throw leaves the scope by unwinding, so the putting back has to happen in its
    // destructor.
    try {
        RNodeAddrProgressDialog scope;
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(DNR_GetAbortFunc(), &ProgressNeverAbort);
    // The abort function outlives the test, so leaving ProgressNeverAbort set would carry it into
    // the tests that run next.
    DNR_SetAbortFunc(nullptr);
}

TEST(RNodeAddrProgressDialog, TheCancelGestureStopsTheLookup) {
    // A cancel key left by an earlier test would make the first poll below answer nonzero.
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
    // The stop took the key: no window gets it afterwards.
    EXPECT_FALSE(GetEventSource()->Queue().HasUserCancel());
    // One key stops one lookup: with the Escape taken from the queue, the next poll answers 0
    // again.
    EXPECT_EQ(abort(), 0);
    GetEventSource()->Queue().Flush(everyEvent);
    PostProgressKey('.', kVKPeriod, cmdKey);
    EXPECT_NE(abort(), 0);
    GetEventSource()->Queue().Flush(everyEvent);
}

}  // namespace

namespace {

UInt64 gLookupProgressNanos = 0;
UInt64 LookupProgressClock() { return gLookupProgressNanos; }

// A tick is a sixtieth of a second. Multiplying before dividing makes 30 ticks exactly 500000000
// ns; dividing first would give 16666666 ns a tick and 499999980 for 30, just short of half a
// second.
void AdvanceLookupTicks(UInt32 ticks) { gLookupProgressNanos += UInt64(ticks) * 1000000000ull / 60; }

std::string LookupProgressMessage() {
    Str255 text;
    CProgressDialog::GetProgress()->GetMessage(text);
    return tqtest::P(text);
}

}  // namespace

// A lookup done within half a second shows nothing; a longer one shows the
// lookup's progress (no bar, message 3) until the scope ends or the user
// stops it.
TEST(RNodeAddrProgressDialog, ProgressShowsOnlyAfterHalfASecondUntilTheLookupEnds) {
    qttest::Source();
    GetEventSource()->Queue().Flush(everyEvent);
    CApplication* app = New<CApplication>(&CApplication::IApplication, FourCC("TQlp"));
    gLookupProgressNanos = 0;
    XTickClock saved = XSetTickClock(LookupProgressClock);
    XTickCount();
    {
        RNodeAddrProgressDialog scope;
        AdvanceLookupTicks(29);
        EXPECT_EQ(DNR_GetAbortFunc()(), 0);
        EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    }
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    {
        // The clock runs on from the scope above. 30 ticks are enough for the dialog where 29 were
        // not, and it can only appear during the poll, since moving the clock merely changes a
        // number.
        RNodeAddrProgressDialog scope;
        AdvanceLookupTicks(30);
        EXPECT_EQ(DNR_GetAbortFunc()(), 0);
        ASSERT_NE(CProgressDialog::GetProgress(), nullptr);
        EXPECT_EQ(LookupProgressMessage(), "Resolving DNS names to addresses. Type Ctrl+. or Escape to stop.");
        EXPECT_FALSE(CProgressDialog::GetProgress()->GetBar()->IsVisible());
        EXPECT_EQ(DNR_GetAbortFunc()(), 0);
    }
    EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    {
        RNodeAddrProgressDialog scope;
        AdvanceLookupTicks(31);
        EXPECT_EQ(DNR_GetAbortFunc()(), 0);
        ASSERT_NE(CProgressDialog::GetProgress(), nullptr);
        PostProgressKey(27, kVKEscape, 0);
        EXPECT_NE(DNR_GetAbortFunc()(), 0);
        // The stop takes the dialog down at once, while the scope is still alive, so the scope's
        // end has to cope with a dialog already gone.
        EXPECT_EQ(CProgressDialog::GetProgress(), nullptr);
    }
    GetEventSource()->Queue().Flush(everyEvent);
    // Left installed, this clock would stand still for the tests after it.
    XSetTickClock(saved);
    CObject::ForgetCObject(&app);
    CView::ForceNextPrepare();
}
