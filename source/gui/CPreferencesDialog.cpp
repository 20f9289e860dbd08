// The preferences dialog: opening, the working copies and handing them
// back. The pages are in CPreferencesDialog_Pages.cpp.
#include "CPreferencesDialog.h"

#include <cctype>
#include <cstring>

#include "CApplication.h"
#include "CColorDefinitions.h"
#include "CEventLogFileList.h"
#include "CGenericDLOGPane.h"
#include "CMailServer.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CNetworkPaneDefaults.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CStripChartPaneDefaults.h"
#include "CTQPrefs.h"
#include "CTQDaemonApp.h"
#include "CTrapDispatcher.h"
#include "RTQDoc.h"
#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

namespace {

// As the program reads it: a switch found nowhere is off (the shipped
// defaults hold the ones that start on).
Boolean PrefBoolean(SInt16 number) { return gPrefs != nullptr && gPrefs->GetPrefBoolean(number); }

// Emptied first, so that the text is a valid empty string when there are no preferences to read.
void PrefString(SInt16 number, unsigned char* text) {
    text[0] = 0;
    if (gPrefs != nullptr) gPrefs->GetPrefString(number, text);
}

// Defaults is a class with static getters, Looks the dialog's copy of them; the same code thus
// serves both the device and the network looks.
template <class Defaults, class Looks>
void TakeLooks(Looks* looks) {
    looks->shape = Defaults::GetDefaultVertexShape();
    looks->color = Defaults::GetDefaultVertexColor();
    looks->font = Defaults::GetDefaultLabelFont();
    looks->size = Defaults::GetDefaultLabelSize();
    looks->style = Defaults::GetDefaultLabelStyle();
    looks->position = Defaults::GetDefaultLabelPosition();
    Defaults::GetDefaultLabelFormatString(looks->format);
}

// In the order the defaults are handed back: shape, font, size, style,
// position, format, colour.
template <class Defaults, class Looks>
void HandBackLooks(const Looks& looks) {
    Defaults::SetDefaultVertexShape(looks.shape);
    Defaults::SetDefaultLabelFont(looks.font);
    Defaults::SetDefaultLabelSize(looks.size);
    Defaults::SetDefaultLabelStyle(looks.style);
    Defaults::SetDefaultLabelPosition(looks.position);
    Defaults::SetDefaultLabelFormatString(looks.format);
    Defaults::SetDefaultVertexColor(looks.color);
}

// The dotted address at the start of a token: four numbers 0 to 255
// joined by dots, whatever follows the fourth.
Boolean LeadingAddress(const std::string& token, std::string* address) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= token.size() || token[at] != '.') return FALSE;
            ++at;
        }
        const size_t start = at;
        UInt32 value = 0;
        // Three digits at most, so the value cannot pass 999 and never overflows.
        while (at < token.size() && isdigit(static_cast<unsigned char>(token[at])) && at - start < 3)
            value = value * 10 + UInt32(token[at++] - '0');
        // Refuses a missing number, as in "10..0.1", and one such as 256.
        if (at == start || value > 255) return FALSE;
        if (part == 3 && at < token.size() && isdigit(static_cast<unsigned char>(token[at]))) return FALSE;
    }
    *address = token.substr(0, at);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening

void CPreferencesDialog::ChoosePreferences(SInt16 category) {
    // A category out of range is treated as 0, which asks for the whole dialog instead of a single
    // page.
    if (category < 0 || category > kPageCount) category = 0;
    // The whole dialog is not opened over one already running; a request for a certain page goes
    // ahead even then.
    if (category == 0 && cExistsFlag) return;
    if (category > 0) cDefaultPrefCategory = category;
    // Puts back the earlier value and not simply FALSE: when a single page was opened over a
    // running dialog, the flag must stay TRUE after the inner one ends. Being a destructor, it
    // also runs when something throws.
    struct KeepExists {
        Boolean saved = cExistsFlag;
        ~KeepExists() { cExistsFlag = saved; }
    } keepExists;
    cExistsFlag = TRUE;

    CPreferencesDialog* dialog = New<CPreferencesDialog>([](CPreferencesDialog* d) {
        d->IMultiOptionDialog(kDialogID, static_cast<CDirectorOwner*>(gApplication), 0, 0);
    });
    try {
        dialog->PrefsTalkToUser(category > 0);
    } catch (...) {
        dialog->Dispose();
        throw;
    }
    // The result of the run is not needed here, as PrefsTalkToUser has handed the settings back
    // itself by now.
    dialog->Dispose();
}

// Runs the dialog on copies: they are taken first, edited while the dialog is up, and handed back
// only when TalkToUser returns TRUE. Otherwise the settings keep their values, though the page in
// view is still remembered.
Boolean CPreferencesDialog::PrefsTalkToUser(Boolean onePage) {
    const Rect margin = {15, 2, 2, 2};
    GetDITLPane()->SetMargin(&margin);
    // The copies go, and the page in view is remembered, however the run
    // ends.
    struct AtEnd {
        CPreferencesDialog* dialog;
        ~AtEnd() {
            // Read before the dialog is disposed; with no page recorded the earlier default
            // category stays.
            if (dialog->itsPreviousPopupItem > 0) cDefaultPrefCategory = dialog->itsPreviousPopupItem;
            CObject::ForgetCObject(&dialog->itsColors);
            if (dialog->itsDNSServerListH) XDisposeHandle(dialog->itsDNSServerListH);
            // Cleared because Dispose tests the same handle afterwards and would free it a second
            // time.
            dialog->itsDNSServerListH = nullptr;
        }
    } atEnd{this};
    // The copies must be complete before a page is selected or the user can edit anything.
    TakeCopies();
    if (cDefaultPrefCategory > 0) SetCategoryID(cDefaultPrefCategory);
    // When a certain page was asked for, the user cannot switch to another.
    if (onePage) SetItemEnable(kCategoryItem, FALSE);
    if (!TalkToUser(FALSE)) return FALSE;
    HandBack();
    return TRUE;
}

// Frees the copies again for a dialog that is disposed without PrefsTalkToUser having run to its
// cleanup.
void CPreferencesDialog::Dispose() {
    CObject::ForgetCObject(&itsColors);
    if (itsDNSServerListH) XDisposeHandle(itsDNSServerListH);
    itsDNSServerListH = nullptr;
    CMultiOptionDialog::Dispose();
}

void CPreferencesDialog::InitTextParams() {
    itsStatTextFont = itsEditTextFont = 3;
    itsStatTextSize = itsEditTextSize = 9;
}

// ---------------------------------------------------------------------------
// The working copies

void CPreferencesDialog::TakeCopies() {
    // Each group below is read from the object that holds it while the program runs, and from the
    // preferences when that object does not exist.
    CRouterDefaults::GetDefaultCommunity(itsCommunity);

    if (CTrapDispatcher::GetDispatcher() != nullptr) {
        itsListen162 = CTrapDispatcher::GetDefaultListenForTraps();
        UInt16 port = 0;
        itsListenOther = CTrapDispatcher::GetOtherListenForTraps(&port);
        itsOtherPort = port;
    } else if (gPrefs != nullptr) {
        // The preference records not listening, so it is inverted here and once more in HandBack.
        itsListen162 = !gPrefs->GetPrefBoolean(XPrefsReader::kPrefNoTrapListen);
        itsListenOther = gPrefs->GetPrefBoolean(XPrefsReader::kPrefOtherTrapListen);
        // The preference is a signed 16-bit number. Port 40000 is stored as -25536, and the cast
        // brings it back.
        itsOtherPort = UInt16(gPrefs->GetPrefShort(XPrefsReader::kPrefOtherTrapPort));
    }
    // No port was ever set: the field offers the one the receiver would.
    if (itsOtherPort == 0) itsOtherPort = kFirstOtherTrapPort;

    // The colours are edited in an object of the dialog's own; the program's set is not touched
    // until HandBack copies them over.
    itsColors = New<CColorDefinitions>([](CColorDefinitions* c) {
        if (gColorDefs)
            c->IColorDefinitions(gColorDefs);
        else
            c->IColorDefinitions();
    });

    if (gMailServer != nullptr) {
        gMailServer->GetEmailAddress(itsSender);
        gMailServer->GetMailServerAddr(itsPrimaryHost);
        gMailServer->GetBackupMailServerAddr(itsBackupHost);
        gMailServer->GetErrorsTo(itsErrorsTo);
    } else {
        PrefString(CMailServer::kPrefSender, itsSender);
        PrefString(CMailServer::kPrefServer, itsPrimaryHost);
        PrefString(CMailServer::kPrefBackupServer, itsBackupHost);
        PrefString(CMailServer::kPrefErrorsTo, itsErrorsTo);
    }

    if (gNameResolverTasks != nullptr) {
        // The servers come as text separated by carriage returns, the same separator CleanDNSText
        // writes. The dialog disposes the handle itself.
        itsDNSServerListH = gNameResolverTasks->GetDNSServerHandle('\r');
        itsMinDNSInterval = gNameResolverTasks->GetMinDNSCheckTicks();
    } else {
        itsDNSServerListH = gPrefs ? gPrefs->GetPrefHandle(XPrefsReader::kPrefDNSServerList) : nullptr;
        itsMinDNSInterval = gPrefs ? gPrefs->GetPrefLong(XPrefsReader::kPrefMinDNSCheckTicks) : 0;
    }
    // An empty handle takes the place of none, because HandBack locks and measures it without
    // testing for NULL. The check after it catches a failed allocation.
    if (itsDNSServerListH == nullptr) itsDNSServerListH = XNewHandle(0);
    XThrowIfNULL(itsDNSServerListH);

    itsWarnQuit = PrefBoolean(kPrefWarnQuit);
    itsWarnClose = PrefBoolean(kPrefWarnClose);
    itsOpenMaps = PrefBoolean(kPrefOpenMaps);

    TakeLooks<CRouterPaneDefaults>(&itsDevice);
    TakeLooks<CNetworkPaneDefaults>(&itsNetwork);

    // The chart defaults are plain static variables, so they are copied one by one and must be
    // assigned in HandBack in the same way: a setting added here needs its line there.
    itsUpperBound = CStripChartPaneDefaults::cDefaultVerticalUpperBound;
    itsLowerBound = CStripChartPaneDefaults::cDefaultVerticalLowerBound;
    itsAutoMax = CStripChartPaneDefaults::cDefaultMaxAutoAdjust;
    itsDividers = CStripChartPaneDefaults::cDefaultVerticalDivisions;
    itsShowDate = CStripChartPaneDefaults::cDefaultShowDate;
    itsShowTime = CStripChartPaneDefaults::cDefaultShowTime;
    itsShowLegend = CStripChartPaneDefaults::cDefaultShowLegend;
    its24Hour = CStripChartPaneDefaults::cDefault24HourTime;
    itsDayOfWeek = CStripChartPaneDefaults::cDefaultDayOfWeek;
    itsHilite = CStripChartPaneDefaults::cDefaultHiliteDataPoint;
    itsTimeInterval = CStripChartPaneDefaults::cDefaultTimeInterval;

    PrefString(kPrefBugFile, itsBugFile);
    PrefString(kPrefBugAddress, itsBugAddress);
    PrefString(kPrefBugCommands, itsBugCommands);
    itsSendBugs = PrefBoolean(kPrefSendBugs);
    itsUseCommands = PrefBoolean(kPrefUseCommands);
}

// Hands the copies to the running objects and the preferences, and writes the preferences to disk
// only at the very end. Reached only after the user accepted the dialog.
void CPreferencesDialog::HandBack() {
    CRouterDefaults::SetDefaultCommunity(itsCommunity);
    // The receiver opens and closes its ports as the settings change; with
    // no network (no trap socket) the settings are only stored.
    if (CNetworkServices::GetUDPTrapSocket() != nullptr) {
        CTrapDispatcher::SetDefaultListenForTraps(itsListen162);
        CTrapDispatcher::SetOtherListenForTraps(itsListenOther, itsOtherPort);
    } else if (gPrefs != nullptr) {
        // Stores the inverted value that TakeCopies expects to read.
        gPrefs->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, !itsListen162);
        gPrefs->SetPrefBoolean(XPrefsReader::kPrefOtherTrapListen, itsListenOther);
        gPrefs->SetPrefShort(XPrefsReader::kPrefOtherTrapPort, SInt16(itsOtherPort));
    }

    // The open maps are told and the colours saved only when copying returns TRUE.
    if (gColorDefs != nullptr && gColorDefs->CopyColorDefinitions(itsColors)) {
        // No program of maps (gDaemon), no maps to tell.
        if (gDaemon != nullptr) RTQDoc::DoForDocuments1(&updateBkgdColor, nullptr);
        gColorDefs->SaveToPrefs();
    }

    if (gMailServer != nullptr) {
        gMailServer->SetEmailAddress(itsSender);
        gMailServer->SetMailServerAddr(itsPrimaryHost);
        gMailServer->SetBackupMailServerAddr(itsBackupHost);
        gMailServer->SetErrorsTo(itsErrorsTo);
        gMailServer->SavePrefSettings();
    }

    if (gNameResolverTasks != nullptr) {
        gNameResolverTasks->SetMinDNSCheckTicks(itsMinDNSInterval);
        std::string text;
        {
            // The bytes of a handle can move while it is unlocked, so it is locked for the copy
            // and released at the end of this block, before the new handle is allocated.
            SKHandleLock lock(itsDNSServerListH);
            // The length comes from the handle's size, as the text has no terminating zero to rely
            // on.
            text.assign(*itsDNSServerListH, size_t(XGetHandleSize(itsDNSServerListH)));
        }
        // What the user typed is free text; only the addresses found in it are passed on.
        const std::string kept = CleanDNSText(text);
        SKForgetHandle servers(XNewHandle(SInt32(kept.size())));
        XThrowIfNULL(servers.Get());
        // When no address was found, the empty handle is still passed on, so the list is replaced
        // by an empty one and does not keep its old servers.
        if (!kept.empty()) memcpy(*servers.Get(), kept.data(), kept.size());
        gNameResolverTasks->SetDNSServerHandle(servers.Get(), -1);
        gNameResolverTasks->SavePrefSettings();
    }

    if (gPrefs != nullptr) {
        gPrefs->SetPrefBoolean(kPrefWarnQuit, itsWarnQuit);
        gPrefs->SetPrefBoolean(kPrefWarnClose, itsWarnClose);
        gPrefs->SetPrefBoolean(kPrefOpenMaps, itsOpenMaps);
    }

    HandBackLooks<CRouterPaneDefaults>(itsDevice);
    HandBackLooks<CNetworkPaneDefaults>(itsNetwork);

    CStripChartPaneDefaults::cDefaultVerticalUpperBound = itsUpperBound;
    CStripChartPaneDefaults::cDefaultVerticalLowerBound = itsLowerBound;
    CStripChartPaneDefaults::cDefaultMaxAutoAdjust = itsAutoMax;
    CStripChartPaneDefaults::cDefaultVerticalDivisions = itsDividers;
    CStripChartPaneDefaults::cDefaultShowDate = itsShowDate;
    CStripChartPaneDefaults::cDefaultShowTime = itsShowTime;
    CStripChartPaneDefaults::cDefaultShowLegend = itsShowLegend;
    CStripChartPaneDefaults::cDefault24HourTime = its24Hour;
    CStripChartPaneDefaults::cDefaultDayOfWeek = itsDayOfWeek;
    CStripChartPaneDefaults::cDefaultHiliteDataPoint = itsHilite;
    CStripChartPaneDefaults::cDefaultTimeInterval = itsTimeInterval;
    // Must follow the assignments above, or the earlier values would be the ones saved.
    CStripChartPaneDefaults::SavePrefSettings();

    if (gPrefs != nullptr) {
        gPrefs->SetPrefString(kPrefBugFile, itsBugFile);
        gPrefs->SetPrefString(kPrefBugAddress, itsBugAddress);
        gPrefs->SetPrefString(kPrefBugCommands, itsBugCommands);
        gPrefs->SetPrefBoolean(kPrefSendBugs, itsSendBugs);
        gPrefs->SetPrefBoolean(kPrefUseCommands, itsUseCommands);
    }

    // TakeCopies makes no copy of this list, so there is nothing to hand back and it is only told
    // to save.
    if (gEventLogList != nullptr) gEventLogList->SavePrefSettings();
    // Comes last, so that one write covers everything the steps above put into the preferences.
    if (gPrefs != nullptr) gPrefs->WritePrefsToDisk();
}

void CPreferencesDialog::updateBkgdColor(RTQDoc doc, void*) {
    // The document is checked first, since a reference may stand for one that no longer exists.
    if (doc.Exists() && !doc.IsUsingColorDefinitions()) doc.ApplyBackgroundColor(TRUE);
}

std::string CPreferencesDialog::CleanDNSText(const std::string& text) {
    // The server list itself keeps at most five.
    std::string kept, token, address;
    auto take = [&] {
        // The address is set only when the test succeeds, so one left from an earlier word is
        // never added again.
        if (!token.empty() && LeadingAddress(token, &address)) kept += address + "\r";
        token.clear();
    };
    for (char ch : text) {
        // The cast matters: a negative char passed to isspace is undefined behaviour, and typed
        // text may hold bytes above 127.
        if (isspace(static_cast<unsigned char>(ch)))
            take();
        else
            token.push_back(ch);
    }
    // The last word usually has no white space after it and would be lost without this call.
    take();
    return kept;
}
