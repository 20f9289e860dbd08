/*
 * Checks two scope-bound objects: one keeps a list locked until its block ends, the other disposes
 * the object it holds. Both must do so on a normal exit and when an exception passes through, and
 * both assert on a null pointer.
 */
#include "CList.h"
#include "SKArrayLock.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

namespace {

using tqtest::DisposedNames;
using tqtest::MakeCollab;
using tqtest::TestCollab;

void Fail() { XThrow(kErrParam); }

TEST(SKArrayLock, LocksNestAndUnwindWithExceptions) {
    CList* list = New<CList>(&CList::IList);
    {
        SKArrayLock outer(list);
        // A walk inside takes its own lock on the same list.
        list->DoForEach([](CObject*) {});
        // The walk gave back only its own lock; the one held by outer must survive it.
        EXPECT_TRUE(list->IsLocked());
        {
            SKArrayLock inner(list);
            EXPECT_TRUE(list->IsLocked());
        }
        EXPECT_TRUE(list->IsLocked());
    }
    EXPECT_FALSE(list->IsLocked());
    try {
        SKArrayLock lock(list);
        Fail();
    } catch (const XPlatform_Exception&) {
    }
    // Fail threw while the lock was held, so unwinding must have released it.
    EXPECT_FALSE(list->IsLocked());
    EXPECT_ASSERTION(SKArrayLock(nullptr), "array");
    CObject::ForgetCObject(&list);
}

TEST(SKForgetObject, DisposesAtTheEndOfTheScopeUnlessAlreadyGone) {
    DisposedNames().clear();
    {
        SKForgetObject keeper(MakeCollab("scope"));
        EXPECT_EQ(keeper->itsName, "scope");
    }
    try {
        SKForgetObject keeper(MakeCollab("thrown"));
        Fail();
    } catch (const XPlatform_Exception&) {
    }
    {
        SKForgetObject keeper(MakeCollab("now"));
        keeper.ForgetNow();
        EXPECT_EQ(keeper.Get(), nullptr);
        // ForgetNow disposes at once and empties the keeper, so the end of the block must not
        // dispose again: the list below has "now" once.
        EXPECT_EQ(DisposedNames().back(), "now");
    }
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"scope", "thrown", "now"}));
    EXPECT_ASSERTION(SKForgetObject<TestCollab>(nullptr), "obj != NULL");
}

}  // namespace
