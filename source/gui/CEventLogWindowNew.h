// The window of one event log: its lines in a table (CEventLogTable) that
// fills a scroll pane, the placard with the line count and size at the
// left of the horizontal scroll bar, the "Auto-scroll" check box (command
// 2301) at its right and, above the vertical scroll bar, the button that
// turns the order of the lines round (command 2302). The Outages log is
// shown in columns in a larger font.
//
// The window follows its log: a replaced or reopened file (kLogFileChanged)
// brings the new lines, a log without a file shows " (CAN'T OPEN FILE)"
// after its name and nothing else, a new day redraws the lines (an
// Outages date becomes "Today" or stops being it). Closing the window
// hides it; at quit it remembers whether it was open. The log is not
// owned. Main thread only.
#pragma once

#include "CDirector.h"
#include "UEventLogWindowPrefs.h"

class CBevelButton;
class CCheckBox;
class CEventLogFile;
class CEventLogPlacard;
class CEventLogTable;
class CScrollPane;

class CEventLogWindowNew : public CDirector {
public:
    enum : SInt16 { kEventLogWindowID = 3001, kMinWindowWidth = 200, kOutagesFont = 3, kOutagesSize = 12 };
    enum : SInt32 { cmdAutoScroll = 2301, cmdSortOrder = 2302 };

    void IEventLogWindowNew(CDirectorOwner* owner, CEventLogFile* log);
    void Dispose() override;

    void BuildWindow();
    // The stored place (and, when it was open, shown); what is stored.
    void Load(const REventLogWindowPref& pref);
    REventLogWindowPref Save();
    void GetName(unsigned char* name) override;
    Boolean EqualName(const unsigned char* name);
    Boolean EqualFile(CEventLogFile* log) const { return log == itsLogFile; }
    Boolean IsDebugLogWindow();
    void UpdateWindow();
    void UpdateWindowNoLogFile();
    void UpdateWindowSizing();
    void UpdateSortOrderBtn();

    Boolean Close(Boolean quitting) override;
    void CloseWind(CWindow* window) override;
    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    CEventLogFile* GetLogFile() const { return itsLogFile; }
    CEventLogTable* GetLogTable() const { return itsLogTable; }
    CEventLogPlacard* GetPlacard() const { return itsPlacard; }
    CCheckBox* GetAutoScrollBox() const { return itsAutoScrollBox; }
    CBevelButton* GetSortOrderBtn() const { return itsSortOrderBtn; }
    Boolean WasOpen() const { return itsWasOpen; }

protected:
    ~CEventLogWindowNew() override = default;

private:
    CEventLogFile* itsLogFile = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    CEventLogTable* itsLogTable = nullptr;
    CEventLogPlacard* itsPlacard = nullptr;
    CCheckBox* itsAutoScrollBox = nullptr;
    CBevelButton* itsSortOrderBtn = nullptr;
    Boolean itsWasOpen = FALSE;
};
