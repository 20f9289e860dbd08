// The modal dialog "Add Device(s)" (dialog 509) through which the user adds
// devices to a map: a free list of host names and addresses (tokens as
// UAddressListTokens cuts them), a probe type (pop-up of menu 505, with
// its port and parameters when the type has settable parameters) and an
// SNMP community.
//
// OK first checks that the probe type can use every token's kind of
// address (alert 1004 names the first that cannot, which is selected; the
// dialog stays). Then each token is looked up and becomes a device of the
// map, polled at once, its vertex the map's only selection (after a list,
// the last one added). Look-ups run on the resolver's threads inside the
// address progress scope: after half a second a progress window shows,
// and Ctrl+. or Escape stops the look-up; the devices added before stay,
// and every name from the stopped one on is left in the list unlooked-up.
// Names that failed are reported (one: note alert of string list 5555 as
// the look-up chose it, with ^0 the name (cut to 127 bytes with an
// ellipsis) and ^1 the look-up's code; several: stop alert 1022; a stopped
// look-up: nothing), they alone remain in the list ("a, b, c") and the
// dialog shows again. A Campus address always becomes a CAMar device.
//
// The probe types with settable parameters ask the probe parameter
// dialog the program installs at start-up (the device info window's seam,
// SetProbeParameterEditor); without one, choosing such a type counts as
// cancelled and the pop-up shows the type in force again. The port shows "n/a" (neither
// editable nor validated) for every other type. Command 221012 reloads
// the probe types (alerts 7111, 7112, 7118, 7119); 105 opens the help page
// (item 1 of string list 160).
//
// The report of a probe type that does not fit an address kind is shared
// with the device info window: stop alert 1004, ^0 the probe type's human
// name, ^1 the kind's transport name. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "CGenericDLOGDirector.h"
#include "CNodeAddr.h"
#include "RProbeTypeID.h"
#include "RProbeTypeMenu.h"

class CInterPaneUtil;
class CInternet;
class CMultiLineDialogText;

class CAddDeviceDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 509,
        kAlertProbeMismatch = 1004,
        kAlertLookupErrors = 1022,
        kAddressMessages = 5555,
        kHelpURLs = 160
    };
    enum : SInt16 {
        kAddressItem = 1,
        kPortItem = 2,
        kCommunityItem = 3,
        kProbeTypeItem = 4,
        kPortLabelItem = 5,
        kCommunityLabelItem = 6,
        kOKItem = 7,
        kCancelItem = 8,
        kListLabelItem = 9,
        kHelpItem = 10,
        kProbeTypeLabelItem = 11
    };
    enum : SInt32 {
        cmdHelp = 105,
        cmdReloadProbes = 221012,
        cmdProbeMenuRebuilt = RProbeTypeMenu::kCmdMenuRebuilt
    };
    // The note alerts of a reload of the probe types.
    enum : SInt16 {
        kAlertProbesUpdated = 7111,
        kAlertProbesCurrent = 7112,
        kAlertProbesPartlyUpdated = 7118,
        kAlertProbesFailed = 7119
    };
    enum : SInt16 { kAddressFont = 3, kAddressSize = 12, kMaxCommunity = 255, kCutNameAt = 128 };
    static constexpr unsigned char kEllipsis = 0xC9;

    // A name that was not added: the token, its item of list 5555 (0 when
    // it was skipped after a stopped look-up) and the resolver's code (-1
    // for a stopped or skipped look-up).
    struct FailedName {
        std::string name;
        SInt32 message = 0;
        SInt32 error = 0;
    };

    // Runs the dialog on the map: TRUE when OK ended it with every name
    // added; FALSE when the user cancelled (devices added by earlier OKs
    // stay on the map).
    static Boolean DoAddDevices(CInternet* map, CInterPaneUtil* pane);
    static void ReportProbeMismatchError(RProbeTypeID type, NodeAddrType kind);
    // Reloads the probe type database and the menu, then says what changed
    // (the note alerts above, ^0 added, ^1 updated, ^2 errors).
    static void ReloadProbeTypesAndReport();

    void IAddDeviceDialog(CDirectorOwner* owner);
    void Dispose() override;
    virtual Boolean TalkToUser(CInternet* map, CInterPaneUtil* pane);
    void DoCommand(SInt32 theCommand) override;
    // The fields' own checks, then the probe type against every token.
    Boolean Validate() override;

    // ---- Adding
    // TRUE when every name was added.
    virtual Boolean AddDevicesDone();
    // The number of tokens that failed; each failed or skipped one joins
    // errors.
    SInt32 AddAddresses(std::vector<FailedName>* errors);
    Boolean AddOneAddress(const unsigned char* token, std::vector<FailedName>* errors);
    void AddOneDevice(RProbeTypeID type, CNodeAddr* address, const unsigned char* name);
    virtual void ReportSingleLookupError(const FailedName& failed);
    virtual void ReportMultipleLookupErrors();
    void ReplaceAddressText(const std::vector<FailedName>& errors);
    Boolean CheckAddressTypes();

    // ---- Probe type, port, community
    void SetProbePopup(RProbeTypeID type);
    void UpdateProbeType(RProbeTypeID type);
    void SetProbeData(Handle data);
    Handle GetProbeData() const { return itsProbeData; }
    RProbeTypeID GetProbeType() const { return itsProbeType; }
    UInt16 GetProbePort();
    void SetProbePort(UInt16 port);
    void GetCommunity(unsigned char* community);
    void SetCommunity(const unsigned char* community);
    void ReloadProbeTypes();
    void DoHelpBtn();

    // ---- The address list
    CMultiLineDialogText* GetAddressText() const { return itsAddressText; }
    Handle GetAddressTextHandle();
    // Selects [start, end) and scrolls it into view.
    void ScrollToAddressText(SInt32 start, SInt32 end);

protected:
    ~CAddDeviceDialog() override;

    void MakeAddressText();

    CInternet* itsInternet = nullptr;
    CInterPaneUtil* itsPaneUtil = nullptr;
    RProbeTypeID itsProbeType;
    Handle itsProbeData = nullptr;
    SInt16 itsProbeMenuItem = 0;
    CMultiLineDialogText* itsAddressText = nullptr;
    RProbeTypeMenu* itsProbeTypeMenu = nullptr;
};
