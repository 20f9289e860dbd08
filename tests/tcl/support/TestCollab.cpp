/*
 * Keeps what providers broadcast: ChangeLog ties a recording collaborator to one provider,
 * ProviderChanged appends each change to its list, and Take hands that list over and leaves it
 * empty.
 */
#include "TestCollab.h"

namespace tqtest {

std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << "{reason " << c.reason << ", " << c.first << ", " << c.second << "}";
}

void TestCollab::ITestCollab(const std::string& name) {
    ICollaborator();
    itsName = name;
}

void TestCollab::Dispose() {
    // The hook runs before this name is logged, so a TestCollab it disposes of is listed first.
    if (itsOnDispose) itsOnDispose(this);
    DisposedNames().push_back(itsName);
    CCollaborator::Dispose();
}

void TestCollab::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    const SInt32* values = static_cast<const SInt32*>(info);
    // Reads info whatever the reason, so it must point at one SInt32 at least, and at two when the
    // reason is 3.
    itsChanges.push_back({provider, reason, values[0], reason == 3 ? values[1] : 0});
    if (itsOnChange) itsOnChange(this, provider, reason, info);
}

TestCollab* MakeCollab(const std::string& name) { return New<TestCollab>(&TestCollab::ITestCollab, name); }

std::vector<std::string>& DisposedNames() {
    // One list for the whole program: names from earlier tests stay until a caller clears it.
    static std::vector<std::string> names;
    return names;
}

ChangeLog::ChangeLog(CCollaborator* provider) : itsProvider(provider), itsRecorder(MakeCollab("log")) {
    itsRecorder->DependUpon(provider);
}

ChangeLog::~ChangeLog() {
    // The provider may be gone already; then so is the dependency.
    if (itsRecorder->HasProviderList()) itsRecorder->CancelDependency(itsProvider);
    CObject::ForgetCObject(&itsRecorder);
}

std::vector<Change> ChangeLog::Take() {
    std::vector<Change> changes;
    changes.swap(itsRecorder->itsChanges);
    return changes;
}

}  // namespace tqtest
