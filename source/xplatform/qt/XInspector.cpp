/*
 * Builds a text snapshot of windows, views, menus and counters, and keeps a file equal to it. One
 * shared state holds the borrowed counters, the view callback, the timer and the last text
 * written. Start fills that state and, when the inspector is on, runs a timer whose ticks build
 * the text afresh, compare it with the last one and replace the file only on a difference. Stop
 * ends the timer and drops both borrowed pointers.
 */
#include "XInspector.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "UString.h"
#include "XCanvasWindow.h"
#include "XMenus.h"

namespace {

const char* Path() {
    // An empty variable counts as unset.
    const char* path = getenv("TQ_INSPECT_FILE");
    return path && *path ? path : nullptr;
}

struct Inspector {
    const XInspectorCounters* counters = nullptr;
    XInspectorViewLines views = nullptr;
    std::unique_ptr<QTimer> timer;
    std::string written;
};

Inspector& The() {
    static Inspector inspector;
    return inspector;
}

// Menu titles are Mac Roman, as every text inside the program.
std::string UTF8Of(const std::string& macRoman) {
    // A Pascal string keeps its length in byte 0, so at most 255 characters fit: a text of 300
    // loses its last 45.
    Str255 p;
    p[0] = UInt8(std::min<size_t>(macRoman.size(), 255));
    memcpy(p + 1, macRoman.data(), p[0]);
    char text[UString::kMaxUTF8OfPString];
    return std::string(text, size_t(UString::MacRomanToUTF8(p, text)));
}

void AppendMenuLines(std::string* text) {
    // The list is a copy, so open pop-ups can be added without changing the menu bar; one already
    // listed is not added twice.
    std::vector<MenuHandle> menus = GetMenuBarMenus();
    for (MenuHandle m : GetOpenPopUpMenus())
        if (std::find(menus.begin(), menus.end(), m) == menus.end()) menus.push_back(m);
    for (MenuHandle m : menus) {
        const Boolean popUp = m->submenu || std::find(GetMenuBarMenus().begin(), GetMenuBarMenus().end(), m) ==
                                                GetMenuBarMenus().end();
        // A submenu or pop-up menu only while it is open, with its items.
        if (popUp && !m->open) continue;
        // Item numbers count from 1: three items with the second disabled give "1,3". A disabled
        // menu gives "-" whatever its items are.
        std::string enabled;
        if (m->enabled)
            for (size_t i = 0; i < m->items.size(); ++i)
                if (m->items[i].enabled) {
                    if (!enabled.empty()) enabled += ',';
                    enabled += std::to_string(i + 1);
                }
        *text += "menu " + std::to_string(m->id) + (m->open ? " open " : " closed ") +
                 (enabled.empty() ? "-" : enabled) + " " + UTF8Of(m->title) + "\n";
        if (!popUp) continue;
        for (size_t i = 0; i < m->items.size(); ++i)
            *text += "menuitem " + std::to_string(m->id) + " " + std::to_string(i + 1) + " " +
                     UTF8Of(m->items[i].text) + "\n";
    }
}

}  // namespace

Boolean XInspector::IsOn() { return Path() != nullptr; }

void XInspector::Start(const XInspectorCounters* counters, XInspectorViewLines views) {
    Inspector& in = The();
    in.counters = counters;
    in.views = views;
    // The counters and view source are already stored by now, so Text includes them even when no
    // timer runs.
    if (!IsOn() || QCoreApplication::instance() == nullptr) return;
    // Forgetting the last text makes the first tick write the file even if nothing has changed
    // since an earlier run.
    in.written.clear();
    if (!in.timer) {
        in.timer = std::make_unique<QTimer>();
        QObject::connect(in.timer.get(), &QTimer::timeout, [] { WriteIfChanged(); });
    }
    in.timer->start(kIntervalMs);
}

void XInspector::Stop() {
    Inspector& in = The();
    in.timer.reset();
    in.counters = nullptr;
    in.views = nullptr;
}

std::string XInspector::Text() {
    const Inspector& in = The();
    std::string text;
    // Only the numeric fields go through this fixed buffer; the title is appended to the string
    // directly, so its length is not bound by it.
    char line[160];
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        Rect r = w->GetScreenBounds();
        snprintf(line, sizeof line, "window %u %llu %d %d %d %d %d ", unsigned(w->GetNumber()),
                 static_cast<unsigned long long>(w->GetNativeId()), w->GetKind(), r.top, r.left, r.bottom, r.right);
        text += line;
        text += w->GetTitle();
        text += '\n';
    }
    if (in.views) in.views(&text);
    AppendMenuLines(&text);
    if (in.counters) {
        snprintf(line, sizeof line, "turns %llu\nidle %llu\nidle-held-off %llu\n",
                 static_cast<unsigned long long>(in.counters->turns),
                 static_cast<unsigned long long>(in.counters->idleTurns),
                 static_cast<unsigned long long>(in.counters->idleHeldOff));
        text += line;
    }
    return text;
}

void XInspector::WriteIfChanged() {
    const char* path = Path();
    if (!path) return;
    std::string text = Text();
    Inspector& in = The();
    if (text == in.written) return;
    std::string temporary = std::string(path) + ".new";
    FILE* f = fopen(temporary.c_str(), "we");
    if (!f) return;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only then.
    ok = fclose(f) == 0 && ok;
    // The text is remembered only once the rename has succeeded, so after a failure the next tick
    // still sees a difference and tries again.
    if (ok && rename(temporary.c_str(), path) == 0) in.written = std::move(text);
}
