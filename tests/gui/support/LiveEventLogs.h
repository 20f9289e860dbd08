// The program's live list of event logs for a test: gEventLogList with its
// standard logs ("Event Log", "Outages", "Debug"), writing into a logs
// folder of its own, for the life of the object; and a log's settings as
// one line of text to compare.
#pragma once

#include <cstdio>
#include <string>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "TestSupport.h"

namespace guitest {

class LiveEventLogs {
public:
    LiveEventLogs() {
        CEventLogFile::SetLogFolderOverride(dir.File("logs").c_str());
        CEventLogFileList::InitEventLogList();
    }
    ~LiveEventLogs() {
        CEventLogFileList::DisposeEventLogList();
        CEventLogFile::ForgetLogFolder();
        CEventLogFile::SetLogFolderOverride(nullptr);
    }
    LiveEventLogs(const LiveEventLogs&) = delete;
    LiveEventLogs& operator=(const LiveEventLogs&) = delete;

    CEventLogFile* Find(const std::string& name) const {
        const std::vector<unsigned char> p = tqtest::MakeP(name);
        return gEventLogList->FindEventLog(p.data(), FALSE);
    }

    tqtest::TempDir dir;
};

// "name|creator|schedule|keep n|every s": the schedule as the log's own
// text ("Daily at 07:30").
inline std::string DescribeLog(const CEventLogFile* log) {
    Str255 times;
    log->GetRotateTimes(times);
    const OSType c = log->GetCreatorCode();
    const char creator[5] = {char(c >> 24), char(c >> 16), char(c >> 8), char(c), 0};
    char tail[64];
    snprintf(tail, sizeof tail, "|keep %u|every %u", unsigned(log->GetKeepLastCount()),
             unsigned(log->GetUpdateInterval()));
    return tqtest::P(log->GetNamePtr()) + "|" + creator + "|" + tqtest::P(times) + tail;
}

}  // namespace guitest
