// Cut, copy and paste of the map's selection: the selection travels in the
// map file's record form (CTQClipping) through the window's clipboard.
#include "CInterPaneUtil.h"

#include "CEdge.h"
#include "CInternet.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CTQClipping.h"
#include "RTQDoc.h"
#include "SKForgetObject.h"

// The loop runs twice with the same clipping. The record form goes first and replaces the
// clipboard's contents; the text pass then adds to it. Swapping the passes would lose the text.
void CInterPaneUtil::DoCopySelection() {
    Tracker* tracker = GetTracker();
    RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!tracker || !doc.Exists()) return;
    SKForgetObject clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
    for (Boolean asText : {FALSE, TRUE}) {
        Handle block = XNewHandle(512);
        XThrowIfNULL(block);
        try {
            if (asText) {
                clipping->SaveSelectionAsText(doc, block);
                tracker->PutClipboard(kTextType, block, FALSE);
            } else {
                clipping->SaveSelection(doc, block);
                tracker->PutClipboard(kSelectionType, block, TRUE);
            }
        } catch (...) {
            // The block belongs to this function on both paths, so a failed save or put releases
            // it before the exception passes on.
            XDisposeHandle(block);
            throw;
        }
        XDisposeHandle(block);
    }
}

void CInterPaneUtil::DoCutSelection() {
    // An exception from the copy leaves before the removal, so a selection that could not be saved
    // stays on the map.
    DoCopySelection();
    DoRemoveSelection();
}

void CInterPaneUtil::DoPaste() {
    Tracker* tracker = GetTracker();
    if (!tracker) return;
    // A copy leaves both kinds on the clipboard, so the map selection is tested first; otherwise
    // copied devices would come back through the text import.
    if (tracker->ClipboardHas(kSelectionType))
        DoPasteSelection();
    else if (tracker->ClipboardHas(kTextType))
        tracker->ImportDevices(this);
}

void CInterPaneUtil::DoPasteSelection() {
    Tracker* tracker = GetTracker();
    RTQDoc doc = GetInternet() ? GetInternet()->GetDocument() : RTQDoc();
    if (!tracker || !doc.Exists()) return;
    Handle block = nullptr;
    if (!tracker->GetClipboard(kSelectionType, &block) || !block) return;
    // Emptied only once a block is in hand; a clipboard that yields nothing leaves the selection
    // as it was.
    EmptySelection();
    try {
        // A block refused part-way is taken back whole by the reading.
        SKForgetObject clipping(New<CTQClipping>(&CTQClipping::ITQClipping));
        clipping->LoadSelection(doc, block);
    } catch (...) {
        XDisposeHandle(block);
        Refresh();
        throw;
    }
    XDisposeHandle(block);
    Notify(nullptr);
    UpdateScrollBars();
    Refresh();
}
