// The map view with the map's own commands: finding, selecting devices and
// networks, adding and removing them, acknowledging, refreshing, the
// reference point, labels by variable list, and the auto-discovery started
// from this map with its status (CDiscoverStatus).
//
// This is the body without a screen (the daemon's, and the one the
// remote-access server drives): every command that would ask the user
// stops where the question would be, and a question through the alerts
// is answered with no. Removing and hiding devices and networks for remote
// callers go through RemoveDevices and RemoveNetworks, which ask nothing.
//
// Broadcasts to its dependents (codes in UMapChangeCodes.h):
//   0xBF010001 the map is closing (Dispose)      no info
//   0xBF010002 the selection acknowledged        the message (Str255)
//   0xBF010003 the selection unacknowledged      no info
//   0xBF010004 the polling interval changed      no info
//   0xBF010005 a discovery began                 its CMapMaker
//   0xBF010006 the discovery ended               no info
//   0x12340030 / 0x12340031 reference point set / cleared (the vertex)
//   0x12340015 vertices about to go              "device" or "network"
//   0x1234001B networks hidden                   the hide task
//   0x1234001C / 0x1234001D labels hidden / shown no info
//
// The view owns its discovery status; the status ends the discovery when
// it goes, and the view ends both when it goes. Main thread only.
#pragma once

#include <vector>

#include "CInternetPane.h"
#include "RKeyRecorder.h"
#include "RNetidDiscFlags.h"

class CDiscoverStatus;
class CMapMaker;
class CNetworkID;
class CNodeAddr;

class CInterPaneUtil : public CInternetPane {
public:
    // Variable lists the label commands offer.
    enum : SInt32 { kDeviceVarList = 601, kNetworkVarList = 602 };

    void IInterPaneUtil(CInternet* internet);
    // Announces the close (0xBF010001), ends a running discovery, then
    // goes as a map view.
    void Dispose() override;

    // --- Counting and finding
    SInt32 GetNumSelRouters() const;
    SInt32 GetNumSelNetworks() const;
    void FindReset() { itsLastFound = nullptr; }
    // The next visible vertex after the last one found, in the graph's
    // order, whose label holds text (ignoring case), whose device has the
    // address, or whose device's resolved name holds text (ignoring
    // case). NULL when none is left; the next search then starts at the
    // first vertex again. An empty or missing text matches no label or
    // name; a missing address matches no device.
    CVertexPane* FindNext(const unsigned char* text, CNodeAddr* address);
    void RmvVertexFromList(CVertexPane* vertex) override;

    // --- Selecting (each empties the selection first; only visible
    // vertices are selected)
    void SelectRouters();
    void SelectRoutersDown();
    void SelectRoutersUp();
    void SelectNetworks();
    // Networks with exactly count visible edges.
    void SelectNetworksBySize(SInt32 count);

    // --- Adding and discovery
    // A network without a number joins the model; its vertex becomes the
    // only selection. No subnet dialog here.
    void DoAddNetwork();
    // While a discovery runs, asks whether to cancel it (never yes here)
    // and stops on a no; otherwise ends the discovery and opens the
    // add-devices dialog through the tracker (a map without a window has
    // none).
    void DoAddDevices();
    void DoAutoDiscover();
    // Ends a running discovery first (nothing starts when its status stays),
    // starts the model's discovery, makes the status under the map's
    // document and announces 0xBF010005 with the map maker.
    void StartAutoDiscovery(CRouter* start, SInt32 hops, const unsigned char* community, RNetidDiscFlags flags);
    void StartAutoDiscovery(CNetworkID* start, SInt32 hops, const unsigned char* community, RNetidDiscFlags flags);
    // Disposes the status, ends the model's discovery and announces
    // 0xBF010006; nothing without a status.
    void EndAutoDiscovery();
    CDiscoverStatus* GetDiscoverStatus() const { return itsDiscoverStatus; }
    // The running discovery's status hears of the view's activation (its
    // window shows while the map's window is active).
    void Activate() override;
    void Deactivate() override;

    // --- Removing
    // Networks first (a refusal stops everything), then devices.
    void DoRemoveSelection();
    // After VerifyRemoveDevice: the selected devices go (RemoveDevices).
    void DoRemoveDevice();
    // Asks VerifyRemoveNetwork only when a selected network has a link that
    // is not a fake link; then the selected networks go or are hidden.
    void DoRemoveNetwork();
    // The questions; no here (an unanswered network question removes
    // nothing). Overridable so the commands can be driven.
    virtual Boolean VerifyRemoveDevice();
    virtual Boolean VerifyRemoveNetwork(Boolean* hide);
    // Disposes exactly the devices given (repeats and devices of other maps
    // are passed over); each device's going removes its vertices and its
    // links' edges. 0x12340015 "device" first.
    void RemoveDevices(const std::vector<CRouter*>& devices);
    // With hide, every vertex of the given networks is hidden as one
    // undoable hide task (0x1234001B with the task); otherwise the networks
    // are disposed (0x12340015 "network" first), their vertices and their
    // links' edges going with them. Networks of other maps are passed over.
    void RemoveNetworks(const std::vector<CNetwork*>& networks, Boolean hide);

    // --- The clipboard, reached through the tracker (a map without a
    // window has none: these do nothing there).
    enum : ResType { kSelectionType = FourCC("tQ!r"), kTextType = FourCC("TEXT") };
    // The selection in the map's record form replaces the clipboard's
    // contents ('tQ!r'), the selected devices' names are added as text.
    void DoCopySelection();
    // Copy, then the selection is removed (DoRemoveSelection, with its
    // questions).
    void DoCutSelection();
    // A map selection on the clipboard is pasted; otherwise the device
    // import reads the clipboard's text (through the tracker).
    void DoPaste();
    // The selection is emptied and the clipboard's selection added to the
    // map as new objects; the map is marked changed. A block the reader
    // refuses (damaged or from elsewhere) takes back everything it made,
    // and the reader's exception passes on.
    void DoPasteSelection();

    // --- Acknowledging and refreshing
    // Asks for the message; there is no dialog here, so nothing happens.
    void DoAcknowledge() {}
    // The acknowledgement once its message is known: 0xBF010002 with the
    // message, then every selected device is acknowledged with it. The
    // quiet period of the notifications is the caller's.
    void AcknowledgeSelected(const unsigned char* message);
    void DoUnacknowledge();
    // Without selected devices every device polls at once and the map
    // spreads its poll times; otherwise each selected device polls at once
    // with its next poll 90 ticks after the previous one's (0 for the
    // first), and more than 5 also spread the map's poll times.
    void DoRefreshMap();
    void DoNotificationNow();
    void DoDistributeStations();
    void DoResolveEthernetAddresses();

    // --- Diagnostics (the Debug menu)
    // After alert 7137 (no here, without anyone to ask), every device of
    // the map, in the map's order, becomes a simulated device of the
    // probe type "com.quillbay.demo" with that type's port and parameters:
    // its vertex, name, address, links, comment and notifications stay,
    // its name is never looked up again, its SNMP system name and
    // description are kept, and its status starts unknown. The change is
    // handed up. Nothing happens when the program has no such probe type.
    void DoMakeDemoMap();
    virtual Boolean VerifyMakeDemoMap();
    // A timing aid: the whole map drawn 200 times into its window, then
    // "Drawing took %ld ticks" on the debug log. Without a window there is
    // nothing to draw and nothing is written.
    void ExerciseDrawing();

    // --- Settings of the selection, through the dialogs the GUI installs
    // (UMapDialogs; without one nothing happens). The community starts
    // from the one selected device's, else the default for new devices,
    // and each selected device takes it and polls completely at once; the
    // time-out starts from the one selected device's, else 3 seconds; the
    // comment from a copy of the one selected device's, else empty, and
    // each selected device takes it (0x3014). The link thresholds are the
    // pane's own; the device thresholds the map's (SetThresholds, which
    // tests every device against them). A confirmed change is handed up
    // (Notify).
    void DoEditWatermarks();
    void DoEditThresholds();
    void DoEditCommunity();
    void DoEditTimeout();
    void DoEditComment();
    // Selects the networks with the count of devices asked for.
    void DoSelectNetworksBySize();

    // --- Reference point
    // With exactly one vertex selected: it becomes the reference point, or
    // none when it already is; 0x12340031 with the old one, 0x12340030
    // with the new one, and the change is handed up. Otherwise nothing.
    void DoSetReferencePoint();
    // The old reference point loses its badge, the new one gets badge 1.
    void SetReferencePoint(CVertexPane* vertex) override;

    // --- Labels
    // 601 with only devices selected, 602 with only networks; with both the
    // question (alert 7108, no answer here: 0); with none 0. TRUE when a
    // list was chosen.
    Boolean GetVertexVarListID(SInt32* list) override;
    // 0x1234001C (hide) or 0x1234001D; then each selected vertex of the
    // list's kind (all for another list) gets the format and visibility.
    void SetSelectedVertexLabels(const unsigned char* format, SInt32 list, Boolean hide) override;

    void PollIntervalChanged() override;

    // --- Commands and keys of the map window
    enum : SInt32 {
        cmdCut = 18,
        cmdCopy = 19,
        cmdPaste = 20,
        cmdDelete = 21,
        cmdAddDevices = 7001,
        cmdExerciseDrawing = 3005,
        cmdNotificationNow = 3007,
        cmdDistributeStations = 3011,
        cmdResolveEthernet = 3012,
        cmdMakeDemoMap = 3015,
        cmdUnacknowledge = 7005,
        cmdGetInfo = 7023,
        cmdEditUsers = 7025,
        cmdEditCommunity = 7024,
        // The Set Info submenu's item (community, time-out, comment).
        cmdSetInfo = 7027,
        cmdEditTimeout = 7028,
        cmdEditComment = 7033,
        cmdEditWatermarks = 7050,
        cmdEditThresholds = 7051,
        cmdSelectNetworksBySize = 9021,
        cmdSetReferencePoint = 7036,
        cmdSetReferencePoint2 = 7038,
        cmdSetReferencePoint3 = 7039,
        cmdRefreshMap = 7040,
        cmdSelectDevices = 9001,
        cmdSelectNetworks = 9002,
        cmdSelectDevicesDown = 9011,
        cmdSelectDevicesUp = 9012
    };
    // The map's commands on its selection and on the whole map; the
    // graph's go to the graph. Commands whose dialog is a later window's
    // (discovery, acknowledge), or the GUI's dialog not
    // installed, stay disabled and do nothing here.
    // In edit mode, in a window: Add Device(s) (7001) is enabled, and
    // Device Thresholds (7051) with its dialog installed; and
    // Paste while the clipboard holds a map selection ('tQ!r') or text;
    // cut and copy with a selection.
    void DoCommand(SInt32 theCommand) override;
    // The info window of every selected device, then of every selected
    // network, through the map's document (one already open comes to the
    // front). Enabled with a device or network selected.
    void DoGetInfo();
    // The notification window of every selected device, through the map's
    // document (one already open comes to the front). Enabled with a
    // device selected.
    void DoEditUsers();
    void UpdateMenus() override;
    // Delete (8) removes the selection with the edit tool; Return or Enter
    // visits the selected vertices in turn, each scrolled to as the only
    // selection with the burst of frames; in browse mode other keys
    // without Command find a vertex by the first letters of its label.
    // Everything else is the canvas's.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    // The first vertex (in the graph's order) whose label starts with the
    // prefix, ignoring case, scrolled to as the only selection; none
    // empties the selection.
    void FindByKeypress(const unsigned char* prefix);

protected:
    ~CInterPaneUtil() override = default;

private:
    // FALSE when the question was refused.
    Boolean RemoveSelectedNetworks();
    // Ends a running discovery and answers whether none runs now.
    Boolean ReadyToDiscover();
    template <class Start>
    void BeginDiscovery(Start* start, const char* startText, SInt32 hops, const unsigned char* community,
                        RNetidDiscFlags flags);
    void KeepDiscovery(CMapMaker* maker);
    // The single selected device vertex's device; NULL otherwise.
    CRouter* SingleSelectedDevice() const;
    std::vector<CRouter*> SelectedDevices() const;
    std::vector<CNetwork*> SelectedNetworks() const;
    void SelectVerticesOfKind(SInt32 kind, SInt16 state);

    CDiscoverStatus* itsDiscoverStatus = nullptr;
    CVertexPane* itsLastFound = nullptr;
    RKeyRecorder itsKeyRecorder;
};
