// The pop-ups of a map pane's devices and networks: the status window
// offered as a menu that can be torn off, the command menus and the
// contextual menus.
#include "CGraphTracker.h"

#include <algorithm>

#include "CEdge.h"
#include "CGenericHelpText.h"
#include "CLinkPopupWindow.h"
#include "CMenuBartender.h"
#include "CNetPopupWindow.h"
#include "CNetwork.h"
#include "CNetworkCommandPopup.h"
#include "CNodePopupWindow.h"
#include "CPaneMDEF.h"
#include "CRouter.h"
#include "CRouterCommandPopup.h"
#include "CTQDoc.h"
#include "CVertexPane.h"
#include "LongRect.h"
#include "RContextualMenu.h"
#include "RCursor.h"
#include "RTQDoc.h"
#include "UCarbon.h"
#include "XPlatform.h"

namespace {

enum : SInt16 { kTearOffMenuDef = 101, kTearOffMenuID = 530 };

// The items of a status text offered as a menu: its anchors, each named
// by the offset of a character in it (points in the text's frame).
class HelpTextMenuHiliter : public RMenuHiliter {
public:
    explicit HelpTextMenuHiliter(CGenericHelpText* text) : itsText(text) {}
    SInt16 ChooseItem(Point point) override {
        Rect bounds;
        return FindItem(point, &bounds);
    }
    SInt16 FindItem(Point point, Rect* itemRect) override {
        *itemRect = Rect{0, 0, 0, 0};
        itsText->Prepare();
        const LongPt frame = {point.v, point.h};
        Point drawing;
        itsText->FrameToQD(&frame, &drawing);
        const SInt32 offset = itsText->FindMenuAnchor(drawing, itemRect);
        // A text longer than an item number reaches offers no item there.
        return offset > 0 && offset <= 0x7FFF ? SInt16(offset) : SInt16(0);
    }
    void HiliteItem(SInt16 item, Boolean on) override {
        if (item > 0) itsText->HiliteMenuAnchor(item, on);
    }

private:
    CGenericHelpText* itsText;
};

Boolean IsMainGraphOf(RTQDoc doc, void* pane) { return doc.GetMainGraph() == pane; }

CTQDoc* DocumentOf(CGraphEditPane* pane) {
    RTQDoc doc(IsMainGraphOf, pane);
    return doc.Exists() ? dynamic_cast<CTQDoc*>(doc.AsTQDoc()) : nullptr;
}

Point GlobalPoint(CGraphEditPane* pane, Point where) {
    const LongRect at = {where.v, where.h, where.v, where.h};
    Rect global;
    pane->FrameToGlobalR(&at, &global);
    return Point{global.top, global.left};
}

// Where a status pops up: its top-left 3 pixels below the press, as a
// pop-up menu stands, the mouse staying within the distance from the menu
// at which it would be torn off.
Point BelowPress(CGraphEditPane* pane, Point where) {
    const Point at = GlobalPoint(pane, where);
    return Point{SInt16(std::min(at.v + 3, 32767)), at.h};
}

}  // namespace

void CGraphTracker::PopupDisplay(CGraphEditPane* pane, CVertexPane* vertex, Point where) {
    std::vector<CVertexPane*> selected;
    for (SInt32 n = 1; n <= pane->GetNumSelVertices(); ++n) selected.push_back(pane->NthSelVertex(n));
    itsPopupRequests.push_back(PopupRequest{vertex, where, selected});
    if (!itsShowsPopups) return;
    CTQDoc* doc = DocumentOf(pane);
    if (!doc) return;
    Boolean existed = FALSE;
    CStylishPopupWindow* window = nullptr;
    if (auto* router = dynamic_cast<CRouter*>(vertex->GetObject()))
        window = doc->OpenNodePopupWindow(router, &existed);
    else if (auto* net = dynamic_cast<CNetwork*>(vertex->GetObject()))
        window = doc->OpenNetPopupWindow(net, &existed);
    if (!window) return;
    const Boolean torn = TearOffPopup(BelowPress(pane, where), window);
    if (!torn && !existed) window->Dispose();
}

Boolean CGraphTracker::TearOffPopup(Point global, CStylishPopupWindow* window) {
    CGenericHelpText* text = window->GetMainPane();
    XAssertText(text, "text");
    HelpTextMenuHiliter hiliter(text);
    auto* def = New<CPaneMDEF>(&CPaneMDEF::IPaneMDEF, SInt16(kTearOffMenuDef), static_cast<CPane*>(text),
                               static_cast<CDirector*>(window), static_cast<RMenuHiliter*>(&hiliter));
    MenuHandle menu = NewMenu(kTearOffMenuID, "Tearoff Popup Menu");
    menu->definitionID = kTearOffMenuDef;
    Boolean torn = FALSE;
    SInt16 chosen = 0;
    try {
        RCursor::SetArrowCursor();
        SInt16 chosenMenu = 0, chosenItem = 0;
        PopUpMenuSelect(menu, global, &chosenMenu, &chosenItem);
        torn = def->DidTearOff();
        chosen = def->GetItemChosen();
    } catch (...) {
        DisposeMenu(menu);
        def->Dispose();
        throw;
    }
    DisposeMenu(menu);
    def->Dispose();
    if (!torn && chosen > 0) text->ResolveAnchor(chosen);
    return torn;
}

void CGraphTracker::CommandPopup(CGraphEditPane* pane, CVertexPane* vertex, Point where) {
    itsCommandRequests.push_back(PopupRequest{vertex, where});
    if (!itsShowsPopups) return;
    const Point global = GlobalPoint(pane, where);
    if (auto* router = dynamic_cast<CRouter*>(vertex->GetObject()))
        CRouterCommandPopup::PopUpSelect(router, global);
    else if (auto* net = dynamic_cast<CNetwork*>(vertex->GetObject()))
        CNetworkCommandPopup::PopUpSelect(net, global);
}

void CGraphTracker::EdgePopupDisplay(CGraphEditPane* pane, CEdge* edge, Point where) {
    itsEdgeRequests.push_back(EdgeRequest{edge, where, FALSE});
    CLink* link = edge->GetLink();
    CTQDoc* doc = itsShowsPopups && link ? DocumentOf(pane) : nullptr;
    if (!doc) return;
    Boolean existed = FALSE;
    CLinkPopupWindow* window = doc->OpenLinkPopupWindow(link, &existed);
    const Boolean torn = TearOffPopup(BelowPress(pane, where), window);
    if (!torn && !existed) window->Dispose();
}

void CGraphTracker::EdgeCommandPopup(CGraphEditPane* pane, CEdge* edge, Point where) {
    itsEdgeRequests.push_back(EdgeRequest{edge, where, TRUE});
    if (itsShowsPopups && edge->GetLink()) CLinkCommandPopup::PopUpSelect(edge->GetLink(), GlobalPoint(pane, where));
}

// ---------------------------------------------------------------------------
// Contextual menus

Boolean CGraphTracker::IsContextualClick(CGraphEditPane*) { return RContextualMenu::IsMenuClick(); }

void CGraphTracker::ContextualMenu(CGraphEditPane* pane, CVertexPane* vertex, Point where) {
    itsContextRequests.push_back(ContextRequest{vertex, nullptr, where});
    auto* router = dynamic_cast<CRouter*>(vertex->GetObject());
    auto* net = dynamic_cast<CNetwork*>(vertex->GetObject());
    if (!router && !net) return;
    pane->EmptySelection();
    pane->SelectVertex(vertex, FALSE);
    if (!itsShowsPopups || !gBartender) return;
    if (router) CRouterCommandPopup::LoadMenuItems(CRouterCommandPopup::kMenuID, router);
    // The chain of command brings the items up to date for the new
    // selection before the menu is built.
    gBartender->UpdateAllMenus();
    RContextualMenu menu(router ? kDeviceContextMenu : kNetworkContextMenu);
    SInt32 command = 0;
    if (!menu.MenuSelectCmd(GlobalPoint(pane, where), &command)) return;
    // An item of a menu built here is -(menu * 65536 + item).
    if (command < 0 && (-command) >> 16 == CRouterCommandPopup::kMenuID) {
        // A network's menu has no device commands to run.
        if (router) CRouterCommandPopup::HandleMenuItem(UInt16((-command) & 0xFFFF), router);
        return;
    }
    vertex->DoCommand(command);
}

void CGraphTracker::EdgeContextualMenu(CGraphEditPane* pane, CEdge* edge, Point where) {
    itsContextRequests.push_back(ContextRequest{nullptr, edge, where});
    CLink* link = edge->GetLink();
    if (!link || !itsShowsPopups || !gBartender) return;
    gBartender->UpdateAllMenus();
    RContextualMenu menu(kLinkContextMenu);
    SInt32 command = 0;
    if (!menu.MenuSelectCmd(GlobalPoint(pane, where), &command)) return;
    if (command != cmdLinkSpeed) return;
    // Through the link's status window, which follows the link should it
    // go while the dialog is up.
    CTQDoc* doc = DocumentOf(pane);
    if (!doc) return;
    Boolean existed = FALSE;
    CLinkPopupWindow* window = doc->OpenLinkPopupWindow(link, &existed);
    try {
        window->ChooseLinkBandwidth();
    } catch (...) {
        if (!existed) window->Dispose();
        throw;
    }
    if (!existed) window->Dispose();
}
