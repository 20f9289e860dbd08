// The GUI's alerts: every alert shows in the built-in alert window (dialog
// template 10) with its icon, message, explanation and up to three
// buttons, run in the switchboard's modal loop, so idle goes on while it
// waits. What a string-list alert says (its texts substituted, its
// buttons) is read first; a recorder (unit tests) takes a message alert's
// place, an answerer (tests) any alert's. Plain dialog windows from templates serve code that draws its
// own progress.
#include "UStandardAlert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CButton.h"
#include "CDesktop.h"
#include "CEditText.h"
#include "CPlainDialog.h"
#include "CSwitchboard.h"
#include "UDialogItems.h"
#include "UPrintf.h"
#include "UResource.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XTextEngine.h"

namespace {

// The built-in alert window's template, and its error texts.
constexpr SInt16 kAlertWindowTemplate = 10;
constexpr SInt16 kErrorAlertList = 5000;
// The items after the buttons (1 to 3, by place).
constexpr SInt16 kAlertMessageItem = 4;
constexpr SInt16 kAlertExplanationItem = 5;
constexpr SInt16 kAlertIconItem = 6;

// The four texts one after another, blank-separated, cut at 255.
void JoinAlertTexts(unsigned char* message) {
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

// The alert window's width: its template's (missing: -108, as for any
// alert that cannot be made).
SInt16 AlertWindowWidth() {
    try {
        const UDialogResource::Dialog d = UDialogItems::ReadDialogTemplate(kAlertWindowTemplate);
        return SInt16(d.bounds.right - d.bounds.left);
    } catch (const XPlatform_Exception& e) {
        if (e.code == kErrResNotFound) XThrow(kErrMemFull);
        throw;
    }
}

// Without a running loop and a window system nothing can be asked: the
// answer is what leaves everything as it was, the cancel button, else
// the only button, else none.
SInt16 UnaskedAnswer(const UStandardAlert::AlertText& text) {
    if (text.cancelButton > 0) return text.cancelButton;
    SInt16 buttons = 0, last = 0;
    for (SInt16 i = 0; i < 3; ++i)
        if (text.titles[i][0] > 0) ++buttons, last = SInt16(i + 1);
    return buttons == 1 ? last : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The alerts

SInt16 UStandardAlert::ResourceAlert(SInt16 kind, SInt16 listId) {
    AlertText text;
    if (listId > 0 && UResource::GetIndStringCount(listId) == 0) {
        // A list the program does not hold: its texts are all it has.
        memset(&text, 0, sizeof text);
        JoinAlertTexts(text.message);
        memcpy(text.titles[0], "OK"_p, 3);
        text.defaultButton = 1;
    } else {
        GetAlertText(listId, &text);
    }
    SInt16 item;
    if (Answered(kind, listId, &text, &item)) return item;
    return ShowAlertWindow(kind, text);
}

SInt16 UStandardAlert::MessageAlert(SInt16 kind, SInt16 alertNumber) {
    if (Recorded(alertNumber)) return 1;
    return ResourceAlert(kind, alertNumber);
}

Boolean UStandardAlert::ConfirmAlert(SInt16 kind, SInt16 stringListID) { return ResourceAlert(kind, stringListID) == 1; }

SInt16 UStandardAlert::ChoicesAlert(SInt16 kind, SInt16 stringListID) { return ResourceAlert(kind, stringListID); }

void UStandardAlert::CustomAlert(SInt16 kind) {
    if (Recorded(0)) return;
    ResourceAlert(kind, 0);
}

void UStandardAlert::ErrorAlert(SInt32 code) {
    if (RecordedError(code)) return;
    // The error's own text, else the general one, else none.
    Str255 texts[2];
    texts[0][0] = 0;
    Handle h = UResource::GetResource(FourCC("!Err"), SInt16(code & 0xFFFF));
    if (!h) h = UResource::GetResource(FourCC("!Err"), 0);
    if (h) {
        const SInt32 size = XGetHandleSize(h);
        if (size > 0) {
            const UInt8 length = UInt8(std::min<SInt32>({UInt8((*h)[0]), size - 1, 255}));
            texts[0][0] = length;
            memcpy(texts[0] + 1, *h + 1, length);
        }
    }
    texts[1][0] = 0;
    UPrintf::Format(UPrintf::AppendToPString, texts[1], "%ld", code);
    SetAlertStrings(texts[0], texts[1]);
    ResourceAlert(0, kErrorAlertList);
}

void UStandardAlert::SetAlertString0(SInt32 number) { SetOneAlertText(0, number); }
void UStandardAlert::SetAlertString2(SInt32 number) { SetOneAlertText(2, number); }

// ---------------------------------------------------------------------------
// The built-in alert window

SInt16 UStandardAlert::CalcButtonWidth(const unsigned char* title, SInt16 font, SInt16 size, XTextMetrics* metrics) {
    const XTextFontMeasures& m = *metrics->Measure(font, size, 0);
    SInt32 width = 0;
    for (SInt32 i = 1; i <= title[0]; ++i) width += m.widths[title[i]];
    // The button's ends beside its title.
    width += 2 * kButtonMargin;
    return SInt16(std::min<SInt32>(width, 32767));
}

void UStandardAlert::LayoutAlertWindow(SInt16 kind, const AlertText& text, SInt16 width, XTextMetrics* metrics,
                                       AlertLayout* layout) {
    memset(layout, 0, sizeof *layout);
    if (kind >= 0 && kind <= 2) layout->icon = Rect{10, 20, 42, 52};
    Rect& message = layout->message;
    message.left = kind == 3 ? 15 : 70;
    message.top = 10;
    message.right = SInt16(width - 10);
    const SInt16 textWidth = SInt16(std::max(message.right - message.left - 2, 1));
    message.bottom = SInt16(message.top + CalcHeightOfTextWrapped(text.message, textWidth, 0, 12, metrics));
    Rect& explanation = layout->explanation;
    explanation = Rect{message.bottom, message.left, message.bottom, message.right};
    if (text.explanation[0] > 0) {
        explanation.top = SInt16(message.bottom + 5);
        explanation.bottom =
            SInt16(explanation.top + CalcHeightOfTextWrapped(text.explanation, textWidth, 3, 10, metrics));
    }
    const SInt16 top = SInt16(explanation.bottom + 20), bottom = SInt16(explanation.bottom + 40);
    if (text.titles[0][0] > 0) layout->buttons[0] = Rect{top, SInt16(width - 90), bottom, SInt16(width - 10)};
    if (text.titles[1][0] > 0) layout->buttons[1] = Rect{top, SInt16(width - 182), bottom, SInt16(width - 102)};
    if (text.titles[2][0] > 0) {
        const SInt16 titleWidth = CalcButtonWidth(text.titles[2], 0, 12, metrics);
        layout->buttons[2] = titleWidth > 80 ? Rect{top, 20, bottom, SInt16(20 + titleWidth)}
                                             : Rect{top, message.left, bottom, SInt16(message.left + 80)};
    }
    layout->height = SInt16(bottom + 10);
}

SInt16 UStandardAlert::RunAlertWindow(SInt16 kind, const AlertText& text) {
    SInt16 item;
    if (Answered(kind, 0, &text, &item)) return item;
    return ShowAlertWindow(kind, text);
}

SInt16 UStandardAlert::ShowAlertWindow(SInt16 kind, const AlertText& text) {
    if (!gSwitchboard || !gSwitchboard->IsRunning() || !XCanvasWindow::HasWindowSystem()) return UnaskedAnswer(text);
    const SInt16 width = AlertWindowWidth();
    AlertLayout layout;
    LayoutAlertWindow(kind, text, width, CEditText::GetTextMetrics(), &layout);

    // The desktop knows a window of its own kind is up (floating windows
    // and menus stand aside); polling goes on.
    const Boolean wasSystem = gDesktop && gDesktop->IsUsingSystemWindow();
    struct SystemMark {
        Boolean was;
        SystemMark(Boolean w) : was(w) {
            if (gDesktop) gDesktop->BeginSystemWindow(TRUE);
        }
        ~SystemMark() {
            if (gDesktop && !was) gDesktop->EndSystemWindow(TRUE);
        }
    } mark(wasSystem);

    CPlainDialog* alert =
        New<CPlainDialog>([&](CPlainDialog* d) { d->IPlainDialogSized(kAlertWindowTemplate, width, layout.height); });
    struct Disposer {
        CPlainDialog* d;
        ~Disposer() { d->Dispose(); }
    } disposer{alert};
    for (SInt16 i = 0; i < 3; ++i)
        if (text.titles[i][0] > 0) alert->AddButton(SInt16(i + 1), layout.buttons[i], text.titles[i]);
    alert->AddText(kAlertMessageItem, layout.message, text.message, 0, 12);
    if (text.explanation[0] > 0) alert->AddText(kAlertExplanationItem, layout.explanation, text.explanation, 3, 10);
    if (kind >= 0 && kind <= 2) alert->AddIcon(kAlertIconItem, layout.icon, kind);
    alert->SetDefaultItem(text.defaultButton);
    alert->SetCancelItem(text.cancelButton > 0 ? text.cancelButton : UnaskedAnswer(text));
    return alert->RunModal([](SInt16 item) { return item >= 1 && item <= 3; });
}

// ---------------------------------------------------------------------------
// Plain dialog windows

void* UStandardAlert::BeginDialogWindow(SInt16 dialogID) {
    if (!XCanvasWindow::HasWindowSystem()) return nullptr;
    const Boolean wasSystem = gDesktop && gDesktop->IsUsingSystemWindow();
    if (gDesktop) gDesktop->BeginSystemWindow(TRUE);
    const unsigned char* texts[4] = {GetAlertString(0), GetAlertString(1), GetAlertString(2), GetAlertString(3)};
    CPlainDialog* dialog = nullptr;
    try {
        dialog = New<CPlainDialog>([&](CPlainDialog* d) { d->IPlainDialog(dialogID, texts); });
    } catch (const XPlatform_Exception& e) {
        if (gDesktop && !wasSystem) gDesktop->EndSystemWindow(TRUE);
        if (e.code == kErrResNotFound) return nullptr;
        throw;
    }
    dialog->ShowPlaced();
    return dialog;
}

void UStandardAlert::EndDialogWindow(void* dialog) {
    if (!dialog) return;
    static_cast<CPlainDialog*>(dialog)->Dispose();
    if (gDesktop) gDesktop->EndSystemWindow(TRUE);
}

void UStandardAlert::SimulateClick(void* dialog, SInt16 item, SInt16 part) {
    if (dialog) static_cast<CPlainDialog*>(dialog)->PressItem(item, part);
}

// ---------------------------------------------------------------------------
// What an alert says

void UStandardAlert::ConvertParamString(const unsigned char* orig, unsigned char* out) {
    const unsigned char* texts[4] = {GetAlertString(0), GetAlertString(1), GetAlertString(2), GetAlertString(3)};
    ConvertParamString(orig, out, texts);
}

void UStandardAlert::ConvertParamString(const unsigned char* orig, unsigned char* out,
                                        const unsigned char* const texts[4]) {
    XAssert(orig);
    XAssert(out);
    std::string text(reinterpret_cast<const char*>(orig + 1), orig[0]);
    for (int k = 0; k < 4; ++k) {
        const char marker[3] = {'^', char('0' + k), 0};
        const unsigned char* value = texts[k];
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

void UStandardAlert::BreakTextWrapped(const unsigned char* str, SInt16 width, const XTextFontMeasures& measures,
                                      std::vector<WrappedLine>* lines) {
    XAssert(str);
    XAssert(width > 0);
    lines->clear();
    const SInt32 length = str[0];
    SInt32 start = 1;
    do {
        // The first character whose right edge reaches the width; the
        // whole rest is measured, so a long text of narrow characters is
        // not taken for one line.
        SInt32 edge = 0, at = start;
        for (; at <= length; ++at) {
            if (edge + measures.widths[str[at]] >= width) break;
            edge += measures.widths[str[at]];
        }
        if (at > length) {
            lines->push_back({start, length + 1, edge});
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
        lines->push_back({start, end, lineWidth});
        start = next;
    } while (start <= length);
}

SInt16 UStandardAlert::CountLinesOfTextWrapped(const unsigned char* str, SInt16 width, SInt16* maxLineWidth,
                                               const XTextFontMeasures& measures) {
    std::vector<WrappedLine> lines;
    BreakTextWrapped(str, width, measures, &lines);
    SInt32 widest = 0;
    for (const WrappedLine& line : lines) widest = std::max(widest, line.width);
    if (maxLineWidth) *maxLineWidth = SInt16(widest > 32767 ? 32767 : widest);
    return SInt16(lines.size());
}

SInt16 UStandardAlert::CalcHeightOfTextWrapped(const unsigned char* str, SInt16 width, SInt16 font, SInt16 size,
                                               XTextMetrics* metrics) {
    const XTextFontMeasures& m = *metrics->Measure(font, size, 0);
    const SInt16 lineCount = CountLinesOfTextWrapped(str, width, nullptr, m);
    XAssert(lineCount >= 1);
    return SInt16(lineCount * (m.ascent + m.descent + m.leading) - m.leading);
}
