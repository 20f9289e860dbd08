// The preferences dialog's pages: each loaded from the working copies
// when it is shown and saved into them when it is left; the commands of
// its buttons and pop-ups.
#include <cstring>
#include <iterator>

#include "CAbstractText.h"
#include "CMenuBartender.h"
#include "CColorDefinitions.h"
#include "CEventLogFile.h"
#include "CEventLogFileTable.h"
#include "CIconDialog.h"
#include "CMultiLineDialogText.h"
#include "CNumericBox.h"
#include "CPopUpControl.h"
#include "CPreferencesDialog.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CTable.h"
#include "CVariableDialog.h"
#include "CVertexPane.h"
#include "CGraphEditPane.h"
#include "SKHandleLock.h"
#include "UResource.h"
#include "UMailText.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// The colour page's loops run to kColorItemCount but index the colour table's own list of codes,
// so a difference between the two counts would read past that list or leave colours without a
// swatch.
static_assert(CPreferencesDialog::kColorItemCount == CColorDefinitions::kUserColorCount);

// The shape pop-up's items by their commands.
constexpr SInt32 kPrefsShapeCommands[] = {CGraphEditPane::cmdShapeRect, CGraphEditPane::cmdShapeOval,
                                          CGraphEditPane::cmdShapeWire, CGraphEditPane::cmdShapeCloud,
                                          CGraphEditPane::cmdShapeText, CGraphEditPane::cmdShapeIcon};

// The colour pop-up: None, a separator, then six colours.
constexpr SInt16 kPrefsNoColorItem = 1, kPrefsFirstColorItem = 3, kPrefsLastColorItem = 8;
constexpr SInt32 kPrefsLabelAlignment = 40;
constexpr SInt16 kPrefsLogBorder = 41;
// Handed to ChooseVariableStr when a default label is edited; DoCommand picks one of the two by
// the page's item base.
constexpr SInt16 kPrefsDeviceLabels = 601, kPrefsNetworkLabels = 602;
constexpr SInt32 kPrefsSelectionChanged = 3;
// Upper end of the range that LoadChartDefaults gives the dividers box; the lower end is 0.
constexpr SInt32 kPrefsMaxDividers = 100;

// The cast yields NULL both for a missing item and for one of another class. Callers use the
// result without a test, so the item passed in must be a pop-up of the page in view.
CPopUpControl* PrefsPopup(CView* view) {
    auto* popup = dynamic_cast<CPopUpControl*>(view);
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    return popup;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pages by item list

void CPreferencesDialog::LoadSpecificDITL(SInt16 ditlID) {
    // Each loader fills the page's items from the working copies, so the page's items must exist
    // by now. A new page needs a case here and in SaveSpecificDITL, or its settings are shown but
    // not kept.
    switch (ditlID) {
        case kColorsPage: LoadColors(); break;
        case kSNMPPage: LoadSNMP(); break;
        case kLoggingPage: LoadLogging(); break;
        case kDNSPage: LoadDNS(); break;
        case kEmailPage: LoadEmail(); break;
        case kMiscPage: LoadMisc(); break;
        case kDeviceDefaultsPage: LoadDeviceDefaults(); break;
        case kNetworkDefaultsPage: LoadNetworkDefaults(); break;
        case kChartDefaultsPage: LoadChartDefaults(); break;
        case kDebugPage: LoadDebugSettings(); break;
        default: gDebug->Printf("Unknown DITL id %d\r", int(ditlID)); break;
    }
}

// The savers read the page's items through Item(), so this has to run while the page being left is
// still in place. It is not the whole of saving: shape, style and label format on the defaults
// pages are changed by DoCommand as they are chosen.
void CPreferencesDialog::SaveSpecificDITL(SInt16 ditlID) {
    switch (ditlID) {
        case kColorsPage: SaveColors(); break;
        case kSNMPPage: SaveSNMP(); break;
        case kLoggingPage: SaveLogging(); break;
        case kDNSPage: SaveDNS(); break;
        case kEmailPage: SaveEmail(); break;
        case kMiscPage: SaveMisc(); break;
        case kDeviceDefaultsPage: SaveDeviceDefaults(); break;
        case kNetworkDefaultsPage: SaveNetworkDefaults(); break;
        case kChartDefaultsPage: SaveChartDefaults(); break;
        case kDebugPage: SaveDebugSettings(); break;
        default: gDebug->Printf("Unknown DITL id %d\r", int(ditlID)); break;
    }
}

// ---------------------------------------------------------------------------
// Value pop-ups

void CPreferencesDialog::ShowItem(SInt16 item, SInt16 choice) {
    CPopUpControl* popup = PrefsPopup(Item(item));
    // Selection 0 means no item. It covers a choice below 1 as well as one beyond the end: in a
    // pop-up of six items, 7 becomes 0. The savers later take 0 as a sign to leave the stored
    // value alone.
    popup->SetSelection(choice >= 1 && choice <= popup->GetNumItems() ? choice : 0);
}

// Looks up the item by value in the menu's value table and leaves the range check to ShowItem. A
// failed lookup keeps choice at 0, so the pop-up shows nothing.
void CPreferencesDialog::ShowValue(SInt16 item, SInt16 menuID, SInt32 value) {
    SInt16 choice = 0;
    Str255 text;
    // A separator stands for no value, whatever its table's entry holds.
    if (UResource::TCLMenuValueToItem(menuID, value, &choice)) {
        PrefsPopup(Item(item))->GetPopupItem(choice, text);
        // The text is a Pascal string: byte 0 is its length, so this matches exactly the
        // one-character text "-" and not a longer item that begins with a dash.
        if (text[0] == 1 && text[1] == '-') choice = 0;
    }
    ShowItem(item, choice);
}

// The inverse of ShowValue. The value passed in is the fallback: if 45 were stored and no item
// stood for it, the pop-up would show item 0 and 45 would come back unchanged.
SInt32 CPreferencesDialog::ChosenValue(SInt16 item, SInt16 menuID, SInt32 value) {
    const SInt16 choice = GetItemPopup(item);
    SInt32 chosen = 0;
    // Both conditions matter: item 0 has no value to look up, and an item without an entry in the
    // value table must not hand back the 0 that chosen starts with.
    if (choice > 0 && UResource::TCLMenuItemToValue(menuID, choice, &chosen)) return chosen;
    return value;
}

// ---------------------------------------------------------------------------
// 1 Map Colors

void CPreferencesDialog::LoadColors() {
    // One index ties the three together: for i = 11 the last colour code goes to swatch 112 and
    // label 124. The order of kUserColorCodes therefore decides which swatch shows which colour,
    // and SaveColors must use the same order.
    for (SInt16 i = 0; i < kColorItemCount; ++i) {
        RGBColor color;
        itsColors->GetColor(CColorDefinitions::kUserColorCodes[i], &color);
        SetItemColor(SInt16(kFirstColorItem + i), &color);
        SetItemAlignment(SInt16(kFirstColorLabelItem + i), kPrefsLabelAlignment);
    }
}

// Writes all twelve colours into the dialog's working table, whether or not they were touched.
void CPreferencesDialog::SaveColors() {
    for (SInt16 i = 0; i < kColorItemCount; ++i) {
        RGBColor color;
        GetItemColor(SInt16(kFirstColorItem + i), &color);
        itsColors->SetColor(CColorDefinitions::kUserColorCodes[i], &color);
    }
}

// The label may be an item of either class. The static text is tried first, and only if that cast
// fails must the item be a CAbstractText.
void CPreferencesDialog::SetItemAlignment(SInt16 item, SInt32 alignment) {
    if (auto* label = dynamic_cast<CStaticText*>(Item(item))) {
        label->SetAlignCmd(alignment);
        return;
    }
    auto* text = dynamic_cast<CAbstractText*>(Item(item));
    XAssertText(text, "(text) && INSTANCEOF(text, CAbstractText)");
    text->SetAlignCmd(alignment);
}

// ---------------------------------------------------------------------------
// 2 SNMP

void CPreferencesDialog::LoadSNMP() {
    SetItemText(kCommunityItem, itsCommunity);
    SetItemCheckbox(kListen162Item, itsListen162);
    SetItemCheckbox(kListenOtherItem, itsListenOther);
    SetItemNumericText(kOtherPortItem, itsOtherPort);
}

void CPreferencesDialog::SaveSNMP() {
    GetItemText(kCommunityItem, itsCommunity);
    itsListen162 = GetItemCheckbox(kListen162Item);
    itsListenOther = GetItemCheckbox(kListenOtherItem);
    // The cast keeps only the low 16 bits, so 65537 would be stored as port 1. The number must
    // already lie within the port range when the page is saved.
    itsOtherPort = UInt16(GetItemNumericText(kOtherPortItem));
}

// ---------------------------------------------------------------------------
// 3 Log Files

void CPreferencesDialog::LoadLogging() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kLogTableItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    // A new table is built each time the page is loaded. The scroll pane is passed as the view
    // that holds it, and the dialog as the next in the chain of command, which is how the table's
    // double-click command can reach DoCommand.
    auto* table = New<CEventLogFileTable>(&CEventLogFileTable::IEventLogFileTable, static_cast<CView*>(scroll),
                                          static_cast<CBureaucrat*>(this));
    // GetEventLogFileTable finds the table only through the pane's panorama, so this has to come
    // before the buttons are updated below.
    scroll->InstallPanorama(table);
    table->SetDblClickCmd(cmdLogDoubleClick);
    // Its selection changes (3) refresh the buttons.
    DependUpon(table);
    MakeBorderedTextField(kLogDescriptionItem, kPrefsLogBorder);
    // Sets the first state of the buttons and description, since no selection change has been
    // reported yet. It comes last because it needs both the installed table and the description
    // field.
    UpdateTableRelatedButtons();
}

CEventLogFileTable* CPreferencesDialog::GetEventLogFileTable() {
    // The page is tested first because the scroll pane belongs to the logging page alone;
    // elsewhere the item must not be looked up.
    if (GetDITLid() != kLoggingPage) return nullptr;
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kLogTableItem));
    return scroll ? dynamic_cast<CEventLogFileTable*>(scroll->GetPanorama()) : nullptr;
}

// NULL stands both for "no table in view" and for "no row selected"; callers need not tell them
// apart.
CEventLogFile* CPreferencesDialog::GetSelectedLogFile() {
    CEventLogFileTable* table = GetEventLogFileTable();
    return table ? table->GetSelectedLogFile() : nullptr;
}

void CPreferencesDialog::DoLogCommand(SInt32 command) {
    CEventLogFileTable* table = GetEventLogFileTable();
    if (table == nullptr) return;
    switch (command) {
        case cmdEditLog: table->DoEdit(); break;
        case cmdAddLog: table->DoAdd(); break;
        case cmdRemoveLog: table->DoRemove(); break;
        default: break;
    }
    // Refreshed here as well as in ProviderChanged: an edit can alter the selected log's
    // description while the selection stays the same, which reports no selection change.
    UpdateTableRelatedButtons();
}

void CPreferencesDialog::UpdateTableRelatedButtons() {
    // ProviderChanged calls this for a change in any table, so the page has to be checked before
    // its items are touched.
    if (GetDITLid() != kLoggingPage) return;
    CEventLogFile* log = GetSelectedLogFile();
    SetCmdEnable(cmdEditLog, log != nullptr);
    if (log != nullptr) {
        // The default and special logs can still be edited, so only the Remove command depends on
        // the kind of log. Add is not touched here, as it needs no selection.
        SetCmdEnable(cmdRemoveLog, !log->IsDefaultLogFile() && !log->IsSpecialLogFile());
        Str255 description;
        log->GetDescription(description);
        SetItemText(kLogDescriptionItem, description);
    } else {
        SetCmdEnable(cmdRemoveLog, FALSE);
        SetItemText(kLogDescriptionItem, "Select the name of a log file to see more information about it."_p);
    }
}

// ---------------------------------------------------------------------------
// 4 DNS Monitor

void CPreferencesDialog::LoadDNS() {
    CMultiLineDialogText* text = MakeMultiLineText(kDNSScrollItem, 3, 9);
    text->SetFontStyle(0);
    // The text gets its item number here, so this must precede SetItemText below; SaveDNS also
    // finds the text by this number.
    text->SetID(kDNSTextItem);
    SetItemText(kDNSTextItem, itsDNSServerListH);
    ShowValue(kDNSIntervalItem, kDNSIntervalMenu, itsMinDNSInterval);
}

// Keeps the text just as it stands on the page; it is not reduced to addresses here. An error
// throws before the interval is read, so the working interval then stays as it was.
void CPreferencesDialog::SaveDNS() {
    auto* text = dynamic_cast<CAbstractText*>(Item(kDNSTextItem));
    XAssertText(text, "(text) && INSTANCEOF(text, CAbstractText)");
    Handle shown = text->GetTextHandle();
    if (shown == nullptr) {
        // No text handle counts as an empty list. The working handle is only shrunk to length 0,
        // not disposed of, so that it can be filled again.
        XThrowIfError(XResizeHandle(itsDNSServerListH, 0));
    } else {
        // The characters are copied into the dialog's own handle, because the one shown belongs to
        // the text item and must not be kept beyond the page.
        XThrowIfError(XCopyHandle(shown, itsDNSServerListH));
    }
    itsMinDNSInterval = ChosenValue(kDNSIntervalItem, kDNSIntervalMenu, itsMinDNSInterval);
}

// ---------------------------------------------------------------------------
// 5 E-Mail

void CPreferencesDialog::LoadEmail() {
    SetItemText(kPrimaryHostItem, itsPrimaryHost);
    SetItemText(kBackupHostItem, itsBackupHost);
    SetItemText(kSenderItem, itsSender);
    SetItemText(kErrorsToItem, itsErrorsTo);
}

// Stops at the first bad address, sender before errors-to, so two bad ones give one alert at a
// time. The text is read from the page and not from the working copies, which still hold the
// values from before the edit.
Boolean CPreferencesDialog::MailAddressesStorable() {
    // The two fields can be read only while their page is in view; from any other page there is
    // nothing to check.
    if (GetDITLid() != kEmailPage) return TRUE;
    for (SInt16 item : {kSenderItem, kErrorsToItem}) {
        Str255 text;
        GetItemText(item, text);
        if (UMailText::IsStorableAddress(text)) continue;
        UStandardAlert::ResourceAlert(kStopAlertKind, kAddressAlert);
        SelectTextField(item);
        return FALSE;
    }
    return TRUE;
}

// The base class's checks come first, and the addresses are looked at only if those pass.
Boolean CPreferencesDialog::Validate() { return CMultiOptionDialog::Validate() && MailAddressesStorable(); }

void CPreferencesDialog::UpdateDITL() {
    // With no previous page there is nothing to leave, so the check is skipped.
    if (itsPreviousPopupItem > 0 && !MailAddressesStorable()) {
        // The pop-up already shows the newly chosen page, so it is set back to the one still in
        // view. Returning before the base method runs keeps the page and what was typed in it.
        GetCategoryControl()->SetValue(itsPreviousPopupItem);
        return;
    }
    CMultiOptionDialog::UpdateDITL();
}

// Stores the addresses without checking them; the check belongs to Validate and UpdateDITL, which
// must come first.
void CPreferencesDialog::SaveEmail() {
    GetItemText(kPrimaryHostItem, itsPrimaryHost);
    GetItemText(kBackupHostItem, itsBackupHost);
    GetItemText(kSenderItem, itsSender);
    GetItemText(kErrorsToItem, itsErrorsTo);
}

// ---------------------------------------------------------------------------
// 6 Miscellaneous

void CPreferencesDialog::LoadMisc() {
    SetItemCheckbox(kWarnQuitItem, itsWarnQuit);
    SetItemCheckbox(kWarnCloseItem, itsWarnClose);
    SetItemCheckbox(kOpenMapsItem, itsOpenMaps);
}

void CPreferencesDialog::SaveMisc() {
    itsWarnQuit = GetItemCheckbox(kWarnQuitItem);
    itsWarnClose = GetItemCheckbox(kWarnCloseItem);
    itsOpenMaps = GetItemCheckbox(kOpenMapsItem);
}

// ---------------------------------------------------------------------------
// 7 Device Defaults, 8 Network Defaults

void CPreferencesDialog::LoadPaneDefaults(SInt16 base, PaneLooks* looks) {
    // The stored shape is turned into its command, and the command's place in kPrefsShapeCommands
    // plus one is the item. That array must therefore stay in the order of the pop-up's items.
    // Without a match the item stays 0.
    const SInt32 shapeCommand = CGraphEditPane::ConvertShapeToCommand(looks->shape);
    SInt16 shapeItem = 0;
    for (SInt16 i = 0; i < SInt16(std::size(kPrefsShapeCommands)); ++i)
        if (kPrefsShapeCommands[i] == shapeCommand) shapeItem = SInt16(i + 1);
    ShowItem(SInt16(base + kShapeItem), shapeItem);

    // Item 2 is the separator, so a stored 2 shows no item, as does 9 or more.
    const Boolean isColor =
        looks->color == kPrefsNoColorItem || (looks->color >= kPrefsFirstColorItem && looks->color <= kPrefsLastColorItem);
    ShowItem(SInt16(base + kColorItem), isColor ? looks->color : 0);

    // The port's families by name, each once: a number whose name maps
    // back to it.
    CPopUpControl* fonts = PrefsPopup(Item(SInt16(base + kFontItem)));
    // The list is filled afresh at each load, so the items already there must go first, or the
    // families would be listed twice.
    fonts->RemoveItems(0);
    SInt16 fontItem = 0;
    // Without graphics the list stays empty and no font is shown; SavePaneDefaults then leaves the
    // stored number alone.
    if (gXGraphics != nullptr) {
        for (SInt16 number = 0; number < 256; ++number) {
            Str255 name = {0};
            gXGraphics->GetFontName(number, name);
            // Skips unused numbers and aliases. If 3 and 20 both gave the same name and that name
            // gave 3, only 3 would be listed; a stored 20 would then show no item and be kept.
            if (name[0] == 0 || gXGraphics->GetFontNumber(name) != number) continue;
            fonts->AddItem(name, SInt16(fonts->GetMenuItemCount() + 1));
            // The family was just added at the end, so the item count is its item number.
            if (number == looks->font) fontItem = fonts->GetMenuItemCount();
        }
    }
    ShowItem(SInt16(base + kFontItem), fontItem);

    CPopUpControl* sizes = PrefsPopup(Item(SInt16(base + kSizeItem)));
    SInt16 sizeItem = 0;
    // Sizes are matched by the number in the item's text rather than by position, so the menu's
    // sizes can change without a change here. If two items gave the same number, the later one
    // would win.
    for (SInt16 i = 1; i <= sizes->GetNumItems(); ++i) {
        Str255 text;
        sizes->GetPopupItem(i, text);
        if (UString::ParseNumber(text) == looks->size) sizeItem = i;
    }
    ShowItem(SInt16(base + kSizeItem), sizeItem);

    // The style shows its first bit (Plain Text for none); the menu's
    // marks show them all.
    SInt16 styleItem = 1;
    // Item 1 is Plain Text, so bit n is item n + 2. For style 6 (Italic and Underline), bit 0 is
    // clear and bit 1 is set, which gives item 3; the test for styleItem == 1 then keeps bit 2
    // from replacing it.
    for (SInt16 bit = 0; bit <= CGraphEditPane::cmdExtend - CGraphEditPane::cmdPlain - 1; ++bit)
        if (styleItem == 1 && (looks->style & (1 << bit))) styleItem = SInt16(bit + 2);
    ShowItem(SInt16(base + kStyleItem), styleItem);

    // Positions count from 0 and items from 1: position 5 shows item 6, and anything outside 0 to
    // 8 shows none.
    ShowItem(SInt16(base + kPositionItem), looks->position >= 0 && looks->position <= 8 ? looks->position + 1 : 0);
}

// Reads back only colour, font, size and position. Shape, style and label format are already in
// looks, put there by DoCommand; reading the style pop-up here would lose all but one bit of a
// combined style.
void CPreferencesDialog::SavePaneDefaults(SInt16 base, PaneLooks* looks) {
    const SInt16 color = GetItemPopup(SInt16(base + kColorItem));
    if (color > 0) looks->color = color;

    const SInt16 font = GetItemPopup(SInt16(base + kFontItem));
    if (font > 0 && gXGraphics != nullptr) {
        Str255 name;
        GetItemPopupStr(SInt16(base + kFontItem), name);
        // The name leads back to the number it was listed under, because loading admitted only
        // names that map back to their own number.
        looks->font = gXGraphics->GetFontNumber(name);
    }

    if (GetItemPopup(SInt16(base + kSizeItem)) > 0) {
        Str255 text;
        GetItemPopupStr(SInt16(base + kSizeItem), text);
        looks->size = SInt16(UString::ParseNumber(text));
    }

    const SInt16 position = GetItemPopup(SInt16(base + kPositionItem));
    // Undoes the shift made on loading: item 6 is stored as position 5.
    if (position > 0) looks->position = SInt16(position - 1);
}

// The pointer leads to the working copy itself, so a change made through it takes effect at once.
// The base is written only for the two defaults pages; callers must test the result before using
// it.
CPreferencesDialog::PaneLooks* CPreferencesDialog::LooksInView(SInt16* base) {
    switch (GetDITLid()) {
        case kDeviceDefaultsPage: *base = 700; return &itsDevice;
        case kNetworkDefaultsPage: *base = 800; return &itsNetwork;
        default: return nullptr;
    }
}

void CPreferencesDialog::EditDefaultIcon(SInt16 item, SInt16* shape) {
    // Built-in shapes are negative and are no icon ids, so the chooser then starts from 0.
    RIconID icon(*shape > 0 ? *shape : 0);
    RGBColor up = {0, 0, 0};
    // Taken from the working table, so a colour changed on the first page during this dialog is
    // already used here.
    itsColors->GetColor(CColorDefinitions::kUp, &up);
    // On a choice only the low 16 bits of the icon's number are kept, since a shape is a 16-bit
    // value: 0x00010080 would be stored as 128.
    if (CIconDialog::ChooseIcon(&icon, &up)) {
        *shape = SInt16(icon.GetNumber() & 0xFFFF);
        return;
    }
    // Cancelled: the pop-up already shows "Icon...", so it is set back to the item of the shape
    // that still holds. Without this the page would show a choice that was not made.
    const SInt32 command = CGraphEditPane::ConvertShapeToCommand(*shape);
    for (SInt16 i = 0; i < SInt16(std::size(kPrefsShapeCommands)); ++i)
        if (kPrefsShapeCommands[i] == command) ShowItem(item, SInt16(i + 1));
}

// ---------------------------------------------------------------------------
// 9 Chart Defaults

void CPreferencesDialog::LoadChartDefaults() {
    SetItemNumericText(kUpperBoundItem, itsUpperBound);
    SetItemNumericText(kLowerBoundItem, itsLowerBound);
    SetItemCheckbox(kAutoItem, itsAutoMax);
    auto* box = dynamic_cast<CNumericBox*>(Item(kDividersItem));
    XAssertText(box, "(box) && INSTANCEOF(box, CNumericBox)");
    // The range is set before the value is shown, so the box knows its limits when it receives the
    // dividers.
    box->SetValueRange(0, kPrefsMaxDividers);
    box->SetTextFont(3, 9);
    SetItemNumericBox(kDividersItem, itsDividers);
    // The order must follow the item numbers from kShowDateItem: index 3 is its24Hour and goes to
    // item 908. SaveChartDefaults relies on the same order.
    const Boolean shown[] = {itsShowDate, itsShowTime, itsShowLegend, its24Hour, itsDayOfWeek, itsHilite};
    for (SInt16 i = 0; i < 6; ++i) SetItemCheckbox(SInt16(kShowDateItem + i), shown[i]);
    ShowValue(kIntervalItem, kChartIntervalMenu, itsTimeInterval);
}

void CPreferencesDialog::SaveChartDefaults() {
    itsUpperBound = GetItemNumericText(kUpperBoundItem);
    itsLowerBound = GetItemNumericText(kLowerBoundItem);
    itsAutoMax = GetItemCheckbox(kAutoItem);
    itsDividers = SInt16(GetItemNumericBox(kDividersItem));
    // Pointers to the members, in the same order as the array in LoadChartDefaults; a swap in one
    // of them alone would exchange two settings at each visit to the page.
    Boolean* shown[] = {&itsShowDate, &itsShowTime, &itsShowLegend, &its24Hour, &itsDayOfWeek, &itsHilite};
    for (SInt16 i = 0; i < 6; ++i) *shown[i] = GetItemCheckbox(SInt16(kShowDateItem + i));
    // The old interval is passed in as the fallback, so a value that no item stands for survives
    // the visit.
    itsTimeInterval = ChosenValue(kIntervalItem, kChartIntervalMenu, itsTimeInterval);
}

// ---------------------------------------------------------------------------
// 10 Debug Settings

void CPreferencesDialog::LoadDebugSettings() {
    SetItemText(kBugFileItem, itsBugFile);
    SetItemText(kBugAddressItem, itsBugAddress);
    SetItemText(kBugCommandsItem, itsBugCommands);
    SetItemCheckbox(kSendBugsItem, itsSendBugs);
    SetItemCheckbox(kUseCommandsItem, itsUseCommands);
}

// Each text is read into a Str255, whose single length byte allows at most 255 characters.
void CPreferencesDialog::SaveDebugSettings() {
    GetItemText(kBugFileItem, itsBugFile);
    GetItemText(kBugAddressItem, itsBugAddress);
    GetItemText(kBugCommandsItem, itsBugCommands);
    itsSendBugs = GetItemCheckbox(kSendBugsItem);
    itsUseCommands = GetItemCheckbox(kUseCommandsItem);
}

// ---------------------------------------------------------------------------
// Commands

void CPreferencesDialog::DoCommand(SInt32 theCommand) {
    SInt16 base = 0;
    PaneLooks* looks = LooksInView(&base);
    // The style and shape commands are the map's own, so they are taken for the defaults only
    // while a defaults page is in view. Each one handled returns at once and does not reach the
    // base class.
    if (looks != nullptr) {
        switch (theCommand) {
            case CGraphEditPane::cmdPlain: looks->style = 0; return;
            case CGraphEditPane::cmdShapeRect: looks->shape = CVertexPane::kShapeRect; return;
            case CGraphEditPane::cmdShapeOval: looks->shape = CVertexPane::kShapeOval; return;
            case CGraphEditPane::cmdShapeWire: looks->shape = CVertexPane::kShapeWireFalling; return;
            case CGraphEditPane::cmdShapeCloud: looks->shape = CVertexPane::kShapeCloud; return;
            case CGraphEditPane::cmdShapeText: looks->shape = CVertexPane::kShapeText; return;
            case CGraphEditPane::cmdShapeIcon: EditDefaultIcon(SInt16(base + kShapeItem), &looks->shape); return;
            case cmdEditLabel: {
                Boolean hide = FALSE;
                // The label format is edited in place in the working copy. The call needs
                // somewhere to put its hide answer, which is not used here.
                CVariableDialog::ChooseVariableStr(looks->format, base == 700 ? kPrefsDeviceLabels : kPrefsNetworkLabels,
                                                   FALSE, &hide);
                return;
            }
            default:
                if (theCommand > CGraphEditPane::cmdPlain && theCommand <= CGraphEditPane::cmdExtend) {
                    // The commands after cmdPlain stand for bits 0 upward: cmdPlain + 2 sets bit
                    // 1, so style 1 becomes 3. Choosing the same item again leaves 3, as the bit
                    // is only set and not toggled.
                    looks->style = SInt16(looks->style | (1 << (theCommand - CGraphEditPane::cmdPlain - 1)));
                    return;
                }
                break;
        }
    }
    // Reached from the other pages, and from the defaults pages for commands not handled above,
    // such as those of the dialog's own buttons.
    switch (theCommand) {
        case cmdEditLog:
        case cmdAddLog:
        case cmdRemoveLog: DoLogCommand(theCommand); break;
        // A double click goes by way of the Edit command instead of opening the log here, so that
        // both ways of editing share DoLogCommand and its refresh.
        case cmdLogDoubleClick: SimulateClick(cmdEditLog); break;
        default: CMultiOptionDialog::DoCommand(theCommand); break;
    }
}

void CPreferencesDialog::UpdateMenus() {
    // The base class goes first, so that nothing it does to the menus can undo the marks set
    // below.
    CMultiOptionDialog::UpdateMenus();
    SInt16 base = 0;
    PaneLooks* looks = LooksInView(&base);
    if (looks == nullptr || gBartender == nullptr) return;
    // The pop-up's own menu: the map's Style menu carries the same
    // commands.
    gBartender->CheckMarkItem(kStyleMenu, 1, looks->style == 0);
    // Each bit is marked or cleared separately, at item bit + 2: style 3 marks items 2 and 3 and
    // clears the rest. Clearing matters because the menu may still carry marks from the other
    // defaults page.
    for (SInt16 bit = 0; bit < CGraphEditPane::cmdExtend - CGraphEditPane::cmdPlain; ++bit)
        gBartender->CheckMarkItem(kStyleMenu, SInt16(bit + 2), (looks->style & (1 << bit)) != 0);
}

void CPreferencesDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The reason number alone is not enough, since another kind of provider could use 3 for
    // something else; so the sender must be a table too.
    if (reason == kPrefsSelectionChanged && dynamic_cast<CTable*>(provider) != nullptr) {
        UpdateTableRelatedButtons();
        return;
    }
    CMultiOptionDialog::ProviderChanged(provider, reason, info);
}
