// Collaborators for the object-model tests: each has a name, records every
// change of its providers, may react to one through a hook, and logs its
// disposal.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CCollaborator.h"

namespace tqtest {

// One change as a dependent saw it. `first` is the SInt32 info points at;
// `second` is the next SInt32 for a move (code 3), else 0.
struct Change {
    CCollaborator* provider;
    SInt32 reason;
    SInt32 first;
    SInt32 second;
    bool operator==(const Change&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Change& c);

class TestCollab : public CCollaborator {
public:
    void ITestCollab(const std::string& name);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    Boolean HasProviderList() const { return !itsProviders.IsEmpty(); }
    Boolean HasDependentList() const { return !itsDependents.IsEmpty(); }

    std::string itsName;
    std::vector<Change> itsChanges;
    // Runs after the change is recorded.
    std::function<void(TestCollab* self, CCollaborator* provider, SInt32 reason, void* info)> itsOnChange;
    // Runs first thing in Dispose.
    std::function<void(TestCollab* self)> itsOnDispose;

protected:
    ~TestCollab() override = default;
};

TestCollab* MakeCollab(const std::string& name);

// Names of the test collaborators disposed so far, in order.
std::vector<std::string>& DisposedNames();

// Records the changes an array or list broadcasts, as a dependent of it.
class ChangeLog {
public:
    explicit ChangeLog(CCollaborator* provider);
    ~ChangeLog();
    // The changes since the last Take, and forgets them.
    std::vector<Change> Take();

private:
    CCollaborator* itsProvider;
    TestCollab* itsRecorder;
};

}  // namespace tqtest
