// The device import: the clipboard's text, the dialog and the devices.
#include "CImportDeviceDialog.h"

#include "CApplication.h"
#include "CImportDeviceList.h"
#include "CImportDeviceTable.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CLineNetworkDecorator.h"
#include "CScrollPane.h"
#include "RCursor.h"
#include "RProbeTypeID.h"
#include "UStandardAlert.h"
#include "XMemory.h"

namespace {

// The leading \026 is the Pascal length byte in octal, 22, and must equal the number of characters
// after it; change the text and the byte together.
constexpr unsigned char kAutomaticProbe[] = "\026com.quillbay.automatic";
constexpr ResType kImportTextType = FourCC("TEXT");

}  // namespace

// The dialog is disposed on both the normal and the throwing path, and with it the table and the
// list that the table owns, so nothing obtained from it may be kept after this returns.
Boolean CImportDeviceDialog::ChooseImportedDevices(CInternetPane* pane) {
    CImportDeviceDialog* dialog = New<CImportDeviceDialog>(&CImportDeviceDialog::IImportDeviceDialog,
                                                           static_cast<CDirectorOwner*>(gApplication));
    Boolean result = FALSE;
    try {
        result = dialog->TalkToUser(pane);
    } catch (...) {
        dialog->Dispose();
        throw;
    }
    dialog->Dispose();
    return result;
}

void CImportDeviceDialog::IImportDeviceDialog(CDirectorOwner* owner) { IDLOGDirector(kDialogID, owner); }

// The list is made before the table and before the modal loop, so clipboard text that yields no
// devices ends here with FALSE and no window is run.
Boolean CImportDeviceDialog::TalkToUser(CInternetPane* pane) {
    XAssertText(pane, "graph");
    itsGraph = pane;
    itsInternet = pane->GetInternet();
    XAssertText(itsInternet, "itsInternet");
    RCursor::SetWatchCursor();
    CImportDeviceList* list = CreateImportList();
    RCursor::SetArrowCursor();
    if (!list) return FALSE;
    try {
        // Until SetArray below hands the list over, nothing else owns it, so a failure while
        // making the table has to dispose it here.
        itsTable = CreateImportTable();
    } catch (...) {
        list->Dispose();
        throw;
    }
    // The table owns the list from here and disposes it with the dialog.
    itsTable->SetArray(list, TRUE);
    const Boolean ok = DoModalDialog(cmdOK) == cmdOK;
    // The list is still alive after the modal loop because its owner, the table, goes only when
    // ChooseImportedDevices disposes the dialog.
    if (ok) ImportAllDevices(list);
    return ok;
}

CImportDeviceList* CImportDeviceDialog::CreateImportList() {
    CGraphEditPane::Tracker* tracker = itsGraph->GetTracker();
    Handle text = nullptr;
    if (!tracker || !tracker->GetClipboard(kImportTextType, &text) || !text) return nullptr;
    CImportDeviceList* list = nullptr;
    Boolean accepted = FALSE;
    try {
        list = New<CImportDeviceList>(&CImportDeviceList::IImportDeviceList);
        // Whether the text is accepted, refused or throws, the text handle is disposed exactly
        // once; the list survives only when accepted, and then belongs to the caller.
        accepted = list->ImportDevices(text);
    } catch (...) {
        XDisposeHandle(text);
        if (list) list->Dispose();
        throw;
    }
    XDisposeHandle(text);
    if (accepted) return list;
    list->Dispose();
    UStandardAlert::MessageAlert(0, kAlertNoDevices);
    return nullptr;
}

CImportDeviceTable* CImportDeviceDialog::CreateImportTable() {
    auto* scroll = dynamic_cast<CScrollPane*>(Item(kListItem));
    XAssertText(scroll, "(scp) && INSTANCEOF(scp, CScrollPane)");
    CImportDeviceTable* table = New<CImportDeviceTable>(&CImportDeviceTable::IImportDeviceTable,
                                                        static_cast<CView*>(scroll), static_cast<CBureaucrat*>(this));
    scroll->InstallPanorama(table);
    return table;
}

void CImportDeviceDialog::ImportAllDevices(CImportDeviceList* list) {
    XAssertText(list, "list");
    RCursor::SetWatchCursor();
    // The decorator is built before the exchange, so if making it fails the map still has its own
    // placement.
    CLineNetworkDecorator* line = New<CLineNetworkDecorator>(&CLineNetworkDecorator::ILineNetworkDecorator, itsGraph,
                                                             list->GetNumItems());
    CNetworkDecorator* saved = itsGraph->ExchangeNetworkDecorator(line);
    // The map's own placement comes back and the poll times are spread
    // however the adding ends.
    struct Restore {
        CInternetPane* graph;
        CNetworkDecorator* saved;
        CInternet* map;
        // This runs on normal return and on an exception alike. A destructor is noexcept by
        // default, so an error from SpreadPollTimes that escaped would terminate the program; it
        // is logged instead.
        ~Restore() {
            if (saved) {
                CNetworkDecorator* line = graph->ExchangeNetworkDecorator(saved);
                if (line) line->Dispose();
            }
            try {
                map->SpreadPollTimes();
            } catch (...) {
                XCatchLog();
            }
        }
    } restore{itsGraph, saved, itsInternet};
    const RProbeTypeID automatic(kAutomaticProbe);
    // Entries are numbered from 1, hence the inclusive bound. If adding one throws, those already
    // added stay in the map, since nothing here removes them.
    for (SInt32 n = 1; n <= list->GetNumItems(); ++n) {
        Str255 name;
        CNodeAddr* address = nullptr;
        list->GetNthDevice(n, name, &address);
        XAssertText(address, "addr");
        itsInternet->AddRouter(automatic, address, name, 0);
    }
    RCursor::SetArrowCursor();
}
