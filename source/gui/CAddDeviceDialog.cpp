// The add-devices dialog: the address list, the probe type and its port,
// the community, and the look-ups that turn names into devices.
#include "CAddDeviceDialog.h"

#include <algorithm>
#include <cstring>

#include "CApplication.h"
#include "CDialog.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CIntegerText.h"
#include "CMultiLineDialogText.h"
#include "CPopUpControl.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CRouterInfoDialog.h"
#include "CRouterPane.h"
#include "CScrollPane.h"
#include "CTQApp.h"
#include "CWindow.h"
#include "RCursor.h"
#include "RNodeAddrProgressDialog.h"
#include "SKForgetObject.h"
#include "UAddressListTokens.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "UTextFieldRules.h"
#include "XMemory.h"

namespace {

// Pascal strings: the leading octal byte is the length and must change with the text. \003 counts
// the three characters of n/a, and \022 is 18, the length of the probe's identifier.
constexpr unsigned char kNotApplicable[] = "\003n/a";
constexpr unsigned char kCamarProbe[] = "\022com.quillbay.camar";

// The tokens of the list, with where each lies.
struct ListToken {
    // The offsets count bytes in the text as it was when walked, with end one past the last byte,
    // so they can go straight to ScrollToAddressText as long as the field has not been edited
    // since.
    Str255 text;
    SInt32 start;
    SInt32 end;
};

// Tokens come back in the order of the text, duplicates included. A missing or empty handle gives
// an empty list rather than an error.
std::vector<ListToken> ListTokens(Handle text) {
    std::vector<ListToken> tokens;
    if (!text || !*text) return tokens;
    const SInt32 length = XGetHandleSize(text);
    // Copied first: nothing below may move the text, but the copy keeps
    // the walk independent of the field.
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    if (length > 0) std::memcpy(bytes.data(), *text, size_t(length));
    SInt32 next = 0, start = 0, end = 0;
    // NextToken keeps its place in next, which must therefore live outside the loop; start and end
    // are set afresh for each token.
    while (UAddressListTokens::NextToken(bytes.data(), length, &next, &start, &end)) {
        // Empty tokens are dropped here because AddOneAddress asserts that its token has at least
        // one character.
        if (end <= start) continue;
        ListToken token;
        UAddressListTokens::CopyToken(bytes.data(), start, end, token.text);
        token.start = start;
        token.end = end;
        tokens.push_back(token);
    }
    return tokens;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and running

Boolean CAddDeviceDialog::DoAddDevices(CInternet* map, CInterPaneUtil* pane) {
    // Makes a dialog for one run and disposes it on both ways out, the normal return and an
    // exception, which is passed on to the caller once the dialog is gone.
    XAssertText(map, "theInternet");
    CAddDeviceDialog* dialog = New<CAddDeviceDialog>(&CAddDeviceDialog::IAddDeviceDialog,
                                                     static_cast<CDirectorOwner*>(gApplication));
    Boolean result = FALSE;
    try {
        result = dialog->TalkToUser(map, pane);
    } catch (...) {
        dialog->Dispose();
        throw;
    }
    dialog->Dispose();
    return result;
}

void CAddDeviceDialog::IAddDeviceDialog(CDirectorOwner* owner) {
    IDLOGDirector(kDialogID, owner);
    itsProbeTypeMenu = new RProbeTypeMenu;
    itsProbeTypeMenu->SetOwner(this);
}

void CAddDeviceDialog::Dispose() {
    // The menu outlives this call, as it is deleted only in the destructor. Its owner is cleared
    // first so that it does not keep pointing at a dialog being taken down.
    if (itsProbeTypeMenu) itsProbeTypeMenu->SetOwner(nullptr);
    XForgetHandle(&itsProbeData);
    CGenericDLOGDirector::Dispose();
}

CAddDeviceDialog::~CAddDeviceDialog() { delete itsProbeTypeMenu; }

Boolean CAddDeviceDialog::TalkToUser(CInternet* map, CInterPaneUtil* pane) {
    XAssertText(map, "theInternet");
    itsInternet = map;
    itsPaneUtil = pane;
    // Each run starts from the same state: the first probe type, no parameters and no port. The
    // type has to be set before SetProbePopup, which shows it and records the matching menu item.
    itsProbeType = RProbeTypeID(1);
    XForgetHandle(&itsProbeData);
    itsProbeMenuItem = 0;
    SetProbePort(0);
    SetProbePopup(itsProbeType);
    MakeAddressText();
    Str255 community;
    CRouterDefaults::GetDefaultCommunity(community);
    SetItemConstraints(kCommunityItem, FALSE, kMaxCommunity, FALSE);
    SetCommunity(community);
    // With the window the community grows in width; the rest below the
    // list keeps to the bottom edge, the port and the buttons to the right
    // one too. The list's own label stays above it.
    for (SInt16 item : {kProbeTypeItem, kProbeTypeLabelItem, kCommunityLabelItem, kHelpItem})
        SetItemSizing(item, sizingFollowLeft, sizingFollowBottom);
    SetItemSizing(kCommunityItem, sizingElastic, sizingFollowBottom);
    for (SInt16 item : {kPortLabelItem, kPortItem, kOKItem, kCancelItem})
        SetItemSizing(item, sizingFollowRight, sizingFollowBottom);
    // Smaller than its design, the items would run into one another.
    if (CWindow* window = GetWindow()) {
        // The size the window has at this moment, before the user can drag it, becomes its
        // minimum.
        Rect content;
        window->GetContentRect(&content);
        window->SetMinWindowSize(SInt16(content.right - content.left), SInt16(content.bottom - content.top));
    }

    Boolean added = FALSE;
    // Frees the parameters however the loop below is left, by OK, Cancel or an exception. It holds
    // the address of the member, not the handle, because UpdateProbeType may replace the handle
    // several times while the dialog runs.
    struct ProbeDataRelease {
        Handle* data;
        ~ProbeDataRelease() { XForgetHandle(data); }
    } release{&itsProbeData};
    // One pass per OK or Cancel. When some names fail, the same dialog runs again with only those
    // names in its list, so a later Cancel returns FALSE even though earlier passes added devices.
    for (;;) {
        // Cleared so that the command that ended the previous pass is not carried into the next
        // one.
        itsDismissCmd = 0;
        if (DoModalDialog(cmdOK) != cmdOK) break;
        if (AddDevicesDone()) {
            added = TRUE;
            break;
        }
    }
    return added;
}

void CAddDeviceDialog::MakeAddressText() {
    // The list grows both ways with the window, and its text with it.
    SetItemSizing(kAddressItem, sizingElastic, sizingElastic);
    itsAddressText = MakeMultiLineText(kAddressItem, kAddressFont, kAddressSize);
    itsAddressText->SetSelection(0, 0, FALSE);
    itsAddressText->ScrollToSelection();
}

// Probe types chosen from the pop-up are tried first, then the dialog's own commands; whatever is
// left, OK and Cancel among them, goes to the base class.
void CAddDeviceDialog::DoCommand(SInt32 theCommand) {
    RProbeTypeID type;
    if (itsProbeTypeMenu && itsProbeTypeMenu->MenuCommandToProbeType(theCommand, &type)) {
        UpdateProbeType(type);
        return;
    }
    switch (theCommand) {
        case cmdHelp: DoHelpBtn(); return;
        case cmdReloadProbes:
            ReloadProbeTypes();
            return;
        case cmdProbeMenuRebuilt:
            // A rebuilt menu may hold a different number of items in a different order, so the
            // count is refreshed and the selection is found again from the type, not from the old
            // item number.
            if (auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem))) popup->UpdateNumItems();
            SetProbePopup(itsProbeType);
            return;
        default: break;
    }
    // The item now showing is noted before the base class acts on the command; UpdateProbeType
    // falls back on this number when a choice is cancelled.
    if (auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem))) itsProbeMenuItem = popup->GetSelection();
    CGenericDLOGDirector::DoCommand(theCommand);
}

// ---------------------------------------------------------------------------
// Checking and adding

Boolean CAddDeviceDialog::Validate() { return CGenericDLOGDirector::Validate() && CheckAddressTypes(); }

// Stops at the first token whose kind of address the probe type cannot use. The token is selected
// before the alert appears, so the user can see which one is meant. An empty list passes.
Boolean CAddDeviceDialog::CheckAddressTypes() {
    for (const ListToken& token : ListTokens(GetAddressTextHandle())) {
        const NodeAddrType kind = CNodeAddr::DetermineTransport(token.text);
        if (itsProbeType.IsAddressLegal(kind)) continue;
        ScrollToAddressText(token.start, token.end);
        ReportProbeMismatchError(itsProbeType, kind);
        return FALSE;
    }
    return TRUE;
}

// Success is judged by errors, not by failures, because names skipped after a stop are in errors
// but are not counted. With a, b, c and a stop at b, failures is 1 while errors holds b and c; the
// single report then gets b and stays silent.
Boolean CAddDeviceDialog::AddDevicesDone() {
    RCursor::SetWatchCursor();
    std::vector<FailedName> errors;
    const SInt32 failures = AddAddresses(&errors);
    RCursor::SetArrowCursor();
    if (errors.empty()) return TRUE;
    if (failures < 2)
        ReportSingleLookupError(errors.front());
    else
        ReportMultipleLookupErrors();
    ReplaceAddressText(errors);
    return FALSE;
}

// Looks the names up one after another and adds each device at once, so a later failure does not
// undo the earlier ones. The result counts only names actually tried.
SInt32 CAddDeviceDialog::AddAddresses(std::vector<FailedName>* errors) {
    const std::vector<ListToken> tokens = ListTokens(GetAddressTextHandle());
    SInt32 failures = 0;
    Boolean stopped = FALSE;
    // One scope for the whole list: a stop (Ctrl+. or Escape) while one
    // name is looked up leaves it and every later name in the list.
    RNodeAddrProgressDialog progress;
    for (const ListToken& token : tokens) {
        if (stopped) {
            // Skipped names are recorded without a look-up, so that ReplaceAddressText can put
            // them back into the list.
            errors->push_back({std::string(reinterpret_cast<const char*>(token.text + 1), token.text[0]), 0, -1});
            continue;
        }
        if (AddOneAddress(token.text, errors)) continue;
        ++failures;
        // AddOneAddress adds an entry whenever it returns FALSE, so back() is this token's own
        // entry.
        if (errors->back().error == -1) stopped = TRUE;
    }
    return failures;
}

// Either adds a device and returns TRUE, or appends exactly one entry to errors and returns FALSE.
Boolean CAddDeviceDialog::AddOneAddress(const unsigned char* token, std::vector<FailedName>* errors) {
    XAssertText(token && token[0] > 0, "token");
    SKForgetObject<CNodeAddr> address(New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); }));
    SInt16 message = kSpecifyNoError;
    if (!address->SpecifyAddress(token, &message)) {
        // Only a look-up the user stopped counts as stopped: another
        // failure's code is its own, whatever an earlier look-up left.
        const Boolean stopped = message == kSpecifyLookupFailed && CNodeAddr::WasLastSpecifyAborted();
        // In FailedName, -1 is reserved for a stopped look-up. A different failure whose code
        // happens to be -1 is stored as 0; otherwise AddAddresses would skip the rest of the list
        // and the report would stay silent.
        errors->push_back({std::string(reinterpret_cast<const char*>(token + 1), token[0]), message,
                           stopped ? -1 : (CNodeAddr::GetLastSpecifyError() == -1 ? 0 : CNodeAddr::GetLastSpecifyError())});
        return FALSE;
    }
    RProbeTypeID type = itsProbeType;
    // The switch applies to this device only: itsProbeType is left alone, so the next token in the
    // list gets the chosen type again.
    if (address->IsCampus()) type = RProbeTypeID(kCamarProbe);
    Str255 name;
    // The name belongs to the class's most recent look-up, not to this address object, so it is
    // copied before anything else is done.
    UString::CopyPString(CNodeAddr::GetLastSpecifyName(), name);
    AddOneDevice(type, address.Get(), name);
    return TRUE;
}

// Community and probe parameters are set before the poll is forced, so that the first poll already
// uses them.
void CAddDeviceDialog::AddOneDevice(RProbeTypeID type, CNodeAddr* address, const unsigned char* name) {
    XAssertText(itsInternet, "itsInternet");
    CRouter* device = itsInternet->AddRouter(type, address, name, 0);
    XAssertText(device, "router");
    Str255 community;
    GetCommunity(community);
    device->SetCommunity(community);
    // UpdateProbeType accepts a type with settable parameters only together with its data, and the
    // assertion relies on that.
    if (type.HasSettableParameters()) {
        XAssertText(itsProbeData, "itsProbeData");
        device->SetTCPProbeInfo(GetProbePort(), type, itsProbeData);
    }
    device->ForceImmediateAndCompletePoll();
    // The pane is optional: without one, or when it has no vertex for the device, the device is
    // still added and just not selected.
    if (itsPaneUtil)
        if (CRouterPane* vertex = itsPaneUtil->LookupRouter(device)) itsPaneUtil->SelectVertex(vertex, FALSE);
}

void CAddDeviceDialog::ReportSingleLookupError(const FailedName& failed) {
    if (failed.error == -1) return;
    Str255 name, code;
    // A Pascal string holds at most 255 bytes, so the token is cut to that before its length goes
    // into the first byte.
    const size_t n = std::min<size_t>(failed.name.size(), 255);
    name[0] = UInt8(n);
    std::memcpy(name + 1, failed.name.data(), n);
    // Text starts at index 1, so index 127 is the last byte of a string of length 127. A 200-byte
    // name keeps its first 126 bytes and gets the ellipsis as its 127th; a name of 127 bytes is
    // left whole.
    if (name[0] >= kCutNameAt) {
        name[0] = kCutNameAt - 1;
        name[kCutNameAt - 1] = kEllipsis;
    }
    UString::Printf(code, "%ld", failed.error);
    UTextFieldRules::ShowMessage(1, kAddressMessages, SInt16(failed.message), name, code);
}

void CAddDeviceDialog::ReportMultipleLookupErrors() { UStandardAlert::MessageAlert(0, kAlertLookupErrors); }

// Only the names in errors go back into the list, in their old order. Devices already added are no
// longer there, so the next OK does not add them a second time.
void CAddDeviceDialog::ReplaceAddressText(const std::vector<FailedName>& errors) {
    XAssertText(itsAddressText, "itsAddressText");
    std::string text;
    for (const FailedName& failed : errors) {
        if (!text.empty()) text += ", ";
        text += failed.name;
    }
    itsAddressText->SetTextPtr(text.data(), SInt32(text.size()));
    itsAddressText->SetSelection(0, 0, TRUE);
    itsAddressText->ScrollToSelection();
}

// ---------------------------------------------------------------------------
// Probe type, port and community

void CAddDeviceDialog::SetProbePopup(RProbeTypeID type) {
    XAssertText(itsProbeTypeMenu, "itsProbeTypeMenu");
    // Starting from 0 means that a type without a menu item fails the range check below, and the
    // pop-up keeps the selection it had.
    SInt16 item = 0;
    itsProbeTypeMenu->ProbeTypeToMenuItem(type, &item);
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    // The count must be refreshed before it is used as the upper limit for item.
    popup->UpdateNumItems();
    if (item > 0 && item <= popup->GetNumItems()) popup->SetSelection(item);
    // Read back from the pop-up, so the remembered number matches what is shown even if the type
    // was not found.
    itsProbeMenuItem = popup->GetSelection();
}

// Works on a copy of the parameters and a local port, and stores them only once the editor has
// confirmed. A cancel therefore leaves type, port and data as they were.
void CAddDeviceDialog::UpdateProbeType(RProbeTypeID type) {
    auto* popup = dynamic_cast<CPopUpControl*>(Item(kProbeTypeItem));
    XAssertText(popup, "(popup) && INSTANCEOF(popup, CPopUpControl)");
    // A type without settable parameters needs no editor: it takes effect at once, and the port
    // and data of the previous type are dropped.
    if (!type.HasSettableParameters()) {
        itsProbeType = type;
        SetProbePort(0);
        XForgetHandle(&itsProbeData);
        itsProbeMenuItem = popup->GetSelection();
        return;
    }
    // Choosing the type already in force opens the editor on the current port and parameters;
    // another type starts from its own defaults.
    const Boolean same = type == itsProbeType;
    UInt16 port = same ? GetProbePort() : 0;
    Handle data = nullptr;
    if (same && itsProbeData) {
        data = XNewHandle(itsProbeData);
        XThrowIfNULL(data);
    }
    // Port 0 stands for no port, so the type's default is offered instead.
    if (port == 0) port = type.GetDefaultPort();
    if (!data) data = type.MakeCopyOfDefaultParameters();
    XAssertText(data, "probeData");
    CRouterInfoDialog::ProbeParameterEditor editor = CRouterInfoDialog::GetProbeParameterEditor();
    // Without the parameter dialog nothing can be chosen: as cancelled.
    const Boolean ok = editor && editor(type, &data, &port);
    if (!ok) {
        XForgetHandle(&data);
        // The pop-up already shows the refused choice, so it is set back to the last accepted
        // item.
        if (itsProbeMenuItem > 0 && itsProbeMenuItem <= popup->GetNumItems()) popup->SetSelection(itsProbeMenuItem);
        return;
    }
    itsProbeType = type;
    // The handle passes to the dialog here and must not be freed by this method any more.
    SetProbeData(data);
    SetProbePort(port);
    itsProbeMenuItem = popup->GetSelection();
}

// Takes ownership of data and frees the handle held before. The comparison keeps a call with the
// current handle from freeing what is about to be stored.
void CAddDeviceDialog::SetProbeData(Handle data) {
    if (data != itsProbeData) XForgetHandle(&itsProbeData);
    itsProbeData = data;
}

UInt16 CAddDeviceDialog::GetProbePort() {
    Str255 text;
    GetItemText(kPortItem, text);
    // The placeholder is not a number, so it is tested before the field is read as one. It gives
    // back the 0 that SetProbePort was called with.
    if (UString::EqualsCaseInsens(text, kNotApplicable)) return 0;
    return UInt16(GetItemNumericText(kPortItem));
}

void CAddDeviceDialog::SetProbePort(UInt16 port) {
    auto* field = dynamic_cast<CIntegerText*>(Item(kPortItem));
    XAssertText(field, "(port) && INSTANCEOF(port, CIntegerText)");
    if (port == 0) {
        // Neither editable nor selectable: the field is then not validated.
        field->Specify(FALSE, FALSE, FALSE);
        field->SetValidateOnResign(FALSE);
        SetItemText(kPortItem, kNotApplicable);
    } else {
        // Undoes the n/a state, which the field may still be in from the previous type.
        field->Specify(TRUE, TRUE, FALSE);
        field->SetValidateOnResign(TRUE);
        // Widened to a signed 32-bit value, so a port such as 60000 stays positive.
        SetItemText(kPortItem, SInt32(port));
    }
}

void CAddDeviceDialog::GetCommunity(unsigned char* community) { GetItemText(kCommunityItem, community); }

void CAddDeviceDialog::SetCommunity(const unsigned char* community) { SetItemText(kCommunityItem, community); }

// The type is remembered, not its item number, since the reload may move items. If the menu cannot
// name a type for the item, the type in force is used.
void CAddDeviceDialog::ReloadProbeTypes() {
    RProbeTypeID remembered = itsProbeType;
    if (itsProbeTypeMenu) itsProbeTypeMenu->MenuItemToProbeType(itsProbeMenuItem, &remembered);
    ReloadProbeTypesAndReport();
    SetProbePopup(remembered);
}

void CAddDeviceDialog::ReloadProbeTypesAndReport() {
    RCursor::SetWatchCursor();
    SInt32 added = 0, updated = 0, errors = 0;
    RProbeTypeID::ReloadProbeTypes(&added, &updated, &errors);
    RProbeTypeMenu::BuildProbeTypeMenu();
    RCursor::SetArrowCursor();
    const Boolean changed = added > 0 || updated > 0;
    // The alert follows from the three counts. With 2 added and 1 error it is
    // kAlertProbesPartlyUpdated, with 3 errors alone kAlertProbesFailed, and with all counts 0 it
    // stays kAlertProbesCurrent.
    SInt16 alert = kAlertProbesCurrent;
    if (changed)
        alert = errors > 0 ? kAlertProbesPartlyUpdated : kAlertProbesUpdated;
    else if (errors > 0)
        alert = kAlertProbesFailed;
    Str255 p[3];
    UString::Printf(p[0], "%ld", added);
    UString::Printf(p[1], "%ld", updated);
    UString::Printf(p[2], "%ld", errors);
    UStandardAlert::SetAlertStrings(p[0], p[1], p[2]);
    UStandardAlert::MessageAlert(1, alert);
}

void CAddDeviceDialog::DoHelpBtn() {
    if (auto* app = dynamic_cast<CTQApp*>(gApplication)) app->DoLaunchURL(kHelpURLs);
}

// ---------------------------------------------------------------------------
// The address list

Handle CAddDeviceDialog::GetAddressTextHandle() {
    XAssertText(itsAddressText, "itsAddressText");
    Handle text = itsAddressText->GetTextHandle();
    XAssertText(text, "textH");
    return text;
}

void CAddDeviceDialog::ScrollToAddressText(SInt32 start, SInt32 end) {
    XAssertText(itsAddressText, "itsAddressText");
    // The field must receive the keyboard first, so that typing replaces the selected token.
    itsAddressText->BecomeGopher(TRUE);
    itsAddressText->SetSelection(start, end, TRUE);
    itsAddressText->ScrollToSelection();
}

void CAddDeviceDialog::ReportProbeMismatchError(RProbeTypeID type, NodeAddrType kind) {
    Str255 probeName, transport;
    type.GetHumanName(probeName);
    CNodeAddr::GetTransportName(kind, transport);
    UStandardAlert::SetAlertStrings(probeName, transport);
    UStandardAlert::MessageAlert(0, kAlertProbeMismatch);
}
