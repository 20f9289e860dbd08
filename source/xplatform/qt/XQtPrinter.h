// The window system's printer: Qt's (the system's print service, or a PDF
// file) with Qt's own page set-up and print dialogs, never the desktop's
// native ones. One object is one print session: its settings (paper,
// orientation, margins, in points) and at most one print job.
//
// Pages are laid out at 72 pixels per inch: a page is a port image as
// large as the printable area in points, scaled to the printer's
// resolution as it goes onto the paper.
//
// Without a GUI application nothing can be shown or printed: the dialogs
// answer cancelled and a job does not begin. A test may send every job
// to a PDF file instead (SetPDFOutput): the print dialog is then not
// shown and answers every page, and the page set-up dialog keeps the
// settings as they are and answers accepted.
#pragma once

#include <memory>
#include <string>

#include "CPrinter.h"
#include "XGeometry.h"
#include "XTypes.h"

class XQtPort;

class XQtPrinter {
public:
    XQtPrinter();
    ~XQtPrinter();
    XQtPrinter(const XQtPrinter&) = delete;
    XQtPrinter& operator=(const XQtPrinter&) = delete;

    static Boolean CanPrint();
    // NULL goes back to the dialogs.
    static void SetPDFOutput(const char* path);

    // The print service's defaults (paper from the locale or the printer).
    static CPrinter::Settings Defaults();
    void SetSettings(const CPrinter::Settings& settings);
    const CPrinter::Settings& GetSettings() const { return itsSettings; }
    // The printable area from (0, 0), and the paper around it (its
    // top-left negative by the margins), in points.
    static void GetPageRects(const CPrinter::Settings& settings, Rect* paper, Rect* page);

    // TRUE when the user accepted; the settings are then the dialog's.
    Boolean PageSetupDialog();
    // TRUE when the user asked for the job; the page range chosen, or 1
    // to 32767 for every page.
    Boolean PrintDialog(SInt16* first, SInt16* last);

    // FALSE when the job could not begin.
    Boolean BeginDocument();
    // Each page after the first begins a new sheet.
    void PrintPage(const XQtPort& page);
    // FALSE when the print service failed or the job was aborted.
    Boolean EndDocument();
    // Drops a job that has begun.
    void AbortDocument();
    Boolean HasFailed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> itsImpl;
    CPrinter::Settings itsSettings;
};
