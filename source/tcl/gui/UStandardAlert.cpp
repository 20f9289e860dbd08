// The GUI's alerts: the message, custom and error alerts show a modal box
// with the texts in force; a recorder (unit tests) takes the alert's place.
// What a string-list alert says (its texts substituted, its buttons) is
// read here for the alert window; questions and dialog windows come with
// the GUI's dialogs and have no body yet, so a GUI program that calls one
// does not link.
#include "UStandardAlert.h"

#include <algorithm>
#include <cstring>

#include <string>

#include "CSwitchboard.h"
#include "UPrintf.h"
#include "UResource.h"
#include "XTextEngine.h"
#include "XQtAlert.h"

namespace {

// The four texts one after another, blank-separated, cut at 255.
void JoinTexts(unsigned char* message) {
    message[0] = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char* text = UStandardAlert::GetAlertString(i);
        if (text[0] == 0) continue;
        if (message[0] > 0 && message[0] < 255) message[++message[0]] = ' ';
        size_t n = std::min<size_t>(text[0], 255 - message[0]);
        memcpy(message + 1 + message[0], text + 1, n);
        message[0] = UInt8(message[0] + n);
    }
}

// Sets one of the four texts and keeps the others.
void SetOneAlertText(int index, SInt32 number) {
    Str255 texts[4];
    for (int i = 0; i < 4; ++i) memcpy(texts[i], UStandardAlert::GetAlertString(i), 256);
    texts[index][0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, texts[index], "%ld", number);
    UStandardAlert::SetAlertStrings(texts[0], texts[1], texts[2], texts[3]);
}

// The box runs Qt's loop, not the framework's: polling must not stop for
// as long as it waits for an answer.
SInt16 Show(SInt16 kind, const unsigned char* message) {
    SKIdleAllowed idle;
    return XQtAlert::Run(kind, message, {});
}

}  // namespace

SInt16 UStandardAlert::MessageAlert(SInt16, SInt16 alertNumber) {
    if (Recorded(alertNumber)) return 1;
    Str255 message;
    JoinTexts(message);
    return Show(1, message);
}

void UStandardAlert::CustomAlert(SInt16 kind) {
    if (Recorded(0)) return;
    Show(kind, GetAlertString(0));
}

void UStandardAlert::ErrorAlert(SInt32 code) {
    if (RecordedError(code)) return;
    Str255 message;
    message[0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, message, "An error occurred (error code %ld).", code);
    Show(0, message);
}

void UStandardAlert::SetAlertString0(SInt32 number) { SetOneAlertText(0, number); }
void UStandardAlert::SetAlertString2(SInt32 number) { SetOneAlertText(2, number); }

// ---------------------------------------------------------------------------
// What an alert says

void UStandardAlert::ConvertParamString(const unsigned char* orig, unsigned char* out) {
    XAssert(orig);
    XAssert(out);
    std::string text(reinterpret_cast<const char*>(orig + 1), orig[0]);
    for (int k = 0; k < 4; ++k) {
        const char marker[3] = {'^', char('0' + k), 0};
        const unsigned char* value = GetAlertString(k);
        const std::string with(reinterpret_cast<const char*>(value + 1), value[0]);
        // Each pass goes on after what it put in, so a text holding its
        // own marker is put in once.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
            text.replace(at, 2, with);
    }
    const size_t n = text.size() < 255 ? text.size() : 255;
    out[0] = UInt8(n);
    memcpy(out + 1, text.data(), n);
}

void UStandardAlert::GetAlertText(SInt16 listId, AlertText* text) {
    static const unsigned char* const kStandardTitles[3] = {"OK"_p, "Cancel"_p, "Other"_p};
    memset(text, 0, sizeof *text);
    Str255 raw;
    if (listId <= 0) {
        memcpy(raw, GetAlertString(0), 256);
        ConvertParamString(raw, text->message);
        memcpy(text->titles[0], kStandardTitles[0], 3);
        text->defaultButton = 1;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        Str255& title = text->titles[i];
        UResource::GetIndString(title, listId, SInt16(3 + i));
        if (title[0] > 0 && title[title[0]] == '*') {
            text->defaultButton = SInt16(i + 1);
            --title[0];
        } else if (title[0] > 0 && title[title[0]] == '~') {
            text->cancelButton = SInt16(i + 1);
            --title[0];
        }
        if (title[0] > 0 && title[1] == '-') memcpy(title, kStandardTitles[i], size_t(kStandardTitles[i][0]) + 1);
    }
    if (text->titles[0][0] == 0 && text->titles[1][0] == 0 && text->titles[2][0] == 0) {
        memcpy(text->titles[0], kStandardTitles[0], 3);
        text->defaultButton = 1;
    }
    UResource::GetIndString(raw, listId, 1);
    unsigned char* inMesg = raw;
    XAssert(inMesg[0] > 0);
    ConvertParamString(raw, text->message);
    UResource::GetIndString(raw, listId, 2);
    ConvertParamString(raw, text->explanation);
}

// ---------------------------------------------------------------------------
// Wrapping for the alert window

SInt16 UStandardAlert::CountLinesOfTextWrapped(const unsigned char* str, SInt16 width, SInt16* maxLineWidth,
                                               const XTextFontMeasures& measures) {
    XAssert(str);
    XAssert(width > 0);
    const SInt32 length = str[0];
    SInt32 widest = 0;
    SInt16 lines = 0;
    SInt32 start = 1;
    do {
        ++lines;
        // The first character whose right edge reaches the width; the
        // whole rest is measured, so a long text of narrow characters is
        // not taken for one line.
        SInt32 edge = 0, at = start;
        for (; at <= length; ++at) {
            if (edge + measures.widths[str[at]] >= width) break;
            edge += measures.widths[str[at]];
        }
        if (at > length) {
            widest = edge > widest ? edge : widest;
            break;
        }
        SInt32 end = at, next = at;
        SInt32 blank = at;
        while (blank > start && str[blank] != ' ') --blank;
        if (str[blank] == ' ' && blank >= start) {
            end = blank;
            while (end > start && str[end - 1] == ' ') --end;
            next = blank;
            while (next <= length && str[next] == ' ') ++next;
        }
        // A character wider than the whole width still takes a line.
        if (next == start) end = next = start + 1;
        SInt32 lineWidth = 0;
        for (SInt32 i = start; i < end; ++i) lineWidth += measures.widths[str[i]];
        widest = lineWidth > widest ? lineWidth : widest;
        start = next;
    } while (start <= length);
    if (maxLineWidth) *maxLineWidth = SInt16(widest > 32767 ? 32767 : widest);
    return lines;
}

SInt16 UStandardAlert::CalcHeightOfTextWrapped(const unsigned char* str, SInt16 width, SInt16 font, SInt16 size,
                                               XTextMetrics* metrics) {
    const XTextFontMeasures& m = *metrics->Measure(font, size, 0);
    const SInt16 lineCount = CountLinesOfTextWrapped(str, width, nullptr, m);
    XAssert(lineCount >= 1);
    return SInt16(lineCount * (m.ascent + m.descent + m.leading) - m.leading);
}
