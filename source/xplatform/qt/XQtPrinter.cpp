/*
 * Turns page images into a QPrinter job and converts paper settings between CPrinter::Settings and
 * Qt's QPageLayout. The settings are the lasting state: each dialog and each BeginDocument loads
 * them into the printer held in Impl, and an accepted dialog reads them back. That printer is made
 * on first use and then kept, so what the print dialog chose is still in it when the job begins. A
 * job runs BeginDocument, PrintPage for each page, then EndDocument or AbortDocument; the last
 * three do nothing unless begun is set.
 */
#include "XQtPrinter.h"

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "XCanvasWindow.h"
#include "XQtPort.h"

namespace {

// Shared by all printers and read at each dialog and BeginDocument; empty means no PDF
// redirection.
std::string sPDFOutput;

// The paper size goes in unrotated and the orientation flag turns it: 595 x 842 with landscape set
// gives a sheet 842 wide.
QPageLayout LayoutOf(const CPrinter::Settings& s) {
    return QPageLayout(QPageSize(QSizeF(s.paperWidth, s.paperHeight), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch),
                       s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(s.marginLeft, s.marginTop, s.marginRight, s.marginBottom), QPageLayout::Point);
}

// Sizes and margins are rounded to whole points (28.35 becomes 28). A QPageLayout has no place for
// direction, so the caller passes it through.
CPrinter::Settings SettingsOf(const QPageLayout& layout, SInt16 direction) {
    CPrinter::Settings s;
    QSizeF paper = layout.pageSize().size(QPageSize::Point);
    QMarginsF margins = layout.margins(QPageLayout::Point);
    s.paperWidth = SInt16(qRound(paper.width()));
    s.paperHeight = SInt16(qRound(paper.height()));
    s.landscape = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    s.marginTop = SInt16(qRound(margins.top()));
    s.marginLeft = SInt16(qRound(margins.left()));
    s.marginBottom = SInt16(qRound(margins.bottom()));
    s.marginRight = SInt16(qRound(margins.right()));
    s.direction = direction;
    return s;
}

}  // namespace

// The painter is declared after the printer so that it is destroyed first, while its device still
// exists.
struct XQtPrinter::Impl {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    bool begun = false;
    bool pagePrinted = false;
};

XQtPrinter::XQtPrinter() : itsSettings(Defaults()) {}

XQtPrinter::~XQtPrinter() { AbortDocument(); }

Boolean XQtPrinter::CanPrint() { return XCanvasWindow::HasWindowSystem(); }

void XQtPrinter::SetPDFOutput(const char* path) { sPDFOutput = path ? path : ""; }

CPrinter::Settings XQtPrinter::Defaults() {
    // The constructor comes through here, so an object can be made without a window system; no
    // QPrinter is created then.
    if (!CanPrint()) return CPrinter::Settings();
    QPrinter printer;
    return SettingsOf(printer.pageLayout(), CPrinter::kPrintDown);
}

void XQtPrinter::SetSettings(const CPrinter::Settings& settings) { itsSettings = settings; }

// Paper of 595 x 842 with margins of 36 gives a page of (0, 0, 770, 523) and a paper of (-36, -36,
// 806, 559), as top, left, bottom, right.
void XQtPrinter::GetPageRects(const CPrinter::Settings& settings, Rect* paper, Rect* page) {
    QPageLayout layout = LayoutOf(settings);
    QRectF full = layout.fullRect(QPageLayout::Point), paint = layout.paintRect(QPageLayout::Point);
    *page = Rect{0, 0, SInt16(paint.height()), SInt16(paint.width())};
    *paper = Rect{SInt16(-qRound(paint.top())), SInt16(-qRound(paint.left())),
                  SInt16(qRound(full.height() - paint.top())), SInt16(qRound(full.width() - paint.left()))};
}

// ---------------------------------------------------------------------------
// Dialogs

Boolean XQtPrinter::PageSetupDialog() {
    if (!CanPrint()) return FALSE;
    if (!sPDFOutput.empty()) return TRUE;
    if (!itsImpl) itsImpl = std::make_unique<Impl>();
    itsImpl->printer.setPageLayout(LayoutOf(itsSettings));
    QPageSetupDialog dialog(&itsImpl->printer);
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    itsSettings = SettingsOf(itsImpl->printer.pageLayout(), itsSettings.direction);
    return TRUE;
}

// The range is set before any return, so it holds 1 to 32767 even when the answer is FALSE.
Boolean XQtPrinter::PrintDialog(SInt16* first, SInt16* last) {
    *first = 1;
    *last = 32767;
    if (!CanPrint()) return FALSE;
    if (!itsImpl) itsImpl = std::make_unique<Impl>();
    QPrinter& printer = itsImpl->printer;
    printer.setPageLayout(LayoutOf(itsSettings));
    if (!sPDFOutput.empty()) {
        // The printer is reused, so a range from an earlier dialog is cleared.
        printer.setPrintRange(QPrinter::AllPages);
        return TRUE;
    }
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, 9999);
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    // Pages 2 to 5 give 2 and 5; a range left unset has fromPage 0 and keeps the defaults.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        *first = SInt16(printer.fromPage());
        *last = SInt16(printer.toPage());
    }
    // The dialog may have changed the paper or the orientation.
    itsSettings = SettingsOf(printer.pageLayout(), itsSettings.direction);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The job

Boolean XQtPrinter::BeginDocument() {
    if (!CanPrint()) return FALSE;
    if (!itsImpl) itsImpl = std::make_unique<Impl>();
    // A painter that is still active cannot begin again, so a running job is dropped first.
    AbortDocument();
    QPrinter& printer = itsImpl->printer;
    printer.setPageLayout(LayoutOf(itsSettings));
    if (!sPDFOutput.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromUtf8(sPDFOutput.c_str()));
    }
    // Puts the painter's origin at the printable area's corner, so an image drawn at (0, 0) falls
    // inside the margins.
    printer.setFullPage(false);
    itsImpl->pagePrinted = false;
    itsImpl->begun = itsImpl->painter.begin(&printer);
    return itsImpl->begun;
}

void XQtPrinter::PrintPage(const XQtPort& page) {
    if (!itsImpl || !itsImpl->begun) return;
    // begin() has already opened the first sheet, so only later pages ask for one.
    if (itsImpl->pagePrinted) itsImpl->printer.newPage();
    itsImpl->pagePrinted = true;
    QImage image = QImage::fromData(QByteArray::fromStdString(page.EncodePNG()), "PNG");
    QPainter& painter = itsImpl->painter;
    painter.save();
    // Port pixels are points.
    double scale = itsImpl->printer.resolution() / 72.0;
    // At 600 dots per inch the scale is 8.33, and an image 523 pixels wide covers about 4358 dots.
    painter.scale(scale, scale);
    painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
    // The page's text goes over its image unseen, so the printed text can
    // be searched and copied.
    painter.setPen(QColor(0, 0, 0, 0));
    for (const XQtPort::TextRun& run : page.GetTextRuns()) {
        QFont font(QString::fromStdString(run.family));
        // Qt refuses a pixel size of zero or less.
        font.setPixelSize(std::max(run.pixelSize, 1));
        font.setBold(run.bold);
        font.setItalic(run.italic);
        painter.setFont(font);
        painter.drawText(QPointF(run.h, run.v), QString::fromStdString(run.text));
    }
    painter.restore();
}

Boolean XQtPrinter::EndDocument() {
    if (!itsImpl || !itsImpl->begun) return FALSE;
    // Cleared first, so the job counts as over even if end() fails.
    itsImpl->begun = false;
    Boolean ended = itsImpl->painter.end();
    return ended && !HasFailed();
}

void XQtPrinter::AbortDocument() {
    if (!itsImpl || !itsImpl->begun) return;
    // Aborts before end(), which would otherwise complete the job.
    itsImpl->printer.abort();
    itsImpl->painter.end();
    itsImpl->begun = false;
}

Boolean XQtPrinter::HasFailed() const {
    if (!itsImpl) return FALSE;
    QPrinter::PrinterState state = itsImpl->printer.printerState();
    return state == QPrinter::Aborted || state == QPrinter::Error;
}
