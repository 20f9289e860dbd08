/*
 * Carries out Carbon-style calls for menus, controls, windows, drawing ports, the scrap,
 * descriptors and user cancel on the program's own objects. Calls typically assert their pointer
 * arguments, then read or change the object directly; item numbers go through Item, which turns a
 * number outside the menu into a null pointer. Window calls that go through Live compare the
 * pointer with the window system's list before using it, so a closed window gives an error or
 * FALSE instead of being read. Areas to invalidate, validate or flush arrive in a port's local
 * coordinates and are shifted by its origin. The current port is the shared global gXGraphics,
 * which SetPortDialogPort sets and DisposePort clears when it deletes that port.
 */
#include "UCarbon.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "UString.h"
#include "XCanvasWindow.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XEventSource.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Item numbers count from 1, so item 1 is items[0]; 0, negative numbers and numbers past the end
// give NULL, which the setters below take as "do nothing". The pointer leads into the menu's own
// storage: use it before items are inserted or deleted.
XMenuItem* Item(MenuHandle menu, SInt16 item) {
    XAssertText(menu, "menu");
    if (item < 1 || size_t(item) > menu->items.size()) return nullptr;
    return &menu->items[size_t(item) - 1];
}

// Compares addresses and never reads through the argument, so a pointer to a window that is
// already gone may be passed.
Boolean IsLiveWindow(WindowRef window) {
    for (XCanvasWindow* w : XCanvasWindow::AllWindows())
        if (w == window) return TRUE;
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------- menus

SInt16 UCarbon::GetMenuWidth(MenuHandle menu) {
    XAssertText(menu, "menu");
    return menu->width;
}

SInt16 UCarbon::GetMenuHeight(MenuHandle menu) {
    XAssertText(menu, "menu");
    return menu->height;
}

void UCarbon::SetMenuWidth(MenuHandle menu, SInt16 width) {
    XAssertText(menu, "menu");
    XAssertText(width >= 0, "width >= 0");
    menu->width = width;
}

void UCarbon::SetMenuHeight(MenuHandle menu, SInt16 height) {
    XAssertText(menu, "menu");
    XAssertText(height >= 0, "height >= 0");
    menu->height = height;
}

namespace {
// Item 0 is the whole menu.
void SetEnabled(MenuHandle menu, SInt16 item, Boolean enabled) {
    XAssertText(menu, "menu");
    // The menu's flag is kept apart from its items' flags: disabling item 0 and enabling it again
    // brings back each item's earlier state. A number outside the menu changes nothing.
    if (item == 0)
        menu->enabled = enabled;
    else if (XMenuItem* i = Item(menu, item))
        i->enabled = enabled;
}

// The text is a Pascal string: byte 0 holds the length and the characters follow, so the bytes 4,
// 'O', 'p', 'e', 'n' give "Open". The characters are taken literally, with no shortcut or style
// codes read from them.
XMenuItem ItemOfText(const unsigned char* text) {
    XAssertText(text, "inString");
    return XMenuItem{std::string(reinterpret_cast<const char*>(text) + 1, text[0])};
}

// The event's Shift, Option and Control as an item's modifiers.
UInt8 HeldModifiers(UInt16 modifiers) {
    // Command is left out because MenuEvent has tested it already. Other bits of the event are
    // dropped too, since FindKey compares the result for equality and a stray bit would stop every
    // match.
    return UInt8(((modifiers & shiftKey) ? kMenuShiftModifier : 0) | ((modifiers & optionKey) ? kMenuOptionModifier : 0) |
                 ((modifiers & controlKey) ? kMenuControlModifier : 0));
}

// The first enabled item of an enabled menu of the bar with the key and
// exactly the modifiers held.
SInt32 FindKey(int key, UInt8 held) {
    for (MenuHandle menu : GetMenuBarMenus()) {
        // A disabled menu hides its shortcuts even when the items themselves are still enabled.
        if (!menu->enabled) continue;
        for (size_t i = 0; i < menu->items.size(); ++i) {
            const XMenuItem& item = menu->items[i];
            // The key must come in lowercase, as MenuEvent passes it; the item's key is lowered
            // here, so 'S' and 's' are the same shortcut. A commandKey of 0 means the item has
            // none.
            if (item.enabled && item.commandKey && tolower(item.commandKey) == key &&
                !(item.modifiers & kMenuNoCommandModifier) && item.modifiers == held)
                return (SInt32(menu->id) << 16) | SInt32(i + 1);
        }
    }
    // 0 can stand for "no match" because a found item puts at least 1 in the low half.
    return 0;
}
}  // namespace

void UCarbon::EnableMenuItem(MenuHandle menu, SInt16 item) { SetEnabled(menu, item, TRUE); }

void UCarbon::DisableMenuItem(MenuHandle menu, SInt16 item) { SetEnabled(menu, item, FALSE); }

// Reports the item's own flag: an enabled item of a disabled menu still gives TRUE, though FindKey
// would pass it over. A number outside the menu gives FALSE.
Boolean UCarbon::IsMenuItemEnabled(MenuHandle menu, SInt16 item) {
    XAssertText(menu, "menu");
    if (item == 0) return menu->enabled;
    XMenuItem* i = Item(menu, item);
    return i && i->enabled;
}

void UCarbon::DisableAllMenuItems(MenuHandle menu) {
    XAssertText(menu, "menu");
    // The menu's own flag stays as it was, so item 0 may still report enabled after this.
    for (XMenuItem& item : menu->items) item.enabled = FALSE;
}

Boolean UCarbon::MenuHasEnabledItems(MenuHandle menu) {
    XAssertText(menu, "menu");
    // Looks at the items and not at the menu's own flag; an empty menu gives FALSE.
    return std::any_of(menu->items.begin(), menu->items.end(), [](const XMenuItem& item) { return item.enabled; });
}

SInt16 UCarbon::CountMenuItems(MenuHandle menu) {
    XAssertText(menu, "menu");
    return SInt16(menu->items.size());
}

void UCarbon::AppendMenuItemText(MenuHandle menu, const unsigned char* text) {
    XAssertText(menu, "menu");
    menu->items.push_back(ItemOfText(text));
}

void UCarbon::InsertMenuItemText(MenuHandle menu, const unsigned char* text, SInt16 afterItem) {
    XAssertText(menu, "menu");
    // The number of the item to insert after is also the index of the new one: afterItem 2 in a
    // menu of five puts the text at index 2, as item 3. Negative values are raised to 0 before the
    // cast, since as a size_t they would turn huge and land at the end instead of the front.
    // Numbers past the last item append.
    size_t at = std::clamp<size_t>(size_t(std::max<SInt16>(afterItem, 0)), 0, menu->items.size());
    menu->items.insert(menu->items.begin() + ptrdiff_t(at), ItemOfText(text));
}

void UCarbon::SetItemCmd(MenuHandle menu, SInt16 item, char key) {
    // A key of 0 takes the shortcut away, as FindKey skips such items.
    if (XMenuItem* i = Item(menu, item)) i->commandKey = key;
}

void UCarbon::SetMenuItemModifiers(MenuHandle menu, SInt16 item, UInt8 modifiers) {
    if (XMenuItem* i = Item(menu, item)) i->modifiers = modifiers;
}

void UCarbon::SetMenuItemKeyGlyph(MenuHandle menu, SInt16 item, SInt16 glyph) {
    if (XMenuItem* i = Item(menu, item)) i->keyGlyph = glyph;
}

SInt32 UCarbon::MenuEvent(const EventRecord* event) {
    XAssertText(event, "event");
    // Repeats from a held key choose a menu item just as the first press does.
    if (event->what != keyDown && event->what != autoKey) return 0;
    if (!(event->modifiers & cmdKey)) return 0;
    // Lowered to match FindKey, because Shift or Caps Lock can make the character a capital.
    int key = tolower(int(event->message & charCodeMask));
    UInt8 held = HeldModifiers(event->modifiers);
    SInt32 choice = FindKey(key, held);
    // The exact match is tried first, so Shift-Command-S reaches an item that asks for Shift.
    // Without such an item the search runs again without Shift and finds plain Command-S; this
    // also serves characters that need Shift to be typed, such as '+'. Option and Control are
    // never dropped.
    if (!choice && (held & kMenuShiftModifier)) choice = FindKey(key, UInt8(held & ~kMenuShiftModifier));
    return choice;
}

// Keeps the first itemsLeft items and returns the count from before the deletion: five items with
// itemsLeft 2 return 5 and leave items 1 and 2.
SInt16 UCarbon::DeleteAllMenuItems(MenuHandle menu, SInt16 itemsLeft) {
    XAssertText(menu, "menu");
    XAssertText(itemsLeft >= 0, "itemsLeft >= 0");
    SInt16 count = SInt16(menu->items.size());
    // The test matters: resize on a shorter menu would add blank items.
    if (count > itemsLeft) menu->items.resize(size_t(itemsLeft));
    return count;
}

// ---------------------------------------------------------------- controls

Rect* UCarbon::GetControlBounds(ControlRef control, Rect* bounds) {
    XAssertText(control, "control");
    XAssertText(bounds, "bounds");
    *bounds = control->bounds;
    return bounds;
}

MenuHandle UCarbon::GetControlPopupMenuHandle(ControlRef control) {
    XAssertText(control, "control");
    return control->popupMenu;
}

SInt16 UCarbon::GetControlPopupMenuID(ControlRef control) {
    XAssertText(control, "control");
    return control->popupMenuID;
}

// NULL is an accepted argument here and counts as not visible, whereas the other control calls
// assert on it.
Boolean UCarbon::IsControlVisible(ControlRef control) { return control && control->visible; }

// ---------------------------------------------------------------- windows

namespace {

// The window when the window system still has it; NULL else.
WindowRef Live(WindowRef window) {
    // NULL is a caller's error and asserted; a pointer that is merely out of date is an expected
    // case and comes back as NULL.
    XAssertText(window, "window");
    return IsLiveWindow(window) ? window : nullptr;
}

// The local coordinates of the top-left of the window's port.
Point PortOrigin(WindowRef window) { return XQtGraphics::PortOf(window->GetPort())->GetOrigin(); }

// A rectangle in the port's local coordinates in window coordinates.
Rect InWindow(WindowRef window, const Rect* local) {
    // Subtracts the origin from each side: with the origin at h 10, v 20, a local top of 50 and
    // left of 30 become 30 and 20.
    Point o = PortOrigin(window);
    return Rect{SInt16(local->top - o.v), SInt16(local->left - o.h), SInt16(local->bottom - o.v),
                SInt16(local->right - o.h)};
}

// A copy of region moved by (dh, dv), handed to use, then freed.
template <class Use>
void WithMovedCopy(RgnHandle region, SInt16 dh, SInt16 dv, Use use) {
    // Works on a copy so that the caller's region keeps its place. The copy is freed on return, so
    // use must not hold on to it.
    RgnHandle moved = NewRgn();
    try {
        CopyRgn(region, moved);
        OffsetRgn(moved, dh, dv);
        use(moved);
    } catch (...) {
        // Region handles have no destructor to free them, so the copy is released here before the
        // exception goes on.
        DisposeRgn(moved);
        throw;
    }
    DisposeRgn(moved);
}

// The window's region, in global coordinates; empty for a rejected window.
OSStatus GlobalRegion(WindowRef window, RgnHandle region, void (*fill)(WindowRef, RgnHandle)) {
    // The fill argument is a plain function pointer, so the lambdas passed by the callers cannot
    // capture anything; they get the window and the region as arguments.
    XAssertText(region, "region");
    // Done before the window is tested, so that a caller who ignores the error still sees an empty
    // region and not its old contents.
    SetEmptyRgn(region);
    if (!Live(window)) return errInvalidWindowRef;
    fill(window, region);
    return 0;
}

// Shared by the calls that return one of the window's rectangles. The getter comes as a member
// pointer and runs after the window has been found in the list; a rejected window gives an
// all-zero rectangle with the error.
OSStatus WindowRect(WindowRef window, Rect* bounds, Rect (XCanvasWindow::*get)() const) {
    XAssertText(bounds, "bounds");
    if (!Live(window)) {
        *bounds = Rect{0, 0, 0, 0};
        return errInvalidWindowRef;
    }
    *bounds = (window->*get)();
    return 0;
}

}  // namespace

// A window that is no longer in the list is passed over silently, as there is no status to return.
void UCarbon::InvalWindowRect(WindowRef window, const Rect* bounds) {
    XAssertText(bounds, "bounds");
    if (!Live(window)) return;
    Rect r = InWindow(window, bounds);
    window->InvalRect(&r);
}

void UCarbon::ValidWindowRect(WindowRef window, const Rect* bounds) {
    XAssertText(bounds, "bounds");
    if (!Live(window)) return;
    Rect r = InWindow(window, bounds);
    window->ValidRect(&r);
}

void UCarbon::InvalWindowRgn(WindowRef window, RgnHandle region) {
    XAssertText(region, "region");
    if (!Live(window)) return;
    Point o = PortOrigin(window);
    // The origin is negated because OffsetRgn adds, while InWindow subtracts: both give the same
    // shift.
    WithMovedCopy(region, SInt16(-o.h), SInt16(-o.v), [window](RgnHandle moved) { window->InvalRgn(moved); });
}

Boolean UCarbon::IsWindowUpdatePending(WindowRef window) { return Live(window) && window->IsUpdatePending(); }

OSStatus UCarbon::GetWindowUpdateRgn(WindowRef window, RgnHandle region) {
    return GlobalRegion(window, region, [](WindowRef w, RgnHandle rgn) {
        Rect content = w->GetScreenBounds();
        w->GetUpdateRgn(rgn);
        // The update region comes relative to the content area, so its top-left corner is added:
        // with the content at left 100, top 50, a point at h 10, v 10 becomes h 110, v 60.
        OffsetRgn(rgn, content.left, content.top);
    });
}

OSStatus UCarbon::GetWindowStructureRgn(WindowRef window, RgnHandle region) {
    return GlobalRegion(window, region, [](WindowRef w, RgnHandle rgn) {
        Rect r = w->GetStructureBounds();
        RectRgn(rgn, &r);
    });
}

OSStatus UCarbon::GetWindowContentRgn(WindowRef window, RgnHandle region) {
    return GlobalRegion(window, region, [](WindowRef w, RgnHandle rgn) {
        Rect r = w->GetScreenBounds();
        RectRgn(rgn, &r);
    });
}

OSStatus UCarbon::GetWindowStructureBounds(WindowRef window, Rect* bounds) {
    return WindowRect(window, bounds, &XCanvasWindow::GetStructureBounds);
}

OSStatus UCarbon::GetWindowContentBounds(WindowRef window, Rect* bounds) {
    return WindowRect(window, bounds, &XCanvasWindow::GetScreenBounds);
}

Rect* UCarbon::GetWindowPortBounds(WindowRef window, Rect* bounds) {
    XAssertText(window, "window");
    return GetPortBounds(window->GetPort(), bounds);
}

SInt16 UCarbon::GetWindowKind(WindowRef window) {
    // This call and the two after it do not look the window up in the list, so the caller must
    // pass a window that still exists.
    XAssertText(window, "window");
    return window->GetKind();
}

void UCarbon::SetWindowKind(WindowRef window, SInt16 kind) {
    XAssertText(window, "window");
    window->SetKind(kind);
}

Boolean UCarbon::GetWindowSpareFlag(WindowRef window) {
    // One bit of the full-zoom mask is enough; the window need not have all of them.
    return Live(window) && (window->GetAttributes() & kWindowFullZoomAttribute) != 0;
}

OSStatus UCarbon::GetWindowStandardState(WindowRef window, Rect* rect) {
    // Asserted here as well as in WindowRect so that the report names this call's argument,
    // "rect", and not "bounds".
    XAssertText(rect, "rect");
    return WindowRect(window, rect, &XCanvasWindow::GetStandardState);
}

OSStatus UCarbon::GetWindowUserState(WindowRef window, Rect* rect) {
    XAssertText(rect, "rect");
    return WindowRect(window, rect, &XCanvasWindow::GetUserState);
}

OSStatus UCarbon::SetWindowStandardState(WindowRef window, const Rect* rect) {
    XAssertText(rect, "rect");
    if (!Live(window)) return errInvalidWindowRef;
    window->SetStandardState(*rect);
    return 0;
}

OSStatus UCarbon::SetWindowUserState(WindowRef window, const Rect* rect) {
    XAssertText(rect, "rect");
    if (!Live(window)) return errInvalidWindowRef;
    window->SetUserState(*rect);
    return 0;
}

Boolean UCarbon::IsWindowVisible(WindowRef window) { return Live(window) && window->IsVisible(); }

Boolean UCarbon::IsWindowCollapsable(WindowRef window) {
    return Live(window) && (window->GetAttributes() & kWindowCollapseBoxAttribute) != 0;
}

Boolean UCarbon::IsWindowCollapsed(WindowRef window) { return Live(window) && window->IsCollapsed(); }

OSStatus UCarbon::CollapseWindow(WindowRef window, Boolean collapse) {
    if (!Live(window)) return errInvalidWindowRef;
    // The collapse box is required for collapsing alone; a window without one can still be
    // expanded.
    if (collapse && !IsWindowCollapsable(window)) return kErrParam;
    window->SetCollapsed(collapse);
    return 0;
}

// Checks the window and nothing more: no tile is drawn, and a valid window gets 0.
OSStatus UCarbon::UpdateCollapsedWindowDockTile(WindowRef window) {
    return Live(window) ? OSStatus(0) : OSStatus(errInvalidWindowRef);
}

WindowRef UCarbon::GetWindowList() {
    std::vector<XCanvasWindow*> windows = XCanvasWindow::AllWindows();
    return windows.empty() ? nullptr : windows.front();
}

// With GetWindowList this walks the windows in the order of AllWindows. NULL means the last window
// or one no longer in the list, so a loop that closes windows must fetch the next one before
// closing the current one.
WindowRef UCarbon::GetNextWindow(WindowRef window) {
    XAssertText(window, "window");
    std::vector<XCanvasWindow*> windows = XCanvasWindow::AllWindows();
    auto at = std::find(windows.begin(), windows.end(), window);
    return at == windows.end() || at + 1 == windows.end() ? nullptr : *(at + 1);
}

// ---------------------------------------------------------------- ports

namespace {

XGraphics& PortArgument(XGraphics* port) {
    XAssertText(port, "port");
    return *port;
}

}  // namespace

XGraphics* UCarbon::GetCurrentPort() {
    // There may be no current port, for instance after DisposePort has deleted it; one must be set
    // before this is called.
    XAssertText(gXGraphics != nullptr, "currentPort != NULL");
    return gXGraphics;
}

XGraphics* UCarbon::GetWindowPort(WindowRef window) {
    XAssertText(window, "window");
    return window->GetPort();
}

// Asserts that the port has a window, so it does not suit ports from CreateNewPort. DisposePort
// and QDFlushPortBuffer ask the port directly because they must cope with having no window.
WindowRef UCarbon::GetWindowFromPort(XGraphics* port) {
    WindowRef window = XQtGraphics::PortOf(&PortArgument(port))->GetWindow();
    XAssertText(window, "wind");
    return window;
}

XGraphics* UCarbon::GetDialogPort(DialogRef dialog) {
    XAssertText(dialog, "dialog");
    return dialog->GetPort();
}

WindowRef UCarbon::GetDialogWindow(DialogRef dialog) {
    XAssertText(dialog, "dialog");
    return dialog;
}

// Replaces the current port for all code that draws through gXGraphics; the earlier port is not
// saved, so a caller who needs it back must keep it.
void UCarbon::SetPortDialogPort(DialogRef dialog) { gXGraphics = GetDialogPort(dialog); }

SInt16 UCarbon::GetPortPenMode(XGraphics* port) { return PortArgument(port).GetPenMode(); }

Point* UCarbon::GetPortPenSize(XGraphics* port, Point* size) {
    XAssertText(size, "size");
    PortArgument(port).GetPenSize(&size->h, &size->v);
    return size;
}

SInt16 UCarbon::GetPortTextFont(XGraphics* port) { return PortArgument(port).GetFontFamily(); }
SInt16 UCarbon::GetPortTextFace(XGraphics* port) { return PortArgument(port).GetFontStyle(); }
SInt16 UCarbon::GetPortTextSize(XGraphics* port) { return PortArgument(port).GetFontSize(); }
SInt16 UCarbon::GetPortTextMode(XGraphics* port) { return PortArgument(port).GetTextMode(); }

Rect* UCarbon::GetPortBounds(XGraphics* port, Rect* r) {
    XAssertText(r, "r");
    PortArgument(port).GetAperture(r);
    return r;
}

RGBColor* UCarbon::GetPortHiliteColor(XGraphics* port, RGBColor* color) {
    // The port is checked but has no part in the answer: the colour comes from a call that takes
    // no port.
    PortArgument(port);
    XAssertText(color, "color");
    *color = XQtPort::GetHilite();
    return color;
}

void UCarbon::GetPortClipRegion(XGraphics* port, RgnHandle region) {
    XAssertText(region, "region");
    PortArgument(port).GetClip(region);
}

void UCarbon::SetPortClipRegion(XGraphics* port, RgnHandle region) {
    XAssertText(region, "region");
    PortArgument(port).SetClip(region);
}

Boolean UCarbon::IsRegionRectangular(RgnHandle region) {
    XAssertText(region, "region");
    // The leading :: picks the global function; without it the member would call itself without
    // end. GetRegionBounds and the scrap calls below need it for the same reason.
    return ::IsRegionRectangular(region);
}

void UCarbon::GetPortVisibleRegion(XGraphics* port, RgnHandle region) {
    XAssertText(region, "region");
    XQtGraphics::PortOf(&PortArgument(port))->GetVisibleRegion(region);
}

void UCarbon::SetPortVisibleRegion(XGraphics* port, RgnHandle region) {
    XAssertText(region, "region");
    XQtGraphics::PortOf(&PortArgument(port))->SetVisibleRegion(region);
}

Rect* UCarbon::GetRegionBounds(RgnHandle region, Rect* bounds) {
    XAssertText(region, "region");
    XAssertText(bounds, "bounds");
    return ::GetRegionBounds(region, bounds);
}

// A window's port covers the whole window.
void UCarbon::InvalEntirePort(XGraphics* port) { GetWindowFromPort(port)->InvalRect(nullptr); }

// Like InvalEntirePort, needs a port that belongs to a window, since GetWindowFromPort asserts
// otherwise.
void UCarbon::ValidEntirePort(XGraphics* port) { GetWindowFromPort(port)->ValidRect(nullptr); }

void UCarbon::QDFlushPortBuffer(XGraphics* port, RgnHandle region) {
    XQtPort* qtPort = XQtGraphics::PortOf(&PortArgument(port));
    WindowRef window = qtPort->GetWindow();
    // A port without a window has nothing to flush, so it is left alone and not asserted. NULL is
    // tested here because Live would assert on it.
    if (!window || !IsLiveWindow(window)) return;
    // No region means the whole window, so there is nothing to shift by the origin.
    if (!region) return window->FlushRgn(nullptr);
    Point o = qtPort->GetOrigin();
    WithMovedCopy(region, SInt16(-o.h), SInt16(-o.v), [window](RgnHandle moved) { window->FlushRgn(moved); });
}

const BitMap* UCarbon::GetPortBitMapForCopyBits(XGraphics* port) {
    return XQtGraphics::PortOf(&PortArgument(port))->GetBitMapForCopyBits();
}

XGraphics* UCarbon::CreateNewPort() {
    Rect screen = XQtPort::GetScreenBounds();
    // The caller owns the port and gives it back through DisposePort. It is as large as the
    // screen, and an empty screen rectangle still gives 1 by 1. The cast loses nothing, as two
    // 16-bit coordinates differ by at most 65535.
    return new XGraphics(UInt16(std::max(1, screen.right - screen.left)), UInt16(std::max(1, screen.bottom - screen.top)));
}

void UCarbon::DisposePort(XGraphics* port) {
    // A window's port must not be deleted here: the window would go on using it.
    XAssertText(XQtGraphics::PortOf(&PortArgument(port))->GetWindow() == nullptr, "GetWindowFromPort(port) == NULL");
    // Cleared before the delete so that gXGraphics never points at a freed port.
    if (gXGraphics == port) gXGraphics = nullptr;
    delete port;
}

// ---------------------------------------------------------------- drawing globals

namespace {
// The value in the asserted output argument, which is returned.
template <class T>
T* Answer(T* out, const T& value, const char* name) {
    // The name is passed in so that a failed assertion names the public call's argument and not
    // "out".
    XAssertText(out, name);
    *out = value;
    return out;
}
}  // namespace

BitMap* UCarbon::GetQDGlobalsScreenBits(BitMap* screenBits) {
    // Of this bitmap the screen's bounds are the useful part: the null pointer and the 0 beside it
    // mean there are no pixels to read.
    return Answer(screenBits, BitMap{nullptr, 0, XQtPort::GetScreenBounds()}, "screenBits");
}

RCursor* UCarbon::GetQDGlobalsArrow(RCursor* arrow) { return Answer(arrow, RCursor(RCursor::kArrowID), "arrow"); }
Pattern* UCarbon::GetQDGlobalsGray(Pattern* gray) { return Answer(gray, kGrayPattern, "gray"); }
Pattern* UCarbon::GetQDGlobalsBlack(Pattern* black) { return Answer(black, kBlackPattern, "black"); }
Pattern* UCarbon::GetQDGlobalsWhite(Pattern* white) { return Answer(white, kWhitePattern, "white"); }

// ---------------------------------------------------------------- scrap

OSStatus UCarbon::GetCurrentScrap(ScrapRef* scrap) { return ::GetCurrentScrap(scrap); }
OSStatus UCarbon::ClearCurrentScrap() { return ::ClearCurrentScrap(); }

OSStatus UCarbon::GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags) {
    return ::GetScrapFlavorFlags(scrap, type, flags);
}

OSStatus UCarbon::GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, SInt32* size) {
    return ::GetScrapFlavorSize(scrap, type, size);
}

OSStatus UCarbon::GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, SInt32* byteCount, void* destination) {
    return ::GetScrapFlavorData(scrap, type, byteCount, destination);
}

OSStatus UCarbon::PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, SInt32 size,
                                 const void* data) {
    return ::PutScrapFlavor(scrap, type, flags, size, data);
}

// ---------------------------------------------------------------- descriptors

SInt32 UCarbon::AEGetDescDataSize(const AEDesc* desc) {
    XAssert(desc);
    return SInt32(desc->data.size());
}

OSErr UCarbon::AEGetDescData(const AEDesc* desc, void* dataPtr, SInt32 maximumSize) {
    XAssertText(desc, "theAEDesc");
    XAssert(dataPtr);
    XAssert(maximumSize > 0);
    // Copies whichever is shorter: 10 bytes with a maximum of 4 copy 4, and the result is still 0.
    // Shorter data leaves the rest of the buffer untouched, so callers who must know the length
    // ask AEGetDescDataSize.
    memcpy(dataPtr, desc->data.data(), std::min(size_t(maximumSize), desc->data.size()));
    return 0;
}

OSErr UCarbon::AEGetDescDataCoerced(const AEDesc* desc, DescType type, void* dataPtr, SInt32 maximumSize) {
    XAssertText(desc, "theAEDesc");
    XAssert(dataPtr);
    XAssert(maximumSize > 0);
    // Data already of the wanted type is copied straight from the descriptor, with no temporary
    // one.
    if (desc->descriptorType == type) return AEGetDescData(desc, dataPtr, maximumSize);
    AEDesc temporary;
    OSErr err = AECoerceDesc(desc, type, &temporary);
    // When the coercion fails the caller's buffer is not written. The maximum applies to the
    // coerced data, whose length can differ from what AEGetDescDataSize reports for the original.
    if (err == 0) AEGetDescData(&temporary, dataPtr, maximumSize);
    // Runs after a failed coercion too, so the temporary is given up on both paths.
    AEDisposeDesc(&temporary);
    return err;
}

// Returns a new handle with a copy of the coerced data, which the caller must dispose of, or NULL
// when the data cannot be coerced.
Handle UCarbon::AEGetDescDataHandle(const AEDesc* desc, DescType type) {
    XAssertText(desc, "theAEDesc");
    AEDesc coerced;
    if (AECoerceDesc(desc, type, &coerced) != 0) return nullptr;
    return XNewHandle(coerced.data.data(), SInt32(coerced.data.size()));
}

OSErr UCarbon::AEReplaceDescData(DescType typeCode, const void* dataPtr, SInt32 dataSize, AEDesc* theAEDesc) {
    XAssertText(theAEDesc, "theAEDesc");
    XAssertText(dataPtr != nullptr, "dataPtr != NULL");
    XAssertText(typeCode != typeNull, "typeCode != typeNull");
    // A negative size is reported as an error and leaves the descriptor as it was. Size 0 is valid
    // and gives an empty descriptor of the type, though dataPtr must still not be NULL.
    if (dataSize < 0) return kErrParam;
    const UInt8* bytes = static_cast<const UInt8*>(dataPtr);
    // Built aside and moved in at the end: dataPtr may point into the very descriptor being
    // replaced, and if the copy runs out of memory the old contents survive.
    AEDesc replaced;
    replaced.descriptorType = typeCode;
    replaced.data.assign(bytes, bytes + dataSize);
    *theAEDesc = std::move(replaced);
    return 0;
}

// ---------------------------------------------------------------- system names and events

Boolean UCarbon::CheckEventQueueForUserCancel() {
    XEventSource* source = GetEventSource();
    // Pumping first lets the queue answer for input that has arrived since the last pump; a long
    // operation that polls here would otherwise miss it.
    source->PumpEvents();
    return source->Queue().HasUserCancel();
}

Boolean UCarbon::TakeUserCancel() {
    XEventSource* source = GetEventSource();
    // Pumps for the same reason as CheckEventQueueForUserCancel, from which it differs in the
    // queue call alone.
    source->PumpEvents();
    return source->Queue().TakeUserCancel();
}

void UCarbon::CSCopyMachineName(unsigned char* name) {
    XAssert(name);
    // Zeroed, and one byte is held back from gethostname, because a name cut to fit may come
    // without its terminating zero and strlen needs one.
    char host[256] = {};
    // The host name is used when the call succeeds, the name is not empty, and it converts to Mac
    // Roman with at least one character; name[0] is the length byte of the Pascal string.
    // Otherwise the fixed name is used.
    if (gethostname(host, sizeof host - 1) == 0 && host[0] &&
        UString::UTF8ToMacRoman(host, SInt32(strlen(host)), name) && name[0] > 0)
        return;
    // Overwrites whatever a failed conversion left in name; the length byte becomes 15.
    UString::CopyCStringToP("Unnamed Machine", name, 255);
}
