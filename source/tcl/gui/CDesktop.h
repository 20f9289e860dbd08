// The smallest forms of the desktop, the clipboard and the window
// decorator: what the application object makes at start-up and the event
// loop calls. The desktop's windows are those of the application's
// directors, the most recently activated first; a click goes to the
// framework window under it; no window is modal, the cursor is always the
// arrow and the clipboard has no window. Later forms replace these through
// the application's Make operations.
#pragma once

#include "CBureaucrat.h"
#include "XGraphics.h"

class CWindow;
struct EventRecord;

class CDesktop : public CBureaucrat {
public:
    void IDesktop(CBureaucrat* supervisor) { IBureaucrat(supervisor); }
    // The front visible window, NULL when there is none.
    virtual CWindow* GetTopWindow();
    virtual Boolean IsTopWindowModal() { return FALSE; }
    virtual void Prepare() {}
    virtual void DispatchCursor(Point /*where*/, RgnHandle /*mouseRgn*/) {}
    virtual void DispatchClick(EventRecord* event);
    virtual void ValidateWindowList() {}
    virtual void UpdateWindows() {}

protected:
    ~CDesktop() override = default;
};

class CClipboard : public CBureaucrat {
public:
    void IClipboard(CBureaucrat* supervisor, Boolean /*hasWindow*/) { IBureaucrat(supervisor); }
    virtual void ShowClipboardWindow() {}

protected:
    ~CClipboard() override = default;
};

class CDecorator : public CObject {
public:
    void IDecorator() {}

protected:
    ~CDecorator() override = default;
};

extern CDesktop* gDesktop;
extern CClipboard* gClipboard;
extern CDecorator* gDecorator;
