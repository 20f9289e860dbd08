// Fixtures for the name-resolution tests: a device that records what its
// lookups tell it, a preference store in memory, an event-line dispatcher
// that keeps its lines, and a tick clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "CNameResolutionTask.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CNode.h"
#include "CNodeList.h"
#include "SKNodeAddr.h"
#include "CNodeAddr.h"
#include "XPrefsReader.h"
#include "TestSupport.h"
#include "UPrintf.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"

namespace nrtest {

// A device on the fixture's node list that logs the NR... calls it gets
// before the device base handles them.
class FakeNode : public CNode {
public:
    void IFakeNode(CNodeList* list, const char* name, NodeAddrType transport, UInt32 address) {
        INode(list);
        SKNodeAddr addr;
        addr->SetNodeAddr(transport, address);
        SetAddress(addr);
        SetDNSNBPName(tqtest::MakeP(name).data());
    }
    // The task was given a pointer to this device, so it goes first, while the device can still
    // take a last NR call from it.
    void Dispose() override {
        if (itsTask) itsTask->Dispose();
        CNode::Dispose();
    }
    // Tracks one task at a time: a second start overwrites itsTask, so the earlier task must have
    // ended by then or Dispose can no longer reach it.
    CNameResolutionTask* StartTask(NameQueryHint hint) {
        itsTask = New<CNameResolutionTask>(&CNameResolutionTask::INameResolutionTask, this, hint);
        return itsTask;
    }
    void NRInformAddressChange(CNodeAddr* addr) override {
        Str255 text;
        addr->GetString(text);
        itsCalls += "address " + tqtest::P(text) + ";";
        CNode::NRInformAddressChange(addr);
    }
    void NRInformAddressUnknown() override {
        itsCalls += "address unknown;";
        CNode::NRInformAddressUnknown();
    }
    void NRInformDNSNameChange(const unsigned char* name) override {
        itsCalls += "name " + tqtest::P(name) + ";";
        CNode::NRInformDNSNameChange(name);
    }
    void NRInformDNSNameUnknown() override {
        itsCalls += "name unknown;";
        CNode::NRInformDNSNameUnknown();
    }
    void NRInformAddressTTLChange(UInt32 seconds) override {
        itsCalls += "ttl " + std::to_string(seconds) + ";";
        CNode::NRInformAddressTTLChange(seconds);
    }
    // itsTask stays null until New has returned in StartTask, so a call made from within the
    // task's initialiser passes the check too. Clearing the pointer keeps Dispose from disposing a
    // task that has already let go.
    void NRForgetNameResolver(CNameResolutionTask* task) override {
        XAssertText(itsTask == nullptr || task == itsTask, "task == itsNameResolver");
        itsTask = nullptr;
        CNode::NRForgetNameResolver(task);
    }

    CNameResolutionTask* itsTask = nullptr;
    // Entries run together in call order, each closed by a semicolon, so a test can compare one
    // string: a TTL of 300 followed by a lost name reads "ttl 300;name unknown;".
    std::string itsCalls;

protected:
    ~FakeNode() override = default;
};

// Owns a separate copy of each handle it stores. SetPrefHandle copies what it is given and
// GetPrefHandle hands out a fresh copy, so callers dispose their own handles without touching the
// store.
class FakePrefs : public XPrefsReader {
public:
    ~FakePrefs() override {
        for (auto& h : itsHandles) XDisposeHandle(h.second);
    }
    Boolean GetPrefBoolean(SInt16 number) override { return itsLongs[number] != 0; }
    void GetPrefString(SInt16, unsigned char* text) override { text[0] = 0; }
    SInt32 GetPrefLong(SInt16 number) override { return itsLongs[number]; }
    Handle GetPrefHandle(SInt16 number) override {
        auto h = itsHandles.find(number);
        return h == itsHandles.end() ? nullptr : XNewHandle(h->second);
    }
    void SetPrefLong(SInt16 number, SInt32 value) override { itsLongs[number] = value; }
    void SetPrefHandle(SInt16 number, Handle value) override {
        if (itsHandles.count(number)) XDisposeHandle(itsHandles[number]);
        itsHandles[number] = XNewHandle(value);
    }
    void SetHandleText(SInt16 number, const std::string& text) {
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        SetPrefHandle(number, h);
        XDisposeHandle(h);
    }
    // Checks with count first so that a missing number adds no null handle to the map; a missing
    // and an empty preference both give an empty string.
    std::string HandleText(SInt16 number) {
        Handle h = itsHandles.count(number) ? itsHandles[number] : nullptr;
        return h ? std::string(*h, size_t(XGetHandleSize(h))) : std::string();
    }
    std::map<SInt16, SInt32> itsLongs;
    std::map<SInt16, Handle> itsHandles;
};

// Keeps each event line as "kind|text".
class RecordingDispatcher : public CInternetDispatcher {
public:
    void IRecordingDispatcher() { ICollaborator(); }
    // Does not call the base, so lines go no further than itsLines. A null kind is written as
    // ****, giving for instance "****|text".
    void CustomLogVPrintf(const unsigned char* kind, const char* format, const UPrintf::ArgList& args) override {
        Str255 text;
        UString::VPrintf(text, format, args);
        itsLines.push_back((kind ? tqtest::P(kind) : std::string("****")) + "|" + tqtest::P(text));
    }
    std::vector<std::string> itsLines;

protected:
    ~RecordingDispatcher() override = default;
};

inline UInt64 gFakeNanoseconds = 0;
inline UInt64 FakeClock() { return gFakeNanoseconds; }

// The globals the tasks use, made for each test and taken down after it.
class NameResolutionFixture : public testing::Test {
protected:
    void SetUp() override {
        gFakeNanoseconds = 1000000000;
        itsPreviousClock = XSetTickClock(FakeClock);
        // The count starts at 0 from this read; a deadline of 0 ("at once")
        // is past only once it has moved.
        (void)XTickCount();
        Advance(10);
        gPrefsReader = &itsPrefs;
        itsDispatcher = New<RecordingDispatcher>(&RecordingDispatcher::IRecordingDispatcher);
        gInternetDispatcher = itsDispatcher;
        // Started once the preference and dispatcher globals point at the fakes, so whatever is
        // read or logged through them from here on reaches the fakes.
        CNetworkServices::Initialize();
        gNameResolverTasks =
            New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, itsAppleTalk);
        itsList = New<CNodeList>(&CNodeList::INodeList, nullptr);
    }
    // Undoes SetUp backwards. Devices go first because disposing one disposes its task, and the
    // task list and network services must still be standing then. The dispatcher and preference
    // globals are cleared before the objects behind them go away.
    void TearDown() override {
        for (FakeNode*& n : itsNodes) CObject::ForgetCObject(&n);
        CObject::ForgetCObject(&itsList);
        CObject::ForgetCObject(&gNameResolverTasks);
        CNetworkServices::Destroy();
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&itsDispatcher);
        gPrefsReader = nullptr;
        XSetTickClock(itsPreviousClock);
    }
    FakeNode* MakeNode(const char* name, NodeAddrType transport, UInt32 address) {
        itsNodes.push_back(New<FakeNode>(&FakeNode::IFakeNode, itsList, name, transport, address));
        return itsNodes.back();
    }
    // The extra nanosecond makes up for the division rounding down: 10 ticks give 166666666 + 1
    // ns, just past ten sixtieths of a second, where 166666666 alone would fall short of the tenth
    // tick. The cast comes before the multiplication because 10 * 1000000000 already overflows 32
    // bits.
    static void Advance(UInt32 ticks) { gFakeNanoseconds += UInt64(ticks) * 1000000000 / 60 + 1; }
    std::vector<std::string> Events() const { return itsDispatcher->itsLines; }
    void ClearEvents() { itsDispatcher->itsLines.clear(); }

    // SetUp passes this to the task list, so a test class must change it before the base SetUp
    // runs.
    Boolean itsAppleTalk = FALSE;  // the daemon's list unless a test says so
    FakePrefs itsPrefs;
    RecordingDispatcher* itsDispatcher = nullptr;
    CNodeList* itsList = nullptr;
    std::vector<FakeNode*> itsNodes;
    XTickClock itsPreviousClock = nullptr;
};

}  // namespace nrtest
