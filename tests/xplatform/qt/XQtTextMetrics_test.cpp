// The GUI's font measures for the text engine, against the port that
// draws the text: every byte as wide as the port measures it, the same
// heights, and engine text drawn where the engine says it is.
#include "XQtTextMetrics.h"

#include <gtest/gtest.h>

#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "XGraphics.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XTextEngine.h"
#include "support/QtTestInput.h"

namespace {

TEST(QtTextMetrics, EveryByteMeasuresAsThePortDrawsIt) {
    qttest::Source();
    XQtTextMetrics metrics;
    XQtPort port(10, 10);
    for (SInt16 family : {0, 2, 4}) {
        for (SInt16 size : {9, 12, 24}) {
            for (SInt16 face : {SInt16(0), SInt16(bold), SInt16(bold | italic)}) {
                port.TextFont(family);
                port.TextSize(size);
                port.TextFace(face);
                const XTextFontMeasures* m = metrics.Measure(family, size, face);
                EXPECT_EQ(m->ascent, port.GetAscent());
                EXPECT_EQ(m->descent, port.GetDescent());
                EXPECT_EQ(m->leading, port.GetLeading());
                for (int c = 32; c < 256; ++c) {
                    unsigned char b = UInt8(c);
                    ASSERT_EQ(m->widths[c], port.TextWidth(&b, 1))
                        << "byte " << c << " family " << family << " size " << size << " face " << face;
                }
                EXPECT_EQ(m->widths[13], 0);
                EXPECT_EQ(m->widths[9], m->widths[32]);
            }
        }
    }
}

TEST(QtTextMetrics, KeepsEachFontsMeasures) {
    qttest::Source();
    XQtTextMetrics metrics;
    const XTextFontMeasures* plain = metrics.Measure(0, 12, 0);
    const XTextFontMeasures* big = metrics.Measure(0, 24, 0);
    EXPECT_NE(plain, big);
    EXPECT_GT(big->ascent, plain->ascent);
    EXPECT_EQ(metrics.Measure(0, 12, 0), plain);
    // Underline and the faces the port does not draw change no measure.
    EXPECT_EQ(metrics.Measure(0, 12, underline | outline), plain);
    EXPECT_NE(metrics.Measure(0, 12, bold), plain);
    // Families 1 and 3 are family 0's.
    EXPECT_EQ(metrics.Measure(1, 12, 0), plain);
    EXPECT_EQ(metrics.Measure(3, 12, 0), plain);
}

// The darkest column of ink in rows top..bottom, scanning from the right.
int RightmostInk(XQtPort* port, int top, int bottom) {
    for (int x = port->GetWidth() - 1; x >= 0; --x)
        for (int y = top; y < bottom; ++y) {
            RGBColor c;
            port->GetCPixel(SInt16(x), SInt16(y), &c);
            if (c.red < 0x8000) return x;
        }
    return -1;
}

TEST(QtTextMetrics, EngineTextIsDrawnWhereTheEngineMeasuresIt) {
    qttest::Source();
    const char* lines[] = {"AVAVAVAVAVAV", "To WAVE Tomato", "caf\x8E na\x9Cve Wyoming", "mmmmmmmmmmmmmmmmmm iiiii"};
    for (const char* text : lines) {
        for (SInt16 face : {SInt16(0), SInt16(bold), SInt16(italic)}) {
            XGraphics g(400, 40);
            XQtPort* port = XQtGraphics::PortOf(&g);
            RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
            g.RGBBackColor(&white);
            Rect all = {0, 0, 40, 400};
            g.EraseRect(&all);
            LongRect dest = {0, 0, 40, 400};
            XTextStyle style;
            style.face = face;
            XTextEngine e(XQtTextMetrics::Shared(), &dest, &dest, &style, FALSE);
            SInt32 len = SInt32(strlen(text));
            e.SetText(text, len);
            e.Draw(&g, &dest);
            LongPt end;
            e.GetPoint(len, &end);
            int ink = RightmostInk(port, 0, 40);
            // The last glyph's ink ends inside its advance, a pixel or two
            // short of it (italic leans a little past it).
            EXPECT_LE(ink, end.h + (face == italic ? 2 : 0)) << text << " face " << face;
            EXPECT_GE(ink, end.h - 3) << text << " face " << face;
        }
    }
}

// Selection and caret on the GUI's surface, by sampled pixels: the top row
// of a line holds no ink of lower-case letters, so it shows what lies
// behind them.
TEST(QtTextMetrics, EngineSelectionAndCaretShowOnTheGUISurface) {
    qttest::Source();
    XGraphics g(200, 40);
    XQtPort* port = XQtGraphics::PortOf(&g);
    RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    LongRect dest = {0, 0, 40, 200};
    XTextStyle style;
    XTextEngine e(XQtTextMetrics::Shared(), &dest, &dest, &style, FALSE);
    e.SetText("abc def", 7);
    e.Activate();
    auto drawn = [&](SInt16 h) {
        g.RGBBackColor(&white);
        Rect all = {0, 0, 40, 200};
        g.EraseRect(&all);
        e.Draw(&g, &dest);
        RGBColor c;
        port->GetCPixel(h, 0, &c);
        return c;
    };
    LongPt b, d;
    e.GetPoint(1, &b);
    e.GetPoint(4, &d);
    e.SetSelection(1, 3);
    RGBColor c = drawn(SInt16(b.h + 1));
    EXPECT_FALSE(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);  // highlighted
    c = drawn(SInt16(d.h + 1));
    EXPECT_TRUE(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);  // "d" is not selected

    e.SetSelection(4, 4);
    ASSERT_TRUE(e.IsCaretOn());
    c = drawn(SInt16(d.h - 1));
    EXPECT_TRUE(c.red == 0 && c.green == 0 && c.blue == 0);
    ASSERT_TRUE(e.Idle());  // the blink turns it off
    c = drawn(SInt16(d.h - 1));
    EXPECT_TRUE(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
}

// Qt's own line breaking of the same text, in the same font and width, is
// the oracle for the engine's: spaces hang at a line's end, a word longer
// than the line breaks where it stops fitting, CR forces a break.
TEST(QtTextMetrics, EngineLinesBreakWhereQtTextLayoutBreaksThem) {
    qttest::Source();
    std::string text;
    const char* words[] = {"network", "a", "monitor", "Tomato", "AVAWAVA", "polls", "each", "device", "up",
                           "interfacesandrouterswithoutanyspaceatall", "status", "WWWW", "il"};
    for (int i = 0; i < 700; ++i) {
        text += words[(i * 7 + i / 13) % 13];
        text += (i % 97 == 96) ? "\r" : (i % 11 == 5) ? "  " : " ";
    }
    QString q = QString::fromLatin1(text.data(), qsizetype(text.size()));
    q.replace(QChar('\r'), QChar::LineSeparator);
    for (SInt16 face : {SInt16(0), SInt16(bold)}) {
        for (int width : {500, 173, 60}) {
            QFont f("DejaVu Sans");
            f.setPixelSize(12);
            f.setBold(face & bold);
            f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
            f.setHintingPreference(QFont::PreferFullHinting);
            f.setKerning(false);
            QTextLayout layout(q, f);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            std::vector<SInt32> qtStarts;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                qtStarts.push_back(SInt32(line.textStart()));
            }
            layout.endLayout();

            LongRect dest = {0, 0, 1000, width};
            XTextStyle style;
            style.face = face;
            XTextEngine e(XQtTextMetrics::Shared(), &dest, &dest, &style, FALSE);
            e.SetText(text.data(), SInt32(text.size()));
            std::vector<SInt32> starts;
            for (SInt32 l = 0; l < e.GetLineCount(); ++l) starts.push_back(e.GetLineStart(l));
            ASSERT_GT(qtStarts.size(), 20u);
            EXPECT_EQ(starts, qtStarts) << "width " << width << " face " << face;
        }
    }
}

}  // namespace
