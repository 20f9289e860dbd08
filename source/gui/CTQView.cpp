#include "CTQView.h"

#include <cstdio>

#include "CApplication.h"
#include "CColorDefinitions.h"
#include "CDesktop.h"
#include "CDiscoverStatus.h"
#include "CDiscoverStatusWindow.h"
#include "CGraphTracker.h"
#include "CInterPaneUtil.h"
#include "CInternet.h"
#include "CPlacard.h"
#include "CPollPopupPlacard.h"
#include "CRouterPane.h"
#include "CScrollPane.h"
#include "CTQApp.h"
#include "CTQDoc.h"
#include "CTQMapDocument.h"
#include "CTarnDispatcher.h"
#include "CWindow.h"
#include "RCursor.h"
#include "UCarbon.h"
#include "UMapChangeCodes.h"
#include "UResource.h"
#include "UStandardAlert.h"
#include "UString.h"
#include "XMemory.h"

namespace {
constexpr SInt16 kStopAlertKind = 0;
// The poll placard's text at creation.
constexpr const unsigned char* kFirstPollText = "Poll Interval: 30 Seconds"_p;
}  // namespace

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

    itsPollPlacard = New<CPollPopupPlacard>(
        [&](CPollPopupPlacard* p) { p->IPlacard(itsScrollPane, this, kPlacardWidth, kPlacardHeight); });
    itsPollPlacard->SetText(kFirstPollText);
    itsPollPlacard->SetMenuID(CPollPopupPlacard::kPollMenuID, TRUE);
    itsPollPlacard->SetMenuSelection(CPollPopupPlacard::kItem30Seconds);
    itsPollPlacard->AdjustPlacardSize();
    itsPollPlacard->SetClickCmd(cmdChangePollInterval);
    itsScrollPane->InstallHorizSubpaneLeft(itsPollPlacard, 0);

    // The map pane was made with the document, standing alone.
    itsMapPane = static_cast<CInterPaneUtil*>(doc->GetMainGraph());
    XAssertText(itsMapPane, "itsMapPane");
    itsMapPane->MoveInto(itsScrollPane, this);
    // Its poll interval and the discoveries started on it.
    DependUpon(itsMapPane);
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
    // The model's poll interval changes reach the placard.
    itsModel = internet;
    DependUpon(internet);
    if (gColorDefs) {
        RGBColor background;
        gColorDefs->GetBackgroundColor(&background);
        window->SetContentColor(&background);
    }
    // A window that starts narrow starts in the small layout.
    ApplySmallLayout(FALSE);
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

// The pane's poll interval news (0xBF010004, which reaches the pane's
// subscribers) and the model's own (0x2011: a remote client or the pop-up
// changed it) show in the placard; the view hears nothing else of the
// model, and the rest goes up the chain as before.
void CTQView::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsModel) {
        if (reason == CInternet::kPollIntervalChanged && itsMapPane) UpdatePollIntervalPopup();
        return;
    }
    if (provider == itsMapPane && UInt32(reason) == UMapChangeCodes::kMapPollInterval) {
        UpdatePollIntervalPopup();
        return;
    }
    // A discovery began on the map: its status gets its window at the
    // next poll, outside the pane's broadcast (the window's making and
    // activation change who depends on what).
    if (provider == itsMapPane && UInt32(reason) == UMapChangeCodes::kMapDiscoveryBegun) {
        itsDiscoveryWindowDue = TRUE;
        return;
    }
    CPane::ProviderChanged(provider, reason, info);
}

// A discovery's status window, when one is due; the ants a step drew are
// shown at once: they are drawn outside the window's update.
void CTQView::Poll() {
    if (itsDiscoveryWindowDue && itsMapPane) {
        itsDiscoveryWindowDue = FALSE;
        if (CDiscoverStatus* status = itsMapPane->GetDiscoverStatus())
            CDiscoverStatusWindow::OpenFor(itsDoc, status, GetWindow());
    }
    if (!itsMapPane || !itsMapPane->PollAnimate()) return;
    if (XGraphics* port = itsMapPane->GetPort()) UCarbon::QDFlushPortBuffer(port, nullptr);
}

void CTQView::Update() {
    if (itsMapPane) itsMapPane->UpdateScrollBars();
    if (itsSumPane) itsSumPane->UpdateSummaryCounts();
}

// ---------------------------------------------------------------------------
// Poll interval

SInt32 CTQView::GetPollIntervalPopup() {
    SInt32 seconds = 0;
    if (itsPollPlacard)
        UResource::TCLMenuItemToValue(CPollPopupPlacard::kPollMenuID, itsPollPlacard->GetMenuSelection(), &seconds);
    return seconds;
}

void CTQView::SetPollIntervalPopup(SInt32 seconds) {
    SInt16 item = 0;
    if (itsPollPlacard == nullptr || !UResource::TCLMenuValueToItem(CPollPopupPlacard::kPollMenuID, seconds, &item))
        return;
    // A short interval (a map saved with one, or set by a remote client)
    // brings its items into the menu, so the selection can show it.
    MenuHandle menu = CPollPopupPlacard::GetPollMenu();
    if (menu && item > UCarbon::CountMenuItems(menu)) itsPollPlacard->AddMenuItems();
    if (menu == nullptr || item > UCarbon::CountMenuItems(menu)) return;
    itsPollPlacard->SetMenuSelection(item);
    SetPollPlacardText();
}

void CTQView::UpdatePollIntervalPopup() {
    XAssertText(itsMapPane, "itsMapPane");
    CInternet* internet = itsMapPane->GetInternet();
    XAssertText(internet, "internet");
    SetPollIntervalPopup(internet->IsPollingEnabled() ? internet->GetPollingInterval() : 0);
}

Boolean CTQView::IsSmallWindowLayout() { return width <= kSmallLayoutWidth; }

void CTQView::SetPollPlacardText() {
    MenuHandle menu = CPollPopupPlacard::GetPollMenu();
    const SInt16 item = itsPollPlacard->GetMenuSelection();
    if (menu == nullptr || item < 1 || item > UCarbon::CountMenuItems(menu)) return;
    Str255 itemText, text;
    UString::CtoPcopy(menu->items[size_t(item) - 1].text.c_str(), itemText);
    if (itsSmallLayout)
        UString::CopyPString(itemText, text);
    else
        UString::Printf(text, "Poll Interval: %#s", static_cast<const unsigned char*>(itemText));
    itsPollPlacard->SetText(text);
    itsPollPlacard->Refresh();
}

// Crossing 250 pixels either way moves 65 pixels between the placard and
// the scroll bar beside it.
void CTQView::ChangeSize(const Rect* delta, Boolean redraw) {
    CPane::ChangeSize(delta, redraw);
    if (itsMapPane) ApplySmallLayout(redraw);
}

void CTQView::ApplySmallLayout(Boolean redraw) {
    const Boolean small = IsSmallWindowLayout();
    if (small == itsSmallLayout) return;
    XAssertText(itsPollPlacard, "itsPollPlacard");
    CScrollPaneBar* sbar = itsScrollPane ? itsScrollPane->GetHorizScrollBar() : nullptr;
    XAssertText(sbar, "sbar");
    const SInt16 grow = small ? SInt16(-kSmallLayoutShift) : SInt16(kSmallLayoutShift);
    const Rect placard = {0, 0, 0, grow};
    itsPollPlacard->ChangeSize(&placard, redraw);
    CPane* bar = sbar->GetBarPane();
    const SInt32 barLeft = bar->GetHEncl();
    const Rect narrower = {0, grow, 0, 0};
    bar->ChangeSize(&narrower, redraw);
    bar->Place(barLeft + grow, bar->GetVEncl(), redraw);
    itsSmallLayout = small;
    SetPollPlacardText();
}

// ---------------------------------------------------------------------------
// Summary bar

SInt16 CTQView::GetSummaryHeight() {
    if (itsSumPane == nullptr) return 0;
    SInt16 w = 0, h = 0;
    itsSumPane->GetLengths(&w, &h);
    return h;
}

void CTQView::SetSummaryHeight(SInt16 newHeight) {
    XAssertText(itsSumPane, "itsSumPane");
    XAssertText(itsMapPane, "itsMapPane");
    XAssertText(itsScrollPane, "scrollPane");
    const SInt16 old = GetSummaryHeight();
    const Rect taller = {0, 0, SInt16(newHeight - old), 0};
    itsSumPane->ChangeSize(&taller, FALSE);
    // Shown again: the buttons decide the height they need.
    if (old == 0 && newHeight > 0) itsSumPane->AdjustPanes();
    itsSumPane->Refresh();
    MoveScrollPaneTop(SInt16(GetSummaryHeight() - old));
}

void CTQView::MoveScrollPaneTop(SInt16 dv) {
    if (dv == 0) return;
    LongPt position;
    itsMapPane->GetPosition(&position);
    const Rect lower = {dv, 0, 0, 0};
    itsScrollPane->ChangeSize(&lower, TRUE);
    itsMapPane->ScrollTo(&position, FALSE);
    itsScrollPane->Calibrate();
    Refresh();
}

void CTQView::ToggleSummaryBar() {
    XAssertText(itsSumPane, "itsSumPane");
    if (itsSumPane->IsVisible()) {
        SetSummaryHeight(0);
        itsSumPane->Hide();
    } else {
        itsSumPane->Show();
        SetSummaryHeight(kSummaryHeight);
    }
}

// ---------------------------------------------------------------------------
// Look-ups by id: the map pane is the document body's main graph, which
// answers them.

CVertexPane* CTQView::FindVertexPtrInstance(const unsigned char* id) {
    return itsDoc && itsDoc->GetBody() ? itsDoc->GetBody()->FindVertexPtrInstance(id) : nullptr;
}

CEdge* CTQView::FindEdgePtrInstance(const unsigned char* id) {
    return itsDoc && itsDoc->GetBody() ? itsDoc->GetBody()->FindEdgePtrInstance(id) : nullptr;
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
