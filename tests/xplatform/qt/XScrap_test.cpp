// The scrap against the clipboard other programs see.
#include "XScrap.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>

#include "support/QtTestInput.h"

namespace {

constexpr ScrapFlavorType kText = FourCC("TEXT");
constexpr ScrapFlavorType kMap = FourCC("TQmp");
constexpr ScrapFlavorType kPicture = FourCC("PICT");

std::string Data(ScrapRef scrap, ScrapFlavorType type) {
    char bytes[64];
    SInt32 count = sizeof bytes;
    if (GetScrapFlavorData(scrap, type, &count, bytes) != 0) return "<none>";
    return std::string(bytes, size_t(count));
}

// Text goes out as UTF-8 with LF line ends and other flavours by their
// own MIME type; a flavour for this program only stays out.
TEST(Scrap, OthersSeeTextAsUTF8AndNoFlavourMeantForThisProgramOnly) {
    qttest::Source();
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    ClearCurrentScrap();
    ASSERT_EQ(PutScrapFlavor(scrap, kText, 0, 9, "caf\x8E\rline"), 0);
    ASSERT_EQ(PutScrapFlavor(scrap, kPicture, 0, 2, "pq"), 0);
    ASSERT_EQ(PutScrapFlavor(scrap, kMap, kScrapFlavorMaskSenderOnly, 2, "mp"), 0);
    const QMimeData* shown = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), "caf\xC3\xA9\nline");
    EXPECT_EQ(shown->data("application/x-topowatcher-scrap-50494354").toStdString(), "pq");
    EXPECT_FALSE(shown->hasFormat("application/x-topowatcher-scrap-54516d70"));
    EXPECT_EQ(Data(scrap, kMap), "mp");
}

// Another program's text arrives as Mac Roman with CR line ends (the
// bullet for what Mac Roman lacks) and flags 0; our own flavours are gone,
// and a put then starts a new scrap.
TEST(Scrap, AnotherProgramsTextArrivesAsMacRoman) {
    qttest::Source();
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    ASSERT_EQ(PutScrapFlavor(scrap, kMap, kScrapFlavorMaskSenderOnly, 2, "mp"), 0);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\r\ny\n\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_EQ(Data(scrap, kText), "x\ry\r\xDB\xA5");
    ScrapFlavorFlags flags = 99;
    ASSERT_EQ(GetScrapFlavorFlags(scrap, kText, &flags), 0);
    EXPECT_EQ(flags, kScrapFlavorMaskNone);
    EXPECT_EQ(Data(scrap, kMap), "<none>");
    ASSERT_EQ(PutScrapFlavor(scrap, kPicture, 0, 2, "pq"), 0);
    SInt32 size;
    EXPECT_EQ(GetScrapFlavorSize(scrap, kText, &size), noTypeErr);
    EXPECT_EQ(Data(scrap, kPicture), "pq");
}

// Pictures are PNG bytes: others see them as image/png, and theirs read
// as 'PICT'. Every change of the clipboard counts, ours and theirs.
TEST(Scrap, PicturesTravelAsPNGAndEveryChangeCounts) {
    qttest::Source();
    ScrapRef scrap;
    GetCurrentScrap(&scrap);
    const UInt32 before = GetScrapChangeCount();
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    ASSERT_EQ(ClearCurrentScrap(), 0);
    ASSERT_EQ(PutScrapFlavor(scrap, kPicture, 0, SInt32(png.size()), png.data()), 0);
    const QMimeData* shown = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->data("image/png").toStdString(), png);
    const UInt32 afterOurs = GetScrapChangeCount();
    EXPECT_GE(afterOurs - before, 2u);

    auto* theirs = new QMimeData;
    theirs->setData("image/png", QByteArray("\x89PNG-theirs"));
    QGuiApplication::clipboard()->setMimeData(theirs);
    EXPECT_EQ(GetScrapChangeCount(), afterOurs + 1);
    EXPECT_EQ(Data(scrap, kPicture), "\x89PNG-theirs");
    EXPECT_EQ(Data(scrap, kText), "<none>");
}

}  // namespace
