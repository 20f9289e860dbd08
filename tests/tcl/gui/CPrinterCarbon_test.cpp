// A document printed through the window system's printer into a PDF file,
// read back with poppler's tools (pdfinfo, pdftoppm); the page range a
// document takes; the printer record it keeps.
#include "CPrinterCarbon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDocument.h"
#include "CPanorama.h"
#include "TestSupport.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XQtPrinter.h"
#include "support/PaneWindow.h"

namespace {

// Letter paper with half-inch margins: a printable area of 540 x 720.
constexpr SInt16 kStripWidth = 540, kStripHeight = 720, kMargin = 36;

Handle LetterRecord() {
    CPrinter::Settings letter;
    letter.marginTop = letter.marginLeft = letter.marginBottom = letter.marginRight = kMargin;
    unsigned char record[CPrinter::kRecordSize];
    CPrinter::EncodeRecord(letter, record);
    return XNewHandle(record, CPrinter::kRecordSize);
}

// A picture of horizontal bands, one page high each: red, green, blue,
// then white.
class BandPanorama : public CPanorama {
public:
    void IBandPanorama(CView* enclosure, SInt32 height) {
        IPanorama(enclosure, nullptr, 200, 100, 0, 0, sizingFollowLeft, sizingFollowTop);
        LongRect bounds = {0, 0, height, kStripWidth};
        SetBounds(&bounds);
    }
    void Draw(Rect*) override {
        static const RGBColor kBands[] = {{0xFFFF, 0, 0}, {0, 0xFFFF, 0}, {0, 0, 0xFFFF}};
        for (int i = 0; i < 3; ++i) {
            Rect band = {SInt16(i * kStripHeight), 0, SInt16((i + 1) * kStripHeight), kStripWidth};
            gXGraphics->RGBForeColor(&kBands[i]);
            gXGraphics->PaintRect(&band);
        }
    }

protected:
    ~BandPanorama() override = default;
};

class BandDoc : public CDocument {
public:
    std::vector<SInt16> askedRange;
    std::vector<SInt16> drawn;
    int done = 0;
    void AboutToPrint(SInt16* first, SInt16* last) override {
        askedRange = {*first, *last};
        CDocument::AboutToPrint(first, last);
    }
    void PrintPageOfDoc(SInt16 page) override {
        drawn.push_back(page);
        CDocument::PrintPageOfDoc(page);
    }
    void DonePrinting() override {
        ++done;
        CDocument::DonePrinting();
    }

protected:
    ~BandDoc() override = default;
};

// A document of a band picture of the given height in a window, printing
// into a PDF file of its own.
class PrintedBands : public testing::Test {
protected:
    guitest::PaneWindow panes{220, 120};
    tqtest::TempDir dir;
    std::string pdf = dir.File("bands.pdf");
    BandDoc* doc = nullptr;
    BandPanorama* bands = nullptr;

    void Make(SInt32 height) {
        doc = New<BandDoc>(&BandDoc::IDocument, static_cast<CDirectorOwner*>(nullptr), Boolean(FALSE));
        Handle record = LetterRecord();
        doc->SetPrinterRecord(record);
        XDisposeHandle(record);
        bands = New<BandPanorama>(&BandPanorama::IBandPanorama, static_cast<CView*>(panes.top), height);
        doc->SetPrintablePane(bands);
        XQtPrinter::SetPDFOutput(pdf.c_str());
    }
    void TearDown() override {
        XQtPrinter::SetPDFOutput(nullptr);
        if (doc) doc->Dispose();
    }
    std::string Info() { return tqtest::RunOracle("pdfinfo '" + pdf + "'"); }
    // What pdfinfo says of the page count; -1 when it says nothing.
    int Pages() {
        std::string info = Info();
        size_t at = info.find("\nPages:");
        int pages = -1;
        if (at != std::string::npos) sscanf(info.c_str() + at, "\nPages: %d", &pages);
        return pages;
    }
};

// The colour of pixel (x, y) of a binary PPM.
unsigned PpmPixel(const std::string& ppm, int x, int y) {
    int width = 0, height = 0, maxValue = 0, consumed = 0;
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3) return 0xDEAD;
    size_t at = size_t(consumed) + 1 + 3 * (size_t(y) * size_t(width) + size_t(x));
    if (x >= width || y >= height || at + 3 > ppm.size()) return 0xDEAD;
    auto c = [&](size_t i) { return unsigned(static_cast<unsigned char>(ppm[at + i])); };
    return (c(0) << 16) | (c(1) << 8) | c(2);
}

TEST_F(PrintedBands, ThreePagesOfBandsPrintOneBandAPageTheSecondOnTheSecond) {
    qttest::Source();
    Make(3 * kStripHeight - 20);
    doc->DoCommand(CDocument::cmdPrint);
    // The dialog's "every page" is cut at 9999 before the document cuts it
    // at its page count.
    EXPECT_EQ(doc->askedRange, (std::vector<SInt16>{1, 9999}));
    EXPECT_EQ(doc->drawn, (std::vector<SInt16>{1, 2, 3}));
    EXPECT_EQ(doc->done, 1);
    ASSERT_TRUE(tqtest::PathExists(pdf));
    EXPECT_EQ(Pages(), 3);
    EXPECT_TRUE(tqtest::Has(Info(), "612 x 792 pts")) << Info();

    tqtest::RunOracle("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + pdf + "' '" + dir.File("page2") + "'");
    std::string page = tqtest::ReadFileBytes(dir.File("page2.ppm"));
    struct Sample {
        int x, y;
        unsigned rgb;
    } samples[] = {
        {kMargin / 2, kMargin / 2, 0xFFFFFF},                                   // the margin
        {kMargin + 5, kMargin + 5, 0x00FF00},                                   // the strip's top-left
        {kMargin + kStripWidth - 5, kMargin + kStripHeight - 5, 0x00FF00},      // its bottom-right
        {kMargin + kStripWidth + kMargin / 2, kMargin + 100, 0xFFFFFF},         // right of it
    };
    for (const Sample& s : samples) {
        unsigned got = PpmPixel(page, s.x, s.y);
        // Anything close: the page is scaled onto the sheet.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((s.rgb >> shift) & 0xFF), 24)
                << "at " << s.x << "," << s.y << std::hex << " got " << got;
    }
}

TEST_F(PrintedBands, AReversedRangeIsSwappedAndCutAndATooLongDocumentPrintsNothing) {
    qttest::Source();
    Make(3 * kStripHeight - 20);
    doc->GetPrinter()->PrintPageRange(5, 2);
    EXPECT_EQ(doc->drawn, (std::vector<SInt16>{2, 3}));
    EXPECT_EQ(Pages(), 2);

    // 1000 pages: a cancel, quietly, with nothing drawn.
    doc->Dispose();
    doc = nullptr;
    Make(1000 * kStripHeight);
    EXPECT_XTHROW(doc->PageCount(), CPrinterCarbon::kPrintCancelled);
    tqtest::CapturingDebug debug;
    doc->GetPrinter()->PrintPageRange(1, 5);
    EXPECT_TRUE(doc->drawn.empty());
    EXPECT_EQ(doc->done, 1);
    EXPECT_TRUE(tqtest::Has(debug.itsText, "Printing cancelled (128)")) << debug.itsText;
}

TEST_F(PrintedBands, OnlyARecordOfOursIsTakenAndAcceptedPageSetupClearsThePagination) {
    qttest::Source();
    Make(2 * kStripHeight);
    SInt16 width = 0, height = 0;
    doc->GetPrinter()->GetPageSize(&width, &height, FALSE);
    EXPECT_EQ(width, kStripWidth);
    EXPECT_EQ(height, kStripHeight);
    Handle kept = doc->GetPrinterRecord();
    Handle letter = LetterRecord();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(*kept, size_t(XGetHandleSize(kept))), std::string(*letter, size_t(XGetHandleSize(letter))));
    XDisposeHandle(kept);
    XDisposeHandle(letter);

    // A record another program wrote (a print record of its own): the
    // defaults stay, and nothing is shown.
    const unsigned char foreign[120] = {0x00, 0x03, 0x00, 0x00};
    Handle other = XNewHandle(foreign, sizeof foreign);
    {
        tqtest::CapturingDebug debug;
        doc->SetPrinterRecord(other);
        EXPECT_TRUE(tqtest::Has(debug.itsText, "Printer record of 120 bytes is not ours; ignored.")) << debug.itsText;
    }
    XDisposeHandle(other);
    ASSERT_NE(doc->GetPrinter(), nullptr);
    CPrinter::Settings defaults = XQtPrinter::Defaults();
    doc->GetPrinter()->GetPageSize(&width, &height, FALSE);
    EXPECT_EQ(width, defaults.paperWidth - defaults.marginLeft - defaults.marginRight);

    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_TRUE(doc->GetPrinter()->HavePagination());
    EXPECT_TRUE(doc->GetPrinter()->DoPageSetup());
    EXPECT_FALSE(doc->GetPrinter()->HavePagination());
}

}  // namespace
