// The device info window: what it shows of a device and the changes made
// in it.
#include "CRouterInfoDialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "CAddDeviceDialog.h"
#include "CApplication.h"
#include "CCheckBox.h"
#include "CCommunityDialog.h"
#include "CDesktop.h"
#include "CEditAddressDialog.h"
#include "CGenericHelpText.h"
#include "CIconPane.h"
#include "CMiniArrowPane.h"
#include "CMultiLineDialogText.h"
#include "CNodeAddr.h"
#include "CPopUpControl.h"
#include "CRouter.h"
#include "CScrollPane.h"
#include "CStaticText.h"
#include "CTCPProbeInfo.h"
#include "CTQApp.h"
#include "CWindow.h"
#include "RCursor.h"
#include "SKHandleLock.h"
#include "SKNodeAddr.h"
#include "UCollabDestroyer.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

// Fills a modeless window from one CRouter and writes the user's changes back to it.
// IRouterInfoDialog builds the items and makes the window a dependent of the device, then runs the
// Display methods, which copy device state into items. Commands go through DoCommand to the Change
// methods, which write to the device; the device's broadcasts come back through ProviderChanged
// and call the Display methods again. The shared state is itsRouter: a broadcast can point it to
// another device or set it to null, so code that has run a dialog or changed the protocol must
// read it afresh.
CRouterInfoDialog::ProbeParameterEditor CRouterInfoDialog::cProbeParameterEditor = nullptr;

namespace {

// Used for the static and edit items (InitTextParams) and for the two scrolling text panes, so
// that they match.
constexpr SInt16 kRouterInfoTextFont = 3, kRouterInfoTextSize = 9;
// The labels drawn bold.
constexpr SInt16 kRouterInfoLabels[] = {4, 3, 8, 11, 10, 9, 16, 18, 20, 23, 27, 33, 34};

// Stands in for an invalid reboot time and for an empty contact or location; an empty description
// stays blank instead.
const unsigned char* const kRouterInfoNotAvailable = "Not Available"_p;

// Appends one Pascal string to another, clipping at 255 characters because the length is a single
// byte. With 250 characters in out and 10 in more, room is 5, so five are copied and the length
// becomes 255. The buffer behind out must be a full Str255.
void RouterInfoAppend(unsigned char* out, const unsigned char* more) {
    const size_t room = 255 - out[0];
    const size_t n = std::min<size_t>(room, more[0]);
    std::copy_n(more + 1, n, out + out[0] + 1);
    out[0] = UInt8(out[0] + n);
}

// Turns the C string into a Pascal string first, clipped to 255 so that the length byte cannot
// wrap. The call at the end takes the other overload, because p is unsigned.
void RouterInfoAppend(unsigned char* out, const char* more) {
    Str255 p;
    p[0] = UInt8(std::min<size_t>(255, strlen(more)));
    std::copy_n(more, p[0], p + 1);
    RouterInfoAppend(out, p);
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

CRouterInfoDialog::ProbeParameterEditor CRouterInfoDialog::GetProbeParameterEditor() { return cProbeParameterEditor; }

// Hands back the former editor, so that a caller can put it back later.
CRouterInfoDialog::ProbeParameterEditor CRouterInfoDialog::SetProbeParameterEditor(ProbeParameterEditor editor) {
    return std::exchange(cProbeParameterEditor, editor);
}

// Does nothing when the running application is not a CTQApp.
void CRouterInfoDialog::GetRouterInfo(CRouter* router) {
    XAssertText(router, "router");
    auto* app = dynamic_cast<CTQApp*>(gApplication);
    if (app) app->DoGetRouterInfo(router);
}

// The order matters. The probe menu and the text panes must exist before the Display calls, since
// DisplayProbeType uses the menu and DisplaySysDescr and DisplayComment assert their panes. The
// window goes into the application's window menu last, once DisplayName has given it its title.
void CRouterInfoDialog::IRouterInfoDialog(CDirectorOwner* owner, CRouter* router) {
    IDLOGDirector(kDialogID, owner);
    itsRouter = router;
    itsDescrText = nullptr;
    itsCommentText = nullptr;
    XAssertText(itsRouter, "itsRouter");
    DependUpon(router);
    itsProbeTypeMenu = new RProbeTypeMenu;
    InitDialogItems();
    itsProbeTypeMenu->SetOwner(this);
    DisplayName();
    DisplayStatus();
    DisplayAddress();
    DisplayProbeType();
    DisplayFunction();
    DisplayCommunity();
    DisplayEnterprise();
    DisplayControls();
    DisplayLastReboot();
    DisplaySysDescr();
    DisplaySysContact();
    DisplaySysLocation();
    DisplayComment();
    DisplayPortNumber();
    if (gDecorator) gDecorator->StaggerWindow(itsWindow, kTopWindowScreen);
    BeginDialog(0);
    if (auto* app = dynamic_cast<CGenericApp*>(gApplication)) app->AddWindowToMenu(itsWindow);
}

// Completes the items that the dialog resource alone does not set up. An item of the wrong class
// fails its assertion here, at opening, rather than later in a Display method.
void CRouterInfoDialog::InitDialogItems() {
    auto* icon = dynamic_cast<CIconPane*>(Item(kIconItem));
    XAssertText(icon, "(icon) && INSTANCEOF(icon, CIconPane)");
    icon->SetClickCmd(cmdIconClicked);

    auto* descrScroll = dynamic_cast<CScrollPane*>(Item(kDescrItem));
    XAssertText(descrScroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    LongRect interior;
    descrScroll->GetInterior(&interior);
    itsDescrText = New<CGenericHelpText>([&](CGenericHelpText* t) {
        t->IGenericHelpText(descrScroll, this, SInt16(interior.right - interior.left),
                            SInt16(interior.bottom - interior.top), 0, 0, sizingElastic, sizingElastic, -1);
    });
    itsDescrText->Specify(FALSE, TRUE, TRUE);
    itsDescrText->SetFontNumber(kRouterInfoTextFont);
    itsDescrText->SetFontSize(kRouterInfoTextSize);
    descrScroll->InstallPanorama(itsDescrText);
    // The number is taken off the scroll pane before the text gets it, so that no two panes carry
    // it at once. From here on a lookup of kDescrItem is meant to find the text.
    descrScroll->SetID(0);
    itsDescrText->SetID(kDescrItem);

    itsCommentText = MakeMultiLineText(kCommentItem, kRouterInfoTextFont, kRouterInfoTextSize);
    itsCommentText->SetSelection(0, 0, FALSE);
    // Its every change (code 5) becomes the device's comment.
    DependUpon(itsCommentText);

    MakeBorderedTextField(kCommunityItem, CStaticText::kAlignLeft);
    MakeBorderedTextField(kTimeoutItem, CStaticText::kAlignLeft);
    MakeLabelsBold();
    auto* arrows = dynamic_cast<CMiniArrowPane*>(Item(kTimeoutArrowsItem));
    XAssertText(arrows, "(arrows) && INSTANCEOF(arrows, CMiniArrowPane)");
    // DoCommand turns these two commands into ChangeTimeout(1) and ChangeTimeout(-1).
    arrows->SetClickCmds(cmdTimeoutUp, cmdTimeoutDown);
}

// An item that is not static text is passed over without an assertion, as bold type is only
// decoration.
void CRouterInfoDialog::MakeLabelsBold() {
    for (SInt16 item : kRouterInfoLabels)
        if (auto* label = dynamic_cast<CStaticText*>(Item(item))) label->SetFontStyle(bold);
}

void CRouterInfoDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = kRouterInfoTextFont;
    itsStatTextSize = itsEditTextSize = kRouterInfoTextSize;
}

// Cuts the links to the window while it still exists. The probe menu loses its owner, so that a
// rebuild no longer reports to this window, and the window menu entry goes while itsWindow is
// still valid. UCollabDestroyer::Remove withdraws a disposal that kRouterGoing may have queued;
// otherwise the window could be disposed a second time. The text pointers are cleared because
// their panes go with the window.
void CRouterInfoDialog::Dispose() {
    if (itsProbeTypeMenu) itsProbeTypeMenu->SetOwner(nullptr);
    if (auto* app = dynamic_cast<CGenericApp*>(gApplication))
        if (itsWindow) app->RemoveWindowFromMenu(itsWindow);
    UCollabDestroyer::Remove(this);
    itsDescrText = nullptr;
    itsCommentText = nullptr;
    CGenericDLOGDirector::Dispose();
}

// The window owns the menu object made in IRouterInfoDialog; Dispose merely detaches it. Deleting
// null is harmless if opening stopped before it was made.
CRouterInfoDialog::~CRouterInfoDialog() { delete itsProbeTypeMenu; }

// ---------------------------------------------------------------------------
// Commands and changes of the device

void CRouterInfoDialog::DoCommand(SInt32 theCommand) {
    RProbeTypeID type;
    // The probe menu is asked first, because its items stand for probe types and not for fixed
    // commands. The switch sees what the menu does not recognize, and type is used only after a
    // true answer.
    if (itsProbeTypeMenu && itsProbeTypeMenu->MenuCommandToProbeType(theCommand, &type)) {
        ChangeProbeType(type);
        return;
    }
    switch (theCommand) {
        // Swallowed here, so the click does not reach the base class.
        case cmdIconClicked: break;
        case cmdChangeCommunity: ChangeCommunity(); break;
        case cmdChangeAddress: ChangeAddress(); break;
        case cmdTimeoutUp: ChangeTimeout(1); break;
        case cmdTimeoutDown: ChangeTimeout(-1); break;
        case cmdIgnoreAppleTalk: ChangeAttribute(kIgnoreAppleTalkItem, CRouter::kAttrIgnoreAppleTalk); break;
        case cmdDisplayUnnumbered: ChangeAttribute(kDisplayUnnumberedItem, CRouter::kAttrDisplayUnnumbered); break;
        case cmdChangeFunction: ChangeFunction(); break;
        case cmdIgnoreDiscards: ChangeAttribute(kIgnoreDiscardsItem, CRouter::kAttrIgnoreDiscards); break;
        case cmdIgnoreErrors: ChangeAttribute(kIgnoreErrorsItem, CRouter::kAttrIgnoreErrors); break;
        case cmdReloadProbes:
            ReloadProbeTypes();
            // The pop-up shows the device's type again, not the reload item.
            if (itsRouter) DisplayProbeType();
            break;
        case cmdProbeMenuRebuilt: UpdateProbeTypeMenu(); break;
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

void CRouterInfoDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The second test matters once Dispose has cleared itsCommentText: without it a null provider
    // would match.
    if (provider == itsCommentText && itsCommentText) {
        if (reason == CDialogText::kDialogTextChanged) UpdateComment();
        return;
    }
    // A device that is not (or no longer) the window's: the one replaced,
    // or gone. Its dependents are still being told: the dependency ends
    // with it, not here.
    if (dynamic_cast<CRouter*>(provider) && (provider != itsRouter || !itsRouter)) return;
    if (provider != itsRouter) {
        CGenericDLOGDirector::ProviderChanged(provider, reason, info);
        return;
    }
    switch (reason) {
        case CRouter::kRouterUpdate:
        case CRouter::kRouterThreshChanged:
            DisplayEnterprise();
            DisplaySysDescr();
            DisplaySysContact();
            DisplaySysLocation();
            DisplayLastReboot();
            break;
        case CRouter::kRouterDown:
        case CRouter::kRouterUp:
        case CRouter::kRouterUnknown:
        case CRouter::kRouterKnownUp: DisplayStatus(); break;
        case CRouter::kRouterGoing:
            // Cleared at once, so that IsRouter answers false and later broadcasts from this
            // device are dropped by the test above. ChangeCommunity and ChangeAddress also look
            // for this null after their dialogs.
            itsRouter = nullptr;
            UCollabDestroyer::DisposeSoon(this);
            break;
        case CRouter::kRouterNameChanged:
            DisplayName();
            if (auto* app = dynamic_cast<CGenericApp*>(gApplication)) {
                // Taking the window out and adding it again renews its entry, which is why
                // DisplayName has to set the new title first.
                app->RemoveWindowFromMenu(itsWindow);
                app->AddWindowToMenu(itsWindow);
            }
            break;
        case CRouter::kRouterDNSNameChanged: DisplayAddress(); break;
        case CRouter::kRouterReplaced:
            // The new device takes this window's dependency over from the
            // old one once the broadcast is done.
            itsRouter = static_cast<CRouter*>(info);
            XAssertText(itsRouter, "itsRouter");
            // Only the probe type and the port are shown again here; the other items keep their
            // contents until a further broadcast concerns them.
            DisplayProbeType();
            DisplayPortNumber();
            break;
        case CRouter::kRouterCommunityChanged: DisplayCommunity(); break;
        case CRouter::kRouterTCPPortChanged: DisplayPortNumber(); break;
        case kRouterCommentChanged: DisplayComment(); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Display

void CRouterInfoDialog::DisplayName() {
    XAssertText(itsRouter, "itsRouter");
    Str255 name;
    itsRouter->GetNickName(name);
    SetItemText(kNameItem, name);
    // The name item is set before this, because the same buffer now becomes the title. A name of
    // 253 characters leaves room for two more, so its title would end in " I".
    RouterInfoAppend(name, " Info");
    itsWindow->SetTitle(name);
}

void CRouterInfoDialog::DisplayStatus() {
    XAssertText(itsRouter, "itsRouter");
    Str255 status;
    itsRouter->GetStatusString(status);
    SetItemText(kStatusItem, status);
}

void CRouterInfoDialog::DisplayAddress() {
    XAssertText(itsRouter, "itsRouter");
    CNodeAddr* address = itsRouter->GetAddress();
    XAssertText(address, "itsRouter->GetAddress()");
    Str255 text;
    address->GetString(text);
    SetItemText(kAddressItem, text);
    itsRouter->GetDNSNBPName(text);
    // The placeholder goes into the item and not into the device, so ChangeAddress still finds an
    // empty name and offers the address instead.
    SetItemText(kDNSNameItem, text[0] != 0 ? text : "<Not configured>"_p);
    SetItemText(kNameLabelItem, address->IsAppleTalk() ? "NBP Name:"_p : "DNS Name:"_p);
}

void CRouterInfoDialog::DisplayProbeType() {
    XAssertText(itsRouter, "itsRouter");
    SetProbeTypePopup(itsRouter->GetProbeTypeID());
}

void CRouterInfoDialog::DisplayFunction() {
    XAssertText(itsRouter, "itsRouter");
    const SInt16 function = itsRouter->GetFunction();
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kFunctionItem));
    // The function number doubles as the pop-up's item number, counted from 1. A value outside the
    // menu, such as 0, leaves the selection as it is.
    if (popup && function >= 1 && function <= popup->GetNumItems()) SetItemPopup(kFunctionItem, function);
}

void CRouterInfoDialog::DisplayCommunity() {
    XAssertText(itsRouter, "itsRouter");
    Str255 community;
    itsRouter->GetCommunity(community);
    SetItemText(kCommunityItem, community);
}

// Builds the text in out, which must be a Str255. Zero gives the first string of the list, or
// "Unknown" if that is empty, without a number. Other values are looked up in the map resource and
// get their number appended: 9 without a usable name becomes "See Assigned Numbers RFC (9)".
void CRouterInfoDialog::GetEnterpriseText(UInt16 enterprise, unsigned char* out) {
    out[0] = 0;
    if (enterprise == 0) {
        UResource::GetIndString(out, kEnterpriseStrings, 1);
        if (out[0] == 0) RouterInfoAppend(out, "Unknown");
        return;
    }
    if (Handle map = UResource::GetResource(kEnterpriseMapType, kEnterpriseStrings)) {
        // GetIndString below can load a resource and so move memory; without the lock, bytes could
        // point to where the block used to be.
        SKHandleLock lock(map);
        const auto* bytes = reinterpret_cast<const UInt8*>(*map);
        // An entry is two big-endian 32-bit values, the enterprise number and its string index. A
        // map of 20 bytes counts as two pairs and its last four bytes are ignored.
        const SInt32 pairs = XGetHandleSize(map) / 8;
        for (SInt32 n = 0; n < pairs; ++n) {
            const UInt32 number = GetBE32(bytes + 8 * n);
            const UInt32 index = GetBE32(bytes + 8 * n + 4);
            // String indexes start at 1 and are passed as SInt16, so 0 and anything from 32768 up
            // are skipped and the search goes on. The first usable match ends it.
            if (number == enterprise && index > 0 && index < 32768) {
                UResource::GetIndString(out, kEnterpriseStrings, SInt16(index));
                break;
            }
        }
    }
    // Reached with an empty string when there is no map, no matching entry, or no text at the
    // index found.
    if (out[0] == 0) RouterInfoAppend(out, "See Assigned Numbers RFC");
    RouterInfoAppend(out, (" (" + std::to_string(enterprise) + ")").c_str());
}

void CRouterInfoDialog::DisplayEnterprise() {
    XAssertText(itsRouter, "itsRouter");
    Str255 text;
    GetEnterpriseText(UInt16(itsRouter->GetSysEnterprise()), text);
    SetItemText(kEnterpriseItem, text);
}

// Runs at opening and again from ChangeFunction, since a new function can alter the
// unnumbered-interface attribute.
void CRouterInfoDialog::DisplayControls() {
    XAssertText(itsRouter, "itsRouter");
    SetItemCheckbox(kIgnoreAppleTalkItem, itsRouter->HasAttribute(CRouter::kAttrIgnoreAppleTalk));
    SetItemCheckbox(kDisplayUnnumberedItem, itsRouter->HasAttribute(CRouter::kAttrDisplayUnnumbered));
    SetItemCheckbox(kIgnoreDiscardsItem, itsRouter->HasAttribute(CRouter::kAttrIgnoreDiscards));
    SetItemCheckbox(kIgnoreErrorsItem, itsRouter->HasAttribute(CRouter::kAttrIgnoreErrors));
    // ChangeTimeout reads this item back as its starting value, so it must hold a plain number.
    SetItemText(kTimeoutItem, SInt32(itsRouter->GetTimeout()));
}

void CRouterInfoDialog::DisplayLastReboot() {
    XAssertText(itsRouter, "itsRouter");
    const XDateTime reboot = itsRouter->GetTimeLastReboot();
    if (!reboot.IsValid()) {
        SetItemText(kRebootItem, kRouterInfoNotAvailable);
        return;
    }
    Str255 text;
    reboot.GetString_IUAbrevDate_IUAbrevTime(text);
    SetItemText(kRebootItem, text);
}

// Works in place on a Pascal string. Two blanks, "a", CR, LF, "b" has length 6; skip becomes 2,
// the length 4, and the result is "a", a blank, CR, "b". Text of nothing but white space ends up
// empty.
void CRouterInfoDialog::CleanupDisplayString(unsigned char* text) {
    size_t skip = 0;
    while (skip < text[0] && (text[skip + 1] == ' ' || text[skip + 1] == '\t' || text[skip + 1] == '\r' ||
                              text[skip + 1] == '\n'))
        ++skip;
    // The copy still needs the old length, so text[0] is reduced afterwards. Source and target
    // overlap, which a forward copy to a lower address handles.
    std::copy(text + 1 + skip, text + 1 + text[0], text + 1);
    text[0] = UInt8(text[0] - skip);
    // Both line characters are handled in one pass. Turning LF into CR first and CR into blanks in
    // a second pass would lose the line breaks.
    for (size_t n = 1; n <= text[0]; ++n) {
        switch (text[n]) {
            case '\r': text[n] = ' '; break;
            case '\n': text[n] = '\r'; break;
            // The styled text's brackets: a device's text never becomes
            // markup.
            case 0xB2: text[n] = '<'; break;
            case 0xB3: text[n] = '>'; break;
            default: break;
        }
    }
}

// Relies on its callers to have asserted itsRouter.
void CRouterInfoDialog::DisplaySysText(SInt32 which, SInt16 item) {
    Str255 text;
    itsRouter->GetSysText(CRouter::SysText(which), text);
    CleanupDisplayString(text);
    SetItemText(item, text[0] != 0 ? text : kRouterInfoNotAvailable);
}

void CRouterInfoDialog::DisplaySysDescr() {
    XAssertText(itsRouter, "itsRouter");
    XAssertText(itsDescrText, "itsDescrText");
    Str255 text;
    itsRouter->GetSysText(CRouter::kSysDescr, text);
    CleanupDisplayString(text);
    // The text goes straight into the styled pane, where the bracket characters would count as
    // markup; the cleanup has to come first.
    itsDescrText->LoadTextFromStr255(text, FALSE);
}

void CRouterInfoDialog::DisplaySysContact() {
    XAssertText(itsRouter, "itsRouter");
    DisplaySysText(CRouter::kSysContact, kContactItem);
}

void CRouterInfoDialog::DisplaySysLocation() {
    XAssertText(itsRouter, "itsRouter");
    DisplaySysText(CRouter::kSysLocation, kLocationItem);
}

void CRouterInfoDialog::DisplayComment() {
    XAssertText(itsRouter, "itsRouter");
    XAssertText(itsCommentText, "itsCommentText");
    if (itsWritingComment) return;
    // A null handle means that the device has no comment, and the pane is emptied so that older
    // text does not remain.
    if (Handle comment = itsRouter->GetUserComment())
        itsCommentText->SetTextHandle(comment);
    else
        itsCommentText->SetTextPtr("", 0);
}

void CRouterInfoDialog::DisplayPortNumber() {
    XAssertText(itsRouter, "itsRouter");
    const UInt16 port = itsRouter->GetTCPPort(0);
    // Port 0 means there is none to show. Clearing the item keeps the port of an earlier probe
    // type from lingering after ChangeProbeTypeNoParams has set it to 0.
    if (port == 0) {
        SetItemText(kPortItem, ""_p);
        return;
    }
    Str255 text = {0};
    RouterInfoAppend(text, ("(Port " + std::to_string(port) + ")").c_str());
    SetItemText(kPortItem, text);
}

// ---------------------------------------------------------------------------
// Changes

void CRouterInfoDialog::ChangeTimeout(SInt16 delta) {
    XAssertText(itsRouter, "itsRouter");
    Str255 text;
    GetItemText(kTimeoutItem, text);
    // Counts from the number shown, not from the device's value. The Pascal string has no
    // terminating zero, hence the std::string for atoi. Text that is not a number reads as 0, so
    // the up arrow then asks for 1.
    const SInt16 shown = SInt16(std::atoi(std::string(reinterpret_cast<const char*>(text + 1), text[0]).c_str()));
    itsRouter->SetTimeout(SInt16(shown + delta));
    Notify(nullptr);
    // Shows what the device now holds instead of assuming that it took the sum unchanged.
    SetItemText(kTimeoutItem, SInt32(itsRouter->GetTimeout()));
}

void CRouterInfoDialog::ChangeCommunity() {
    XAssertText(itsRouter, "itsRouter");
    Str255 community;
    itsRouter->GetCommunity(community);
    // Cancelling leaves the device untouched. After a change the item is not set here; it is
    // refreshed when the device broadcasts kRouterCommunityChanged.
    if (!CCommunityDialog::ChooseCommunity(community)) return;
    // The dialog ran the program's loop: the window may have lost its device.
    if (!itsRouter) return;
    itsRouter->SetCommunity(community);
    itsRouter->ForceImmediateAndCompletePoll();
}

void CRouterInfoDialog::ChangeAddress() {
    XAssertText(itsRouter, "itsRouter");
    Str255 name;
    itsRouter->GetDNSNBPName(name);
    SKNodeAddr address(itsRouter->GetAddress());
    // With no name configured, the dialog starts with the address as its text.
    if (name[0] == 0) address->GetString(name);
    SInt16 hint = SInt16(itsRouter->GetNameQueryHint());
    if (!CEditAddressDialog::ChooseAddress(address, name, &hint)) return;
    // The dialog ran the program's loop: the window may have lost its device.
    if (!itsRouter) return;
    itsRouter->SetAddress(address);
    // An AppleTalk device takes the name even when it is empty (which
    // clears it); any other keeps its name unless a new one was given.
    if (address->IsAppleTalk() || name[0] != 0) itsRouter->SetDNSNBPName(name);
    itsRouter->SetNameQueryHint(NameQueryHint(hint));
    // Comes after the address, name and hint are set, so that resolving starts over from the new
    // values, and before the poll that depends on them.
    itsRouter->ResetNameResolver();
    itsRouter->ForceImmediateAndCompletePoll();
    Notify(nullptr);
    // ProviderChanged has a case for a changed name but none for a changed address, so the items
    // are redrawn here.
    DisplayAddress();
}

void CRouterInfoDialog::ChangeFunction() {
    XAssertText(itsRouter, "itsRouter");
    // The reverse of DisplayFunction: the selected item's number is stored as the function.
    itsRouter->SetFunction(GetItemPopup(kFunctionItem));
    // Switch turns the unnumbered interfaces on, any other function off.
    DisplayControls();
    Notify(nullptr);
}

// Serves the four option check boxes. The box's present state is copied into the attribute, so it
// must already have been switched when the command is handled.
void CRouterInfoDialog::ChangeAttribute(SInt16 item, UInt32 mask) {
    XAssertText(itsRouter, "itsRouter");
    itsRouter->SetAttribute(mask, GetItemCheckbox(item));
    Notify(nullptr);
    itsRouter->ForceImmediateAndCompletePoll();
}

void CRouterInfoDialog::UpdateComment() {
    XAssertText(itsRouter, "itsRouter");
    XAssertText(itsCommentText, "itsCommentText");
    Handle commentH = itsCommentText->GetTextHandle();
    XAssertText(commentH, "commentH");
    // The device reports the new comment with kRouterCommentChanged while SetUserComment is still
    // running, and DisplayComment skips it because of this flag. The flag must be cleared on a
    // throw too, or later comment changes from elsewhere would not be shown.
    itsWritingComment = TRUE;
    try {
        itsRouter->SetUserComment(commentH);
    } catch (...) {
        itsWritingComment = FALSE;
        throw;
    }
    itsWritingComment = FALSE;
    Notify(nullptr);
}

// Checks the choice against the device's address, then takes the path with or without parameters.
// By now the pop-up may show the new item, so a refused or cancelled choice calls DisplayProbeType
// to put the device's type back.
void CRouterInfoDialog::ChangeProbeType(RProbeTypeID newType) {
    XAssertText(itsRouter != nullptr, "itsRouter != NULL");
    CNodeAddr* address = itsRouter->GetAddress();
    XAssertText(address, "itsRouter->GetAddress()");
    // The device's present type skips the address test, so choosing it again to edit its
    // parameters is not refused.
    if (!(newType == itsRouter->GetProbeTypeID()) && !newType.IsAddressLegal(address)) {
        CAddDeviceDialog::ReportProbeMismatchError(newType, address->GetTransport());
        if (itsRouter) DisplayProbeType();
        return;
    }
    if (newType.HasSettableParameters()) {
        if (!ChangeProbeTypeWithParams(newType) && itsRouter) DisplayProbeType();
        return;
    }
    ChangeProbeTypeNoParams(newType);
}

Boolean CRouterInfoDialog::ChangeProbeTypeWithParams(RProbeTypeID newType) {
    XAssertText(itsRouter, "itsRouter");
    // Without the parameter dialog nothing can be chosen: as cancelled.
    if (!cProbeParameterEditor) return FALSE;
    UInt16 port = 0;
    Handle parameters = nullptr;
    // The device's own port and parameters are the starting point only if they belong to the
    // chosen type; those of another type would mean nothing to it. What is still missing
    // afterwards comes from the type's defaults.
    if (CTCPProbeInfo* info = itsRouter->FindTCPProbeInfo())
        if (info->GetTCPProbeID() == newType) {
            port = info->GetTCPPort();
            if (Handle own = info->GetTCPData()) {
                // The editor works on a copy, so cancelling leaves the device's parameters as they
                // were.
                parameters = XNewHandle(own);
                XThrowIfNULL(parameters);
            }
        }
    if (port == 0) port = newType.GetDefaultPort();
    if (!parameters) parameters = newType.MakeCopyOfDefaultParameters();
    XAssertText(parameters, "probeData");
    // The editor may hand back another handle; whichever is held last is
    // freed here (the device keeps copies).
    struct Held {
        Handle h;
        ~Held() { XForgetHandle(&h); }
    } held{parameters};
    Handle edited = parameters;
    const Boolean ok = cProbeParameterEditor(newType, &edited, &port);
    // If the editor handed back a new handle, the old one is freed here. An editor must therefore
    // not free the handle it replaces.
    if (edited != held.h) {
        XForgetHandle(&held.h);
        held.h = edited;
    }
    if (!ok) return FALSE;
    itsRouter->SetTCPProbeInfo(port, newType, held.h);
    // May broadcast kRouterReplaced, and ProviderChanged then changes itsRouter during this call.
    // Keeping the device in a local variable across it would leave the old object in use.
    itsRouter->ChangeProtocol(newType);
    // The device may have been replaced: the window follows it (0x300A).
    XAssertText(itsRouter, "itsRouter");
    // Repeated because itsRouter may now be a different object from the one given the settings
    // above.
    itsRouter->SetTCPProbeInfo(port, newType, held.h);
    itsRouter->ResetStatusUnknown();
    Notify(nullptr);
    return TRUE;
}

void CRouterInfoDialog::ChangeProbeTypeNoParams(RProbeTypeID newType) {
    XAssertText(itsRouter, "itsRouter");
    XAssertText(itsSupervisor, "itsSupervisor");
    itsRouter->ChangeProtocol(newType);
    XAssertText(itsRouter, "itsRouter");
    // Set after the protocol change, so that it reaches the device the window now follows. Port 0
    // and null parameters leave nothing over from an earlier type.
    itsRouter->SetTCPProbeInfo(0, newType, nullptr);
    Notify(nullptr);
}

// ---------------------------------------------------------------------------
// The probe-type menu

void CRouterInfoDialog::SetProbeTypePopup(RProbeTypeID type) {
    // Stays 0 if the menu does not find the type, and the pop-up then keeps its selection.
    SInt16 item = 0;
    itsProbeTypeMenu->ProbeTypeToMenuItem(type, &item);
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    // The menu may have grown since the pop-up last counted it. With an old count of 10, a type at
    // item 12 would fail the range test below.
    popup->UpdateNumItems();
    if (item > 0 && item <= popup->GetNumItems()) popup->SetSelection(item);
}

void CRouterInfoDialog::ReloadProbeTypes() { CAddDeviceDialog::ReloadProbeTypesAndReport(); }

// Answers cmdProbeMenuRebuilt. A rebuilt menu may have the device's type at another position, so
// the selection is looked up again from the type and not kept by number.
void CRouterInfoDialog::UpdateProbeTypeMenu() {
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    XAssertText(itsRouter, "itsRouter");
    popup->UpdateNumItems();
    DisplayProbeType();
}
