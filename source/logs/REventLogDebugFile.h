// The program's debug output written into the Debug log.
//
// Made by the Debug log when it starts logging and deleted when it stops:
// while it lives it is gDebug, and it hands the previous debug output back
// when it goes (with the previous echo setting). Starting and stopping
// each write one line (" Starting Topowatcher Debug Log File (...)." and
// the same with "Stopping").
//
// Output made on the main thread goes into the log at once; output of any
// other thread is kept whole, one Printf or PrintPtr at a time, under a
// mutex and appended by the main thread at the log's next poll (or with
// the next main-thread output, so the order of each thread is kept).
// Output made while writing (an exception report from the log itself) is
// dropped. Echoed to standard error when the previous output was; LogOnly
// output never is.
#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "XPlatform.h"

class CEventLogFile;

class REventLogDebugFile : public XDebugBase {
public:
    explicit REventLogDebugFile(CEventLogFile* log);
    ~REventLogDebugFile() override;

    void VPrintf(const char* format, const UPrintf::ArgList& args) override;
    void PrintPtr(const void* data, SInt32 length) override;
    void VLogOnly(const char* format, const UPrintf::ArgList& args) override;
    void Flush() override;

    // On the main thread: appends what other threads wrote.
    void AppendQueued();

    // "/daemon" in the daemon, "/console" in the GUI application.
    static void SetBuildModel(const char* model);

private:
    void Put(const char* data, SInt32 length, Boolean echo);
    void Write(const char* data, SInt32 length, Boolean echo);

    CEventLogFile* itsLog;
    XDebugBase* itsPrevious;
    std::string itsText;
    Boolean itsBusy = FALSE;
    std::thread::id itsMainThread;
    std::mutex itsMutex;
    std::string itsQueued;
    // What of the queued output goes to the console too.
    std::string itsQueuedEcho;
};
