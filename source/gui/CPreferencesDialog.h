// The application's preferences (paged dialog 1500): the "Preferences"
// pop-up (item 4, menu 1500) chooses one of ten pages, each a group of
// settings that belong to other parts of the program:
//   1 Map Colors (1501)     101-112 colour swatches of the colour table
//                           (background, links, ants, discovery, up,
//                           warning, alarm, down, acknowledged, networks,
//                           label text, unknown); 113-124 their labels
//   2 SNMP (1502)           202 default read community (pref 1001), 204
//                           traps on port 162 (1602 stores the inverse),
//                           205/206 a second trap port (1603, 1604; 1 to
//                           65535)
//   3 Log Files (1503)      301 the event log table's scroll pane, 302
//                           Edit (30210, with a row selected), 303 Add
//                           (30211), 304 Remove (30212, only for a log
//                           that is neither the default nor Outages or
//                           Debug), 308 the selected log's description;
//                           a double click edits. These act on the live
//                           logs at once, whatever ends the dialog
//   4 DNS Monitor (1504)    450 the DNS servers (a text of many lines in
//                           scroll pane 401; pref 1601), 403 the least
//                           interval between checks (menu 508, ticks;
//                           pref 1024)
//   5 E-Mail (1505)         501 primary SMTP host (1018), 502 back-up
//                           host (2100), 503 sender (1019), 504 errors-to
//                           (1020), both addresses printable ASCII (else
//                           alert 1500 keeps the page and OK)
//   6 Miscellaneous (1506)  601-603 prefs 1026, 1027, 1028
//   7 Device Defaults (1507), 8 Network Defaults (1508): shape, colour,
//                           label font, size, style and position pop-ups
//                           (x01-x06) and "Edit Default Label..." (x07,
//                           command 30020); prefs 1029-1035 and 1036-1042
//   9 Chart Defaults (1509) 901/902 upper and lower bound (-10000000 to
//                           10000000), 903 Auto, 904 dividers, 905-910 the
//                           display options, 911 time interval (menu 551,
//                           seconds); prefs 1044-1054
//  10 Debug Settings (1510) 1001-1003 texts, 1004, 1005 boxes; prefs
//                           1501-1505, which only this page keeps
//
// The dialog works on copies taken as it opens; OK hands every value to
// its owner, which stores it, and writes the preferences file. The colour
// table is handed back only when it changed, and then every open map that
// draws with the application's colours takes the new background. Cancel
// hands nothing back, except what the log table did: it acts on the live
// log list at once.
//
// Forms of the values:
// - a colour pop-up's value is its item number (None 1, Red 3, ...);
// - the style pop-up only adds bits (Bold 1, Italic 2, Underline 4, ...);
//   Plain Text (command 30) clears them;
// - shapes are -1, -2, -3, -5, -6 or the id of the icon chosen with
//   "Icon..." (the icon chooser, tinted with the working table's "up");
// - the label font lists the port's font families by name and stores
//   each family's number;
// - a stored number that none of its pop-up's items stands for (interval,
//   size, colour, position, font) shows no item and is written back as it
//   was unless another item is chosen;
// - the DNS text keeps the tokens (split at white space) that begin with
//   a dotted address, only that address of each, at most five.
//
// ChoosePreferences(0) opens the page used last (the first at start)
// unless a preferences dialog is open already; ChoosePreferences(n) opens
// page n alone, its pop-up disabled, and makes n the page used last;
// another number counts as 0. The page in view when a dialog ends is the
// one used last. An item list other than 1501 to 1510 is only written to
// the debug log ("Unknown DITL id").
//
// Without network services (no trap socket) the trap settings are only
// stored; without a program of maps no map is told of a colour change.
#pragma once

#include <string>

#include "CMultiOptionDialog.h"
#include "RTQDoc.h"

class CColorDefinitions;
class CEventLogFile;
class CEventLogFileTable;

class CPreferencesDialog : public CMultiOptionDialog {
public:
    enum : SInt16 { kDialogID = 1500, kPageCount = 10 };
    enum : SInt16 {
        kColorsPage = 1501,
        kSNMPPage,
        kLoggingPage,
        kDNSPage,
        kEmailPage,
        kMiscPage,
        kDeviceDefaultsPage,
        kNetworkDefaultsPage,
        kChartDefaultsPage,
        kDebugPage
    };
    enum : SInt16 { kOKItem = 1, kCancelItem = 2, kPageItem = 3, kCategoryItem = 4 };
    // Page 1: the twelve swatches from 101, their labels from 113.
    enum : SInt16 { kFirstColorItem = 101, kFirstColorLabelItem = 113, kColorItemCount = 12 };
    enum : SInt16 { kCommunityItem = 202, kListen162Item = 204, kListenOtherItem = 205, kOtherPortItem = 206 };
    enum : SInt16 { kLogTableItem = 301, kLogDescriptionItem = 308 };
    enum : SInt16 { kDNSScrollItem = 401, kDNSIntervalItem = 403, kDNSTextItem = 450 };
    enum : SInt16 { kPrimaryHostItem = 501, kBackupHostItem = 502, kSenderItem = 503, kErrorsToItem = 504 };
    enum : SInt16 { kWarnQuitItem = 601, kWarnCloseItem = 602, kOpenMapsItem = 603 };
    // Pages 7 and 8: the page's hundred plus these.
    enum : SInt16 { kShapeItem = 1, kColorItem, kFontItem, kSizeItem, kStyleItem, kPositionItem, kLabelItem };
    enum : SInt16 {
        kUpperBoundItem = 901,
        kLowerBoundItem,
        kAutoItem,
        kDividersItem,
        kShowDateItem,
        kShowTimeItem,
        kShowLegendItem,
        k24HourItem,
        kDayOfWeekItem,
        kHiliteItem,
        kIntervalItem
    };
    enum : SInt16 { kBugFileItem = 1001, kBugAddressItem, kBugCommandsItem, kSendBugsItem, kUseCommandsItem };
    // The style and shape pop-ups send the map's commands (30 to 37, 8001
    // to 8007: CGraphEditPane's).
    enum : SInt32 {
        cmdEditLabel = 30020,
        cmdEditLog = 30210,
        cmdAddLog = 30211,
        cmdRemoveLog = 30212,
        cmdLogDoubleClick = 30213
    };
    // Menus of the value pop-ups.
    enum : SInt16 { kDNSIntervalMenu = 508, kChartIntervalMenu = 551, kFontMenu = 1513, kSizeMenu = 1514, kStyleMenu = 1515 };
    enum : SInt16 {
        kPrefWarnQuit = 1026,
        kPrefWarnClose = 1027,
        kPrefOpenMaps = 1028,
        kPrefBugFile = 1501,
        kPrefBugAddress,
        kPrefBugCommands,
        kPrefSendBugs,
        kPrefUseCommands
    };
    enum : UInt16 { kFirstOtherTrapPort = 161 };
    enum : SInt16 { kAddressAlert = 1500, kStopAlertKind = 0 };

    static inline Boolean cExistsFlag = FALSE;
    static inline SInt16 cDefaultPrefCategory = 0;

    static void ChoosePreferences(SInt16 category);

    // TRUE on OK. onePage: opened for one page, whose pop-up is disabled.
    virtual Boolean PrefsTalkToUser(Boolean onePage);

    void Dispose() override;
    // OK and leaving the E-Mail page first check its addresses.
    Boolean Validate() override;
    void UpdateDITL() override;
    void DoCommand(SInt32 theCommand) override;
    // On the defaults pages the style pop-up marks each bit of the style
    // (Plain Text when none).
    void UpdateMenus() override;
    void InitTextParams() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The event log table while page 3 is in view, else NULL.
    CEventLogFileTable* GetEventLogFileTable();
    // The log of the table's selected row, NULL for none.
    CEventLogFile* GetSelectedLogFile();
    void LoadSpecificDITL(SInt16 ditlID) override;
    void SaveSpecificDITL(SInt16 ditlID) override;

    // The step for each open map after the colour table changed.
    static void updateBkgdColor(RTQDoc doc, void* data);

    // Keeps the DNS text's leading dotted addresses, one a line (see
    // above).
    static std::string CleanDNSText(const std::string& text);


protected:
    ~CPreferencesDialog() override = default;

    void LoadColors();
    void SaveColors();
    void LoadSNMP();
    void SaveSNMP();
    void LoadLogging();
    void SaveLogging() {}
    void LoadDNS();
    void SaveDNS();
    void LoadEmail();
    void SaveEmail();
    void LoadMisc();
    void SaveMisc();
    void LoadDeviceDefaults() { LoadPaneDefaults(700, &itsDevice); }
    void SaveDeviceDefaults() { SavePaneDefaults(700, &itsDevice); }
    void LoadNetworkDefaults() { LoadPaneDefaults(800, &itsNetwork); }
    void SaveNetworkDefaults() { SavePaneDefaults(800, &itsNetwork); }
    void LoadChartDefaults();
    void SaveChartDefaults();
    void LoadDebugSettings();
    void SaveDebugSettings();

    // The sender and errors-to of the E-Mail page in view: a stop alert
    // (list 1500) and the field selected for one that is not printable
    // ASCII, which the mail service would not keep.
    Boolean MailAddressesStorable();
    void UpdateTableRelatedButtons();
    void DoLogCommand(SInt32 command);
    void EditDefaultIcon(SInt16 item, SInt16* shape);
    void SetItemAlignment(SInt16 item, SInt32 alignment);

    struct PaneLooks {
        SInt16 shape = -1, color = 1, font = 3, size = 9, style = 0, position = 5;
        Str255 format = {0};
    };
    void LoadPaneDefaults(SInt16 base, PaneLooks* looks);
    void SavePaneDefaults(SInt16 base, PaneLooks* looks);
    // The looks of the page in view (7 or 8), else NULL; its item base.
    PaneLooks* LooksInView(SInt16* base);
    // A value pop-up: the item of the value (none when no item has it),
    // and back (the value unchanged while no item is chosen).
    void ShowValue(SInt16 item, SInt16 menuID, SInt32 value);
    SInt32 ChosenValue(SInt16 item, SInt16 menuID, SInt32 value);
    void ShowItem(SInt16 item, SInt16 choice);
    void TakeCopies();
    void HandBack();

    // The working copies.
    Str255 itsCommunity = {0};
    Boolean itsListen162 = TRUE;
    Boolean itsListenOther = FALSE;
    UInt16 itsOtherPort = kFirstOtherTrapPort;
    CColorDefinitions* itsColors = nullptr;
    Str255 itsSender = {0}, itsPrimaryHost = {0}, itsBackupHost = {0}, itsErrorsTo = {0};
    Handle itsDNSServerListH = nullptr;
    SInt32 itsMinDNSInterval = 0;
    Boolean itsWarnQuit = TRUE, itsWarnClose = TRUE, itsOpenMaps = TRUE;
    PaneLooks itsDevice, itsNetwork;
    SInt32 itsUpperBound = 100, itsLowerBound = 0;
    Boolean itsAutoMax = TRUE;
    SInt16 itsDividers = 3;
    Boolean itsShowDate = TRUE, itsShowTime = TRUE, itsShowLegend = TRUE, its24Hour = TRUE, itsDayOfWeek = FALSE,
            itsHilite = TRUE;
    SInt32 itsTimeInterval = 60;
    Str255 itsBugFile = {0}, itsBugAddress = {0}, itsBugCommands = {0};
    Boolean itsSendBugs = FALSE, itsUseCommands = TRUE;
};
