/*
 * Carries one document's print settings between its saved record, the dialogs and the print
 * session, and runs the page loop. UpdatePrintSettings comes first in each operation that needs
 * settings: it fills in defaults once, copies in the current print direction and passes the result
 * to the session. Accepted dialogs copy the session's settings back but keep that direction.
 * Methods nest, as DoPrint does with PrintPageRange: each notes whether a session was open and
 * closes only one opened on its own watch, so an inner call leaves the outer one's session alone.
 */
#include "CPrinterCarbon.h"

#include "CDocument.h"
#include "RCursor.h"
#include "SKSystemWindow.h"
#include "UCarbon.h"
#include "UStandardAlert.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPrinter.h"
#include "XQtPort.h"

// The printer is returned whether or not the record was taken; the caller is not told which.
CPrinterCarbon* CPrinterFactory::CreatePrinter(CDocument* document, Handle savedRecord) {
    return New<CPrinterCarbon>(&CPrinterCarbon::IPrinter, document, savedRecord);
}

// FALSE is no failure: the printer is usable, and UpdatePrintSettings supplies defaults at first
// need.
Boolean CPrinterCarbon::IPrinter(CDocument* aDocument, Handle savedRecord) {
    XAssert(aDocument);
    IPrinterGrid();
    itsDocument = aDocument;
    if (!savedRecord) return FALSE;
    Settings saved;
    SInt32 size = XGetHandleSize(savedRecord);
    // Decoding goes into a local, so a refused record cannot leave itsSettings partly changed.
    if (!DecodeRecord(*savedRecord, size, &saved)) {
        // Another program's record (a map made elsewhere) or a damaged one:
        // printing simply starts from the defaults.
        gDebug->Printf("Printer record of %ld bytes is not ours; ignored.\r", size);
        return FALSE;
    }
    itsSettings = saved;
    haveSettings = TRUE;
    // Without this copy UpdatePrintSettings would overwrite the saved direction with the printer's
    // own.
    itsPrintDirection = PrintDirection(saved.direction);
    return TRUE;
}

void CPrinterCarbon::Dispose() {
    // The session goes first, so a job still open is aborted before the base class takes the
    // printer down.
    ClosePrintMgr();
    CPrinter::Dispose();
}

// ---------------------------------------------------------------------------
// The session and its settings

Boolean CPrinterCarbon::OpenPrintMgr(Boolean alert) {
    // An open session is reused, which lets nested operations call this freely.
    if (itsPrintSession) return TRUE;
    if (!XQtPrinter::CanPrint()) {
        if (alert) {
            UStandardAlert::SetAlertStrings("Printing is not available: there is no display to print from."_p);
            UStandardAlert::CustomAlert(0);
        }
        return FALSE;
    }
    itsPrintSession = std::make_unique<XQtPrinter>();
    return TRUE;
}

void CPrinterCarbon::ClosePrintMgr() {
    if (!itsPrintSession) return;
    // A document still marked open was not finished, so it is aborted before the session is
    // destroyed. PrintPageRange clears the mark ahead of a normal end.
    if (itsDocumentOpen) itsPrintSession->AbortDocument();
    itsPageOpen = FALSE;
    itsDocumentOpen = FALSE;
    itsPrintSession.reset();
}

void CPrinterCarbon::UpdatePrintSettings(Boolean alert) {
    Boolean wasOpen = itsPrintSession != nullptr;
    if (!haveSettings) {
        itsSettings = XQtPrinter::Defaults();
        itsSettings.direction = SInt16(itsPrintDirection);
        haveSettings = TRUE;
    }
    // Copied on every call, as the direction is kept apart from the settings and may have changed
    // since the last one.
    itsSettings.direction = SInt16(itsPrintDirection);
    // If no session can be opened, itsSettings is still filled in, so page sizes and the saved
    // record can be worked out without one.
    if (OpenPrintMgr(wasOpen ? FALSE : alert)) itsPrintSession->SetSettings(itsSettings);
    if (!wasOpen) ClosePrintMgr();
}

Handle CPrinterCarbon::GetSavablePrinterRecord() {
    // A printer that was never set up thus saves the defaults.
    UpdatePrintSettings(FALSE);
    unsigned char record[kRecordSize];
    EncodeRecord(itsSettings, record);
    Handle h = XNewHandle(record, kRecordSize);
    XThrowIfNULL(h);
    return h;
}

void CPrinterCarbon::GetPageSize(SInt16* width, SInt16* height, Boolean alert) {
    UpdatePrintSettings(alert);
    Rect paper, page;
    // The size reported is that of the printable page, not of the paper.
    XQtPrinter::GetPageRects(itsSettings, &paper, &page);
    *width = SInt16(page.right - page.left);
    *height = SInt16(page.bottom - page.top);
}

void CPrinterCarbon::GetPageInfo(Rect* paper, Rect* page, SInt16* hRes, SInt16* vRes) {
    UpdatePrintSettings(FALSE);
    XQtPrinter::GetPageRects(itsSettings, paper, page);
    *hRes = 72;
    *vRes = 72;
}

// ---------------------------------------------------------------------------
// Dialogs

Boolean CPrinterCarbon::DoPageSetup() {
    RCursor::SetWatchCursor();
    Boolean accepted = FALSE;
    Boolean wasOpen = itsPrintSession != nullptr;
    if (OpenPrintMgr(TRUE)) {
        UpdatePrintSettings(TRUE);
        {
            // The block limits the system window state to the time the dialog is up.
            SKSystemWindow system;
            accepted = itsPrintSession->PageSetupDialog();
        }
        if (accepted) {
            // The dialog's result replaces all settings but the direction, which stays the
            // printer's own.
            SInt16 direction = itsSettings.direction;
            itsSettings = itsPrintSession->GetSettings();
            itsSettings.direction = direction;
        }
    }
    if (!wasOpen) ClosePrintMgr();
    // The page may have changed size.
    if (accepted) ResetPagination();
    return accepted;
}

void CPrinterCarbon::DoPrint() {
    RCursor::SetWatchCursor();
    Boolean wasOpen = itsPrintSession != nullptr;
    try {
        if (OpenPrintMgr(TRUE)) {
            UpdatePrintSettings(TRUE);
            SInt16 first, last;
            Boolean accepted;
            {
                SKSystemWindow system;
                accepted = itsPrintSession->PrintDialog(&first, &last);
            }
            if (accepted) {
                SInt16 direction = itsSettings.direction;
                Settings chosen = itsPrintSession->GetSettings();
                chosen.direction = direction;
                // New paper or a new orientation makes the old page breaks wrong; PrintPageRange
                // paginates again when it finds none.
                if (chosen.paperWidth != itsSettings.paperWidth || chosen.paperHeight != itsSettings.paperHeight ||
                    chosen.landscape != itsSettings.landscape)
                    ResetPagination();
                itsSettings = chosen;
                if (last > kLastPrintablePage) last = kLastPrintablePage;
                PrintPageRange(first, last);
            }
        }
    } catch (...) {
        if (!wasOpen) ClosePrintMgr();
        throw;
    }
    // A cancelled job also returns this way, because PrintPageRange keeps that exception to
    // itself; closing the session opened here aborts its unfinished document.
    if (!wasOpen) ClosePrintMgr();
}

// ---------------------------------------------------------------------------
// The print loop

void CPrinterCarbon::PrintPageRange(SInt16 first, SInt16 last) {
    UpdatePrintSettings(TRUE);
    Boolean wasOpen = itsPrintSession != nullptr;
    try {
        // The document may change the range here, before pagination and before the loop reads it.
        itsDocument->AboutToPrint(&first, &last);
        if (!HavePagination()) itsDocument->Paginate();
        if (HavePagination() && OpenPrintMgr(TRUE)) {
            SKSystemWindow system;
            // The session may be newer than the one UpdatePrintSettings filled, which was closed
            // again if opened only for that, so the settings are passed once more.
            itsPrintSession->SetSettings(itsSettings);
            itsDocumentOpen = itsPrintSession->BeginDocument();
            if (!itsDocumentOpen) XThrow(kPrintCancelled);
            SInt16 width, height;
            GetPageSize(&width, &height, FALSE);
            // The test for page > 0 ends the loop if the 16-bit counter wraps: after 32767 comes
            // -32768, which would still be below last.
            for (SInt16 page = first; page <= last && page > 0; ++page) {
                // Cancelling is looked for between pages, so a page already being drawn is
                // completed first.
                if (itsPrintSession->HasFailed() || UCarbon::CheckEventQueueForUserCancel())
                    XThrow(kPrintCancelled);
                itsPageOpen = TRUE;
                // Each page on a fresh white image of the printable area.
                XGraphics sheet{UInt16(width), UInt16(height)};
                // The page's text goes along with its image.
                XQtGraphics::PortOf(&sheet)->RecordText(true);
                // The current surface must be put back on both ways out, since sheet is destroyed
                // at the end of this pass and gXGraphics would point at a dead object.
                XGraphics* previous = gXGraphics;
                gXGraphics = &sheet;
                try {
                    itsDocument->PrintPageOfDoc(page);
                } catch (...) {
                    gXGraphics = previous;
                    throw;
                }
                gXGraphics = previous;
                itsPrintSession->PrintPage(*XQtGraphics::PortOf(&sheet));
                itsPageOpen = FALSE;
            }
            // Cleared before EndDocument, so that if ending fails, ClosePrintMgr does not abort a
            // document already ended.
            itsDocumentOpen = FALSE;
            if (!itsPrintSession->EndDocument()) XThrow(kPrintCancelled);
        }
        if (!wasOpen) ClosePrintMgr();
        itsDocument->DonePrinting();
    } catch (const XPlatform_Exception& e) {
        if (!wasOpen) ClosePrintMgr();
        itsDocument->DonePrinting();
        // Cancelling stops here and the caller sees a normal return; other codes go on to it.
        if (e.code != kPrintCancelled) throw;
        gDebug->Printf("Printing cancelled (%ld).\r", e.code);
    }
}
