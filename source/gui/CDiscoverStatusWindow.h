// The window "Discovery Status" (window template 2000) of a running
// auto-discovery: a director under the map's document and a dependent of
// the discovery's status (CDiscoverStatus, which the map pane makes and
// owns). It shows the status's message line, the number of addresses in
// the queue and the number of subnets being scanned each time the status
// tells 0x6100; when the status goes (0x6101) the window hides and is
// disposed at the next server-core poll.
//
// It floats over its map: it shows when the map's view is activated
// (0x6102) and hides when it is deactivated (0x6103), so another map or
// document window in front hides it and its own map in front again shows
// it. It never takes the activation or the keys from the map (the window
// system gives it no focus): the map stays active and keeps its commands
// while the window is up and after it has gone.
//
// Layout (text font 3, size 9): the message line at the top (27 pixels
// high, no label), "Number of addresses in queue:" and "Number of subnets
// being scanned:" below it with their numbers in bordered fields, a
// 1-pixel line, then "Pause Discovery" (7009) at the left and "Stop"
// (7001) at the right. When the discovery is finished, "Stop" becomes
// "Done" and the default button and "Pause Discovery" is deactivated.
//
// 7009 pauses or resumes the discovery. 7001 stops it: the status is
// disposed at the next server-core poll (never inside the button's own
// click), which ends the discovery and this window with it. While the
// window exists the status counts as shown, so Return or Enter in the map
// ends a finished discovery as Done does. The window opens at the top-left
// corner of the map window's content.
//
// Assertions (source/gui/CDiscoverStatusWindow): "status".
#pragma once

#include "CDirector.h"

class CButton;
class CDiscoverStatus;
class CPane;
class CStaticText;

class CDiscoverStatusWindow : public CDirector {
public:
    enum : SInt16 { kWindowID = 2000, kTextFont = 3, kTextSize = 9 };
    enum : SInt32 { cmdPause = 7009, cmdStop = 7001 };

    // Opens the window of the status, placed over mapWindow's content
    // (NULL: where the template puts it), shown in front of the document
    // windows.
    static CDiscoverStatusWindow* OpenFor(CDirectorOwner* owner, CDiscoverStatus* status, CWindow* mapWindow);

    void IDiscoverStatusWindow(CDirectorOwner* owner, CDiscoverStatus* status);
    void Dispose() override;
    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    virtual void BuildWindow();
    // The content's top-left at the top-left of the window's content.
    virtual void PositionWindow(CWindow* mapWindow);
    // The status's counts, message and end into the window.
    virtual void ShowStatus();

    CDiscoverStatus* GetStatus() const { return itsStatus; }
    CStaticText* GetMessageText() const { return itsStatusText; }
    CStaticText* GetQueueText() const { return itsQueueText; }
    CStaticText* GetSubnetText() const { return itsSubnetText; }
    CButton* GetStopButton() const { return itsStopButton; }
    CButton* GetPauseButton() const { return itsPauseButton; }

protected:
    ~CDiscoverStatusWindow() override = default;

    CStaticText* MakeText(SInt16 left, SInt16 top, SInt16 width, SInt16 height, const unsigned char* text);

    CDiscoverStatus* itsStatus = nullptr;
    CStaticText* itsStatusText = nullptr;
    CStaticText* itsQueueText = nullptr;
    CStaticText* itsSubnetText = nullptr;
    CButton* itsStopButton = nullptr;
    CButton* itsPauseButton = nullptr;
    Boolean itsShowsEnd = FALSE;
};
