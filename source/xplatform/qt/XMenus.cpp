#include "XMenus.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "UString.h"
#include "XCanvasWindow.h"
#include "XEventSource.h"
#include "XKeyTable.h"
#include "XQtCursor.h"

namespace {

std::vector<MenuHandle> sBar;
// The menus PopUpMenuChoose shows now, innermost last.
std::vector<MenuHandle> sOpenPopUps;
UInt32 sDraws = 0;
XMenuTrackingProc sTracking = nullptr;
// Never destroyed: a menu still held at exit must not be deleted in the
// static destruction, after Qt's own globals (its font cache) are gone.
std::map<const XMenu*, std::unique_ptr<QMenu>>& sWidgets = *new std::map<const XMenu*, std::unique_ptr<QMenu>>;
std::vector<QPointer<QMenuBar>> sMenuBars;
std::map<SInt16, XMenuDefProc> sDefProcs;

QString Shown(const std::string& macRoman) {
    QString s;
    for (unsigned char c : macRoman) s += QChar(char16_t(UString::MacRomanToUnicode(c)));
    // Texts are literal: "&" marks no mnemonic.
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    return s;
}

QMenu* WidgetOf(MenuHandle menu);

// A bar menu opened with a click and closed with Escape leaves the bar
// altogether, as a click outside it does: Qt keeps the bar in its keyboard
// mode instead (the focus on the bar, its keys walking the titles) until a
// second Escape, and the window's own keys (Tab, which switches a map's
// edit mode) reach nothing meanwhile. A bar entered from the keyboard
// keeps Qt's walk back to its titles.
class ClickedBarLeaver : public QObject {
public:
    // The click that opened a bar's menu counts while its menus are walked
    // (one closes as the next opens), until none is open once the loop has
    // turned.
    void MenuClosed() {
        QTimer::singleShot(0, this, [this] {
            if (!QApplication::activePopupWidget()) itsClicked = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QMenuBar*>(watched);
        if (!bar) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            itsClicked = bar;
        } else if (event->type() == QEvent::FocusIn && itsClicked == bar &&
                   static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
            itsClicked = nullptr;
            // Once Qt has entered the mode: the Escape that leaves it,
            // which gives the focus back where it was.
            QPointer<QMenuBar> entered(bar);
            QMetaObject::invokeMethod(
                this,
                [entered] {
                    if (!entered || !entered->hasFocus()) return;
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(entered.data(), &escape);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QMenuBar> itsClicked;
};

ClickedBarLeaver* BarLeaver() {
    static ClickedBarLeaver* leaver = new ClickedBarLeaver;
    return leaver;
}

// How a filled menu reaches its submenus and what choosing an item does.
struct FillForm {
    std::function<QMenu*(MenuHandle)> submenuOf;
    // Bar menus post the choice; a contextual menu's caller reads it from
    // the action's data (menu id * 65536 + item).
    bool post;
};

// The menu's items as they are now.
void Fill(MenuHandle menu, QMenu* widget, const FillForm& form) {
    widget->clear();
    widget->setTitle(Shown(menu->title));
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const XMenuItem& item = menu->items[i];
        if (item.text == "-") {
            widget->addSeparator();
            continue;
        }
        QString text = Shown(item.text);
        Boolean submenu = UInt8(item.commandKey) == kMenuSubmenuKey;
        if (item.commandKey && !submenu) {
            text += QLatin1Char('\t');
            if (!(item.modifiers & kMenuNoCommandModifier)) text += QLatin1String("Ctrl+");
            if (item.modifiers & kMenuControlModifier) text += QLatin1String("Meta+");
            if (item.modifiers & kMenuOptionModifier) text += QLatin1String("Alt+");
            if (item.modifiers & kMenuShiftModifier) text += QLatin1String("Shift+");
            // A key that shows no character (Tab) shows its glyph's name.
            if (item.keyGlyph == kMenuTabGlyph || item.commandKey == '\t')
                text += QLatin1String("Tab");
            else
                text += QChar(char16_t(UString::MacRomanToUnicode(UInt8(item.commandKey)))).toUpper();
        }
        QAction* action = widget->addAction(text);
        action->setEnabled(item.enabled && menu->enabled);
        if (submenu) {
            MenuHandle child = GetMenuHandle(item.mark);
            if (child && child != menu) action->setMenu(form.submenuOf(child));
            continue;
        }
        if (item.mark) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const SInt16 menuID = menu->id, number = SInt16(i + 1);
        action->setData(int((SInt32(menuID) << 16) | number));
        if (!form.post) continue;
        QObject::connect(action, &QAction::triggered, [menuID, number] {
            GetEventSource()->Post(
                EventRecord{osEvt, UInt32(menuChoiceMessage) << 24, 0, Point{menuID, number}, 0});
        });
    }
}

void Fill(MenuHandle menu, QMenu* widget) { Fill(menu, widget, FillForm{WidgetOf, true}); }

QMenu* WidgetOf(MenuHandle menu) {
    std::unique_ptr<QMenu>& widget = sWidgets[menu];
    if (widget) return widget.get();
    widget = std::make_unique<QMenu>();
    QMenu* w = widget.get();
    Fill(menu, w);
    QObject::connect(w, &QMenu::aboutToShow, [menu, w] {
        menu->open = TRUE;
        if (sTracking) sTracking(TRUE);
        Fill(menu, w);
    });
    QObject::connect(w, &QMenu::aboutToHide, [menu] {
        menu->open = FALSE;
        if (sTracking) sTracking(FALSE);
        BarLeaver()->MenuClosed();
    });
    return w;
}

// The application window: the bar and nothing else.
class BarWindow : public QWidget {
public:
    BarWindow() {
        setAttribute(Qt::WA_ShowWithoutActivating);
        itsBar = new QMenuBar(this);
        itsBar->setNativeMenuBar(false);
        FillMenuBar(itsBar);
    }
    ~BarWindow() override { ForgetMenuBar(itsBar); }
    void Fit() {
        QSize size = itsBar->sizeHint();
        setFixedSize(std::max(size.width(), 240), size.height());
        itsBar->setGeometry(0, 0, width(), size.height());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { Key(event->isAutoRepeat() ? autoKey : keyDown, event); }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) Key(keyUp, event);
    }

private:
    void Key(UInt16 what, QKeyEvent* event) {
        EventRecord e;
        if (XTranslateKey(what, event->key(), event->modifiers(), event->text().toStdU16String(), &e)) {
            XNoteKey(e);
            GetEventSource()->Post(e);
        }
    }
    QMenuBar* itsBar;
};

std::unique_ptr<BarWindow> sBarWindow;

}  // namespace

MenuHandle NewMenu(SInt16 menuID, const std::string& title) {
    MenuHandle menu = new XMenu;
    menu->id = menuID;
    menu->title = title;
    return menu;
}

void InsertMenu(MenuHandle menu, SInt16 beforeID) {
    if (std::find(sBar.begin(), sBar.end(), menu) != sBar.end()) return;
    menu->submenu = beforeID == -1;
    auto before = std::find_if(sBar.begin(), sBar.end(), [beforeID](MenuHandle m) { return m->id == beforeID; });
    sBar.insert(beforeID <= 0 ? sBar.end() : before, menu);
}

void DeleteMenu(SInt16 menuID) {
    std::erase_if(sBar, [menuID](MenuHandle m) { return m->id == menuID; });
}

void DisposeMenu(MenuHandle menu) {
    std::erase(sBar, menu);
    auto widget = sWidgets.find(menu);
    if (widget != sWidgets.end()) {
        // An open menu closing now must not report to a record that is gone.
        QObject::disconnect(widget->second.get(), nullptr, nullptr, nullptr);
        if (menu->open && sTracking) sTracking(FALSE);
        sWidgets.erase(widget);
    }
    delete menu;
}

const std::vector<MenuHandle>& GetMenuBarMenus() { return sBar; }

MenuHandle GetMenuHandle(SInt16 menuID) {
    for (MenuHandle m : sBar)
        if (m->id == menuID) return m;
    return nullptr;
}

void DrawMenuBar() {
    ++sDraws;
    std::erase_if(sMenuBars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
    for (const QPointer<QMenuBar>& bar : sMenuBars) FillMenuBar(bar.data());
}

void SetMenuTrackingProc(XMenuTrackingProc proc) { sTracking = proc; }

void* GetMenuWidget(MenuHandle menu) { return WidgetOf(menu); }

void FillMenuBar(void* menuBar) {
    QMenuBar* bar = static_cast<QMenuBar*>(menuBar);
    if (std::find(sMenuBars.begin(), sMenuBars.end(), bar) == sMenuBars.end()) {
        sMenuBars.emplace_back(bar);
        bar->installEventFilter(BarLeaver());
    }
    bar->clear();
    for (MenuHandle menu : sBar) {
        if (menu->submenu) continue;
        QMenu* widget = WidgetOf(menu);
        widget->setTitle(Shown(menu->title));
        widget->menuAction()->setEnabled(menu->enabled);
        bar->addMenu(widget);
    }
}

void ForgetMenuBar(void* menuBar) {
    std::erase_if(sMenuBars, [menuBar](const QPointer<QMenuBar>& bar) { return bar.data() == menuBar; });
}

UInt32 CountMenuBarDraws() { return sDraws; }

void ShowApplicationBar(Boolean shown, const std::string& title) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!shown) {
        sBarWindow.reset();
        return;
    }
    if (!sBarWindow) sBarWindow = std::make_unique<BarWindow>();
    sBarWindow->setWindowTitle(QString::fromStdString(title));
    sBarWindow->Fit();
    sBarWindow->show();
}

Boolean IsApplicationBarShown() { return sBarWindow && sBarWindow->isVisible(); }

namespace {

// A pop-up's own font: families as the ports map them, sizes in pixels.
void SetPopUpFont(QMenu* popup, SInt16 fontFamily, SInt16 fontSize) {
    if (fontSize <= 0) return;
    QFont font(QLatin1String(fontFamily == 2 ? "DejaVu Serif" : fontFamily == 4 ? "DejaVu Sans Mono" : "DejaVu Sans"));
    font.setPixelSize(fontSize);
    popup->setFont(font);
}

}  // namespace

void MeasurePopUpMenu(MenuHandle menu, SInt16 fontFamily, SInt16 fontSize, SInt16* width, SInt16* height) {
    *width = 0;
    *height = 0;
    if (!menu || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QMenu popup;
    SetPopUpFont(&popup, fontFamily, fontSize);
    Fill(menu, &popup, FillForm{[](MenuHandle) -> QMenu* { return nullptr; }, false});
    const QSize size = popup.sizeHint();
    *width = SInt16(std::min(size.width(), 32767));
    *height = SInt16(std::min(size.height(), 32767));
}

const std::vector<MenuHandle>& GetOpenPopUpMenus() { return sOpenPopUps; }

Boolean PopUpMenuSelect(MenuHandle menu, Point global, SInt16* chosenMenu, SInt16* chosenItem) {
    return PopUpMenuChoose(menu, global, 0, 0, 0, chosenMenu, chosenItem);
}

Boolean PopUpMenuChoose(MenuHandle menu, Point global, SInt16 currentItem, SInt16 fontFamily, SInt16 fontSize,
                        SInt16* chosenMenu, SInt16* chosenItem) {
    *chosenMenu = 0;
    *chosenItem = 0;
    if (!menu || !qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
    if (menu->definitionID && GetMenuDefProc(menu->definitionID)) {
        const SInt32 choice = PopUpDrawnMenu(menu, global.v, global.h, 1);
        *chosenMenu = SInt16(choice >> 16);
        *chosenItem = SInt16(choice & 0xFFFF);
        return choice != 0;
    }
    // Open first: the program brings the items up to date as for a bar
    // menu, and may ask which menu is open.
    menu->open = TRUE;
    if (sTracking) sTracking(TRUE);
    QMenu popup;
    // Submenus of its own, so no choice inside it is posted; a menu that
    // names itself again further down gets no submenu there.
    std::vector<MenuHandle> path{menu};
    std::function<QMenu*(MenuHandle)> submenuOf = [&](MenuHandle child) -> QMenu* {
        if (std::find(path.begin(), path.end(), child) != path.end()) return nullptr;
        auto* widget = new QMenu(&popup);
        path.push_back(child);
        Fill(child, widget, FillForm{submenuOf, false});
        path.pop_back();
        return widget;
    };
    SetPopUpFont(&popup, fontFamily, fontSize);
    Fill(menu, &popup, FillForm{submenuOf, false});
    // The current item's line (separators count as lines).
    QAction* current = nullptr;
    if (currentItem > 0 && currentItem <= SInt16(popup.actions().size())) current = popup.actions().at(currentItem - 1);
    if (current && current->isSeparator()) current = nullptr;
    QAction* chosen = nullptr;
    {
        SKArrowCursor arrow;
        // The current item is placed at the point and is the one the keys
        // start from, as it is under the mouse; Qt only places it, so it
        // is made active once the menu shows.
        if (current)
            QTimer::singleShot(0, &popup, [&popup, current] {
                if (popup.isVisible() && !popup.activeAction()) popup.setActiveAction(current);
            });
        QWidget* active = XCanvasWindow::BeginPopup();
        sOpenPopUps.push_back(menu);
        chosen = popup.exec(QPoint(global.h, global.v), current);
        std::erase(sOpenPopUps, menu);
        XCanvasWindow::EndPopup(active);
    }
    menu->open = FALSE;
    if (sTracking) sTracking(FALSE);
    if (!chosen || !chosen->data().isValid()) return FALSE;
    const int code = chosen->data().toInt();
    *chosenMenu = SInt16(code >> 16);
    *chosenItem = SInt16(code & 0xFFFF);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Menus drawn by the program

void SetMenuDefProc(SInt16 definitionID, XMenuDefProc proc) {
    if (proc)
        sDefProcs[definitionID] = proc;
    else
        sDefProcs.erase(definitionID);
}

XMenuDefProc GetMenuDefProc(SInt16 definitionID) {
    auto found = sDefProcs.find(definitionID);
    return found == sDefProcs.end() ? nullptr : found->second;
}

SInt32 PopUpDrawnMenu(MenuHandle menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
    XMenuDefProc proc = menu && menu->definitionID ? GetMenuDefProc(menu->definitionID) : nullptr;
    if (!proc) return 0;
    XEventSource* source = GetEventSource();
    Rect r = {top, left, top, left};
    proc(kMenuSizeMsg, menu, &r, Point{top, left}, nullptr);
    proc(kMenuPopUpMsg, menu, &r, Point{top, left}, &popUpItem);
    // The window holds the menu's rectangle inside its frame, and the
    // shadow outside that.
    const SInt16 width = SInt16(std::max(r.right - r.left, 1)), height = SInt16(std::max(r.bottom - r.top, 1));
    XCanvasWindow popup(menu->title, SInt16(width + 2 * kMenuFrame + kMenuShadow),
                        SInt16(height + 2 * kMenuFrame + kMenuShadow));
    popup.SetWindowClass(kMenuPopupWindowClass);
    popup.MoveTo(SInt16(r.left - kMenuFrame), SInt16(r.top - kMenuFrame));
    popup.Show();
    menu->open = TRUE;
    if (sTracking) sTracking(TRUE);
    {
        // The procedure draws in global coordinates.
        XGraphics* port = popup.GetPort();
        XGraphics* saved = gXGraphics;
        gXGraphics = port;
        port->SetOrigin(SInt16(r.left - kMenuFrame), SInt16(r.top - kMenuFrame));
        Rect outside = {SInt16(r.top - kMenuFrame), SInt16(r.left - kMenuFrame),
                        SInt16(r.top + height + kMenuFrame + kMenuShadow),
                        SInt16(r.left + width + kMenuFrame + kMenuShadow)};
        port->ClipRect(&outside);
        const Rect frame = {outside.top, outside.left, SInt16(outside.bottom - kMenuShadow),
                            SInt16(outside.right - kMenuShadow)};
        const RGBColor black = {0, 0, 0}, grey = {0x8000, 0x8000, 0x8000};
        port->PenNormal();
        port->RGBForeColor(&grey);
        const Rect right = {SInt16(frame.top + kMenuShadow), frame.right, outside.bottom, outside.right};
        const Rect bottom = {frame.bottom, SInt16(frame.left + kMenuShadow), outside.bottom, outside.right};
        port->PaintRect(&right);
        port->PaintRect(&bottom);
        port->RGBForeColor(&black);
        port->FrameRect(&frame);
        port->ClipRect(&r);
        proc(kMenuDrawMsg, menu, &r, Point{top, left}, nullptr);
        gXGraphics = saved;
        popup.Flush(nullptr);
    }
    // The mouse comes from the events Qt delivers while the button is
    // held (they all reach the program, whichever window is under it).
    MenuTrackingData tracking;
    for (;;) {
        XQueuedEvent up;
        const Boolean released = source->WaitNextEvent(EventMaskOf(mouseUp), &up, 1);
        // A procedure that tore the menu off took the release itself.
        if (!released && !source->StillDown()) break;
        const Point mouse = released ? up.event.where : source->GetLastMouse();
        const SInt16 before = tracking.itemSelected;
        proc(kMenuFindItemMsg, menu, &r, mouse, &tracking);
        if (tracking.itemSelected != before) {
            HiliteMenuItemData hilite = {before, tracking.itemSelected};
            proc(kMenuHiliteItemMsg, menu, &r, mouse, &hilite);
            popup.Flush(nullptr);
        }
        if (released) break;
    }
    menu->open = FALSE;
    if (sTracking) sTracking(FALSE);
    return tracking.itemSelected > 0 ? (SInt32(menu->id) << 16) | UInt16(tracking.itemSelected) : 0;
}
