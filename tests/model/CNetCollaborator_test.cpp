/*
 * Exercises a model object that passes changes on to the collaborators depending on it, can be
 * silenced, and can take over another object's dependents. Listeners append "name:reason" entries
 * to one log vector that the fixture owns, so comparing the vector checks who heard a change and
 * in what order. The fixture creates the model as a member initializer, keeps the listeners it
 * hands out, and in TearDown releases them before the model they may still depend on.
 */
#include <string>
#include <vector>

#include "CNetCollaborator.h"
#include "TestSupport.h"
#include "support/StreamText.h"

namespace {

// Notes every change it hears, by its name.
class Listener : public CCollaborator {
public:
    // Must run before the first broadcast reaches the listener, since the log pointer is null
    // until then. The log is borrowed and has to outlive the listener.
    void IListener(std::vector<std::string>* log, const char* name) {
        ICollaborator();
        itsLog = log;
        itsName = name;
    }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        // The reason is written in decimal, so a broadcast of 0x3001 to "a" is logged as
        // "a:12289".
        itsLog->push_back(itsName + ":" + std::to_string(reason));
    }

protected:
    ~Listener() override = default;

private:
    std::vector<std::string>* itsLog = nullptr;
    std::string itsName;
};

class NetCollaboratorTest : public testing::Test {
protected:
    std::vector<std::string> itsLog;
    CNetCollaborator* itsModel = New<CNetCollaborator>(&CNetCollaborator::INetCollaborator);
    std::vector<Listener*> itsListeners;

    Listener* MakeListener(const char* name) {
        itsListeners.push_back(New<Listener>(&Listener::IListener, &itsLog, name));
        return itsListeners.back();
    }
    void TearDown() override {
        // Taken by reference so that ForgetCObject gets the address of the vector's own slot, not
        // of a copy.
        for (Listener*& l : itsListeners) CObject::ForgetCObject(&l);
        CObject::ForgetCObject(&itsModel);
    }
};

TEST_F(NetCollaboratorTest, BroadcastsWhileOnAndDropsWhatWasSaidWhileOff) {
    EXPECT_TRUE(itsModel->IsBroadcastOn());
    EXPECT_FALSE(itsModel->IsSelected());
    MakeListener("a")->DependUpon(itsModel);
    MakeListener("b")->DependUpon(itsModel);

    itsModel->BroadcastChange(0x3001, nullptr);
    itsModel->SetBroadcastOn(FALSE);
    EXPECT_FALSE(itsModel->IsBroadcastOn());
    itsModel->BroadcastChange(0x3002, nullptr);
    itsModel->BroadcastChange(0x3003, nullptr);
    // Switching back on replays nothing: 0x3002 and 0x3003 never reach the log, and the next
    // entries are those of 0x3004 (12292).
    itsModel->SetBroadcastOn(TRUE);
    itsModel->BroadcastChange(0x3004, nullptr);
    std::vector<std::string> want = {"a:12289", "b:12289", "a:12292", "b:12292"};
    EXPECT_EQ(itsLog, want);

    // The two flags are independent.
    itsModel->SetSelected(TRUE);
    EXPECT_TRUE(itsModel->IsSelected());
    EXPECT_TRUE(itsModel->IsBroadcastOn());
    itsModel->SetBroadcastOn(FALSE);
    EXPECT_TRUE(itsModel->IsSelected());
    itsModel->SetSelected(FALSE);
    EXPECT_FALSE(itsModel->IsSelected());
    EXPECT_FALSE(itsModel->IsBroadcastOn());
}

TEST_F(NetCollaboratorTest, CopyDependentsMovesThemLastFirst) {
    CNetCollaborator* source = New<CNetCollaborator>(&CNetCollaborator::INetCollaborator);
    Listener* a = MakeListener("a");
    Listener* b = MakeListener("b");
    Listener* c = MakeListener("c");
    for (Listener* l : {a, b, c}) l->DependUpon(source);
    MakeListener("old")->DependUpon(itsModel);

    itsModel->CopyDependents(source);
    EXPECT_EQ(source->GetDependentCount(), 0);
    ASSERT_EQ(itsModel->GetDependentCount(), 4);
    // Positions count from 1. "old" keeps place 1, and the source's a, b, c are appended from the
    // back, giving old, c, b, a. The broadcast below follows the same order.
    EXPECT_EQ(itsModel->GetNthDependent(2), c);
    EXPECT_EQ(itsModel->GetNthDependent(3), b);
    EXPECT_EQ(itsModel->GetNthDependent(4), a);
    for (Listener* l : {a, b, c}) {
        EXPECT_TRUE(l->IsProvider(itsModel));
        EXPECT_FALSE(l->IsProvider(source));
    }
    source->BroadcastChange(1, nullptr);
    EXPECT_TRUE(itsLog.empty());
    itsModel->BroadcastChange(2, nullptr);
    std::vector<std::string> want = {"old:2", "c:2", "b:2", "a:2"};
    EXPECT_EQ(itsLog, want);

    // The source must be a live object that depends on nothing.
    EXPECT_ASSERTION(itsModel->CopyDependents(nullptr), "aCollab && CObject::IsCObject( aCollab)");
    // Gives the source one provider, which breaks the second precondition. The source is not held
    // by the fixture, so the test releases it itself, while the model it now depends on still
    // exists.
    source->DependUpon(itsModel);
    EXPECT_ASSERTION(itsModel->CopyDependents(source), "aCollab->GetProviderCount() == 0");
    CObject::ForgetCObject(&source);
}

TEST_F(NetCollaboratorTest, PlainModelObjectPrintsEmptyInformation) {
    EXPECT_EQ(tqtest::Printed([this](CStream* s) { itsModel->PrintShortInfo(s); }), "**** Empty ****\r");
    EXPECT_EQ(tqtest::Printed([this](CStream* s) { itsModel->PrintLongInfo(s); }), "**** Empty ****\r");
}

}  // namespace
