// Picks the subscriber an outside paging application should page (dialog
// 513): the page server pop-up (item 4, menu 509, command 110) chooses the
// application, the list (item 3) shows its subscribers and groups, OK (1)
// takes the one selected, Cancel (2) nothing; a double click is OK.
//
// Pop-up items: 1 "Notify! (Local)" ('XMac'), 2 "Notify! (Remote)", 4
// "PageNOW! (Local)" ('PNOW'), 5 "PageNOW! (Remote)", 7 "No Server
// Selected". Remote servers (2 and 5) are disabled and refused.
//
// The paging applications talk through Apple events, which this system
// does not have: asking a chosen server for its names fails as a server
// that cannot be found would (-600), alert 7006 says so and the list stays
// empty; the notifier's settings still round-trip through the dialog.
#pragma once

#include "CGenericDLOGDirector.h"

class CRadioPagerNotifier;
class CStringArray;
class CStringTable;

class CPagerTargetDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 513, kOKItem = 1, kCancelItem = 2, kListItem = 3, kServerItem = 4 };
    enum : SInt16 {
        kNotifyLocalItem = 1,
        kNotifyRemoteItem = 2,
        kPageNowLocalItem = 4,
        kPageNowRemoteItem = 5,
        kNoServerItem = 7
    };
    enum : SInt32 { cmdChangePageServer = 110, cmdDoubleClick = 111 };
    enum : UInt32 { kNotifySignature = 0x584D6163 /* 'XMac' */, kPageNowSignature = 0x504E4F57 /* 'PNOW' */ };
    enum : UInt32 { kSignatureDescType = 0x7369676E /* 'sign' */ };
    enum : SInt16 { kServerErrorAlert = 7006, kPageNowErrorAlert = 7007, kNoSubscribersAlert = 7008 };
    enum : SInt16 { kSubscriberIcon = 5000, kGroupIcon = 5001 };
    enum : SInt32 { kErrServerNotFound = -600, kErrPageNowUnsupported = -1701 };

    // TRUE on OK: the notifier has the subscriber, signature and server.
    static Boolean ChoosePagerTarget(CRadioPagerNotifier* pager);
    // The name of the paging application of a signature ("" for none).
    static void GetServerName(UInt32 signature, unsigned char* name);

    virtual Boolean TalkToUser(CRadioPagerNotifier* pager);
    void DoCommand(SInt32 theCommand) override;
    void Dispose() override;

    UInt32 GetServerSignature() const { return itsSignature; }
    CStringTable* GetTable() const { return itsTable; }

protected:
    ~CPagerTargetDialog() override = default;

    void DoChangePageServer();
    void SetServerSignature(UInt32 signature);
    void UpdateSubscriberList();
    // The names of the server, or the error of asking for them.
    SInt32 RequestNames();

    UInt32 itsSignature = 0;
    // The server's address: a descriptor's type and bytes (owned).
    UInt32 itsAddressType = 0;
    Handle itsAddressData = nullptr;
    CStringArray* itsNames = nullptr;
    CStringTable* itsTable = nullptr;
    SInt16 itsLastServerItem = kNoServerItem;
};
