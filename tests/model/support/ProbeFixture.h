// What the probe type tests share: a real event-line dispatcher whose
// "dbug" messages are kept (without their time stamp and kind), the debug
// output captured, and probe types read from definition texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternetDispatcher.h"
#include "CProbeType.h"
#include "SKForgetObject.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "XString.h"

namespace tqtest {

// The messages of the "dbug" event lines.
class DbugRecorder : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
        if (code != CInternetDispatcher::kLogMessage) return;
        auto* line = static_cast<XString*>(info);
        std::string text(line->GetCStr(), line->GetLength());
        // Time stamp, two blanks, the kind, two blanks, the message.
        if (text.size() < 22 || text.compare(16, 4, "dbug") != 0) return;
        text = text.substr(22);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        itsLines.push_back(text);
    }
    std::vector<std::string> itsLines;

protected:
    ~DbugRecorder() override = default;
};

class ProbeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        itsDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = itsDispatcher;
        itsLog = New<DbugRecorder>(&DbugRecorder::ICollaborator);
        itsLog->DependUpon(itsDispatcher);
        CProbeType::SetErrorCount(0);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsLog);
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
    }
    // A probe type with the ID read from the text; *ok the load's result.
    static CProbeType* Read(const std::string& text, bool* ok = nullptr, SInt32 id = 3,
                            const std::string& name = "fixture.txt") {
        CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, id);
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        std::vector<unsigned char> pname = MakeP(name);
        Boolean loaded;
        {
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            loaded = type->Load(stream.Get(), pname.data());
        }
        XDisposeHandle(h);
        if (ok) *ok = loaded;
        return type;
    }

    CInternetDispatcher* itsDispatcher = nullptr;
    DbugRecorder* itsLog = nullptr;
    CapturingDebug itsDebug;
};

}  // namespace tqtest
