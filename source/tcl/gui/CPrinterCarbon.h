// The GUI's printer: the window system's (XQtPrinter: the system's print
// service or a PDF file) behind the framework's printer, for one document.
//
// The print session is opened around each operation and closed after it
// unless it was open already; the settings (paper, orientation, margins,
// page order) live as long as the printer and are what the document saves
// as its printer record. A saved record that is not this program's own
// (CPrinter::DecodeRecord) is ignored with one debug line, and the
// defaults stay.
//
// A print job draws each page into a port image of the printable area at
// 72 pixels per inch, made the current surface while the document draws
// the page, and hands it to the print service. Page set-up and print
// dialogs run as system windows (polling pauses). A job cancelled (Escape
// or Command-period typed while it prints, or the print service
// aborting) ends quietly as code 128 with a debug line; every other
// error passes on, after the document hears DonePrinting.
//
// The document must outlive the printer (it owns it).
#pragma once

#include <memory>

#include "CPrinter.h"

class CDocument;
class XQtPrinter;

class CPrinterCarbon : public CPrinter {
public:
    enum : SInt32 { kPrintCancelled = 128 };
    enum : SInt16 { kLastPrintablePage = 9999, kNoPrintingAlert = 5001 };

    // TRUE when a saved record was taken. Asserts "aDocument".
    Boolean IPrinter(CDocument* aDocument, Handle savedRecord);
    void Dispose() override;

    // FALSE (and, asked to, an alert) when there is nothing to print on.
    virtual Boolean OpenPrintMgr(Boolean alert);
    virtual void ClosePrintMgr();
    // A new handle the caller owns.
    virtual Handle GetSavablePrinterRecord();
    void GetPageSize(SInt16* width, SInt16* height, Boolean alert) override;
    virtual void GetPageInfo(Rect* paper, Rect* page, SInt16* hRes, SInt16* vRes);
    // TRUE when the user accepted; the pagination is then reset.
    virtual Boolean DoPageSetup();
    virtual void DoPrint();
    virtual void PrintPageRange(SInt16 first, SInt16 last);

    const Settings& GetSettings() const { return itsSettings; }

protected:
    ~CPrinterCarbon() override = default;

private:
    void UpdatePrintSettings(Boolean alert);

    CDocument* itsDocument = nullptr;
    std::unique_ptr<XQtPrinter> itsPrintSession;
    Settings itsSettings;
    Boolean haveSettings = FALSE;
    Boolean itsDocumentOpen = FALSE;
    Boolean itsPageOpen = FALSE;
};

class CPrinterFactory {
public:
    // The document's printer, with the saved record (NULL: none) taken
    // when it is ours.
    static CPrinterCarbon* CreatePrinter(CDocument* document, Handle savedRecord);
};
