// Helpers of the dispatcher's tests (with the never-connected connection of
// support/Unconnected.h): the event logs of a first start; users; the console listing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CHandleStream.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "SKHandleLock.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/TarnWorld.h"
#include "support/Unconnected.h"

namespace tarntest {

// The event logs of a first start ("Event Log", "Outages", "Debug") in a
// folder of the test's own.
class Logs {
public:
    explicit Logs(TarnWorld& w) {
        CEventLogFile::SetLogFolderOverride(w.Scratch("logs").c_str());
        CEventLogFileList::InitEventLogList();
    }
    ~Logs() {
        CEventLogFileList::DisposeEventLogList();
        CEventLogFile::SetLogFolderOverride(nullptr);
    }
    Logs(const Logs&) = delete;
    Logs& operator=(const Logs&) = delete;
    CEventLogFile* Log(const char* name) { return gEventLogList->FindEventLog(tqtest::MakeP(name).data(), FALSE); }
    void Write(const char* name, const std::string& line) {
        std::string text = line + "\n";
        Log(name)->AppendEventLogLine(CEventLogFile::kDefaultKind, text.data(), SInt32(text.size()));
        Log(name)->Flush();
    }
    std::string Id(const char* name) {
        char id[16];
        snprintf(id, sizeof id, "L%x", Log(name)->GetLogID());
        return id;
    }
};


// The server's list in most tests: the two loopback addresses clients use.
inline const Rules kLoopback = {{kAllow, "127.0.0.1-2"}, {kDeny, "*.*.*.*"}};

using tqtest::Has;

// A user with the password "pw", in "Administrators" when admin.
inline void AddUser(TarnWorld& w, const char* name, bool admin) {
    w.Users()->AddUser(tqtest::MakeP(name).data(), "pw"_p);
    if (!admin) return;
    if (w.Users()->FindGroupID("Administrators"_p) == 0) w.Users()->AddGroup("Administrators"_p);
    w.Users()->AddUserToGroup(tqtest::MakeP(name).data(), "Administrators"_p);
}

// The dispatcher's console listing.
inline std::string Listing() {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    gTarnDispatcher->DoCmdList(out);
    Handle h = out->GetBufferHandle();
    std::string text;
    {
        SKHandleLock lock(h);
        text.assign(*h, size_t(out->Size()));
    }
    out->Dispose();
    return text;
}

}  // namespace tarntest
