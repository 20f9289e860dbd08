/*
 * Exercises a queue that puts off disposal: DisposeSoon queues a collaborator, Remove takes it out
 * again and Poll disposes what is queued. Deferring lets an object ask for its own end while a
 * provider is still broadcasting to it. The order and number of disposals are read from
 * DisposedNames, a log shared by the tests.
 */
#include "TestSupport.h"
#include "UCollabDestroyer.h"
#include "support/TestCollab.h"

namespace {

using tqtest::DisposedNames;
using tqtest::MakeCollab;
using tqtest::TestCollab;

// The name log and the queue outlive a single test, so the log is cleared before each one and the
// queue drained after it.
class CollabDestroyerTest : public testing::Test {
protected:
    void SetUp() override { DisposedNames().clear(); }
    void TearDown() override { UCollabDestroyer::Poll(); }
};

TEST_F(CollabDestroyerTest, DependentQueuedInsideABroadcastGoesAtTheNextPoll) {
    TestCollab* provider = MakeCollab("P");
    TestCollab* other = MakeCollab("O");
    TestCollab* dependent = MakeCollab("D");
    dependent->DependUpon(provider);
    dependent->DependUpon(other);
    dependent->itsOnChange = [](TestCollab* self, CCollaborator*, SInt32, void*) {
        UCollabDestroyer::DisposeSoon(self);
    };
    provider->BroadcastChange(12, nullptr);
    // Queuing leaves D alive and still attached, so the broadcast does not lose a dependent while
    // it runs.
    EXPECT_TRUE(DisposedNames().empty());
    EXPECT_TRUE(CObject::IsCObject(dependent));
    EXPECT_TRUE(provider->IsDependent(dependent));

    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames(), std::vector<std::string>{"D"});
    // Disposal must detach D from both providers, not only from the one whose broadcast queued it.
    EXPECT_FALSE(provider->HasDependentList());
    EXPECT_FALSE(other->HasDependentList());
    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames().size(), 1u);
    CObject::ForgetCObject(&provider);
    CObject::ForgetCObject(&other);
}

TEST_F(CollabDestroyerTest, PollDisposesInQueueOrderWithThoseQueuedMeanwhile) {
    TestCollab* a = MakeCollab("A");
    TestCollab* b = MakeCollab("B");
    TestCollab* c = MakeCollab("C");
    TestCollab* late = MakeCollab("late");
    // Runs while Poll is disposing A, with C still waiting: late joins the end of the queue and
    // goes in the same Poll, after C.
    a->itsOnDispose = [late](TestCollab*) { UCollabDestroyer::DisposeSoon(late); };
    UCollabDestroyer::DisposeSoon(b);
    UCollabDestroyer::DisposeSoon(a);
    UCollabDestroyer::DisposeSoon(c);
    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"B", "A", "C", "late"}));
}

TEST_F(CollabDestroyerTest, QueuingTwiceDisposesOnceAndWritesOneLine) {
    tqtest::CapturingDebug debug;
    TestCollab* a = MakeCollab("A");
    UCollabDestroyer::DisposeSoon(a);
    UCollabDestroyer::DisposeSoon(a);
    EXPECT_EQ(debug.itsText, "CCollabDestroyer called twice on object.\r");
    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames(), std::vector<std::string>{"A"});
}

TEST_F(CollabDestroyerTest, RemoveUnqueuesWithoutDisposing) {
    TestCollab* a = MakeCollab("A");
    TestCollab* b = MakeCollab("B");
    TestCollab* idle = MakeCollab("idle");
    UCollabDestroyer::DisposeSoon(a);
    UCollabDestroyer::DisposeSoon(b);
    UCollabDestroyer::Remove(a);
    UCollabDestroyer::Remove(idle);  // not queued: nothing
    UCollabDestroyer::Remove(nullptr);
    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames(), std::vector<std::string>{"B"});
    // Once out of the queue, A is left for the test to dispose, as is idle, which never entered
    // it.
    CObject::ForgetCObject(&a);
    CObject::ForgetCObject(&idle);
}

// A collaborator that may be queued and disposed directly takes itself out
// of the queue, so the queue never holds a disposed object.
TEST_F(CollabDestroyerTest, ObjectsThatUnqueueThemselvesInDispose) {
    auto unqueue = [](TestCollab* self) { UCollabDestroyer::Remove(self); };
    TestCollab* direct = MakeCollab("direct");
    TestCollab* queued = MakeCollab("queued");
    direct->itsOnDispose = unqueue;
    queued->itsOnDispose = unqueue;
    UCollabDestroyer::DisposeSoon(queued);
    UCollabDestroyer::DisposeSoon(direct);
    // Queued second but disposed first: its callback unqueues it, so the Poll below adds only
    // "queued" to the log.
    CObject::ForgetCObject(&direct);
    UCollabDestroyer::Poll();
    EXPECT_EQ(DisposedNames(), (std::vector<std::string>{"direct", "queued"}));
}

TEST_F(CollabDestroyerTest, QueuingNullFails) {
    EXPECT_ASSERTION(UCollabDestroyer::DisposeSoon(nullptr), "aCollab");
}

}  // namespace
