// The GUI's first real window, for the tests that watch it from outside:
// a CGenericApp whose director shows a window made from the demo's
// template ("Topowatcher Demo"), drawn by a pane through the drawing
// surface (gXGraphics) on the window's port; each new one (File > New)
// cascades below and right of the one before. A click in a window asks a
// question in an alert (Wait or Stop Polling). Edit > Copy puts "Café" on the clipboard. A file named on the
// command line opens in a document window titled with the file's name,
// holding the file's bytes: each character typed into it is added at the
// end, and Save writes the bytes back. SIGTERM quits it (exit 0). With
// TQ_DEMO_IMAGE set, the window's backing image is written there after
// every drawing; with
// TQ_INSPECT_FILE set, the inspector file is kept.
//
// With TQ_DEMO_TEXT set, the window New opens is the text window
// ("Topowatcher Text") instead: a text pane holding "Router one" CR
// "Router two", a label, and a field for a number from 1 to 10 that
// stands for 0 when left empty; Tab moves between pane and field. With
// TQ_DEMO_ALERT_LOG set, the text of each message alert (UTF-8) is added
// to that file as a line before the alert shows, and the answer to the
// question as "answer <button>".
//
// With TQ_DEMO_LIST set, the window New opens is the list window
// ("Topowatcher List") instead: a list table of 1,000 devices in six
// columns (Name, Address, Polls, Lost, Status, Since; rows 18 pixels
// high), whose titles send no command, so a drag of a title moves its
// column's edge; Ctrl+C copies the selected rows.
//
// With TQ_DEMO_DIALOG set (a file's path), New runs the generic dialog
// "Poll Settings" (dialog 2010 of the tests' dialog resources) modally
// instead, with OK as its default button; when it ends, "ended <command>
// <interval>" is added to that file as a line.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "CApplication.h"
#include "CDataFile.h"
#include "CClipboard.h"
#include "CDesktop.h"
#include "CDirector.h"
#include "CDocument.h"
#include "CEditText.h"
#include "CGenericApp.h"
#include "CGenericDoc.h"
#include "CGenericDLOGDirector.h"
#include "CIntegerText.h"
#include "CListTable.h"
#include "CPane.h"
#include "CStaticText.h"
#include "CSwitchboard.h"
#include "CTableData.h"
#include "CWindow.h"
#include "TCLSystem.h"
#include "UGraphics.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XCanvasWindow.h"
#include "XMemory.h"
#include "XQtEventSource.h"

namespace {

const SInt16 kDemoWindowID = 128;
// Shows an alert ("The router is down.") until it is answered.
const SInt32 cmdShowAlert = 3001;
// The question a click in the demo pane asks: Wait (the default) or Stop
// Polling (the cancel button).
const SInt16 kRouterDownAlert = 3100;

// The window's one pane: it draws on the window's surface, which it finds
// through its window; a click in it is the command that shows an alert.
class CDemoPane : public CPane {
public:
    void IDemoPane(CWindow* window) {
        IPane(window, window, 320, 200, 0, 0, sizingFollowLeft, sizingFollowTop);
        SetWantsClicks(TRUE);
    }
    void DoClick(Point, SInt16, UInt32) override { DoCommand(cmdShowAlert); }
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

// A document window from the demo's template: placed by the decorator in
// the cascade of new windows, and sized in steps of 10 pixels.
class CDemoWindow : public CWindow {
public:
    void IDemoWindow(CDirectorOwner* director) {
        IWindow(kDemoWindowID, FALSE, gDesktop, director);
        SetDeltaWindowSize(10, 10);
        New<CDemoPane>(&CDemoPane::IDemoPane, static_cast<CWindow*>(this));
        gDecorator->StaggerWindow(this, kMainScreen);
    }
    void Update() override {
        CWindow::Update();
        if (const char* path = getenv("TQ_DEMO_IMAGE"))
            static_cast<XCanvasWindow*>(GetWindowPtr())->SaveImage(path);
    }

protected:
    ~CDemoWindow() override = default;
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

// The text window: a text pane, a label and a number field, with a
// document as their supervisor (it keeps the last task for Undo). Tab hands the keyboard to the other one,
// as a dialog does; the field refuses to let go while its number is
// wrong.
const SInt16 kTextWindowID = 129;

class CTextDemoDirector : public CDocument {
public:
    void ITextDemoDirector(CDirectorOwner* owner) {
        IDocument(owner, FALSE);
        itsWindow = New<CWindow>([this](CWindow* w) { w->IWindow(kTextWindowID, FALSE, gDesktop, this); });
        CView* window = itsWindow;
        itsPane = New<CEditText>(&CEditText::IEditText, window, static_cast<CBureaucrat*>(this), SInt16(320),
                                 SInt16(110), SInt32(10), SInt32(10), sizingFollowLeft, sizingFollowTop, SInt16(0));
        itsPane->SetID(1);
        itsPane->SetTextPtr("Router one\rRouter two", 21);
        CStaticText* label = New<CStaticText>(&CStaticText::IEditText, window, static_cast<CBureaucrat*>(this),
                                              SInt16(110), SInt16(20), SInt32(10), SInt32(140), sizingFollowLeft,
                                              sizingFollowTop, SInt16(-1));
        label->SetTextString("Hops (1 to 10):"_p);
        itsField = New<CIntegerText>(&CIntegerText::IIntegerText, window, static_cast<CBureaucrat*>(this),
                                     SInt16(60), SInt16(18), SInt32(130), SInt32(140), sizingFollowLeft,
                                     sizingFollowTop, SInt16(0));
        itsField->SetID(2);
        itsField->SpecifyRange(1, 10);
        itsField->SpecifyDefaultValue(0);
        itsWindow->Select();
        itsPane->BecomeGopher(TRUE);
    }
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override {
        if (theChar != '\t') {
            CDocument::DoKeyDown(theChar, keyCode, event);
            return;
        }
        if (gGopher == itsField)
            itsPane->BecomeGopher(TRUE);
        else
            itsField->BecomeGopher(TRUE);
    }

protected:
    ~CTextDemoDirector() override = default;

private:
    CEditText* itsPane = nullptr;
    CIntegerText* itsField = nullptr;
};

// The list window: a list table over table data the director owns.
const SInt16 kListWindowID = 130;

class CListDemoDirector : public CDirector {
public:
    void IListDemoDirector(CDirectorOwner* owner) {
        IDirector(owner);
        itsData = New<CTableData>(&CTableData::ITableData, SInt32(6));
        static const char* const kStatus[] = {"up", "down", "warning", "alarm"};
        for (SInt32 row = 1; row <= 1000; ++row) {
            itsData->AddRow();
            char text[64];
            snprintf(text, sizeof text, "router-%04d", int(row));
            itsData->SetElemString(row, 1, CStringOf(text));
            snprintf(text, sizeof text, "10.%d.%d.%d", int(row / 65536), int(row / 256 % 256), int(row % 256));
            itsData->SetElemString(row, 2, CStringOf(text));
            itsData->SetElemUnsigned(row, 3, UInt32(row * 37));
            itsData->SetElemInteger(row, 4, SInt32(row % 7));
            itsData->SetElemString(row, 5, CStringOf(kStatus[row % 4]));
            itsData->SetElemDateTime(row, 6, UInt32(1700000000 + row * 61));
        }
        itsWindow = New<CWindow>([this](CWindow* w) { w->IWindow(kListWindowID, FALSE, gDesktop, this); });
        CListTable::Layout layout;
        layout.width = 600;
        layout.height = 320;
        layout.hEncl = 10;
        layout.vEncl = 10;
        const std::pair<const char*, SInt16> columns[] = {{"Name", 100}, {"Address", 100}, {"Polls", 70},
                                                          {"Lost", 60}, {"Status", 80}, {"Since", 120}};
        for (const auto& [title, width] : columns) {
            CListTable::ColumnTemplate column;
            UString::CopyPString(CStringOf(title), column.title);
            column.width = width;
            column.command = 0;
            layout.columns.push_back(column);
        }
        CListTable* list = New<CListTable>(&CListTable::IListTable, static_cast<CView*>(itsWindow),
                                           static_cast<CBureaucrat*>(this), layout);
        list->SetDefaults(0, 18);
        list->SetTableData(itsData);
        itsWindow->Select();
        list->BecomeGopher(TRUE);
    }
    void Dispose() override {
        CTableData* data = itsData;
        itsData = nullptr;
        CDirector::Dispose();
        CObject::ForgetCObject(&data);
    }

protected:
    ~CListDemoDirector() override = default;

private:
    // A length-prefixed copy of a C string, kept until the next call.
    static const unsigned char* CStringOf(const char* text) {
        static Str255 s;
        UString::CopyCStringToP(text, s, 255);
        return s;
    }
    CTableData* itsData = nullptr;
};

// Runs the poll settings dialog to its end and logs how it ended.
void RunDemoDialog(const char* log) {
    auto* director = New<CGenericDLOGDirector>(&CGenericDLOGDirector::IDLOGDirector, SInt16(2010),
                                               static_cast<CDirectorOwner*>(gApplication));
    try {
        const SInt32 ended = director->DoModalDialog(100);
        const SInt32 interval = ended == 100 ? director->GetItemNumericText(5) : 0;
        std::ofstream(log, std::ios::app) << "ended " << ended << " " << interval << "\n";
    } catch (...) {
        CObject::ForgetCObject(&director);
        throw;
    }
    CObject::ForgetCObject(&director);
}

// Adds each alert's text to the log, then shows it as the GUI does.
void LogAndShowAlert(SInt16, const unsigned char* const texts[4]) {
    Str255 message;
    UString::CopyPString(texts[0], message);
    if (const char* log = getenv("TQ_DEMO_ALERT_LOG")) {
        char utf8[UString::kMaxUTF8OfPString];
        std::ofstream(log, std::ios::app) << std::string(utf8, size_t(UString::MacRomanToUTF8(message, utf8))) << "\n";
    }
    UStandardAlert::AlertText text;
    memset(&text, 0, sizeof text);
    UString::CopyPString(message, text.message);
    UString::CopyPString("OK"_p, text.titles[0]);
    text.defaultButton = 1;
    UStandardAlert::RunAlertWindow(0, text);
}

// A document of the file's bytes.
class CDemoDoc : public CGenericDoc {
public:
    void ReadFile() override {
        Handle h = itsFile->ReadAll();
        itsBytes.assign(*h, size_t(XGetHandleSize(h)));
        XDisposeHandle(h);
    }
    void WriteFile() override {
        itsFile->SetMark(0);
        itsFile->WriteSome(itsBytes.data(), SInt32(itsBytes.size()));
        itsFile->SetLength(SInt32(itsBytes.size()));
    }
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* event) override {
        if (theChar >= ' ' && !(event->modifiers & cmdKey)) {
            itsBytes += theChar;
            SetChanged(TRUE);
        } else {
            CGenericDoc::DoKeyDown(theChar, keyCode, event);
        }
    }

protected:
    ~CDemoDoc() override = default;

private:
    std::string itsBytes;
};

class CDemoApp : public CGenericApp {
public:
    CDocument* AllocDocument(OSType) override {
        auto* doc = new (std::nothrow) CDemoDoc;
        XThrowIfNULL(doc);
        return doc;
    }
    // Open application: the one window.
    void DoCommand(SInt32 command) override {
        if (command == cmdNew && getenv("TQ_DEMO_DIALOG")) {
            RunDemoDialog(getenv("TQ_DEMO_DIALOG"));
        } else if (command == cmdNew && getenv("TQ_DEMO_LIST")) {
            New<CListDemoDirector>(&CListDemoDirector::IListDemoDirector, static_cast<CDirectorOwner*>(this));
        } else if (command == cmdNew && getenv("TQ_DEMO_TEXT")) {
            New<CTextDemoDirector>(&CTextDemoDirector::ITextDemoDirector, static_cast<CDirectorOwner*>(this));
        } else if (command == cmdNew) {
            New<CDemoDirector>(&CDemoDirector::IDemoDirector, static_cast<CDirectorOwner*>(this));
        } else if (command == cmdCopy) {
            // Mac Roman inside the program.
            Handle text = XNewHandle("Caf\x8E", 4);
            gClipboard->PutData(FourCC("TEXT"), text, TRUE);
            XForgetHandle(&text);
        } else if (command == cmdShowAlert) {
            const SInt16 answer = UStandardAlert::ChoicesAlert(2, kRouterDownAlert);
            if (const char* log = getenv("TQ_DEMO_ALERT_LOG")) std::ofstream(log, std::ios::app) << "answer " << answer << "\n";
        } else {
            CGenericApp::DoCommand(command);
        }
    }

    void UpdateMenus() override {
        CGenericApp::UpdateMenus();
        gBartender->EnableCmd(cmdCopy);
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
    if (getenv("TQ_DEMO_ALERT_LOG")) UStandardAlert::SetRecorder(LogAndShowAlert);
    CApplication::QueueLaunchEvents(argc, argv);
    app->Run();
    app->Exit();
    CObject::ForgetCObject(&app);
    SetEventSource(nullptr);
    return 0;
}
