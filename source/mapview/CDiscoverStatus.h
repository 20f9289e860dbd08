// The status of one auto-discovery started from a map view, without a
// window: a director under the map's document that follows the discovery's
// map maker and keeps its counts (addresses queued, subnets being scanned)
// and whether the discovery has moved on to adjacent routers and finished.
// Nothing is shown or logged here: the status keeps its message line
// and tells its dependents (a window that shows it, in the GUI) 0x6100
// after each change of its counts, its message or its end. The view
// tells it when the view is activated and deactivated, which the status
// passes on as 0x6102 and 0x6103: its window shows while its map is the
// active window and hides while another window is.
//
// The message starts as "Trying to contact “name” using SNMP." (the
// starting device's name) or "Scanning subnet “id” for a SNMP-speaking
// device." (the starting network number's text).
//
// From the map maker (its only provider):
//   0x6000 / 0x6001  queue count + 1 / - 1
//   0x6002           moving on to adjacent routers (first time only)
//   0x6004           CheckForEnd
//   0x6005           the map maker goes: this status is disposed soon
//                    (deferred disposal), which ends the discovery
//   0x6006 / 0x6007  subnet count + 1 / - 1 (then CheckForEnd)
//
// The view (CInterPaneUtil) owns the status. Disposing the status ends
// the view's discovery (EndAutoDiscovery) unless the view let go first.
// Pausing and stopping act on the map maker at once: there is nobody here
// to confirm a cancel. Main thread only.
#pragma once

#include "CDirector.h"

class CInterPaneUtil;
class CMapMaker;

class CDiscoverStatus : public CDirector {
public:
    enum : SInt32 { kCmdStop = 7001, kCmdPause = 7009 };
    // Told to the dependents after a change of counts, message or end,
    // and when the status is going (its dependents let go of it); the
    // view was activated or deactivated.
    enum : SInt32 {
        kStatusChanged = 0x6100,
        kStatusGoing = 0x6101,
        kStatusPaneActivated = 0x6102,
        kStatusPaneDeactivated = 0x6103
    };

    // owner may be NULL (a map without a document). The map maker is
    // asserted ("mapMaker"). With a starting network number the subnet
    // count starts at 1: that scan began before the status listened.
    void IDiscoverStatus(CDirectorOwner* owner, CInterPaneUtil* pane, CMapMaker* mapMaker);
    void Dispose() override;

    // 7009 pauses or resumes, 7001 stops; others to the director.
    void DoCommand(SInt32 command) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The map maker's pause, inverted; nothing without one map maker.
    void PauseDiscovery();
    // Disposes the status, which ends the discovery.
    void StopDiscovery();
    // Return or Enter in the map: while a window shows the status and the
    // discovery is finished, it stops (as the window's Done button does)
    // and answers TRUE; otherwise FALSE and nothing happens.
    Boolean HandleReturnPress();
    // The view was activated (TRUE) or deactivated: 0x6102 or 0x6103.
    void PaneActivated(Boolean active);
    // The message line, kept and told to the dependents.
    virtual void SetDiscoveryMessage(const unsigned char* message);
    void GetDiscoveryMessage(unsigned char* message) const;
    // A window shows this status (set by the window while it exists).
    void SetShown(Boolean shown) { itsShown = shown; }
    Boolean IsShown() const { return itsShown; }
    // When the map maker is done: "Scanning subnets." while subnets are
    // counted, else the closing message.
    void CheckForEnd(CMapMaker* mapMaker);
    // The only provider, or NULL when there is not exactly one.
    CMapMaker* GetMapMaker();

    SInt32 GetQueueCount() const { return itsQueueCount; }
    SInt32 GetSubnetCount() const { return itsSubnetCount; }
    Boolean IsAdvancing() const { return itsAdvancing; }
    Boolean IsFinished() const { return itsFinished; }
    CInterPaneUtil* GetPaneUtil() const { return itsPaneUtil; }
    // Lets go of the view; answers whether it still had one.
    Boolean ForgetPane();

    // The question before a running discovery is cancelled (alert list
    // 7101); no here.
    static Boolean CancelAutoDiscovery();

protected:
    ~CDiscoverStatus() override = default;

private:
    void Changed();
    void SetInitialMessage(CMapMaker* mapMaker);

    CInterPaneUtil* itsPaneUtil = nullptr;
    SInt32 itsQueueCount = 0;
    SInt32 itsSubnetCount = 0;
    Boolean itsAdvancing = FALSE;
    Boolean itsFinished = FALSE;
    Boolean itsShown = FALSE;
    Str255 itsMessage = {0};
};
