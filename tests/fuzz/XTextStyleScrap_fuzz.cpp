// libFuzzer entry point for the reader of 'styl' style runs, which any
// program can put on the clipboard. Input: a 16-bit text length, then the
// data. Refused data is fine; accepted runs must hold together (rising
// from 0, inside the text, sizes above 0), must write back to the same
// bytes (the filler byte aside), and must apply to a text engine's text,
// whether set on a range or inserted with the text, without a finding.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "XTextEngine.h"
#include "XTextStyleScrap.h"

namespace {

// Width 1 to 8 by byte, height from the size: enough to wrap and stack.
class StyleScrapFuzzMetrics : public XTextMetrics {
public:
    const XTextFontMeasures* Measure(SInt16, SInt16 size, SInt16) override {
        itsMeasures.ascent = SInt16(size & 0x3F);
        itsMeasures.descent = 2;
        itsMeasures.leading = 1;
        for (int c = 0; c < 256; ++c) itsMeasures.widths[c] = SInt16(1 + (c & 7));
        return &itsMeasures;
    }

private:
    XTextFontMeasures itsMeasures;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XTextStyleScrap_fuzz", true);
    if (size < 2) return 0;
    SInt32 textLength = (data[0] << 8) | data[1];
    textLength %= 2000;
    const UInt8* scrap = data + 2;
    SInt32 scrapSize = SInt32(size - 2);
    std::vector<XTextStyleRun> runs;
    if (!XTextStyleScrap::Read(scrap, scrapSize, textLength, &runs)) {
        if (!runs.empty()) tqfuzz::Finding("refused data changed the runs");
        return 0;
    }
    if (runs.empty() || runs[0].start != 0) tqfuzz::Finding("accepted runs do not start at 0");
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].style.size <= 0) tqfuzz::Finding("accepted a size of 0 or below");
        if (i > 0 && (runs[i].start <= runs[i - 1].start || runs[i].start >= textLength))
            tqfuzz::Finding("accepted starts out of order or past the text");
    }
    std::vector<UInt8> written = XTextStyleScrap::Write(runs);
    std::vector<UInt8> input(scrap, scrap + scrapSize);
    for (size_t at = 2 + 11; at < input.size(); at += XTextStyleScrap::kElementSize) input[at] = 0;
    if (written != input) tqfuzz::Finding("accepted data does not write back the same");

    StyleScrapFuzzMetrics metrics;
    LongRect dest = {0, 0, 1000, 120};
    XTextStyle style;
    std::string text;
    for (SInt32 i = 0; i < textLength; ++i) text += (i % 11 == 10) ? '\r' : (i % 5 == 4) ? ' ' : char('a' + i % 26);
    XTextEngine engine(&metrics, &dest, &dest, &style, TRUE);
    engine.SetText(text.data(), textLength);
    engine.SetStyleRuns(0, textLength, runs);
    std::vector<XTextStyleRun> back = engine.GetStyleRuns(0, textLength);
    if (textLength > 0 && back.size() > runs.size()) tqfuzz::Finding("the engine made runs of its own");
    engine.SetSelection(textLength / 2, textLength / 2);
    engine.InsertWithRuns(text.data(), textLength, runs);
    if (engine.GetLength() != 2 * textLength) tqfuzz::Finding("the insertion lost text");
    SInt32 height = engine.GetHeight(0, 32767);
    if (height < 0) tqfuzz::Finding("negative height");
    return 0;
}
