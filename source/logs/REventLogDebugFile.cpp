/*
 * Sends debug output to the Debug log and, if asked, to the console as well. The printing methods
 * meet in Put, which queues the bytes on other threads and passes them to Write on the main
 * thread. The queue and its echo part are shared between threads under itsMutex, while itsBusy
 * belongs to the main thread alone. The object replaces gDebug for its lifetime, so the log it is
 * given must outlive it.
 */
#include "REventLogDebugFile.h"

#include "CEventLogFile.h"

namespace {
std::string gBuildModel = "/daemon";

void AppendToText(void* data, const char* bytes, SInt32 len) {
    static_cast<std::string*>(data)->append(bytes, size_t(len));
}
}  // namespace

void REventLogDebugFile::SetBuildModel(const char* model) {
    gBuildModel = model;
}

REventLogDebugFile::REventLogDebugFile(CEventLogFile* log)
    : itsLog(log), itsPrevious(gDebug), itsMainThread(std::this_thread::get_id()) {
    itsText.reserve(256);
    itsEchoToStderr = itsPrevious != nullptr && itsPrevious->GetEchoToStderr();
    gDebug = this;
    Timestamp();
    Printf(" Starting Topowatcher Debug Log File (%#s%s).\r", XPlatform::gAppSoftwareVersion, gBuildModel.c_str());
    // What the console left out before the log opened.
    if (itsPrevious != nullptr) {
        const std::string held = itsPrevious->TakeHeldLines();
        // Echo is off here because the console left these lines out before.
        if (!held.empty()) Put(held.data(), SInt32(held.size()), FALSE);
    }
}

REventLogDebugFile::~REventLogDebugFile() {
    if (gDebug != this) return;
    // No exception may leave a destructor, and the previous output must be put back below even
    // when the last lines cannot be written.
    try {
        AppendQueued();
        Timestamp();
        Printf(" Stopping Topowatcher Debug Log File (%#s%s).\r", XPlatform::gAppSoftwareVersion, gBuildModel.c_str());
    } catch (...) {
    }
    if (itsPrevious != nullptr) itsPrevious->SetEchoToStderr(itsEchoToStderr);
    gDebug = itsPrevious;
}

void REventLogDebugFile::VPrintf(const char* format, const UPrintf::ArgList& args) {
    // Formatted whole first, so that a line reaches the log in one piece.
    std::string text;
    UPrintf::VFormat(AppendToText, &text, format, args);
    PrintPtr(text.data(), SInt32(text.size()));
}

void REventLogDebugFile::VLogOnly(const char* format, const UPrintf::ArgList& args) {
    std::string text;
    UPrintf::VFormat(AppendToText, &text, format, args);
    Put(text.data(), SInt32(text.size()), FALSE);
}

void REventLogDebugFile::PrintPtr(const void* data, SInt32 length) {
    Put(static_cast<const char*>(data), length, itsEchoToStderr);
}

void REventLogDebugFile::Put(const char* bytes, SInt32 length, Boolean echo) {
    if (length <= 0) return;
    if (std::this_thread::get_id() != itsMainThread) {
        std::lock_guard<std::mutex> lock(itsMutex);
        itsQueued.append(bytes, size_t(length));
        // The echo choice is made when the output is queued, so a line from VLogOnly stays off the
        // console later too.
        if (echo) itsQueuedEcho.append(bytes, size_t(length));
        return;
    }
    AppendQueued();
    Write(bytes, length, echo);
}

void REventLogDebugFile::Write(const char* data, SInt32 length, Boolean echo) {
    if (itsBusy) return;
    itsBusy = TRUE;
    try {
        // The qualified call reaches the base class; an unqualified one would come back through
        // Put.
        if (echo) XDebugBase::PrintPtr(data, length);
        itsLog->Append(data, length);
    } catch (...) {
        // Runs while itsBusy is still set: the report comes back to Write through gDebug and is
        // dropped there instead of failing again without end.
        XCatchLog();
    }
    itsBusy = FALSE;
}

void REventLogDebugFile::AppendQueued() {
    if (std::this_thread::get_id() != itsMainThread) return;
    std::string queued, echoed;
    {
        // The lock covers only the swap. Writing under it could deadlock, since output made
        // meanwhile on this thread comes back here and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(itsMutex);
        queued.swap(itsQueued);
        echoed.swap(itsQueuedEcho);
    }
    if (!echoed.empty() && !itsBusy) XDebugBase::PrintPtr(echoed.data(), SInt32(echoed.size()));
    // Echo is off because the part meant for the console has just been printed.
    if (!queued.empty()) Write(queued.data(), SInt32(queued.size()), FALSE);
}

void REventLogDebugFile::Flush() {
    if (std::this_thread::get_id() != itsMainThread) return;
    if (itsEchoToStderr) XDebugBase::Flush();
    AppendQueued();
    itsLog->Flush();
}
