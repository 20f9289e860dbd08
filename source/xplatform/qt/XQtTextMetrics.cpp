// Measures of the port's fonts for the text engine, through QFontMetricsF
// once per font.
#include "XQtTextMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>

#include "UString.h"
#include "XGraphics.h"
#include "XQtPort.h"

const XTextFontMeasures* XQtTextMetrics::Measure(SInt16 font, SInt16 size, SInt16 face) {
    SInt16 systemFamily, systemSize;
    XQtPort::GetSystemFont(&systemFamily, &systemSize);
    SInt16 drawn = font == 0 ? systemFamily : font;
    // The family names the port knows; every other number is DejaVu Sans.
    SInt16 family = drawn == 2 ? 2 : drawn == 4 ? 4 : 0;
    int pixels = std::max<int>(size == 0 ? systemSize : size, 1);
    UInt32 key = (UInt32(family) << 24) | (UInt32(face & (bold | italic)) << 16) | UInt32(std::min(pixels, 0xFFFF));
    // The engine asks for the same style run after run.
    if (key == itsLastKey) return itsLast;
    auto& slot = itsCache[key];
    if (!slot) {
        // The same font as XQtPort draws with.
        QFont f(family == 2 ? "DejaVu Serif" : family == 4 ? "DejaVu Sans Mono" : "DejaVu Sans");
        f.setPixelSize(pixels);
        f.setBold(face & bold);
        f.setItalic(face & italic);
        f.setKerning(false);
        f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
        f.setHintingPreference(QFont::PreferFullHinting);
        QFontMetrics m(f);
        auto measures = std::make_unique<XTextFontMeasures>();
        measures->ascent = SInt16(m.ascent());
        measures->descent = SInt16(m.descent());
        measures->leading = SInt16(std::max(0, m.leading()));
        for (int c = 32; c < 256; ++c)
            measures->widths[c] = SInt16(m.horizontalAdvance(QChar(UString::MacRomanToUnicode(UInt8(c)))));
        measures->widths[9] = measures->widths[32];
        slot = std::move(measures);
    }
    itsLastKey = key;
    itsLast = slot.get();
    return itsLast;
}

XQtTextMetrics* XQtTextMetrics::Shared() {
    static XQtTextMetrics shared;
    return &shared;
}
