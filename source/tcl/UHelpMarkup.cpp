// Reading help-text markup: commands out, style runs and anchors in their
// place.
#include "UHelpMarkup.h"

#include "CAnchorList.h"
#include "SKHandleLock.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextStyleScrap.h"

const SInt16 UHelpMarkup::cSizeTable[5] = {9, 12, 18, 24, 36};

namespace {

constexpr SInt32 kHelpMarkupSizeCount = SInt32(sizeof UHelpMarkup::cSizeTable / sizeof UHelpMarkup::cSizeTable[0]);

// The colours of "0" to "5".
constexpr RGBColor kHelpMarkupColors[6] = {
    {0, 0, 0}, {65535, 0, 0}, {0, 0, 65535}, {20480, 20480, 20480}, {16384, 16384, 61166}, {4096, 32768, 4096},
};

// The position of size in the table; sizes come only from the table.
SInt32 HelpMarkupSizeIndex(SInt16 size) {
    for (SInt32 i = 0; i < kHelpMarkupSizeCount; ++i)
        if (UHelpMarkup::cSizeTable[i] == size) return i;
    return 0;
}

// One order of a command that changes the style; the bytes that mean
// nothing change nothing.
void ApplyHelpMarkupOrder(XTextStyle* style, UInt8 c) {
    switch (c) {
        case '+': {
            SInt32 i = HelpMarkupSizeIndex(style->size);
            if (i + 1 < kHelpMarkupSizeCount) style->size = UHelpMarkup::cSizeTable[i + 1];
            break;
        }
        case '-': {
            SInt32 i = HelpMarkupSizeIndex(style->size);
            if (i > 0) style->size = UHelpMarkup::cSizeTable[i - 1];
            break;
        }
        case '0': case '1': case '2': case '3': case '4': case '5':
            style->color = kHelpMarkupColors[c - '0'];
            break;
        case 'B': case 'b': style->face |= bold; break;
        case 'I': case 'i': style->face |= italic; break;
        case 'U': case 'u': style->face |= underline; break;
        case 'P': case 'p': style->face = 0; break;
        case 'G': case 'g':
            style->font = 3;
            style->size = 9;
            break;
        case 'M': case 'm':
            style->font = 4;
            style->size = 9;
            break;
        default: break;
    }
}

XTextStyleRun MakeHelpMarkupRun(SInt32 start, const XTextStyle& style, XTextMetrics* metrics) {
    XTextStyleRun run;
    run.start = start;
    run.style = style;
    const XTextFontMeasures* m = metrics->Measure(style.font, style.size, style.face);
    run.lineHeight = SInt16(m->ascent + m->descent + m->leading);
    run.ascent = m->ascent;
    return run;
}

}  // namespace

std::vector<XTextStyleRun> UHelpMarkup::StripStyleRuns(Handle text, CAnchorList* anchors, XTextMetrics* metrics) {
    XAssert(text);
    XAssert(metrics);
    std::vector<XTextStyleRun> runs;
    XTextStyle style;
    style.font = 4;
    style.size = 9;
    style.face = 0;
    style.color = kHelpMarkupColors[0];

    const SInt32 textLen = XGetHandleSize(text);
    SInt32 outp = 0;
    {
        SKHandleLock lock(text);
        UInt8* bytes = reinterpret_cast<UInt8*>(*text);
        Boolean inCommand = FALSE;
        Boolean needRun = TRUE;
        SInt32 inp = 0;
        while (inp < textLen) {
            const UInt8 c = bytes[inp];
            if (!inCommand) {
                if (IsCommandStart(c)) {
                    inCommand = TRUE;
                    needRun = TRUE;
                } else {
                    if (needRun) {
                        runs.push_back(MakeHelpMarkupRun(outp, style, metrics));
                        needRun = FALSE;
                    }
                    // Output never passes input: the text compacts in place.
                    bytes[outp++] = c;
                }
                ++inp;
            } else if (IsCommandEnd(c)) {
                inCommand = FALSE;
                ++inp;
            } else if (c == '#') {
                if (textLen - inp <= 4) break;  // the key is cut short
                const UInt32 key = (UInt32(bytes[inp + 1]) << 24) | (UInt32(bytes[inp + 2]) << 16) |
                                   (UInt32(bytes[inp + 3]) << 8) | UInt32(bytes[inp + 4]);
                if (anchors) anchors->AddAnchor(key, outp);
                inp += 5;
            } else if (c == '=') {
                SInt32 end = inp + 1;
                while (end < textLen && !IsCommandEnd(bytes[end])) ++end;
                if (end >= textLen) break;  // the URL is cut short
                if (anchors) {
                    Str255 url;
                    const SInt32 n = end - (inp + 1) > 255 ? 255 : end - (inp + 1);
                    url[0] = UInt8(n);
                    XMemCopy(bytes + inp + 1, url + 1, n);
                    anchors->AddAnchor(url, outp);
                }
                inp = end;  // the closing byte ends the command
            } else {
                ApplyHelpMarkupOrder(&style, c);
                ++inp;
            }
        }
    }
    if (runs.empty()) runs.push_back(MakeHelpMarkupRun(0, style, metrics));
    XAssertText(outp <= textLen, "outp <= textLen");
    XThrowIfError(XResizeHandle(text, outp));
    return runs;
}

Handle UHelpMarkup::StripStyleInfo(Handle text, CAnchorList* anchors, XTextMetrics* metrics) {
    return XTextStyleScrap::WriteHandle(StripStyleRuns(text, anchors, metrics));
}
