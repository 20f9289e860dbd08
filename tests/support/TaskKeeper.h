// A supervisor for a graph under test, standing where a document would:
// it keeps the last task handed up (disposing the one before) and toggles
// it with Undo, as the Undo command does.
#pragma once

#include "CBureaucrat.h"
#include "CTask.h"

namespace tqtest {

// Keeps the last task handed up, disposing the one before; counts the
// clean notices.
class TaskKeeper : public CBureaucrat {
public:
    void ITaskKeeper() { IBureaucrat(nullptr); }
    void Dispose() override {
        CObject::ForgetCObject(&itsTask);
        CBureaucrat::Dispose();
    }
    void Notify(CTask* task) override { Keep(task); }
    // The top of its chain, as an application is: menus end here.
    void UpdateMenus() override {}
    void NotifyClean(CTask* task) override {
        ++itsCleanNotices;
        Keep(task);
    }
    void Undo() {
        if (itsTask->IsUndone())
            itsTask->Redo();
        else
            itsTask->Undo();
    }
    CTask* itsTask = nullptr;
    int itsCleanNotices = 0;

protected:
    ~TaskKeeper() override = default;

private:
    void Keep(CTask* task) {
        if (!task || task == itsTask) return;
        CObject::ForgetCObject(&itsTask);
        itsTask = task;
    }
};

}  // namespace tqtest
