/*
 * Describes what the program's visible windows show, as lines of plain text added to a string.
 * AppendLines picks the windows and AppendTree walks each one, parent before children, writing a
 * view line and then, by the view's type, its text, anchors, table selection, list rows and, in
 * dialogs, an item line. Types are found with dynamic_cast at run time. Text shown by the views
 * passes through InspectedText, which keeps a record on one line.
 */
#include "UInspectorViews.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "CAbstractText.h"
#include "CBevelButton.h"
#include "CButton.h"
#include "CCheckBox.h"
#include "CDialog.h"
#include "CGenericDlogBorder.h"
#include "CEditText.h"
#include "CGenericHelpText.h"
#include "CNumericBox.h"
#include "CPopUpControl.h"
#include "CRadioControl.h"
#include "CStaticText.h"
#include "CTabControl.h"
#include "CListTable.h"
#include "CTable.h"
#include "CTableSelection.h"
#include "CPane.h"
#include "CStaticText.h"
#include "CView.h"
#include "CWindow.h"
#include "LongRect.h"
#include "UString.h"
#include "XCanvasWindow.h"
#include "XMemory.h"

void UInspectorViews::AppendLines(std::string* text) {
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        // The kind is tested before the cast below: only a framework window's GetRefCon value is
        // taken to be a CWindow.
        if (w->GetKind() != CWindow::kFrameworkWindowKind || !w->IsVisible() || !w->GetRefCon()) continue;
        auto* window = static_cast<CWindow*>(w->GetRefCon());
        AppendTree(w->GetNumber(), window, text, dynamic_cast<CDialog*>(window) != nullptr);
    }
}

void UInspectorViews::AppendTree(UInt32 windowNumber, CView* root, std::string* text, Boolean items) {
    for (CView* view : root->GetSubviews()) {
        // Skipping here also skips the recursion, so nothing below a hidden view is listed. The
        // root itself gets no line.
        if (!view->ReallyVisible()) continue;
        LongRect frame;
        view->GetFrame(&frame);
        Rect r = {0, 0, 0, 0};
        // Window coordinates: a pane's global rectangle would move with
        // its window.
        if (auto* pane = dynamic_cast<CPane*>(view))
            pane->FrameToWindR(&frame, &r);
        else
            view->FrameToGlobalR(&frame, &r);
        char line[96];
        // The class name is appended outside the buffer, since its length has no fixed limit; the
        // numbers fit.
        snprintf(line, sizeof line, "view %u %d ", unsigned(windowNumber), int(view->GetID()));
        *text += line;
        *text += ClassName(view);
        snprintf(line, sizeof line, " %d %d %d %d", r.top, r.left, r.bottom, r.right);
        *text += line;
        const std::string name = view->InspectedName();
        if (!name.empty()) *text += ' ' + InspectedText(name);
        *text += '\n';
        // Only the first matching branch runs, so a view gets at most one text line here. Of the
        // three, only the text pane branch has a selection to report.
        if (auto* pane = dynamic_cast<CAbstractText*>(view)) {
            SInt32 start = 0, end = 0;
            pane->GetSelection(&start, &end);
            snprintf(line, sizeof line, "text %u %d %d %d ", unsigned(windowNumber), int(view->GetID()), int(start),
                     int(end));
            *text += line;
            *text += InspectedText(pane->GetInspectedText());
            *text += '\n';
            if (auto* help = dynamic_cast<CGenericHelpText*>(pane))
                for (const CGenericHelpText::AnchorPlace& a : help->GetAnchorPlaces()) {
                    snprintf(line, sizeof line, "anchor %u %d %08x %d %d %d %d\n", unsigned(windowNumber),
                             int(view->GetID()), unsigned(a.key), a.inWindow.top, a.inWindow.left, a.inWindow.bottom,
                             a.inWindow.right);
                    *text += line;
                }
        } else if (auto* label = dynamic_cast<CStaticText*>(view)) {
            // A label has no selection.
            snprintf(line, sizeof line, "text %u %d 0 0 ", unsigned(windowNumber), int(view->GetID()));
            *text += line;
            *text += InspectedText(std::string(*label->GetTextHandle(), size_t(label->GetLength())));
            *text += '\n';
        } else if (std::string shown; view->GetInspectedLabel(&shown)) {
            snprintf(line, sizeof line, "text %u %d 0 0 ", unsigned(windowNumber), int(view->GetID()));
            *text += line + InspectedText(shown) + '\n';
        }
        if (auto* table = dynamic_cast<CTable*>(view)) {
            // A scratch selection for the table to fill; this method disposes of it once the cells
            // are written.
            auto* cells = New<CTableSelection>(&CTableSelection::ITableSelection);
            table->GetInspectedCells(cells);
            snprintf(line, sizeof line, "selection %u %d ", unsigned(windowNumber), int(view->GetID()));
            *text += line + SelectionCells(cells) + "\n";
            cells->Dispose();
            if (auto* list = dynamic_cast<CListTable*>(table)) AppendRowLines(windowNumber, list, text);
        }
        // Views numbered 0, below 0 or above 32767 get no item line.
        if (items && view->GetID() >= 1 && view->GetID() <= 32767) *text += ItemLine(windowNumber, view);
        AppendTree(windowNumber, view, text, items);
    }
}

void UInspectorViews::AppendRowLines(UInt32 windowNumber, CListTable* list, std::string* text) {
    enum : SInt32 { kMaxInspectedRows = 500 };
    // Copied into a string so that the handle can be released at once.
    Handle all = list->CopyEverything();
    std::string rows(*all, size_t(XGetHandleSize(all)));
    XForgetHandle(&all);
    // The titles, then a CR before each row.
    size_t at = rows.find('\r');
    char line[64];
    snprintf(line, sizeof line, "text %u %d 0 0 ", unsigned(windowNumber), int(list->GetID()));
    // Stops after 500 rows, which bounds the output of a long list. With "Name\rAnn\rBob" the
    // first CR is at 4, the rows are "Ann" and "Bob", and finding no further CR ends the loop.
    // Text without a CR gives no rows.
    for (SInt32 n = 0; at != std::string::npos && n < kMaxInspectedRows; ++n) {
        const size_t end = rows.find('\r', at + 1);
        *text += line + InspectedText(rows.substr(at + 1, end == std::string::npos ? end : end - at - 1)) + "\n";
        at = end;
    }
}

std::string UInspectorViews::ItemLine(UInt32 windowNumber, CView* view) {
    // A view of no class tested below stays "pane" with value 0 and no text. A control of no
    // listed class stays "pane" too, but keeps its value and title.
    const char* kind = "pane";
    SInt32 value = 0;
    std::string shown;
    auto title = [](CControl* control) {
        Str255 t;
        control->GetTitle(t);
        return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    };
    if (auto* control = dynamic_cast<CControl*>(view)) {
        value = control->GetValue();
        shown = title(control);
        if (dynamic_cast<CTabControl*>(view)) {
            kind = "tabs";
        } else if (auto* popup = dynamic_cast<CPopUpControl*>(view)) {
            kind = "popup";
            Str255 item = {0};
            // Without a selection the item stays empty, and the assignment below then replaces the
            // control's title with an empty text.
            if (popup->GetSelection() > 0) popup->GetPopupItem(popup->GetSelection(), item);
            shown.assign(reinterpret_cast<const char*>(item + 1), item[0]);
        } else if (dynamic_cast<CCheckBox*>(view)) {
            kind = "checkbox";
        } else if (dynamic_cast<CRadioControl*>(view)) {
            kind = "radio";
        } else if (auto* button = dynamic_cast<CButton*>(view)) {
            kind = button->IsDefault() ? "default" : "button";
        }
    } else if (auto* bevel = dynamic_cast<CBevelButton*>(view)) {
        kind = "bevel";
        Str255 t;
        bevel->GetTitle(t);
        shown.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    } else if (auto* box = dynamic_cast<CNumericBox*>(view)) {
        kind = "numericbox";
        value = box->GetValue();
        shown = box->GetTextBox()->GetInspectedText();
    } else if (auto* text = dynamic_cast<CAbstractText*>(view)) {
        kind = text->IsEditable() ? "edittext" : "statictext";
        shown = text->GetInspectedText();
        // Counts the raw bytes, before escapes and UTF-8 lengthen the written text.
        value = SInt32(shown.size());
    } else if (auto* label = dynamic_cast<CStaticText*>(view)) {
        kind = "statictext";
        if (Handle h = label->GetTextHandle()) shown.assign(*h, size_t(XGetHandleSize(h)));
        value = SInt32(shown.size());
    } else if (dynamic_cast<CGenericDlogBorder*>(view)) {
        kind = "group";
    }
    char head[96];
    // The text goes last because its spaces are not escaped; the fields before it can be split at
    // blanks.
    snprintf(head, sizeof head, "item %u %d %s %d %d ", unsigned(windowNumber), int(view->GetID()), kind,
             view->IsActive() ? 1 : 0, int(value));
    return head + InspectedText(shown) + "\n";
}

std::string UInspectorViews::SelectionCells(CTableSelection* cells) {
    if (cells->IsEmpty()) return "-";
    std::string out;
    for (const LongRect& r : cells->GetRects()) {
        char range[64];
        // Bottom and right edges are exclusive, hence the - 1 below: top 2, left 1, bottom 5,
        // right 4 is written "2,1-4,3", and a single cell at row 3, column 1 is "3,1".
        if (r.bottom - r.top == 1 && r.right - r.left == 1)
            snprintf(range, sizeof range, "%d,%d", int(r.top), int(r.left));
        else
            snprintf(range, sizeof range, "%d,%d-%d,%d", int(r.top), int(r.left), int(r.bottom - 1), int(r.right - 1));
        if (!out.empty()) out += ' ';
        out += range;
    }
    return out;
}

std::string UInspectorViews::ClassName(CView* view) {
    // Taken from the object itself, so a subclass shows under its own name even through a CView
    // pointer.
    const char* mangled = typeid(*view).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the holder releases it with free. If it fails,
    // the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // "(anonymous namespace)::CDemoPane" is written "CDemoPane".
    size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string UInspectorViews::InspectedText(const std::string& macRoman) {
    std::string out;
    out.reserve(macRoman.size());
    for (unsigned char c : macRoman) {
        // The backslash is escaped along with CR and LF, so a backslash followed by "n" in the
        // text stays distinct from a line feed.
        if (c == 13) {
            out += "\\r";
        } else if (c == 10) {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            UInt16 u = UString::MacRomanToUnicode(c);
            // Encodes UTF-8 by hand: U+00E9 becomes C3 A9, and U+2022 takes the longer form E2 80
            // A2. Three bytes are enough for a 16-bit value.
            if (u < 0x80) {
                out += char(u);
            } else if (u < 0x800) {
                out += char(0xC0 | (u >> 6));
                out += char(0x80 | (u & 0x3F));
            } else {
                out += char(0xE0 | (u >> 12));
                out += char(0x80 | ((u >> 6) & 0x3F));
                out += char(0x80 | (u & 0x3F));
            }
        }
    }
    return out;
}
