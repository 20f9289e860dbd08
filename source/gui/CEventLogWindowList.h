// The event log windows of the program, one per log of gEventLogList that
// has its lines loaded, in the order of that list: gEventWindowList, made
// at start-up once the logs exist and disposed at exit before them.
//
// It follows the log list (a log added gets its window, a log removed
// takes its window away, a log renamed retitles its window) and stores every window's place and whether it
// was open at quit in preference 2002 (UEventLogWindowPrefs), which it
// reads back at start: a stored name without a log is skipped.
// ShowLogWindow(n) shows the n-th window (the Event Logs menu's item n).
#pragma once

#include "CEventLogWindowNew.h"
#include "CList.h"

class CDirectorOwner;
class CEventLogFile;


class CEventLogWindowList : public CList {
public:
    // Windows under owner (the application).
    void IEventLogWindowList(CDirectorOwner* owner);
    void Dispose() override;

    static void InitEventWindowList(CDirectorOwner* owner);
    static void DisposeEventWindowList();

    void LoadPrefSettings();
    void SavePrefSettings();
    void ShowLogWindow(SInt32 n);
    void ShowDebugWindow();
    void HideDebugWindow();
    CEventLogWindowNew* FindLogWindow(const unsigned char* name);
    CEventLogWindowNew* FindLogWindow(CEventLogFile* log);
    CEventLogWindowNew* GetWindow(SInt32 n) const { return static_cast<CEventLogWindowNew*>(NthItem(n)); }
    void AddEventLog(CEventLogFile* log);
    void RemoveEventLog(CEventLogFile* log);

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

protected:
    ~CEventLogWindowList() override = default;

private:
    CEventLogWindowNew* FindDebugWindow();

    CDirectorOwner* itsOwner = nullptr;
};

extern CEventLogWindowList* gEventWindowList;
