/*
 * Shows the line count and size of one event log in a small label and keeps both figures current.
 * UpdateEventLog is the one path by which they change: it moves the dependency to the given array,
 * copies the array's counts and asks for a redraw. ProviderChanged calls it again with the same
 * array when lines are inserted or the index is rebuilt. Drawing and InspectedName read the copied
 * counts, so neither touches the array.
 */
#include "CEventLogPlacard.h"

#include <algorithm>
#include <cstdio>

#include "CArray.h"
#include "CEventLogArray.h"
#include "CScrollPane.h"
#include "SKSetTextFont.h"
#include "XGraphics.h"

namespace {
constexpr SInt16 kLogPlacardFont = 3, kLogPlacardSize = 9, kLogPlacardInset = 4;

// Needs a current gXGraphics, which DrawLabel checks first. v is the baseline, not the top of the
// text.
void DrawPlacardText(const std::string& text, SInt16 h, SInt16 v) {
    gXGraphics->MoveTo(h, v);
    gXGraphics->DrawText(text.data(), 0, SInt16(text.size()));
}
}  // namespace

void CEventLogPlacard::IEventLogPlacard(CScrollPane* scrollPane, CBureaucrat* supervisor) {
    IPlacard(scrollPane, supervisor, kPlacardWidth, kPlacardHeight);
    itsArray = nullptr;
    itsLineCount = itsByteCount = 0;
}

void CEventLogPlacard::UpdateEventLog(CEventLogArray* array) {
    // The old list may have gone with the log's old file (a new day's
    // file): it is let go of only while it is still a provider, and the
    // list handed over is depended upon unless it already is (a new list
    // may stand where the old one stood).
    if (itsArray != array && itsArray && IsProvider(itsArray)) CancelDependency(itsArray);
    itsArray = array;
    // On a refresh from ProviderChanged the array is already a provider, so no second dependency
    // is made.
    if (itsArray && !IsProvider(itsArray)) DependUpon(itsArray);
    itsLineCount = array ? array->GetLineCount() : 0;
    itsByteCount = array ? array->GetByteCount() : 0;
    Refresh();
}

void CEventLogPlacard::ClearEventLog() { UpdateEventLog(nullptr); }

std::string CEventLogPlacard::LinesText(SInt32 lines) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld lines", long(lines));
    return text;
}

// The count is read as unsigned, so one past 2147483647, negative as SInt32, still gives a
// positive size. 655360 bytes give "640K". 1572864 bytes are 1536 kilobytes: 1536 / 1024 is 1 and
// 512 * 10 / 1024 is 5, hence "1.5M".
std::string CEventLogPlacard::SizeText(SInt32 bytes) {
    char text[32];
    const long kilobytes = long(UInt32(bytes) / 1024);
    if (kilobytes <= 1023)
        std::snprintf(text, sizeof text, "%ldK", kilobytes);
    else
        std::snprintf(text, sizeof text, "%ld.%ldM", kilobytes / 1024, (kilobytes % 1024) * 10 / 1024);
    return text;
}

void CEventLogPlacard::DrawLabel(const Rect* rect) {
    if (!gXGraphics) return;
    SKSetTextFont font(kLogPlacardFont);
    SKSetTextSize fontSize(kLogPlacardSize);
    SKSetTextFace face(0);
    const SInt16 baseline = SInt16(rect->top + gXGraphics->GetFontAscent() + 2);
    DrawPlacardText(LinesText(itsLineCount), SInt16(rect->left + kLogPlacardInset), baseline);
    const std::string bytes = SizeText(itsByteCount);
    // GetStringWidth takes a Pascal string, so the text is copied behind a length byte. SizeText
    // yields at most 31 characters, which fit. The width is needed to end the text 4 pixels before
    // the right edge.
    Str255 measured = {UInt8(bytes.size())};
    std::copy(bytes.begin(), bytes.end(), measured + 1);
    DrawPlacardText(bytes, SInt16(rect->right - kLogPlacardInset - gXGraphics->GetStringWidth(measured)), baseline);
}

void CEventLogPlacard::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsArray && itsArray) {
        // Other reasons from the followed array end here without a redraw and are not passed to
        // CPlacard.
        if (reason == kArrayItemInserted || reason == CEventLogArray::kLogArrayRebuilt) UpdateEventLog(itsArray);
        return;
    }
    CPlacard::ProviderChanged(provider, reason, info);
}

std::string CEventLogPlacard::InspectedName() { return LinesText(itsLineCount) + " " + SizeText(itsByteCount); }
