// The modem paging settings (sheet 1210): two tabs over gModemPageServer's
// live lists, "Paging Services" (item list 1211) and "Paging Subscribers"
// (1212), and "Done". Every change acts on the server's lists at once;
// there is no Cancel, and the server stores its settings when the sheet
// ends.
//
// Services tab: the list (112) with Add (13001) and Remove (13002); the
// selected service's name (101, renamed in the list as it is typed),
// telephone (103), password (104), serial settings (bevel 107, menu 10104:
// 13010/13011 data bits 7/8, 13012/13013 stop bits 1/2, 13014-13018
// parity none, even, odd, mark, space), speed (bevel 108, menu 10105:
// 13021-13025 300 to 9600 baud, 13020 any), modem port (110: "None", a
// separator and the modems found, command 13009) and init string (117).
// Choosing a port fills the init string with the first one an earlier
// service on that port has, else "ATE0V1"; "None" empties it. A service
// whose stored port is not among the modems found shows "None" and keeps
// its port until one is chosen.
//
// Subscribers tab: the list (203) with Add (13003) and Remove (13004);
// the selected subscriber's name (201, renamed live), service (204:
// "None", a separator and the services in list order) and pager id (205).
//
// Without a selection the fields are empty and read-only, and the
// controls that need one are disabled. The password is a secret: it is
// never logged.
//
// Assertions (source/gui/CModemPageSettingsDialog): "serviceList",
// "userList", "itsSelectedService", "itsServiceTable", "itsUserTable",
// "itsNameText", "( popup) && INSTANCEOF( popup, CPopUpControl)",
// "(btn) && INSTANCEOF(btn, CBevelButton)", "( text) && INSTANCEOF(
// text, CEditText)".
#pragma once

#include "CMultiOptionDialog.h"

class CEditText;
class CModemPageService;
class CModemPageServiceTable;
class CModemPageUser;
class CModemPageUserTable;

class CModemPageSettingsDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1210, kTabsItem = 1, kPageItem = 2, kDoneItem = 3 };
    enum : SInt16 { kServicesPage = 1211, kSubscribersPage = 1212 };
    enum : SInt16 {
        kServiceNameItem = 101,
        kTelephoneItem = 103,
        kPasswordItem = 104,
        kBitsItem = 107,
        kSpeedItem = 108,
        kModemPortItem = 110,
        kServiceListItem = 112,
        kInitStringItem = 117,
        kUserNameItem = 201,
        kUserListItem = 203,
        kUserServiceItem = 204,
        kPagerIDItem = 205
    };
    enum : SInt32 {
        cmdAddService = 13001,
        cmdRemoveService = 13002,
        cmdAddUser = 13003,
        cmdRemoveUser = 13004,
        cmdModemPortChanged = 13009,
        cmdDataBits7 = 13010,
        cmdDataBits8 = 13011,
        cmdStopBits1 = 13012,
        cmdStopBits2 = 13013,
        cmdParityNone = 13014,
        cmdParitySpace = 13018,
        cmdAnySpeed = 13020,
        cmdSpeed300 = 13021,
        cmdSpeed9600 = 13025
    };
    enum : SInt16 { kBitsMenu = 10104, kSpeedMenu = 10105, kInitStringFont = 4 };

    // Opens the sheet and returns at once.
    static void ChooseModemPageSettings();

    virtual void TalkToUserReally();

    void Dispose() override;
    void UpdateMenus() override;
    void DoCommand(SInt32 theCommand) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void SheetDialogCompleted(SInt32 cmd) override;
    void InitTextParams() override;
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

    CModemPageUserTable* GetUserTable() const { return itsUserTable; }
    CModemPageServiceTable* GetServiceTable() const { return itsServiceTable; }

protected:
    ~CModemPageSettingsDialog() override = default;

    void LoadSubscribers();
    void SaveSubscribers();
    void LoadServices();
    void SaveServices();
    void UpdateSelectedSubscriber();
    void UpdateSelectedService();
    void BuildServicesPopup();
    void BuildModemPortPopup();
    void UpdateModemInitString();
    void UpdateSubscriberName();
    void UpdateServiceName();
    void SaveSelectedSubscriber();
    void SaveSelectedService();
    void DoAddService();
    void DoRmvService();
    void DoAddUser();
    void DoRmvUser();
    void DoSetDataBits(UInt8 bits);
    void DoSetStopBits(UInt8 bits);
    void DoSetParity(UInt8 parity);
    void DoSetBaudRate(UInt32 baud);
    void ZapRemovedServiceID(UInt32 serviceID);
    // The first non-empty init string of a service on that port, else
    // "ATE0V1".
    void LookupDefaultModemInit(const unsigned char* portName, unsigned char* init);
    void SetItemTextEnable(SInt16 item, Boolean enable);
    void SetSerialControlsEnable(Boolean enable);

    CModemPageUserTable* itsUserTable = nullptr;
    CModemPageServiceTable* itsServiceTable = nullptr;
    CModemPageUser* itsSelectedUser = nullptr;
    CModemPageService* itsSelectedService = nullptr;
    CEditText* itsNameText = nullptr;
    Boolean itsPortFlag = TRUE;
};
