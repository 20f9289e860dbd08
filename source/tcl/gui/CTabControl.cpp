// Tab controls: the tab list, the strip's layout, drawing and the page
// change a click makes.
#include "CTabControl.h"

#include <algorithm>

#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPointRect.h"

namespace {

constexpr SInt16 kTabPadding = 24;

}  // namespace

void CTabControl::ITabControl(SInt16 cntlID, CView* enclosure, CBureaucrat* supervisor) {
    // Zero means no cut: GetControlBounds then gives the whole rectangle.
    itsTabHeight = 0;
    IControl(cntlID, enclosure, supervisor);
}

// The large tab control is the system's own here: its template is never
// rewritten for the older tab control.
void CTabControl::InitControlResource(SInt16 resID, Boolean* isVisible) {
    Handle copy = UResource::GetMutableControlResource(resID);
    try {
        UDialogResource::Control fields;
        if (!UDialogResource::DecodeControl(*copy, size_t(XGetHandleSize(copy)), &fields)) XThrow(kErrParam);
        Str255 titles = {0};
        // The template's value is the id of the tab list here, not a setting. The list is read
        // before the control is made, so a missing or malformed one throws while there is no
        // control yet.
        const SInt16 count = ParseTabResource(fields.value, titles);
        *isVisible = fields.visible;
        MakeControl(fields);
        // Replaces the list id and limits taken from the template: three tabs give a range of 1 to
        // 3 with tab 1 chosen, and an empty list gives 0 throughout.
        macControl->minimum = count > 0 ? 1 : 0;
        macControl->maximum = count;
        macControl->value = count > 0 ? 1 : 0;
    } catch (...) {
        UResource::ReleaseMutableResource(copy);
        throw;
    }
    UResource::ReleaseMutableResource(copy);
}

SInt16 CTabControl::ParseTabResource(SInt16 id, unsigned char* titles) {
    Handle h = UResource::GetResource(FourCC("tab#"), id);
    if (!h) XThrow(kErrResNotFound);
    UDialogResource::TabList list;
    if (!UDialogResource::DecodeTabList(*h, size_t(XGetHandleSize(h)), &list)) XThrow(kErrParam);
    itsTabTitles.clear();
    for (const UDialogResource::Tab& tab : list.tabs) {
        itsTabTitles.push_back(tab.title);
        // titles is a Pascal string whose first byte is its length, so the caller has to start it
        // at 0. "One" and "Two" make 8 bytes, a return after each. The cut at 255 touches only
        // this string; itsTabTitles keeps the titles whole.
        for (char c : tab.title + "\r")
            if (titles[0] < 255) titles[++titles[0]] = UInt8(c);
    }
    return SInt16(list.tabs.size());
}

void CTabControl::GetControlBounds(Rect* bounds) {
    CControl::GetControlBounds(bounds);
    if (itsTabHeight > 0) bounds->bottom = SInt16(bounds->top + itsTabHeight);
}

Rect CTabControl::GetTabRect(SInt16 tab) {
    XAssertText(macControl, "macControl");
    const Rect& bounds = macControl->bounds;
    if (tab < 1 || tab > GetTabCount()) return Rect{0, 0, 0, 0};
    // Measured in the system font, as the tabs are drawn.
    const SInt16 family = gXGraphics ? gXGraphics->GetFontFamily() : 0, size = gXGraphics ? gXGraphics->GetFontSize() : 0;
    // The font is changed on the shared surface, so family and size are put back below. Without a
    // surface a character counts as 7 pixels.
    if (gXGraphics) {
        gXGraphics->FontFamily(0);
        gXGraphics->FontSize(0);
    }
    SInt16 left = bounds.left;
    Rect r = {0, 0, 0, 0};
    // A tab starts where the one before it ends, so the widths are added up from the first.
    // Without a surface, titles of 4 and 6 characters are 52 and 66 wide, and tab 2 runs from 52
    // to 118 past the left edge.
    for (SInt16 i = 1; i <= tab; ++i) {
        const std::string& title = itsTabTitles[size_t(i - 1)];
        Str255 p;
        p[0] = UInt8(std::min<size_t>(title.size(), 255));
        std::copy_n(title.data(), p[0], p + 1);
        const SInt16 width = SInt16((gXGraphics ? gXGraphics->GetStringWidth(p) : SInt16(7 * p[0])) + kTabPadding);
        r = Rect{bounds.top, left, SInt16(bounds.top + kTabStripHeight), SInt16(left + width)};
        left = r.right;
    }
    if (gXGraphics) {
        gXGraphics->FontFamily(family);
        gXGraphics->FontSize(size);
    }
    return r;
}

void CTabControl::DrawControl() {
    const SInt16 family = gXGraphics->GetFontFamily(), size = gXGraphics->GetFontSize(),
                 face = gXGraphics->GetFontStyle();
    XThemeControlInfo pane;
    pane.kind = kThemeTabPane;
    pane.bounds = macControl->bounds;
    // The frame starts 23 pixels down, on the last pixel row of the 24-pixel tabs. It is drawn
    // before them, so the tabs cover the shared row.
    pane.bounds.top = SInt16(pane.bounds.top + kTabStripHeight - 1);
    pane.active = macControl->hilite != kInactiveHilite && active;
    DrawThemeControl(gXGraphics, pane);
    for (SInt16 tab = 1; tab <= GetTabCount(); ++tab) {
        XThemeControlInfo info;
        info.kind = kThemeTab;
        info.bounds = GetTabRect(tab);
        info.title = itsTabTitles[size_t(tab - 1)];
        info.value = tab == macControl->value ? 1 : 0;
        info.active = pane.active;
        info.pressed = macControl->hilite == tab;
        // Set after GetTabRect, which puts the old font back before it returns.
        gXGraphics->FontFamily(0);
        gXGraphics->FontSize(0);
        gXGraphics->FontStyle(0);
        DrawThemeControl(gXGraphics, info);
    }
    gXGraphics->FontFamily(family);
    gXGraphics->FontSize(size);
    gXGraphics->FontStyle(face);
}

// The strip and frame, then the page panes inside it.
void CTabControl::DrawAll(Rect* area) {
    CControl::DrawAll(area);
    DrawSubviews(area);
}

// The part found is the tab's number, which DoGoodClick uses directly as the new value. A hidden
// or inactive control has no parts.
SInt16 CTabControl::FindPart(Point where) {
    if (!macControl || !macControl->visible || macControl->hilite == kInactiveHilite) return kNoPart;
    for (SInt16 tab = 1; tab <= GetTabCount(); ++tab) {
        const Rect r = GetTabRect(tab);
        if (PtInRect(where, &r)) return tab;
    }
    return kNoPart;
}

void CTabControl::DoGoodClick(SInt16 part) {
    if (part == GetValue()) return;
    // The value changes before the command goes out, so a supervisor that asks for it while
    // showing the page gets the new tab.
    SetValue(part);
    if (itsSupervisor) itsSupervisor->DoCommand(kPageChangedCmd);
}
