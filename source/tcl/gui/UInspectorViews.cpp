#include "UInspectorViews.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "CAbstractText.h"
#include "CPane.h"
#include "CView.h"
#include "CWindow.h"
#include "LongRect.h"
#include "UString.h"
#include "XCanvasWindow.h"

void UInspectorViews::AppendLines(std::string* text) {
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        if (w->GetKind() != CWindow::kFrameworkWindowKind || !w->IsVisible() || !w->GetRefCon()) continue;
        AppendTree(w->GetNumber(), static_cast<CWindow*>(w->GetRefCon()), text);
    }
}

void UInspectorViews::AppendTree(UInt32 windowNumber, CView* root, std::string* text) {
    for (CView* view : root->GetSubviews()) {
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
        snprintf(line, sizeof line, "view %u %d ", unsigned(windowNumber), int(view->GetID()));
        *text += line;
        *text += ClassName(view);
        snprintf(line, sizeof line, " %d %d %d %d\n", r.top, r.left, r.bottom, r.right);
        *text += line;
        if (auto* pane = dynamic_cast<CAbstractText*>(view)) {
            SInt32 start = 0, end = 0;
            pane->GetSelection(&start, &end);
            snprintf(line, sizeof line, "text %u %d %d %d ", unsigned(windowNumber), int(view->GetID()), int(start),
                     int(end));
            *text += line;
            *text += InspectedText(pane->GetInspectedText());
            *text += '\n';
        }
        AppendTree(windowNumber, view, text);
    }
}

std::string UInspectorViews::ClassName(CView* view) {
    const char* mangled = typeid(*view).name();
    int status = 0;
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
        if (c == 13) {
            out += "\\r";
        } else if (c == 10) {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            UInt16 u = UString::MacRomanToUnicode(c);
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
