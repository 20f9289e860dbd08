// The device info window (dialog 516): a modeless window titled with the
// device's name and " Info" that shows what the map knows of one device
// (status, address and DNS or NBP name, the SNMP system texts, last reboot
// and enterprise, probe type and port) and changes its settings at once:
// probe type, time-out, function, the four interface options and the
// comment. There is no OK or Cancel: each change goes straight to the
// device, which is polled again where polling is affected, and the map is
// marked changed (the window's supervisor is the map document).
//
// The community and the address are changed through the edit dialogs of
// the map objects, which this program does not have yet: their buttons
// (Set..., Edit) stay disabled. A probe type with settable parameters
// asks the probe parameter dialog the program installs at start-up
// (SetProbeParameterEditor); without one, choosing such a type is taken
// as cancelled and the pop-up shows the device's type again.
//
// The window depends on its device and follows its changes: status, names,
// SNMP texts, community, port, comment; a device replaced by one of
// another probe kind (0x300A) keeps the window, which goes on with the new
// device; a device going away (0x3005) leaves the window without a device
// and disposes it at the next server-core poll, never inside the
// broadcast. At most one window per device: the map document finds it
// through IsRouter.
//
// SNMP texts are cleaned for display (CleanupDisplayString): leading white
// space dropped, carriage returns become blanks and line feeds line
// breaks, and the styled-text brackets 0xB2 and 0xB3 become "<" and ">",
// so that a device cannot plant markup in the description. The comment
// and the description are items 32 and 15 in the window (the text panes
// take the numbers of the scroll panes that hold them).
//
// Assertions (source/gui/CRouterInfoDialog): "router", "itsRouter",
// "itsRouter->GetAddress()", "itsCommentText", "commentH", and items of
// the wrong class ("(scp) && INSTANCEOF(scp, CScrollPane)" ...).
#pragma once

#include "CGenericDLOGDirector.h"
#include "RProbeTypeID.h"
#include "RProbeTypeMenu.h"

class CGenericHelpText;
class CMultiLineDialogText;
class CRouter;

class CRouterInfoDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 516, kEnterpriseStrings = 132 };
    static constexpr ResType kEnterpriseMapType = 0x53545269;  // 'STRi'
    enum : SInt16 {
        kIconItem = 1,
        kNameItem = 2,
        kProbeTypeItem = 5,
        kAddressItem = 6,
        kStatusItem = 7,
        kRebootItem = 12,
        kContactItem = 13,
        kLocationItem = 14,
        kDescrItem = 15,
        kEnterpriseItem = 19,
        kCommunityItem = 21,
        kSetCommunityItem = 22,
        kNameLabelItem = 23,
        kDNSNameItem = 24,
        kTimeoutArrowsItem = 25,
        kTimeoutItem = 26,
        kEditAddressItem = 28,
        kFunctionItem = 29,
        kIgnoreAppleTalkItem = 30,
        kDisplayUnnumberedItem = 31,
        kCommentItem = 32,
        kPortItem = 35,
        kIgnoreDiscardsItem = 36,
        kIgnoreErrorsItem = 37
    };
    enum : SInt32 {
        cmdIconClicked = 9501,
        cmdChangeCommunity = 9505,
        cmdTimeoutUp = 9506,
        cmdTimeoutDown = 9507,
        cmdIgnoreAppleTalk = 9508,
        cmdDisplayUnnumbered = 9509,
        cmdChangeAddress = 9510,
        cmdChangeFunction = 9512,
        cmdIgnoreDiscards = 9513,
        cmdIgnoreErrors = 9514,
        cmdReloadProbes = 221012,
        cmdProbeMenuRebuilt = RProbeTypeMenu::kCmdMenuRebuilt
    };
    // The device's comment changed (the device's own code).
    enum : SInt32 { kRouterCommentChanged = 0x3014 };
    // The note alerts of a reload of the probe types.
    enum : SInt16 {
        kAlertProbesUpdated = 7111,
        kAlertProbesCurrent = 7112,
        kAlertProbesPartlyUpdated = 7118,
        kAlertProbesFailed = 7119
    };

    // The probe parameter dialog: edits the parameters and port of a probe
    // type (the parameters handle may be replaced); FALSE when cancelled.
    typedef Boolean (*ProbeParameterEditor)(RProbeTypeID type, Handle* parameters, UInt16* port);
    // Returns the editor it replaces; NULL: none (types with parameters
    // cannot be chosen).
    static ProbeParameterEditor SetProbeParameterEditor(ProbeParameterEditor editor);
    // The editor installed (the add-devices dialog asks it too); NULL: none.
    static ProbeParameterEditor GetProbeParameterEditor();

    // Brings the device's info window to the front, or opens one, through
    // its map document.
    static void GetRouterInfo(CRouter* router);

    virtual void IRouterInfoDialog(CDirectorOwner* owner, CRouter* router);
    virtual Boolean IsRouter(CRouter* router) const { return router != nullptr && router == itsRouter; }
    CRouter* GetRouter() const { return itsRouter; }
    CMultiLineDialogText* GetCommentText() const { return itsCommentText; }
    CGenericHelpText* GetDescrText() const { return itsDescrText; }
    void Dispose() override;

    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void InitTextParams() override;

    // ---- Display
    virtual void DisplayName();
    virtual void DisplayStatus();
    virtual void DisplayAddress();
    virtual void DisplayProbeType();
    virtual void DisplayFunction();
    virtual void DisplayCommunity();
    virtual void DisplayEnterprise();
    virtual void DisplayControls();
    virtual void DisplayLastReboot();
    virtual void DisplaySysDescr();
    virtual void DisplaySysContact();
    virtual void DisplaySysLocation();
    virtual void DisplayComment();
    virtual void DisplayPortNumber();

    // ---- Changes
    virtual void ChangeProbeType(RProbeTypeID newType);
    virtual Boolean ChangeProbeTypeWithParams(RProbeTypeID newType);
    virtual void ChangeProbeTypeNoParams(RProbeTypeID newType);
    virtual void ChangeTimeout(SInt16 delta);
    // The community, and the address with the name and how the two follow
    // each other, through their dialogs; a confirmed change polls the
    // device again at once and completely.
    virtual void ChangeCommunity();
    virtual void ChangeAddress();
    virtual void ChangeFunction();
    virtual void ChangeAttribute(SInt16 item, UInt32 mask);
    virtual void UpdateComment();
    void SetProbeTypePopup(RProbeTypeID type);
    void UpdateProbeTypeMenu();
    static void ReloadProbeTypes();

    // The enterprise as shown: "Unknown" for 0, else the name string list
    // 132 has for it (or "See Assigned Numbers RFC") and the number in
    // brackets.
    static void GetEnterpriseText(UInt16 enterprise, unsigned char* out);
    // See the class comment.
    static void CleanupDisplayString(unsigned char* text);

protected:
    ~CRouterInfoDialog() override;
    virtual void InitDialogItems();
    virtual void MakeLabelsBold();
    // The device's SNMP text, cleaned, in the item; "Not Available" when
    // empty.
    void DisplaySysText(SInt32 which, SInt16 item);

    CRouter* itsRouter = nullptr;
    CGenericHelpText* itsDescrText = nullptr;
    CMultiLineDialogText* itsCommentText = nullptr;
    RProbeTypeMenu* itsProbeTypeMenu = nullptr;
    // While the window writes the comment, the device's echo of it is not
    // shown again (it would move the insertion point).
    Boolean itsWritingComment = FALSE;

private:
    static ProbeParameterEditor cProbeParameterEditor;
};
