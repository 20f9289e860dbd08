// Reading a web request's parameters (the query after "?"), the pictures a
// reply carries and the web dispatcher's status picture names.
#include "CWebStream.h"

#include <gtest/gtest.h>

#include <gd.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "FakeWebStream.h"
#include "UWebURL.h"
#include "TestSupport.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPaletteImage.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Parameters are split at & and then at the first =, so m=a=b gives a=b. The first match wins:
// A=x&a=y gives x. A bare name is found with an empty value, and an empty name matches just a
// parameter with nothing before its =. Decoding turns + into a space and %41 into A, but leaves
// %00 and incomplete or non-hex escapes as they stand.
TEST(CWebStreamTest, ParametersAreFoundByTheirWholeNameInAnyCase) {
    struct Case {
        const char* query;
        const char* name;
        bool unescape;
        bool found;
        std::string value;
    } cases[] = {
        {"xwidth=5&width=7", "width", false, true, "7"},  // xwidth does not begin with width
        {"widthx=5&width=7", "width", false, true, "7"},
        {"a=1+2%41", "a", true, true, "1 2A"},
        {"a=1+2%41", "a", false, true, "1+2%41"},
        {"A=x&a=y", "a", false, true, "x"},
        {"message", "MESSAGE", true, true, ""},
        {"message=", "message", true, true, ""},
        {"m=a=b", "m", false, true, "a=b"},
        {"m=%2B%2b+", "m", true, true, "++ "},
        {"m=%00%4%zz%", "m", true, true, "%00%4%zz%"},
        {"m=%e9", "m", true, true, "\xE9"},
        {"&&m=1&", "m", false, true, "1"},
        {"", "m", true, false, ""},
        {"mm=1&m2=2", "m", true, false, ""},
        {"x=1", "", false, false, ""},
        {"=1", "", false, true, "1"},
    };
    for (const Case& c : cases) {
        Str255 value;
        // The stale length of 9 shows that a failed search empties the value instead of leaving
        // the caller's old one.
        value[0] = 9;
        const bool found = CWebStream::FindParamValue(c.query, MakeP(c.name).data(), value, c.unescape);
        EXPECT_EQ(found, c.found) << c.query << " " << c.name;
        EXPECT_EQ(P(value), c.value) << c.query << " " << c.name;
    }
}

TEST(CWebStreamTest, NamesAreComparedPastANul) {
    Str255 value;
    // The length 11 is given because the constructor would otherwise stop at the first NUL. A
    // comparison that stopped there too would take the first parameter and return 1 instead of 2.
    const std::string query("a\0b=1&a\0c=2", 11);
    const unsigned char name[] = {3, 'A', 0, 'C'};
    EXPECT_TRUE(CWebStream::FindParamValue(query, name, value, FALSE));
    EXPECT_EQ(P(value), "2");
}

TEST(CWebStreamTest, LongValuesAreCutAfterDecoding) {
    std::string query = "m=";
    // 900 encoded characters decode to 300 letters, of which a Str255 holds 255. Cutting before
    // decoding would leave 255 / 3 = 85.
    for (int i = 0; i < 300; ++i) query += "%41";
    Str255 value;
    ASSERT_TRUE(CWebStream::FindParamValue(query, "m"_p, value, TRUE));
    EXPECT_EQ(P(value), std::string(255, 'A'));
}

// The picture is whatever was just drawn into gXGraphics: the same bytes
// its PNG writer makes, or a JPEG of the same pixels; PICT is never made.
TEST(CWebStreamTest, PicturesAreTheCurrentSurfaceAsPngOrJpeg) {
    const RGBColor white = {65535, 65535, 65535}, black = {0, 0, 0}, red = {65535, 0, 0};
    auto fresh = [&](XGraphics& g) {
        g.RGBBackColor(&white);
        g.RGBForeColor(&black);
    };
    // Pixels are palette indexes stored row by row; the colours themselves are in the image's red,
    // green and blue tables.
    auto pixel = [](XGraphics& g, int x, int y) { return g.GetImage()->pixels[y * g.GetImage()->sx + x]; };
    XGraphics small(6, 4);
    fresh(small);
    XGraphics* previous = gXGraphics;
    gXGraphics = &small;
    CHandleStream* png = CHandleStream::OpenOutputStream(nullptr, 4096);
    small.WriteAsPNG(png);
    Handle h = png->GetStreamHandle();
    // The expected bytes are copied because the stream that holds them is released on the next
    // line.
    const std::vector<unsigned char> want(*h, *h + XGetHandleSize(h));
    CObject::ForgetCObject(&png);
    auto* web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    web->WritePictureAsPng(nullptr, 0);
    EXPECT_EQ(web->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: image/png\r\n\r\n");
    h = web->itsBody->GetStreamHandle();
    EXPECT_EQ(std::vector<unsigned char>(*h, *h + XGetHandleSize(h)), want);
    EXPECT_ASSERTION(web->WritePictureAsPict(nullptr), "_IMPOSSIBLE_");
    CObject::ForgetCObject(&web);

    // The same pixels as JPEG: libgd's reader finds the surface's colours
    // (each flat 8 x 8 block of one colour, which JPEG keeps closely).
    XGraphics wide(16, 8);
    fresh(wide);
    const Rect left = {0, 0, 7, 7};
    wide.RGBForeColor(&red);
    wide.PaintRect(&left);
    gXGraphics = &wide;
    web = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    web->WritePictureAsJpeg(nullptr, 0);
    EXPECT_EQ(web->itsHeader, "HTTP/1.1 200 OK\r\nContent-type: image/jpeg\r\n\r\n");
    std::string jpeg = web->Body();
    CObject::ForgetCObject(&web);
    // Put back before the ASSERT checks below, which can leave the test early, so that gXGraphics
    // does not go on pointing at a surface on this stack.
    gXGraphics = previous;
    gdImagePtr decoded = gdImageCreateFromJpegPtr(int(jpeg.size()), jpeg.data());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(gdImageSX(decoded), 16);
    ASSERT_EQ(gdImageSY(decoded), 8);
    const tqgd::gdImage* im = wide.GetImage();
    // Guards the comparison below: had the red square not been painted, a plain white picture
    // would still match itself.
    EXPECT_NE(pixel(wide, 0, 0), pixel(wide, 8, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The surface gives a palette index and the decoded picture a packed colour, so they
            // are compared by channel. The margin of 12 allows for JPEG's loss.
            const int want = pixel(wide, x, y), got = gdImageGetTrueColorPixel(decoded, x, y);
            EXPECT_NEAR(gdTrueColorGetRed(got), im->red[want], 12) << x << "," << y;
            EXPECT_NEAR(gdTrueColorGetGreen(got), im->green[want], 12) << x << "," << y;
            EXPECT_NEAR(gdTrueColorGetBlue(got), im->blue[want], 12) << x << "," << y;
        }
    gdImageDestroy(decoded);
}

TEST(CWebStreamTest, EachStatusLevelHasItsPicture) {
    // The index is the level. Levels 1 to 8 have pictures, the acknowledged one just below its
    // plain form (3 and 4 for a warning); 0 and 9 give an empty name.
    const char* names[] = {"",
                           "!status_unknown.gif",
                           "!status_okay.gif",
                           "!status_warning_ack.gif",
                           "!status_warning.gif",
                           "!status_alarm_ack.gif",
                           "!status_alarm.gif",
                           "!status_down_ack.gif",
                           "!status_down.gif",
                           ""};
    for (SInt16 level = 0; level <= 9; ++level) {
        Str255 name;
        UWebURL::LookupStatusGifName(level, name);
        EXPECT_EQ(P(name), names[level]) << level;
    }
    Str255 name;
    // Checked apart from the loop, since -1 cannot index the table of names.
    UWebURL::LookupStatusGifName(-1, name);
    EXPECT_EQ(P(name), "");
}

}  // namespace
