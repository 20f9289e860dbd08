// The modal dialog "Network Scanning" (dialog 527): the discovery filters
// as a check-box list (CAutoDiscoverTable) in item 1's scroll pane, the
// selected filter's description in item 2 (the instructions of string
// list 650 while nothing is selected), the heading 3, OK 4 (100) and
// Cancel 5 (101). Text size 9.
//
// It starts with the caller's flags checked; OK is enabled only while the
// checked filters differ from them. OK hands back the checked filters,
// Cancel leaves the caller's flags alone. The auto-discovery dialog opens
// it for the filters of a discovery, the network info window for the scan
// settings of one subnet.
//
// Assertions (source/gui/CNetworkDiscoveryDialog): "flags",
// "(scp) && INSTANCEOF(scp, CScrollPane)", "itsFilterTable".
#pragma once

#include "CGenericDLOGDirector.h"
#include "RNetidDiscFlags.h"

class CAutoDiscoverTable;

class CNetworkDiscoveryDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 527, kListItem = 1, kDescriptionItem = 2, kHeadingItem = 3, kOKItem = 4, kCancelItem = 5 };
    enum : SInt16 { kTextSize = 9 };

    // Makes the dialog under the application and runs it: TRUE (and the
    // checked filters in *flags) on OK, FALSE with *flags unchanged on
    // Cancel.
    static Boolean ChooseNetworkDiscovery(RNetidDiscFlags* flags);

    void INetworkDiscoveryDialog(CDirectorOwner* owner);
    void Dispose() override;
    void InitTextParams() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // Checks the filters of *flags, runs the dialog modally; on OK writes
    // the checked filters to *flags.
    Boolean TalkToUser(RNetidDiscFlags* flags);
    // Item 2: the selected filter's description, or the instructions.
    void UpdateFilterDescription();
    // OK only while the checked filters differ from the starting flags.
    void UpdateButtons();

    CAutoDiscoverTable* GetFilterTable() const { return itsFilterTable; }

protected:
    ~CNetworkDiscoveryDialog() override = default;

    CAutoDiscoverTable* itsFilterTable = nullptr;
    RNetidDiscFlags itsStartFlags;
};
