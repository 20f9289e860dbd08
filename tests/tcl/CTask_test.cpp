#include "CTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CBureaucrat.h"
#include "CMouseTask.h"
#include "LongRect.h"
#include "TestSupport.h"

namespace {

// A task that swaps a value between two states and overrides Undo only.
class SwapTask : public CTask {
public:
    void ISwapTask(SInt16 nameIndex, std::string* target, const std::string& other) {
        ITask(nameIndex);
        itsTarget = target;
        itsOther = other;
    }
    void Do() override { Swap(); }
    void Undo() override {
        Swap();
        CTask::Undo();
    }

private:
    void Swap() { itsTarget->swap(itsOther); }

    std::string* itsTarget = nullptr;
    std::string itsOther;

protected:
    ~SwapTask() override = default;
};

// A mouse task that tracks without overriding any tracking call.
class PlainMouseTask : public CMouseTask {
public:
    void IPlainMouseTask(SInt16 nameIndex) { ITask(nameIndex); }

protected:
    ~PlainMouseTask() override = default;
};

// The top of a chain of command: keeps what Notify and NotifyClean bring.
class Keeper : public CBureaucrat {
public:
    void IKeeper() { IBureaucrat(nullptr); }
    void Notify(CTask* task) override { itsLog.push_back({"notify", task}); }
    void NotifyClean(CTask* task) override { itsLog.push_back({"clean", task}); }

    struct Entry {
        std::string call;
        CTask* task;
    };
    std::vector<Entry> itsLog;

protected:
    ~Keeper() override = default;
};

// Undo, Redo and a plain Undo again, any number of times, run the
// subclass's Undo through the virtual slot and keep the flag in step.
TEST(CTask, UndoAndRedoAlternateThroughTheSubclassUndo) {
    std::string value = "before";
    SwapTask* task = New<SwapTask>(&SwapTask::ISwapTask, 7, &value, "after");
    EXPECT_EQ(task->GetNameIndex(), 7);
    EXPECT_FALSE(task->IsUndone());
    task->Do();
    EXPECT_EQ(value, "after");

    struct Step {
        void (CTask::*call)();
        const char* value;
        bool undone;
    };
    const Step steps[] = {
        {&CTask::Undo, "before", true}, {&CTask::Redo, "after", false}, {&CTask::Undo, "before", true},
        {&CTask::Redo, "after", false}, {&CTask::Undo, "before", true}, {&CTask::Redo, "after", false},
    };
    int n = 0;
    for (const Step& s : steps) {
        (static_cast<CTask*>(task)->*s.call)();
        EXPECT_EQ(value, s.value) << "step " << n;
        EXPECT_EQ(bool(task->IsUndone()), s.undone) << "step " << n;
        ++n;
    }
    CObject::ForgetCObject(&task);

    // The base task does nothing but keep its flag.
    CTask* plain = New<CTask>(&CTask::ITask, SInt16(-3));
    plain->Do();
    EXPECT_FALSE(plain->IsUndone());
    plain->Redo();
    EXPECT_TRUE(plain->IsUndone());
    plain->Undo();
    EXPECT_FALSE(plain->IsUndone());
    EXPECT_EQ(plain->GetNameIndex(), -3);
    CObject::ForgetCObject(&plain);
}

// A mouse task without tracking of its own leaves every point as it was,
// climbs the chain of command like any task and still undoes.
TEST(CTask, MouseTaskWithoutTrackingIsStillATask) {
    PlainMouseTask* task = New<PlainMouseTask>(&PlainMouseTask::IPlainMouseTask, 12);
    LongPt start = {40, -70000}, previous = {41, -70001}, current = {90000, 5};
    task->BeginTracking(&start);
    task->KeepTracking(&current, &previous, &start);
    task->EndTracking(&current, &previous, &start);
    EXPECT_EQ(start.h, -70000);
    EXPECT_EQ(start.v, 40);
    EXPECT_EQ(previous.h, -70001);
    EXPECT_EQ(previous.v, 41);
    EXPECT_EQ(current.h, 5);
    EXPECT_EQ(current.v, 90000);

    Keeper* top = New<Keeper>(&Keeper::IKeeper);
    CBureaucrat* clerk = New<CBureaucrat>(&CBureaucrat::IBureaucrat, top);
    task->Do();
    clerk->Notify(task);
    clerk->NotifyClean(task);
    ASSERT_EQ(top->itsLog.size(), 2u);
    EXPECT_EQ(top->itsLog[0].call, "notify");
    EXPECT_EQ(top->itsLog[0].task, task);
    EXPECT_EQ(top->itsLog[1].call, "clean");
    EXPECT_EQ(top->itsLog[1].task, task);
    EXPECT_EQ(top->itsLog[0].task->GetNameIndex(), 12);
    top->itsLog[0].task->Undo();
    EXPECT_TRUE(task->IsUndone());

    CObject::ForgetCObject(&task);
    CObject::ForgetCObject(&clerk);
    CObject::ForgetCObject(&top);
}

}  // namespace
