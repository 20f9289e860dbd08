/*
 * Checks guards that act when built and undo their work at the end of the scope, also when Fail
 * throws through them. The handle lock and allocation guards put back the state they found and can
 * be nested. The critical operation guard clears its flag, and SKForgetHandle disposes of its
 * handle unless Detach was called.
 */
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "SKSetAllocation.h"
#include "SKSetCriticalOperation.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

Boolean IsLocked(Handle h) {
    // XLockHandle returns the state from before the call, and restoring it leaves the handle as it
    // was, so asking does not change the answer.
    XHandleState state = XLockHandle(h);
    XRestoreHandle(h, state);
    return (state & kHandleLockedMask) != 0;
}

void Fail() { XThrow(kErrParam); }

TEST(ScopeKeepers, NestedHandleLocksUnlockOnlyWithTheOuterOne) {
    Handle h = XNewHandle(8);
    {
        SKHandleLock outer(h);
        {
            SKHandleLock inner(h);
            EXPECT_TRUE(IsLocked(h));
        }
        // The inner guard found the handle locked and put that state back.
        EXPECT_TRUE(IsLocked(h));
    }
    EXPECT_FALSE(IsLocked(h));
    try {
        SKHandleLock lock(h);
        Fail();
    } catch (const XPlatform_Exception&) {
    }
    EXPECT_FALSE(IsLocked(h));
    XDisposeHandle(h);
}

TEST(ScopeKeepers, ForgetHandleFreesUnlessDetached) {
    Handle freed = XNewHandle(8);
    try {
        SKForgetHandle keeper(freed);
        Fail();
    } catch (const XPlatform_Exception&) {
    }
    // Disposing again finds nothing left to free.
    EXPECT_FALSE(XDisposeHandle(freed));

    Handle kept = XNewHandle(8);
    {
        SKForgetHandle keeper(kept);
        EXPECT_EQ(keeper.Detach(), kept);
    }
    // Reading the size after the keeper has gone shows that the handle is still allocated.
    EXPECT_EQ(XGetHandleSize(kept), 8);
    EXPECT_TRUE(XDisposeHandle(kept));

    SKForgetHandle none(nullptr);  // allowed, frees nothing
}

TEST(ScopeKeepers, SetAllocationRestoresTheSavedFlag) {
    // The last check expects TRUE again, so the test makes sense only if the flag starts that way.
    ASSERT_TRUE(XApplicationFlags::GetCanFail());
    {
        SKSetAllocation outer(FALSE);
        EXPECT_FALSE(XApplicationFlags::GetCanFail());
        try {
            SKSetAllocation inner(TRUE);
            EXPECT_TRUE(XApplicationFlags::GetCanFail());
            Fail();
        } catch (const XPlatform_Exception&) {
        }
        EXPECT_FALSE(XApplicationFlags::GetCanFail());
    }
    EXPECT_TRUE(XApplicationFlags::GetCanFail());
}

TEST(ScopeKeepers, CriticalOperationClearsWhateverItWasBefore) {
    // Set beforehand on purpose: the guard leaves FALSE behind, not the TRUE it found.
    XApplicationFlags::SetCriticalOperation(TRUE);
    {
        SKSetCriticalOperation critical;
        EXPECT_TRUE(XApplicationFlags::GetCriticalOperation());
    }
    EXPECT_FALSE(XApplicationFlags::GetCriticalOperation());
    try {
        SKSetCriticalOperation critical;
        EXPECT_TRUE(XApplicationFlags::GetCriticalOperation());
        Fail();
    } catch (const XPlatform_Exception&) {
    }
    EXPECT_FALSE(XApplicationFlags::GetCriticalOperation());
}

}  // namespace
