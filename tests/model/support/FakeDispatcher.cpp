// In programs that hold the map model, DispatcherInstalled also puts a
// recording event-line dispatcher in place as gInternetDispatcher, so the
// model's own lines are kept beside the transport layer's.
#include "CInternetDispatcher.h"
#include "support/SocketTestSupport.h"
#include "TestSupport.h"

namespace tqtest {
namespace {

// Event lines as "kind|text".
class FakeDispatcher : public CInternetDispatcher {
public:
    void IFakeDispatcher(std::vector<std::string>* lines) {
        ICollaborator();
        itsLines = lines;
    }
    void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) override {
        itsLines->push_back(DispatcherInstalled::Format(kind, format, args));
    }

protected:
    ~FakeDispatcher() override = default;

private:
    std::vector<std::string>* itsLines = nullptr;
};

FakeDispatcher* gFake = nullptr;

void InstallModel(std::vector<std::string>* lines) {
    gFake = New<FakeDispatcher>([&](FakeDispatcher* d) { d->IFakeDispatcher(lines); });
    gInternetDispatcher = gFake;
}

void RemoveModel() {
    gInternetDispatcher = nullptr;
    CObject::ForgetCObject(&gFake);
}

[[maybe_unused]] const bool kInstalled = (DispatcherInstalled::cInstallModel = &InstallModel,
                                          DispatcherInstalled::cRemoveModel = &RemoveModel, true);

}  // namespace
}  // namespace tqtest
