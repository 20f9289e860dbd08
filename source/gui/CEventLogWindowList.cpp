/*
 * Keeps the windows of the event logs in step with gEventLogList, whose broadcasts create, remove
 * and retitle them through ProviderChanged. A new window is inserted by its log's place in the log
 * list. The list owns its windows: each is taken out of the list and then disposed. Window
 * settings are read once at the start, matched to windows by log name, and written as one block by
 * SavePrefSettings. The log list must exist before InitEventWindowList is called.
 */
#include "CEventLogWindowList.h"

#include <cstring>

#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "UEventLogWindowPrefs.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

CEventLogWindowList* gEventWindowList = nullptr;

void CEventLogWindowList::InitEventWindowList(CDirectorOwner* owner) {
    // A second call, or one made before the log list exists, does nothing.
    if (gEventWindowList || !gEventLogList) return;
    gEventWindowList = New<CEventLogWindowList>(&CEventLogWindowList::IEventLogWindowList, owner);
}

void CEventLogWindowList::DisposeEventWindowList() { CObject::ForgetCObject(&gEventWindowList); }

void CEventLogWindowList::IEventLogWindowList(CDirectorOwner* owner) {
    IList();
    itsOwner = owner;
    XAssertText(gEventLogList, "gEventLogList");
    // The order matters: the dependency stands before Synchronize so that whatever it broadcasts
    // reaches ProviderChanged, and the settings come last because they are applied only to windows
    // already there.
    DependUpon(gEventLogList);
    gEventLogList->Synchronize();
    LoadPrefSettings();
}

void CEventLogWindowList::Dispose() {
    // The dependency ends first, so no broadcast can add a window while the list is being emptied.
    // The log list may already be gone by then.
    if (gEventLogList && IsProvider(gEventLogList)) CancelDependency(gEventLogList);
    while (numItems > 0) {
        CEventLogWindowNew* window = GetWindow(numItems);
        // Removing the window lowers numItems and so moves the loop on; it also keeps a disposed
        // window from being found in the list.
        Remove(window);
        window->Dispose();
    }
    CList::Dispose();
}

void CEventLogWindowList::AddEventLog(CEventLogFile* log) {
    // A log without a line index has nothing to show and gets no window.
    if (!log || !log->GetEventLogArray()) return;
    XAssertText(FindLogWindow(log) == nullptr, "FindLogWindow( log) == NULL");
    const SInt32 logIndex = gEventLogList->FindIndex(log);
    XAssertText(logIndex > 0, "gEventLogList->Includes( log)");
    auto* window = New<CEventLogWindowNew>(&CEventLogWindowNew::IEventLogWindowNew, itsOwner, log);
    // Before the first window whose log comes later in the log list.
    SInt32 at = 1;
    while (at <= numItems && gEventLogList->FindIndex(GetWindow(at)->GetLogFile()) < logIndex) ++at;
    // If logs 1 and 3 have windows and log 2 is added, the loop stops at 2 and the window goes
    // between them. For a log after all others, at is numItems + 1, the end.
    InsertAt(window, at);
}

void CEventLogWindowList::RemoveEventLog(CEventLogFile* log) {
    // A log may have no window, as AddEventLog can decline to make one; then nothing happens.
    if (CEventLogWindowNew* window = FindLogWindow(log)) {
        Remove(window);
        window->Dispose();
    }
}

CEventLogWindowNew* CEventLogWindowList::FindLogWindow(const unsigned char* name) {
    for (SInt32 n = 1; n <= numItems; ++n)
        if (GetWindow(n)->EqualName(name)) return GetWindow(n);
    return nullptr;
}

CEventLogWindowNew* CEventLogWindowList::FindLogWindow(CEventLogFile* log) {
    for (SInt32 n = 1; n <= numItems; ++n)
        if (GetWindow(n)->EqualFile(log)) return GetWindow(n);
    return nullptr;
}

CEventLogWindowNew* CEventLogWindowList::FindDebugWindow() {
    for (SInt32 n = 1; n <= numItems; ++n)
        if (GetWindow(n)->IsDebugLogWindow()) return GetWindow(n);
    return nullptr;
}

void CEventLogWindowList::ShowLogWindow(SInt32 n) {
    // n is 1-based; a number outside the list is ignored.
    if (n >= 1 && n <= numItems) GetWindow(n)->ShowWindow();
}

void CEventLogWindowList::ShowDebugWindow() {
    if (CEventLogWindowNew* window = FindDebugWindow()) window->ShowWindow();
}

void CEventLogWindowList::HideDebugWindow() {
    if (CEventLogWindowNew* window = FindDebugWindow()) window->HideWindow();
}

void CEventLogWindowList::LoadPrefSettings() {
    if (!gPrefsReader) return;
    Handle block = gPrefsReader->GetPrefHandle(UEventLogWindowPrefs::kPrefEventLogWindows);
    if (!block) return;
    // The records are copies, so the block can be disposed before they are used.
    const std::vector<REventLogWindowPref> records = UEventLogWindowPrefs::Read(*block, XGetHandleSize(block));
    XDisposeHandle(block);
    // A record whose log has no window is passed over, and a window without a record keeps the
    // state it was made with.
    for (const REventLogWindowPref& record : records)
        if (CEventLogWindowNew* window = FindLogWindow(record.name)) window->Load(record);
}

void CEventLogWindowList::SavePrefSettings() {
    if (!gPrefsReader) return;
    std::vector<REventLogWindowPref> records;
    // Only logs with a window now are written, and the new block replaces the stored one as a
    // whole.
    for (SInt32 n = 1; n <= numItems; ++n) records.push_back(GetWindow(n)->Save());
    const std::string bytes = UEventLogWindowPrefs::Write(records);
    Handle block = XNewHandle(SInt32(bytes.size()));
    XThrowIfNULL(block);
    std::memcpy(*block, bytes.data(), bytes.size());
    gPrefsReader->SetPrefHandle(UEventLogWindowPrefs::kPrefEventLogWindows, block);
    // The handle is still this method's own after SetPrefHandle and is disposed here.
    XDisposeHandle(block);
}

void CEventLogWindowList::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == gEventLogList && gEventLogList) {
        switch (reason) {
            case CEventLogFileList::kLogAdded: AddEventLog(static_cast<CEventLogFile*>(info)); return;
            case CEventLogFileList::kLogRemoved: RemoveEventLog(static_cast<CEventLogFile*>(info)); return;
            case CEventLogFileList::kLogRenamed:
                // The title follows the log's new name.
                if (CEventLogWindowNew* window = FindLogWindow(static_cast<CEventLogFile*>(info)))
                    window->ProviderChanged(window->GetLogFile(), CEventLogFile::kLogFileChanged, nullptr);
                return;
            default: return;
        }
    }
    CList::ProviderChanged(provider, reason, info);
}
