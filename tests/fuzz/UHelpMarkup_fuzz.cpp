// libFuzzer entry point for the help-text markup reader.
//
// The input is a marked-up text as a device could send it. A finding is
// any sanitizer report, an assertion or exception reaching out of the
// reader, or a result that breaks what holds for any input: the visible
// text no longer than the input and free of command openers, the runs
// starting at 0 and rising, each inside the visible text (or the one run
// of an empty text), every anchor inside the visible text, every URL
// anchor whose index the list holds naming its URL, and the written style form reading back, through
// the style form's own reader, as the same runs.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CAnchorList.h"
#include "CStringArray.h"
#include "FuzzSupport.h"
#include "UHelpMarkup.h"
#include "UTQMLText.h"
#include "XMemory.h"
#include "XTextStyleScrap.h"

namespace {

using tqfuzz::Finding;

// Widths and heights that differ by size, so the runs' measures do too.
class HelpMarkupFuzzMetrics : public XTextMetrics {
public:
    const XTextFontMeasures* Measure(SInt16, SInt16 size, SInt16) override {
        itsMeasures.ascent = size;
        itsMeasures.descent = SInt16(size / 4);
        itsMeasures.leading = 1;
        return &itsMeasures;
    }

private:
    XTextFontMeasures itsMeasures;
};

void CheckHelpMarkup(const uint8_t* data, size_t size) {
    HelpMarkupFuzzMetrics metrics;
    Handle text = XNewHandle(data, SInt32(size));
    Handle copy = XNewHandle(data, SInt32(size));
    CAnchorList* anchors = New<CAnchorList>(&CAnchorList::IAnchorList);
    std::vector<XTextStyleRun> runs = UHelpMarkup::StripStyleRuns(text, anchors, &metrics);
    const SInt32 length = XGetHandleSize(text);
    if (length > SInt32(size)) Finding("the visible text grew");
    for (SInt32 i = 0; i < length; ++i)
        if (UTQMLText::IsCommandOpener(UInt8((*text)[i]))) Finding("a command opener stayed in the text");
    if (runs.empty() || runs[0].start != 0) Finding("the runs do not start at 0");
    for (size_t i = 1; i < runs.size(); ++i)
        if (runs[i].start <= runs[i - 1].start || runs[i].start >= length) Finding("a run out of order or place");
    for (SInt32 i = 1; i <= anchors->GetNumItems(); ++i) {
        CAnchorList::AnchorItem item;
        anchors->GetArrayItem(&item, i);
        if (item.start < 0 || item.start > length) Finding("an anchor outside the text");
        // A "#" key may look like a URL key too; only an index the list
        // holds names a URL.
        const SInt32 index = SInt32(item.key & CAnchorList::kURLIndexMask);
        Str255 url;
        if (CAnchorList::IsURLKey(item.key) && anchors->LookupKey(item.start) == item.key && index >= 1 &&
            index <= anchors->GetURLs()->GetNumItems() && !anchors->LookupURL(item.start, url))
            Finding("a URL anchor without its URL");
    }

    // The style form of the same input reads back as the same runs.
    Handle scrap = UHelpMarkup::StripStyleInfo(copy, nullptr, &metrics);
    std::vector<XTextStyleRun> back;
    if (length > 0) {
        if (!XTextStyleScrap::Read(*scrap, XGetHandleSize(scrap), length, &back))
            Finding("the style form was refused by its reader");
        if (back.size() != runs.size()) Finding("the style form lost runs");
        for (size_t i = 0; i < runs.size(); ++i)
            if (back[i].start != runs[i].start || !(back[i].style == runs[i].style) ||
                back[i].lineHeight != runs[i].lineHeight || back[i].ascent != runs[i].ascent)
                Finding("the style form changed a run");
    }
    XDisposeHandle(scrap);
    XDisposeHandle(copy);
    anchors->Dispose();
    XDisposeHandle(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UHelpMarkup_fuzz", true);
    // Markup longer than a text pane holds is not worth the time.
    if (size > 70000) return 0;
    try {
        CheckHelpMarkup(data, size);
    } catch (...) {
        Finding("an exception left the reader");
    }
    return 0;
}
