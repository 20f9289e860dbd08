/*
 * Checks that a dependency is recorded on both sides, at the provider and at the dependent, and
 * that the two records stay in step when dependencies are added, cancelled, broadcast over or cut
 * short by an error. A broadcast walks the provider's dependents; each TestCollab notes the change
 * it gets and then runs its itsOnChange hook, if set. The tests use that hook to act from inside
 * the walk: to broadcast again, or to try changes that the locked provider must refuse. A replaced
 * operator new makes allocations fail at a chosen moment, to show that a dependency is made on
 * both sides or not at all.
 */
#include <new>

#include "CList.h"
#include "TestSupport.h"
#include "support/TestCollab.h"

// Lets a test make the next nothrow allocations fail: every object is made
// through the nothrow form, so this reaches the lazily made lists.
namespace {
// Counts the allocations still allowed. With 1, the next one succeeds and lowers the count to 0;
// at 0 they fail until a test sets the count again.
int gNothrowAllocationsBeforeFailure = -1;  // -1: never fail
}

// This replaces the operator for the whole program, so outside these tests the count has to stay
// at -1.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gNothrowAllocationsBeforeFailure == 0) return nullptr;
    if (gNothrowAllocationsBeforeFailure > 0) --gNothrowAllocationsBeforeFailure;
    // The nothrow form must report failure by returning null; an exception leaving a noexcept
    // function would end the program. Memory comes from the ordinary operator new, so the ordinary
    // delete can free it.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using tqtest::Change;
using tqtest::MakeCollab;
using tqtest::TestCollab;

// The four objects are made anew for each test. P mostly plays the provider and A, B and C its
// dependents, but each of them can be either.
class CollaboratorTest : public testing::Test {
protected:
    TestCollab* P = MakeCollab("P");
    TestCollab* A = MakeCollab("A");
    TestCollab* B = MakeCollab("B");
    TestCollab* C = MakeCollab("C");

    void TearDown() override {
        // Comes first, so that a test which stopped while allocations were failing does not affect
        // the disposals or the next test.
        gNothrowAllocationsBeforeFailure = -1;
        CObject::ForgetCObject(&A);
        CObject::ForgetCObject(&B);
        CObject::ForgetCObject(&C);
        CObject::ForgetCObject(&P);
    }
};

// Asking for the count must not create a list either.
TEST_F(CollaboratorTest, BroadcastWithoutDependentsMakesNoList) {
    P->BroadcastChange(7, nullptr);
    EXPECT_FALSE(P->HasDependentList());
    EXPECT_EQ(P->GetDependentCount(), 0);
}

// The order is that of the DependUpon calls. A null info pointer is noted as 0, while a pointer to
// 42 is noted as 42.
TEST_F(CollaboratorTest, BroadcastReachesDependentsInOrderAndNullInfoReadsZero) {
    A->DependUpon(P);
    B->DependUpon(P);
    C->DependUpon(P);
    std::vector<std::string> order;
    auto note = [&order](TestCollab* self, CCollaborator*, SInt32, void*) { order.push_back(self->itsName); };
    A->itsOnChange = B->itsOnChange = C->itsOnChange = note;

    P->BroadcastChange(7, nullptr);
    SInt32 value = 42;
    P->BroadcastChange(8, &value);

    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
    EXPECT_EQ(A->itsChanges, (std::vector<Change>{{P, 7, 0, 0}, {P, 8, 42, 0}}));
    EXPECT_EQ(P->GetDependentCount(), 3);
    EXPECT_EQ(P->GetNthDependent(2), B);
    // An index past the last dependent gives null instead of an assertion.
    EXPECT_EQ(P->GetNthDependent(4), nullptr);
    EXPECT_EQ(A->GetNthProvider(1), P);
    EXPECT_TRUE(P->IsDependent(A));
    EXPECT_TRUE(A->IsProvider(P));
    EXPECT_FALSE(A->IsDependent(P));
}

// Two calls make two records on both sides, so one broadcast arrives twice. Each cancel removes
// one record, and the last one leaves neither side with a list.
TEST_F(CollaboratorTest, DuplicateDependenciesCountSeparately) {
    A->DependUpon(P);
    A->DependUpon(P);
    EXPECT_EQ(A->GetProviderCount(), 2);
    EXPECT_EQ(P->GetDependentCount(), 2);
    P->BroadcastChange(5, nullptr);
    EXPECT_EQ(A->itsChanges.size(), 2u);

    A->CancelDependency(P);
    // Forgets the two changes already received, so that the next count covers the second broadcast
    // alone.
    A->itsChanges.clear();
    P->BroadcastChange(5, nullptr);
    EXPECT_EQ(A->itsChanges.size(), 1u);

    A->CancelDependency(P);
    EXPECT_FALSE(A->HasProviderList());
    EXPECT_FALSE(P->HasDependentList());
    EXPECT_EQ(A->GetProviderCount(), 0);
    EXPECT_EQ(P->GetDependentCount(), 0);
    EXPECT_EQ(A->GetNthProvider(1), nullptr);

    // Cancelling what is not there changes nothing.
    A->CancelDependency(P);
    EXPECT_FALSE(A->HasProviderList());
}

// The provider takes its record out of both dependents without a broadcast. B had P first and C
// second, so C moves up to index 1 and keeps working.
TEST_F(CollaboratorTest, DisposingAProviderTellsNoDependentButLeavesNoTrace) {
    A->DependUpon(P);
    B->DependUpon(P);
    B->DependUpon(C);
    CObject::ForgetCObject(&P);
    EXPECT_TRUE(A->itsChanges.empty());
    EXPECT_TRUE(B->itsChanges.empty());
    EXPECT_FALSE(A->HasProviderList());
    EXPECT_EQ(B->GetProviderCount(), 1);
    EXPECT_EQ(B->GetNthProvider(1), C);
    C->BroadcastChange(6, nullptr);
    EXPECT_EQ(B->itsChanges.size(), 1u);
}

// The mirror case: A's records vanish from both of its providers. C becomes P's first dependent,
// and B, whose only dependent was A, is left without a list.
TEST_F(CollaboratorTest, DisposingADependentLeavesItsProviders) {
    A->DependUpon(P);
    A->DependUpon(B);
    C->DependUpon(P);
    CObject::ForgetCObject(&A);
    EXPECT_EQ(P->GetDependentCount(), 1);
    EXPECT_EQ(P->GetNthDependent(1), C);
    EXPECT_FALSE(B->HasDependentList());
}

// A is its own provider and dependent, so cancelling changes both sides of the same object.
TEST_F(CollaboratorTest, SelfDependencyEndsCleanly) {
    A->DependUpon(A);
    A->BroadcastChange(9, nullptr);
    EXPECT_EQ(A->itsChanges.size(), 1u);
    // Disposal in TearDown must find and undo both records.
}

// P is entered twice with B in between, so the walk over the providers must cancel repeated
// entries too, though both sides shrink while it works.
TEST_F(CollaboratorTest, CancelAllEndsEveryDependencyOnBothSides) {
    A->DependUpon(P);
    A->DependUpon(B);
    A->DependUpon(P);
    A->CancelAllProviders();
    EXPECT_FALSE(A->HasProviderList());
    EXPECT_FALSE(P->HasDependentList());
    EXPECT_FALSE(B->HasDependentList());

    A->DependUpon(P);
    B->DependUpon(P);
    P->CancelAllDependents();
    EXPECT_FALSE(P->HasDependentList());
    EXPECT_FALSE(A->HasProviderList());
    EXPECT_FALSE(B->HasProviderList());
}

TEST_F(CollaboratorTest, WalksAndSearchesOverBothLists) {
    A->DependUpon(P);
    B->DependUpon(P);
    A->DependUpon(C);
    std::vector<CObject*> seen;
    P->DoForDependents1([](CObject* obj, void* data) { static_cast<std::vector<CObject*>*>(data)->push_back(obj); },
                        &seen);
    A->DoForProviders1([](CObject* obj, void* data) { static_cast<std::vector<CObject*>*>(data)->push_back(obj); },
                       &seen);
    // P's dependents come first, then A's providers, each in the order in which they were added.
    EXPECT_EQ(seen, (std::vector<CObject*>{A, B, P, C}));

    auto named = [](CObject* obj, void* data) -> Boolean {
        // The cast holds because only TestCollab objects are entered in these lists.
        return static_cast<TestCollab*>(obj)->itsName == *static_cast<std::string*>(data);
    };
    std::string name = "B";
    EXPECT_EQ(P->FindDependent1(named, &name), B);
    name = "C";
    EXPECT_EQ(A->FindProvider1(named, &name), C);
    EXPECT_EQ(P->FindDependent1(named, &name), nullptr);
    EXPECT_EQ(B->FindDependent1(named, &name), nullptr);  // no list at all
}

// P sends 1 and A hears it first. A's own broadcast 10 reaches C, then P's nested broadcast 2
// reaches A and B, and only then does B hear the outer 1. The lock on P must therefore count
// nested walks: the end of the inner one must not unlock the outer.
TEST_F(CollaboratorTest, NestedBroadcastsCompleteBeforeTheOuterWalkGoesOn) {
    A->DependUpon(P);
    B->DependUpon(P);
    C->DependUpon(A);
    std::vector<std::string> order;
    A->itsOnChange = [&](TestCollab* self, CCollaborator* provider, SInt32 reason, void*) {
        order.push_back(tqtest::Cat("A", std::to_string(reason)));
        // Without this test A would answer broadcast 2 with another one, without end.
        if (reason == 1) {
            self->BroadcastChange(10, nullptr);  // reaches C
            provider->BroadcastChange(2, nullptr);
        }
    };
    B->itsOnChange = [&](TestCollab*, CCollaborator*, SInt32 reason, void*) { order.push_back(tqtest::Cat("B", std::to_string(reason))); };
    C->itsOnChange = [&](TestCollab*, CCollaborator*, SInt32 reason, void*) { order.push_back(tqtest::Cat("C", std::to_string(reason))); };
    P->BroadcastChange(1, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "C10", "A2", "B2", "B1"}));
    // Every lock was given back: the lists take changes again.
    C->DependUpon(P);
    EXPECT_EQ(P->GetDependentCount(), 3);
}

// Changing the broadcaster's dependents from inside the broadcast is
// refused, the remaining dependents are not reached, and both sides of
// every dependency stay as they were.
TEST_F(CollaboratorTest, ChangingTheBroadcastersListDuringTheBroadcastFails) {
    // B stands between A and C, so one run shows both that A was reached before the refusal and
    // that C was not reached after it. Disposing B counts as a change of P's list, because B must
    // cancel its dependency first.
    struct Case {
        const char* what;
        std::function<void(TestCollab* self, CCollaborator* provider)> action;
    };
    const Case cases[] = {
        {"depend", [](TestCollab* self, CCollaborator* provider) { self->DependUpon(provider); }},
        {"cancel", [](TestCollab* self, CCollaborator* provider) { self->CancelDependency(provider); }},
        {"dispose", [](TestCollab* self, CCollaborator*) { self->Dispose(); }},
    };
    A->DependUpon(P);
    B->DependUpon(P);
    C->DependUpon(P);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        A->itsChanges.clear();
        C->itsChanges.clear();
        B->itsOnChange = [&c](TestCollab* self, CCollaborator* provider, SInt32, void*) { c.action(self, provider); };
        EXPECT_ASSERTION(P->BroadcastChange(4, nullptr), "lockChanges == FALSE");
        EXPECT_EQ(A->itsChanges.size(), 1u);
        EXPECT_TRUE(C->itsChanges.empty());
        EXPECT_EQ(P->GetDependentCount(), 3);
        // The refused action must not have removed or added the record on B's own side before P's
        // side refused.
        EXPECT_EQ(B->GetProviderCount(), 1);
        EXPECT_TRUE(P->IsDependent(B));
        EXPECT_TRUE(B->IsProvider(P));
    }
    // With the hook gone, the broadcast gets through to C. This also shows that the three failed
    // walks gave back their locks and that B survived the refused disposal.
    B->itsOnChange = nullptr;
    P->BroadcastChange(4, nullptr);
    EXPECT_EQ(C->itsChanges.size(), 1u);
}

// Disposing P has to cancel its dependents, which its own running walk has locked.
TEST_F(CollaboratorTest, DisposingTheBroadcasterDuringItsBroadcastFails) {
    A->DependUpon(P);
    A->itsOnChange = [](TestCollab*, CCollaborator* provider, SInt32, void*) { provider->Dispose(); };
    EXPECT_ASSERTION(P->BroadcastChange(4, nullptr), "lockChanges == FALSE");
    EXPECT_TRUE(A->IsProvider(P));
    A->itsOnChange = nullptr;
}

// A side of one entry holds it inline: only a second entry makes a list,
// and a list that cannot be had leaves no one-sided dependency.
TEST_F(CollaboratorTest, OneEntryNeedsNoListAndAFailedListLeavesNoOneSidedDependency) {
    // With no allocation allowed, a first dependency must still succeed, because neither side
    // needs a list for it.
    gNothrowAllocationsBeforeFailure = 0;
    A->DependUpon(P);
    gNothrowAllocationsBeforeFailure = -1;
    EXPECT_EQ(A->GetNthProvider(1), P);
    EXPECT_EQ(P->GetNthDependent(1), A);
    B->DependUpon(P);
    EXPECT_EQ(P->GetDependentCount(), 2);
    B->CancelDependency(P);
    EXPECT_EQ(P->GetNthDependent(1), A) << "back to one entry";
    A->CancelDependency(P);
    EXPECT_FALSE(P->HasDependentList());

    // Both sides need a list: the dependent's fails first, or the
    // provider's after the dependent's was made.
    A->DependUpon(B);
    C->DependUpon(P);
    // A already has B as its provider and P has C as its dependent, so this dependency needs two
    // new lists. With 0 allowed the first one fails; with 1 the first is made and the second
    // fails, and what was entered in the first must be taken out again.
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        gNothrowAllocationsBeforeFailure = allowed;
        EXPECT_XTHROW(A->DependUpon(P), kErrMemFull);
        gNothrowAllocationsBeforeFailure = -1;
        EXPECT_EQ(A->GetProviderCount(), 1);
        EXPECT_EQ(A->GetNthProvider(1), B);
        EXPECT_EQ(P->GetDependentCount(), 1);
        EXPECT_EQ(P->GetNthDependent(1), C);
    }

    // The same call succeeds once memory is there, so the failures left nothing behind that blocks
    // it.
    A->DependUpon(P);
    EXPECT_TRUE(P->IsDependent(A));
    EXPECT_EQ(A->GetNthProvider(2), P);
}

// A walk of a side of one entry is locked as a list's: a change from inside
// is refused, and walks nest.
TEST_F(CollaboratorTest, AWalkOfOneEntryIsLockedAsAListsWalk) {
    // Broadcast 1 makes A start broadcast 2, and the answer to that tries to cancel. The refusal
    // passes through both walks, so A has noted two changes and both records still stand. The
    // cancel at the end succeeds only if both walks gave back their lock.
    A->DependUpon(P);
    A->itsOnChange = [](TestCollab* self, CCollaborator* provider, SInt32 reason, void*) {
        if (reason == 1) provider->BroadcastChange(2, nullptr);
        if (reason == 2) self->CancelDependency(provider);
    };
    EXPECT_ASSERTION(P->BroadcastChange(1, nullptr), "lockChanges == FALSE");
    EXPECT_EQ(A->itsChanges.size(), 2u);
    EXPECT_TRUE(P->IsDependent(A));
    EXPECT_TRUE(A->IsProvider(P));
    A->itsOnChange = nullptr;
    A->CancelDependency(P);
    EXPECT_FALSE(A->HasProviderList());
}

}  // namespace
