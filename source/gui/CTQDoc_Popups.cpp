// The map document's status windows: at most one per device, link or
// network, among the document's own windows.
#include "CTQDoc.h"

#include "CGraphPane.h"
#include "CLinkPopupWindow.h"
#include "CList.h"
#include "CNetPopupWindow.h"
#include "CNodePopupWindow.h"

namespace {

// The first of the document's windows of type Window that shows the object.
template <typename Window, typename Object>
Window* FindStatusWindow(CList* directors, Object* object, Boolean (Window::*shows)(Object*) const) {
    // A document that has no director list yet counts as zero windows, so the search ends with
    // NULL and the caller makes a new one.
    const SInt32 count = directors ? directors->GetNumItems() : 0;
    // Items count from 1. The list mixes window kinds, so the cast must succeed before the
    // predicate runs: with a chart, a device window and a link window listed, a link search skips
    // items 1 and 2 and tests only item 3.
    for (SInt32 n = 1; n <= count; ++n)
        if (auto* window = dynamic_cast<Window*>(directors->NthItem(n)); window && (window->*shows)(object))
            return window;
    return nullptr;
}

}  // namespace

// A window found is returned as it is, not brought forward here; existed must not be NULL.
CNodePopupWindow* CTQDoc::OpenNodePopupWindow(CRouter* router, Boolean* existed) {
    CNodePopupWindow* window = FindStatusWindow(itsDirectors, router, &CNodePopupWindow::IsRouter);
    *existed = window != nullptr;
    if (!window)
        window = New<CNodePopupWindow>(&CNodePopupWindow::INodePopupWindow, static_cast<CDirectorOwner*>(this),
                                       static_cast<CBureaucrat*>(GetMainGraph()), router);
    return window;
}

CLinkPopupWindow* CTQDoc::OpenLinkPopupWindow(CLink* link, Boolean* existed) {
    // The search result settles existed before a new window can replace the NULL; tested later, it
    // would read TRUE for new windows too.
    CLinkPopupWindow* window = FindStatusWindow(itsDirectors, link, &CLinkPopupWindow::IsLink);
    *existed = window != nullptr;
    if (!window)
        window = New<CLinkPopupWindow>(&CLinkPopupWindow::ILinkPopupWindow, static_cast<CDirectorOwner*>(this),
                                       static_cast<CBureaucrat*>(GetMainGraph()), link);
    return window;
}

CNetPopupWindow* CTQDoc::OpenNetPopupWindow(CNetwork* net, Boolean* existed) {
    CNetPopupWindow* window = FindStatusWindow(itsDirectors, net, &CNetPopupWindow::IsNetwork);
    *existed = window != nullptr;
    // The document is passed as owner, since later searches look only through its own directors.
    if (!window)
        window = New<CNetPopupWindow>(&CNetPopupWindow::INetPopupWindow, static_cast<CDirectorOwner*>(this),
                                      static_cast<CBureaucrat*>(GetMainGraph()), net);
    return window;
}
