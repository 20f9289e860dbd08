// The "Device List" window: the problem list's table (CNetProblemTable)
// filling a window of its own (CProblemWindow, from window 3000, the
// table from list table template 'LTbl' 3000). One instance,
// gNetProblemWindow, made at start-up (InitNetProblemWindow) and kept,
// hidden or shown, until the application ends: closing only hides it.
//
// Preferences: 1003 the window's content rectangle (global; four 16-bit
// values top, left, bottom, right), 1006 whether it was open when the
// application quit (the table keeps 1004 and 1005). A stored rectangle
// that is empty or inverted is not used. Zooming fits the window to the
// whole table; with Option (or Ctrl+Shift) the framework's standard size.
//
// Assertions (source/gui/CNetProblemWindow): "myWindow", "itsTable",
// "theWindow", "(wind) && INSTANCEOF(wind, CNetProblemWindow)".
#pragma once

#include "CDirector.h"
#include "CWindow.h"

class CNetProblemList;
class CNetProblemTable;
class CRouter;

class CNetProblemWindow : public CDirector {
public:
    enum : SInt16 { kProblemWindowID = 3000, kMinWidth = 100, kMinHeight = 90 };
    enum : SInt16 { kPrefWindowRect = 1003, kPrefWasOpen = 1006 };
    enum : SInt32 { cmdDeviceList = 4101 };

    // gNetProblemWindow, made and disposed; NULL after.
    static void InitNetProblemWindow(CDirectorOwner* owner);
    static void DisposeNetProblemWindow();

    void INetProblemWindow(CDirectorOwner* owner, SInt16 id);

    CNetProblemTable* GetTable() const { return itsTable; }
    CNetProblemList* GetProblemList() const;
    virtual void LoadPrefSettings();
    virtual void SavePrefSettings();
    // The device's row alone selected and scrolled into view.
    virtual void SelectRouter(CRouter* router);
    // (0, 0) to the whole table's size.
    virtual void GetOptimalWindowSize(Rect* r);
    Boolean WasOpen() const { return wasOpen; }

    Boolean Close(Boolean quitting) override;
    void CloseWind(CWindow* window) override;

protected:
    ~CNetProblemWindow() override = default;

    virtual void BuildWindow(SInt16 id);

private:
    CNetProblemTable* itsTable = nullptr;
    Boolean wasOpen = FALSE;
};

// The problem list's window: its standard (zoomed) size is its director's
// optimal one.
class CProblemWindow : public CWindow {
public:
    void GetStandardRect(Rect* r) override;

protected:
    ~CProblemWindow() override = default;
};

extern CNetProblemWindow* gNetProblemWindow;
