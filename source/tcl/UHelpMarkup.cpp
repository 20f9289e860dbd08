// Reading help-text markup: commands out, style runs and anchors in their
// place.
#include "UHelpMarkup.h"

#include "CAnchorList.h"
#include "SKHandleLock.h"
#include "UTQMLText.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XTextStyleScrap.h"

namespace {

// `start` is an offset into the stripped text, not the marked-up one. The line height is the sum
// of ascent, descent and leading for the style's font, size and face.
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

// Walks the bytes once, copying text down over the commands and noting runs and anchors at output
// offsets. The style carries on from one command to the next. A command cut short at the end is
// dropped, while the text before it stays.
std::vector<XTextStyleRun> UHelpMarkup::StripStyleRuns(Handle text, CAnchorList* anchors, XTextMetrics* metrics) {
    XAssert(text);
    XAssert(metrics);
    std::vector<XTextStyleRun> runs;
    XTextStyle style;
    style.font = 4;
    style.size = 9;
    style.face = 0;
    style.color = UTQMLText::kColors[0];

    const SInt32 textLen = XGetHandleSize(text);
    SInt32 outp = 0;
    {
        SKHandleLock lock(text);
        UInt8* bytes = reinterpret_cast<UInt8*>(*text);
        Boolean inCommand = FALSE;
        // A run is made only when a text byte follows, so several commands in a row yield one run,
        // and commands at the very end yield none.
        Boolean needRun = TRUE;
        SInt32 inp = 0;
        while (inp < textLen) {
            const UInt8 c = bytes[inp];
            if (!inCommand) {
                if (UTQMLText::IsCommandOpener(c)) {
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
            } else if (UTQMLText::IsCommandCloser(c)) {
                inCommand = FALSE;
                ++inp;
            } else if (c == '#') {
                // The four key bytes must lie inside the text: with 10 bytes, a "#" at 5 still
                // fits and one at 6 does not.
                if (textLen - inp <= 4) break;  // the key is cut short
                const UInt32 key = (UInt32(bytes[inp + 1]) << 24) | (UInt32(bytes[inp + 2]) << 16) |
                                   (UInt32(bytes[inp + 3]) << 8) | UInt32(bytes[inp + 4]);
                if (anchors) anchors->AddAnchor(key, outp);
                // The key bytes are stepped over unread, even one that looks like a closer, and
                // also when no anchors are wanted.
                inp += 5;
            } else if (c == '=') {
                SInt32 end = inp + 1;
                while (end < textLen && !UTQMLText::IsCommandCloser(bytes[end])) ++end;
                if (end >= textLen) break;  // the URL is cut short
                if (anchors) {
                    Str255 url;
                    // A Str255 holds 255 bytes after its length byte, so a longer URL is cut
                    // there.
                    const SInt32 n = end - (inp + 1) > 255 ? 255 : end - (inp + 1);
                    url[0] = UInt8(n);
                    XMemCopy(bytes + inp + 1, url + 1, n);
                    anchors->AddAnchor(url, outp);
                }
                inp = end;  // the closing byte ends the command
            } else {
                UTQMLText::ApplyStyleCommand(c, &style.font, &style.size, &style.face, &style.color);
                ++inp;
            }
        }
    }
    // Text without any visible bytes still gets one run, in the style reached by then.
    if (runs.empty()) runs.push_back(MakeHelpMarkupRun(0, style, metrics));
    XAssertText(outp <= textLen, "outp <= textLen");
    // The block above has ended the lock's scope before the handle is resized.
    XThrowIfError(XResizeHandle(text, outp));
    return runs;
}

Handle UHelpMarkup::StripStyleInfo(Handle text, CAnchorList* anchors, XTextMetrics* metrics) {
    // The text is stripped and shrunk in place before the runs are written to the new handle.
    return XTextStyleScrap::WriteHandle(StripStyleRuns(text, anchors, metrics));
}
