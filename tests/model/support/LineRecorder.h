// Every event line the program's event-line dispatcher broadcasts, as the
// event logs receive them (depend it on the dispatcher).
#pragma once

#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "XString.h"

namespace tqtest {

class LineRecorder : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
        if (code != CInternetDispatcher::kLogMessage) return;
        auto* line = static_cast<XString*>(info);
        itsLines.emplace_back(line->GetCStr(), line->GetLength());
    }
    std::vector<std::string> itsLines;

protected:
    ~LineRecorder() override = default;
};

}  // namespace tqtest
