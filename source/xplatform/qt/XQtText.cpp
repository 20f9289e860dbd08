/*
 * Carries plain text across the system's edge one character at a time, swapping line ends and
 * mapping the rest through UString.
 */
#include "XQtText.h"

#include <QList>

#include "UString.h"

QString XSystemTextOf(const std::string& macRoman) {
    QString text;
    for (unsigned char c : macRoman) text.append(c == '\r' ? QChar('\n') : QChar(UString::MacRomanToUnicode(c)));
    return text;
}

std::string XMacRomanTextOf(const QString& text) {
    std::string bytes;
    // Whole code points, so that a character above 0xFFFF becomes one bullet, not one byte for
    // each surrogate.
    QList<uint> points = text.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        uint u = points[i];
        if (u == '\r' && i + 1 < points.size() && points[i + 1] == '\n') continue;  // CR LF: one line end
        bytes.push_back(char(u == '\n' ? '\r' : u > 0xFFFF ? 0xA5 : UString::UnicodeToMacRoman(UInt16(u))));
    }
    return bytes;
}
