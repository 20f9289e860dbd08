// The GUI's first real window, for the tests that watch it from outside:
// a CGenericApp whose one director shows one canvas window, drawn by a
// pane through the drawing surface (gXGraphics) on the window's port. SIGTERM quits it (exit 0). With TQ_DEMO_IMAGE set, the window's
// backing image is written there after every drawing; with
// TQ_INSPECT_FILE set, the inspector file is kept.
#include <cstdlib>
#include <memory>

#include "CApplication.h"
#include "CDirector.h"
#include "CGenericApp.h"
#include "CPane.h"
#include "CWindow.h"
#include "SKSetTextFont.h"
#include "TCLSystem.h"
#include "UGraphics.h"
#include "XCanvasWindow.h"
#include "XQtEventSource.h"

namespace {

const char kTitle[] = "Topowatcher Demo";

// The window's one pane: it draws on the window's surface, which it finds
// through its window.
class CDemoPane : public CPane {
public:
    void IDemoPane(CWindow* window) {
        IPane(nullptr, nullptr, 320, 200, 0, 0, sizingFollowLeft, sizingFollowTop);
        SetWindow(window);
    }
    void Draw(Rect*) override {
        const RGBColor background = {0xDDDD, 0xEEEE, 0xFFFF};
        const RGBColor up = {0, 0xAAAA, 0};
        const RGBColor black = {0, 0, 0};
        XGraphics& p = *gXGraphics;
        p.PenNormal();
        p.RGBBackColor(&background);
        Rect all = {0, 0, 200, 320};
        p.EraseRect(&all);
        p.RGBForeColor(&black);
        p.MoveTo(60, 60);
        p.LineTo(240, 120);
        p.RGBForeColor(&up);
        Rect router = {40, 30, 80, 90};
        UGraphics::PaintOval(&router);
        Rect server = {100, 210, 140, 270};
        p.PaintRect(&server);
        p.RGBForeColor(&black);
        p.FrameRect(&server);
        p.FontSize(13);
        p.MoveTo(30, 180);
        p.DrawString(reinterpret_cast<const unsigned char*>("\x0FRouter and host"));
    }

protected:
    ~CDemoPane() override = default;
};

class CDemoWindow : public CWindow {
public:
    void IDemoWindow(CDirectorOwner* director) {
        IBareWindow(director, FALSE);
        itsCanvas = std::make_unique<XCanvasWindow>(kTitle, 320, 200);
        itsCanvas->SetKind(CApplication::kFrameworkWindowKind);
        itsCanvas->SetRefCon(this);
        itsPane = New<CDemoPane>(&CDemoPane::IDemoPane, static_cast<CWindow*>(this));
    }
    void Dispose() override {
        CObject::ForgetCObject(&itsPane);
        CWindow::Dispose();
    }
    void Show() override {
        CWindow::Show();
        itsCanvas->Show();
    }
    void Update() override {
        {
            SKSetPort keep;
            Rect all = {0, 0, 200, 320};
            itsPane->DrawAll(&all);
        }
        itsCanvas->Flush(nullptr);
        if (const char* path = getenv("TQ_DEMO_IMAGE")) itsCanvas->SaveImage(path);
    }

protected:
    ~CDemoWindow() override = default;

private:
    std::unique_ptr<XCanvasWindow> itsCanvas;
    CDemoPane* itsPane = nullptr;
};

class CDemoDirector : public CDirector {
public:
    void IDemoDirector(CDirectorOwner* owner) {
        IDirector(owner);
        itsWindow = New<CDemoWindow>(&CDemoWindow::IDemoWindow, static_cast<CDirectorOwner*>(this));
        itsWindow->Select();
    }

protected:
    ~CDemoDirector() override = default;
};

class CDemoApp : public CGenericApp {
public:
    // Open application: the one window.
    void DoCommand(SInt32 command) override {
        if (command == cmdNew)
            New<CDemoDirector>(&CDemoDirector::IDemoDirector, static_cast<CDirectorOwner*>(this));
        else
            CGenericApp::DoCommand(command);
    }

protected:
    ~CDemoApp() override = default;
};

}  // namespace

int main(int argc, char** argv) {
    XPlatformInit(argc, argv);
    XQtEventSource source(argc, argv);
    SetEventSource(&source);
    source.PostQuitOnTermination();
    CDemoApp* app = New<CDemoApp>(&CDemoApp::IApplication, FourCC("TQdm"));
    CApplication::QueueLaunchEvents(argc, argv);
    app->Run();
    app->Exit();
    CObject::ForgetCObject(&app);
    SetEventSource(nullptr);
    return 0;
}
