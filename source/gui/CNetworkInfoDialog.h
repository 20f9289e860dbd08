// The network info window (dialog 522): a modeless window showing one
// network of a map, its name, its subnet list (CNetworkIDTable) and its
// comment, titled with the name and " Info" when the name has at most 24
// characters and with the name alone when it is longer. Changes go
// straight to the network; there is no OK or Cancel.
//
// "Remove Subnet" is enabled when the selected identifier is locked, and
// removes it, then spreads the identifiers again over the networks joined
// through switches. "Scan..." (or a double click in the list) edits the
// selected identifier's scan settings through the scan settings dialog
// (the network scanning dialog, unless SetScanSettingsEditor installed
// another; with none the button stays disabled). "Add Subnet..." asks the
// subnet dialog for one more identifier (CEditSubnetDialog::DoAddSubnet).
//
// The window depends on its network: 0x5004 shows the new name, 0x5000
// leaves the window without a network and disposes it at the next
// server-core poll, never inside the broadcast. A command of the window
// that runs a dialog (Add Subnet, Scan) keeps the window until it
// returns: polls go on inside that dialog, and the disposal is queued only
// once the command is over. Typing in the comment
// (item 2 in the window: the text pane takes the scroll pane's number)
// changes the network's comment at every change and marks the map
// changed. At most one window per network: the map document finds it
// through IsNetwork.
//
// Assertions (source/gui/CNetworkInfoDialog): "net", "itsNetwork",
// "itsCommentText", "commentH", "itsNetidTable", items of the wrong class
// ("(scp) && INSTANCEOF(scp, CScrollPane)", "(label) && INSTANCEOF(label,
// CPane)").
#pragma once

#include "CGenericDLOGDirector.h"
#include "RNetidDiscFlags.h"

class CInternetPane;
class CMultiLineDialogText;
class CNetwork;
class CNetworkID;
class CNetworkIDTable;

class CNetworkInfoDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 522,
        kListItem = 1,
        kCommentItem = 2,
        kAddSubnetItem = 3,
        kRemoveSubnetItem = 4,
        kScanItem = 5,
        kCommentLabelItem = 6,
        kNameItem = 9
    };
    enum : SInt32 { cmdAddSubnet = 7029, cmdRemoveSubnet = 7030, cmdScanSubnet = 7031, cmdListDoubleClick = 7032 };
    // The longest name the title carries " Info" after.
    enum : SInt16 { kMaxInfoTitleName = 24 };

    // The scan settings dialog: edits the flags; FALSE when cancelled.
    typedef Boolean (*ScanSettingsEditor)(RNetidDiscFlags* flags);
    // Returns the editor it replaces; NULL: none ("Scan..." disabled).
    static ScanSettingsEditor SetScanSettingsEditor(ScanSettingsEditor editor);

    // Brings the network's info window to the front, or opens one, through
    // its map document.
    static void DoGetNetworkInfo(CNetwork* net);

    virtual void INetworkInfoDialog(CDirectorOwner* owner, CNetwork* net, CInternetPane* pane);
    Boolean IsNetwork(CNetwork* net) const { return net != nullptr && net == itsNetwork; }
    CNetwork* GetNetwork() const { return itsNetwork; }
    CNetworkIDTable* GetNetidTable() const { return itsNetidTable; }
    CMultiLineDialogText* GetCommentText() const { return itsCommentText; }
    CNetworkID* GetSelectedNetid();
    void Dispose() override;

    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void InitTextParams() override;

    virtual void DisplayName();
    virtual void DisplayComment();
    virtual void UpdateComment();
    virtual void UpdateButtons();
    virtual void DoAddSubnet();
    virtual void DoRmvSubnet();
    virtual void DoDiscoverSubnet();

protected:
    ~CNetworkInfoDialog() override = default;

    CNetwork* itsNetwork = nullptr;
    CNetworkIDTable* itsNetidTable = nullptr;
    CMultiLineDialogText* itsCommentText = nullptr;
    // Commands of the window still running, and a disposal held until the
    // last of them returns.
    SInt32 itsCommandDepth = 0;
    Boolean itsDisposeAfterCommand = FALSE;

private:
    static ScanSettingsEditor cScanSettingsEditor;
};
