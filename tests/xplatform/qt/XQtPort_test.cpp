#include "XQtPort.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "support/QtTestInput.h"

namespace {

const RGBColor kBlackColor = {0, 0, 0};
const RGBColor kRedColor = {0xFFFF, 0, 0};
const RGBColor kWhiteColor = {0xFFFF, 0xFFFF, 0xFFFF};
const Pattern kGrayPattern = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// The sheet of drawing the golden picture holds.
void DrawSheet(XQtPort& port) {
    // An XOR line across a black bar: black under white, white under black.
    Rect bar = {10, 10, 30, 110};
    port.PaintRect(&bar);
    port.PenMode(patXor);
    port.PenSize(2, 2);
    port.MoveTo(5, 5);
    port.LineTo(115, 35);
    port.PenNormal();
    // Mode 9 (patOr) with a gray pattern in red: the gaps keep white.
    port.RGBForeColor(&kRedColor);
    port.PenPat(&kGrayPattern);
    port.PenMode(patOr);
    Rect patterned = {40, 10, 70, 110};
    port.PaintRect(&patterned);
    port.PenNormal();
    port.RGBForeColor(&kBlackColor);
    // Text, then inverted as a selection is.
    port.TextFont(0);
    port.TextSize(14);
    port.MoveTo(12, 92);
    port.DrawString(tqtest::MakeP("Router \xA5 up").data());
    Rect selection = {78, 10, 98, 90};
    port.InvertRect(&selection);
    // A 16 x 8 one-bit picture, scaled twice.
    static UInt8 bits[16] = {0xFF, 0xFF, 0x81, 0x81, 0xBD, 0xBD, 0xA5, 0xA5,
                             0xA5, 0xA5, 0xBD, 0xBD, 0x81, 0x81, 0xFF, 0xFF};
    BitMap icon = {reinterpret_cast<Ptr>(bits), 2, Rect{0, 0, 8, 16}};
    Rect from = {0, 0, 8, 16};
    Rect to = {105, 10, 121, 42};
    port.CopyBits(&icon, &from, &to, 0);
    // A rectangle painted through an oval clip.
    Rect oval = {105, 60, 145, 120};
    port.ClipOval(&oval);
    Rect all = {100, 50, 150, 130};
    port.PaintRect(&all);
    port.NoClip();
}

QImage ImageOf(const XQtPort& port, const tqtest::TempDir& dir) {
    EXPECT_TRUE(port.WritePNG(dir.File("sheet.png")));
    return QImage(QString::fromStdString(dir.File("sheet.png"))).convertToFormat(QImage::Format_RGB32);
}

TEST(QtPort, TheSheetMatchesItsGoldenPicture) {
    qttest::Source();
    XQtPort port(160, 160);
    DrawSheet(port);
    tqtest::TempDir dir;
    QImage drawn = ImageOf(port, dir);
    std::string golden = std::string(TQ_TEST_DATA_DIR) + "/port_sheet.png";
    if (getenv("TQ_UPDATE_GOLDENS") && std::string(getenv("TQ_UPDATE_GOLDENS")) == "1") {
        ASSERT_TRUE(drawn.save(QString::fromStdString(golden), "PNG"));
        GTEST_SKIP() << "golden written: " << golden;
    }
    QImage expected = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden;
    ASSERT_EQ(drawn.size(), expected.size());
    int different = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) different += drawn.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(different, 0);
}

// What the golden picture shows, checked by pixel, so that a golden
// written from a faulty port cannot hide the fault.
TEST(QtPort, ModesClipsAndInversionDoWhatTheySay) {
    qttest::Source();
    XQtPort port(160, 160);
    DrawSheet(port);
    tqtest::TempDir dir;
    QImage image = ImageOf(port, dir);
    // XOR: white inside the bar on the line, black outside it on the line.
    EXPECT_EQ(image.pixel(6, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(40, 15), qRgb(255, 255, 255));
    // patOr gray: alternate pixels red and white.
    EXPECT_EQ(image.pixel(20, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(21, 50), qRgb(255, 255, 255));
    // Inverted selection: its empty corner is black now.
    EXPECT_EQ(image.pixel(88, 79), qRgb(0, 0, 0));
    // CopyBits: the frame is black, the inside ring white, scaled twice.
    EXPECT_EQ(image.pixel(10, 105), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(12, 108), qRgb(255, 255, 255));
    // Oval clip: the centre is painted, the corners of its box are not.
    EXPECT_EQ(image.pixel(90, 125), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(61, 106), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(129, 149), qRgb(255, 255, 255));
}

TEST(QtPort, ALongOriginIsKeptAsItsRemainderOf8192AndXorTwiceRestores) {
    qttest::Source();
    XQtPort port(40, 40);
    port.SetLongOrigin(8192 * 3 + 10, 8192 + 20);
    EXPECT_EQ(port.GetOrigin().h, 10);
    EXPECT_EQ(port.GetOrigin().v, 20);
    tqtest::TempDir dir;
    QImage before = ImageOf(port, dir);
    port.PenMode(patXor);
    Rect r = {22, 12, 40, 40};
    port.PaintRect(&r);
    QImage once = ImageOf(port, dir);
    // Local (12, 22) is pixel (2, 2).
    EXPECT_EQ(once.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(once.pixel(1, 1), qRgb(255, 255, 255));
    port.PaintRect(&r);
    EXPECT_EQ(ImageOf(port, dir), before);
}

TEST(QtPort, TheHighlightIsThePalettes) {
    qttest::Source();
    RGBColor hilite = XQtPort::GetHilite();
    EXPECT_FALSE(hilite.red == hilite.green && hilite.green == hilite.blue && hilite.red == 0);
}

// Without kerning a text is as wide as its characters one by one, as the
// text engine measures it; with it (the default) pairs such as "AV" close up.
TEST(QtPort, KerningOffAdvancesEachCharacterByItsOwnWidth) {
    qttest::Source();
    XQtPort port(10, 10);
    const unsigned char text[] = "AVAVAVTo";
    int count = 8;
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += port.TextWidth(text + i, 1);
    EXPECT_TRUE(port.GetTextKerning());
    EXPECT_LT(port.TextWidth(text, count), sum);
    port.TextKerning(false);
    EXPECT_EQ(port.TextWidth(text, count), sum);
    port.MoveTo(0, 20);
    port.DrawText(text, count);
    EXPECT_EQ(port.GetPen().h, sum);
}

}  // namespace
