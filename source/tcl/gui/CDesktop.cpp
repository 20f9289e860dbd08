#include "CDesktop.h"

#include "CApplication.h"
#include "CDirector.h"
#include "CList.h"
#include "CWindow.h"
#include "XCanvasWindow.h"
#include "XEvents.h"

CDesktop* gDesktop = nullptr;
CClipboard* gClipboard = nullptr;
CDecorator* gDecorator = nullptr;

CWindow* CDesktop::GetTopWindow() { return gApplication ? gApplication->GetFrontWindow() : nullptr; }

void CDesktop::DispatchClick(EventRecord* event) {
    for (XCanvasWindow* w : XCanvasWindow::AllWindows()) {
        Rect r = w->GetScreenBounds();
        if (!w->IsVisible() || event->where.h < r.left || event->where.h >= r.right || event->where.v < r.top ||
            event->where.v >= r.bottom)
            continue;
        if (w->GetKind() == CApplication::kFrameworkWindowKind && w->GetRefCon())
            static_cast<CWindow*>(w->GetRefCon())->DispatchClick(event);
        return;
    }
}
