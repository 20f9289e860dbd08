// The settings of one notification recipient (paged dialog 1600): its
// name (item 1), the delivery method chosen by the "Notify Via:" pop-up
// (item 4, menu 507) whose page shows below (item 3), the weekly schedule
// (item 6), Test Notification (8, command 110), Cancel (9), OK (10), Show
// Responsibilities (11, command 109; hidden for a new recipient) and the
// method's icon (12).
//
// The pop-up lists the methods in an order of its own: item n is method
// {1, 7, 6, 3, 2, 4, 5}[n], and method m's page is item list 1600 + m with
// items m x 100 + n:
//   1601 mail           101 address (at most 240), 103 Edit Message (140)
//   1602 Apple event    201 the application (read-only), 202 Set (120)
//   1603 outside pager  301 subscriber, 302 page server (read-only),
//                       303 Set (130), 306 Edit Message (160)
//   1604 sound          sounds 401, 403, 404, 405, 406, 419 (menu 510) and
//                       volumes 402, 413, 414, 415, 416, 420 (menu 514) for
//                       down, up, alarm, warning, OK and trap; each pair
//                       sends 111 to 116, which plays that sound at once
//   1605 trap           501 destination, 503 community
//   1606 SNPP pager     601 pager id, 602 server, 606 port (1 to 65535),
//                       603 Edit Message (161); stored as "id@server:port"
//   1607 modem pager    701 subscriber (menu 523: "Edit List...", a
//                       separator, the subscribers; command 150), 702 its
//                       service, 703 Edit Message (162)
//
// The dialog works on its own notifier of each method, copies of the
// recipient's made when it opens; OK copies them back with the name, the
// method of the page shown and the schedule, and writes the recipient list
// to the preferences at once. Cancel leaves the recipient as it was.
//
// OK and every test first check the name: not blank (alert 1010) and no
// other recipient's, ignoring case (alert 1009). A test saves the page and
// sends the method's test message through the dialog's copy; what is
// missing for a method is said by its alert (mail 1011, 1012, 1014, the
// last two followed by the preferences' e-mail page; Apple event 1015;
// outside pager 7005; sounds turned off 7136; SNPP 7012; modem 7134), and
// a failed send is raised with its code, except a trap's (not reported)
// and a mail server's name that does not resolve (alert 1013, then the
// preferences' e-mail page).
//
// A stored volume outside 1 to 10 shows clamped into it. Secrets (the
// trap community, passwords) go to no log or debug line.
//
// Assertions (source/gui/CNotifySettingsDialog): "item >= 1" for a pop-up
// item below 1, "_IMPOSSIBLE_" for a page of another item list.
#pragma once

#include "CMultiOptionDialog.h"
#include "XTypes.h"

class CPathNameText;
class CAppleEventNotifier;
class CModemPagerNotifier;
class CNetworkPagerNotifier;
class CRadioPagerNotifier;
class CSMTPMailNotifier;
class CSNMPTrapNotifier;
class CSoundNotifier;
class CUser;

class CNotifySettingsDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1600 };
    enum : SInt16 {
        kNameItem = 1,
        kPageItem = 3,
        kMethodItem = 4,
        kScheduleItem = 6,
        kTestItem = 8,
        kCancelItem = 9,
        kOKItem = 10,
        kResponsibilitiesItem = 11,
        kIconItem = 12
    };
    enum : SInt16 {
        kMailAddressItem = 101,
        kAppItem = 201,
        kMacPagerSubscriberItem = 301,
        kMacPagerServerItem = 302,
        kMacPagerSetItem = 303,
        kSoundDownItem = 401,
        kVolumeDownItem = 402,
        kSoundUpItem = 403,
        kSoundAlarmItem = 404,
        kSoundWarningItem = 405,
        kSoundOKItem = 406,
        kVolumeUpItem = 413,
        kVolumeAlarmItem = 414,
        kVolumeWarningItem = 415,
        kVolumeOKItem = 416,
        kSoundTrapItem = 419,
        kVolumeTrapItem = 420,
        kTrapAddressItem = 501,
        kTrapCommunityItem = 503,
        kPagerIDItem = 601,
        kPagerServerItem = 602,
        kPagerPortItem = 606,
        kModemSubscriberItem = 701,
        kModemServiceItem = 702
    };
    enum : SInt32 {
        cmdShowResponsibilities = 109,
        cmdTestNotification = 110,
        cmdTestDownSound = 111,
        cmdTestUpSound = 112,
        cmdTestAlarmSound = 113,
        cmdTestWarningSound = 114,
        cmdTestOKSound = 115,
        cmdTestTrapSound = 116,
        cmdChooseApp = 120,
        cmdChooseMacPagerTarget = 130,
        cmdEditEmailMessage = 140,
        cmdModemSubscriber = 150,
        cmdEditMacPagerMessage = 160,
        cmdEditNetworkPagerMessage = 161,
        cmdEditModemPagerMessage = 162
    };
    enum : SInt16 {
        kDuplicateNameAlert = 1009,
        kInvalidNameAlert = 1010,
        kMailServerUnknownAlert = 1013,
        kNoAppAlert = 1015,
        kNoPagingSoftwareAlert = 7005,
        kNoSNPPServerAlert = 7012,
        kModemIncompleteAlert = 7134,
        kSoundsOffAlert = 7136
    };
    enum : SInt16 { kSoundMenuFirstSound = 3, kModemMenuFirstSubscriber = 3, kDefaultSNPPPort = 444 };
    enum : SInt16 { kPreferencesMailPage = 5 };
    enum : SInt32 { kErrMailServerUnknown = -23045 };

    // Edits the recipient; isNew: it is being added (Show Responsibilities
    // hidden). TRUE when confirmed.
    static Boolean ChooseNotifySettings(CUser* user, Boolean isNew);
    // The method of a pop-up item (an item past 7 unchanged), and back (a
    // method no item shows: the number as the item).
    static SInt16 MethodOfItem(SInt16 item);
    static SInt16 ItemOfMethod(SInt16 method);
    // "id@server:port" split at the last "@" and then the last ":"
    // (without "@" all is the id; without ":" the port is 444); and the
    // three joined again.
    static void SplitPagerID(const unsigned char* pagerID, unsigned char* id, unsigned char* server, SInt32* port);
    static void JoinPagerID(const unsigned char* id, const unsigned char* server, SInt32 port, unsigned char* out);

    virtual Boolean TalkToUserReally(CUser* user, Boolean isNew);
    virtual void TestNotification(SInt16 page);

    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCommand(SInt32 theCommand) override;
    Boolean Validate() override;
    void InitTextParams() override;
    SInt16 GetCategoryID() override;
    void SetCategoryID(SInt16 id) override;
    void UpdateDITL() override;
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

    // The dialog's working copies.
    CSMTPMailNotifier* GetEmailInfo() const { return itsMail; }
    CSoundNotifier* GetSoundInfo() const { return itsSound; }
    CSNMPTrapNotifier* GetTrapInfo() const { return itsTrap; }
    CNetworkPagerNotifier* GetNetworkPagerInfo() const { return itsNetworkPager; }
    CModemPagerNotifier* GetModemPagerInfo() const { return itsModemPager; }

protected:
    ~CNotifySettingsDialog() override = default;

    void LoadEmail();
    void SaveEmail();
    void TestEmail();
    void LoadAppleEvent();
    void SaveAppleEvent();
    void TestAppleEvent();
    void LoadMacPager();
    void SaveMacPager();
    void TestMacPager();
    void LoadSound();
    void SaveSound();
    // The page's sound test and the pop-ups' commands: the sound of the
    // event bit (1, 2, 4, 8, 16, 256).
    void TestSound(SInt16 eventBit);
    void LoadTrap();
    void SaveTrap();
    void TestTrap();
    void LoadNetworkPager();
    void SaveNetworkPager();
    void TestNetworkPager();
    void LoadModemPager();
    void SaveModemPager();
    void TestModemPager();

    void ChooseApp();
    // The Apple-event page's path field, made in item 201's frame the
    // first time the page asks for it.
    CPathNameText* AppPathField();
    void ChooseMacPagerTarget();
    void EditEmailMessage();
    void EditMacPagerMessage();
    void EditNetworkPagerMessage();
    void EditModemPagerMessage();
    void EditModemSubscriberInfo();
    static Boolean IsValidString(const unsigned char* text);
    void InitSoundPopups();
    void GetSoundStr(SInt16 item, unsigned char* name);
    SInt16 GetVolumePopup(SInt16 item);
    void SetVolumePopup(SInt16 item, SInt16 volume, SInt32 command);
    void UpdateNotifyTypeIcon();
    // Says why the name cannot be taken (alert) and selects the field.
    Boolean RefuseName(SInt16 alert);
    // Whether sounds are on, after asking to turn them on when off.
    Boolean SoundsOnOrTurnedOn();
    void ShowModemService();

    CUser* itsUser = nullptr;
    CSMTPMailNotifier* itsMail = nullptr;
    CAppleEventNotifier* itsAppleEvent = nullptr;
    CRadioPagerNotifier* itsMacPager = nullptr;
    CSoundNotifier* itsSound = nullptr;
    CSNMPTrapNotifier* itsTrap = nullptr;
    CNetworkPagerNotifier* itsNetworkPager = nullptr;
    CModemPagerNotifier* itsModemPager = nullptr;
};
