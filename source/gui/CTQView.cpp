#include "CTQView.h"

#include <cstdio>

#include "CApplication.h"
#include "CColorDefinitions.h"
#include "CDesktop.h"
#include "CGraphTracker.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CPlacard.h"
#include "CRouterPane.h"
#include "CScrollPane.h"
#include "CTQApp.h"
#include "CTQDoc.h"
#include "CTarnDispatcher.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XMemory.h"

namespace {
constexpr SInt16 kStopAlertKind = 0;
}

void CTQView::ITQView(CWindow* window, CTQDoc* doc, CInternet* internet) {
    XAssertText(internet, "internet");
    XAssertText(window, "window");
    itsDoc = doc;
    IPane(window, doc, 1, 1, 0, 0, sizingElastic, sizingElastic);
    FitToEnclFrame(TRUE, TRUE);
    wantsClicks = TRUE;

    itsScrollPane = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(this, this, 1, 1, 0, 0, sizingElastic, sizingElastic, TRUE, TRUE, TRUE);
    });
    itsScrollPane->FitToEnclFrame(TRUE, TRUE);

    itsEditPlacard = New<CPlacard>([&](CPlacard* p) { p->IPlacard(itsScrollPane, this, kPlacardWidth, kPlacardHeight); });
    itsEditPlacard->SetIconID(kIconBrowse);
    itsEditPlacard->SetAltIconID(kIconEdit);
    itsEditPlacard->SetClickCmd(cmdToggleEditMode);
    itsScrollPane->InstallHorizSubpaneLeft(itsEditPlacard, 0);

    // The map pane was made with the document, standing alone.
    itsMapPane = static_cast<CInterPaneUtil*>(doc->GetMainGraph());
    XAssertText(itsMapPane, "itsMapPane");
    itsMapPane->MoveInto(itsScrollPane, this);
    // In a window the pane follows the mouse.
    itsMapPane->SetTracker(&CGraphTracker::Get());
    itsMapPane->SetSizing(sizingElastic, sizingElastic);
    itsMapPane->FitToEnclosure(TRUE, TRUE);
    itsScrollPane->InstallPanorama(itsMapPane);
    itsScrollPane->SetSteps(kScrollStep, kScrollStep);

    itsSumPane = New<CSummaryPane>([&](CSummaryPane* p) { p->ISummaryPane(this, this); });
    SInt16 width = 0, height = 0;
    itsSumPane->GetLengths(&width, &height);
    LongPt position;
    itsMapPane->GetPosition(&position);
    const Rect below = {height, 0, 0, 0};
    itsScrollPane->ChangeSize(&below, FALSE);
    // Scrolled back, not only told its position: the frame's top moved
    // down with the scroll pane's and took the position with it.
    itsMapPane->ScrollTo(&position, FALSE);

    itsSumPane->DependUpon(internet);
    if (gColorDefs) {
        RGBColor background;
        gColorDefs->GetBackgroundColor(&background);
        window->SetContentColor(&background);
    }
}

void CTQView::Dispose() {
    // The map pane and its vertices go with the document's body; a map
    // closed in edit mode gives its edit lock back.
    if (itsMapPane) {
        if (IsEditMode() && gTarnDispatcher) {
            Str255 id;
            GetMapID(id);
            gTarnDispatcher->ConsoleReleaseLock(id);
        }
        itsMapPane->SetTracker(nullptr);
        itsMapPane->MoveInto(nullptr, nullptr);
        itsMapPane = nullptr;
    }
    CPane::Dispose();
}

// ---------------------------------------------------------------------------
// Edit mode

Boolean CTQView::IsEditMode() { return itsMapPane != nullptr && itsMapPane->GetTool() == kToolEdit; }

void CTQView::GetMapID(unsigned char* id) {
    char text[24];
    snprintf(text, sizeof text, "g%lx", static_cast<unsigned long>(itsMapPane->GetUniqueGraphID()));
    UString::CtoPcopy(text, id);
}

void CTQView::SetEditMode(Boolean edit) {
    if (bool(edit) == bool(IsEditMode())) return;
    XAssertText(itsMapPane, "itsMapPane");
    Str255 id;
    GetMapID(id);
    if (edit && gTarnDispatcher) {
        Str255 holder;
        holder[0] = 0;
        Boolean gotLock = gTarnDispatcher->ConsoleAcquireLock(id, holder, FALSE);
        // An Interrupt that still fails (the holder changed meanwhile)
        // asks again.
        while (!gotLock) {
            if (!ConfirmConsoleAcquireLock(holder)) {
                SetEditPlacardIconID(kIconBrowse);
                return;
            }
            gotLock = gTarnDispatcher->ConsoleAcquireLock(id, holder, TRUE);
        }
    } else if (!edit && gTarnDispatcher) {
        gTarnDispatcher->ConsoleReleaseLock(id);
    }
    itsMapPane->SetTool(edit ? kToolEdit : kToolBrowse);
    SetEditPlacardIconID(edit ? kIconEdit : kIconBrowse);
    if (auto* app = dynamic_cast<CTQApp*>(gApplication)) app->SetEditModeMenuBar(edit);
}

Boolean CTQView::ConfirmConsoleAcquireLock(const unsigned char* holder) {
    Str255 name;
    GetName(name);
    UStandardAlert::SetAlertStrings(name, holder);
    return UStandardAlert::ChoicesAlert(kStopAlertKind, kAlertInterruptLock) == kItemInterrupt;
}

void CTQView::SetEditPlacardIconID(SInt16 iconID) {
    if (itsEditPlacard == nullptr || itsEditPlacard->GetIconID() == iconID) return;
    itsEditPlacard->SetIconID(iconID);
    itsEditPlacard->Refresh();
}

void CTQView::GetName(unsigned char* name) {
    if (itsDoc)
        itsDoc->GetName(name);
    else
        name[0] = 0;
}

// ---------------------------------------------------------------------------
// Events and commands

void CTQView::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    if (theChar == '\t' && !(gDesktop && gDesktop->IsTopWindowModal()))
        DoCommand(cmdToggleEditMode);
    else
        CPane::DoKeyDown(theChar, keyCode, macEvent);
}

void CTQView::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdToggleEditMode: SetEditMode(!IsEditMode()); break;
        case cmdMakeEditable:
        case cmdMakeEditable2: SetEditMode(TRUE); break;
        default: CPane::DoCommand(theCommand); break;
    }
}

void CTQView::UpdateMenus() {
    CPane::UpdateMenus();
    if (!gBartender) return;
    gBartender->EnableCmd(cmdToggleEditMode);
    gBartender->EnableCmd(cmdMakeEditable);
    gBartender->EnableCmd(cmdMakeEditable2);
    gBartender->CheckMarkCmd(cmdToggleEditMode, IsEditMode());
}

void CTQView::Activate() {
    CPane::Activate();
    if (auto* app = dynamic_cast<CTQApp*>(gApplication)) app->SetEditModeMenuBar(IsEditMode());
}

// ---------------------------------------------------------------------------
// Scrolling

void CTQView::ScrollToDevice(CRouter* device) {
    XAssertText(device != nullptr, "r != NULL");
    XAssertText(itsMapPane, "itsMapPane");
    CVertexPane* vertex = itsMapPane->LookupRouter(device);
    XAssertText(vertex != nullptr, "rpane != NULL");
    ScrollToVertex(vertex);
}

void CTQView::ScrollToVertex(CVertexPane* vertex) {
    XAssertText(vertex, "v");
    RCursor::SetWatchCursor();
    itsMapPane->SelectVertex(vertex, FALSE);
    itsMapPane->ScrollToSelection();
}
