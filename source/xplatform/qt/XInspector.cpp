#include "XInspector.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XCanvasWindow.h"

namespace {
const char* Path() {
    const char* path = getenv("TQ_INSPECT_FILE");
    return path && *path ? path : nullptr;
}
}  // namespace

Boolean XInspector::IsOn() { return Path() != nullptr; }

void XInspector::Write(const XInspectorCounters& counters) {
    const char* path = Path();
    if (!path) return;
    std::string text;
    char line[160];
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        Rect r = w->GetScreenBounds();
        snprintf(line, sizeof line, "window %u %llu %d %d %d %d %d ", unsigned(w->GetNumber()),
                 static_cast<unsigned long long>(w->GetNativeId()), w->GetKind(), r.top, r.left, r.bottom, r.right);
        text += line;
        text += w->GetTitle();
        text += '\n';
    }
    snprintf(line, sizeof line, "turns %llu\nidle %llu\nidle-held-off %llu\n",
             static_cast<unsigned long long>(counters.turns), static_cast<unsigned long long>(counters.idleTurns),
             static_cast<unsigned long long>(counters.idleHeldOff));
    text += line;
    std::string temporary = std::string(path) + ".new";
    FILE* f = fopen(temporary.c_str(), "we");
    if (!f) return;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (ok) rename(temporary.c_str(), path);
}
