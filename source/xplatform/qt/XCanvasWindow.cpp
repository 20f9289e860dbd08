#include "XCanvasWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "XDrag.h"
#include "XEventSource.h"
#include "XKeyTable.h"
#include "XMenus.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XRegionQt.h"
#include "XShmPresenter.h"
#include "XWindowManager.h"

namespace {

std::vector<XCanvasWindow*> sWindows;
// While a closed pop-up menu's activation settles: activation changes of
// the window system are not the user's and are not posted.
bool sSettlingActivation = false;
UInt32 sNextNumber = 1;
std::vector<XCanvasWindow::ScreenDevice> sTestScreens;
UInt32 sBeeps = 0;

Rect RectOf(const QRect& r) {
    return Rect{SInt16(r.top()), SInt16(r.left()), SInt16(r.top() + r.height()), SInt16(r.left() + r.width())};
}

Point GlobalPoint(const QPointF& p) { return Point{SInt16(p.y()), SInt16(p.x())}; }

// A window that takes no focus floats over the document windows: a
// document window brought forward goes behind those of them that show.
bool FloatsOver(const XCanvasWindow* front, const XCanvasWindow* window) {
    return window->GetWindowClass() == kDocumentWindowClass && !front->TakesFocus() && front->IsVisible();
}

void PostFront(XCanvasWindow* window) {
    std::erase(sWindows, window);
    auto at = sWindows.begin();
    while (at != sWindows.end() && FloatsOver(*at, window)) ++at;
    sWindows.insert(at, window);
}

QWidget* WidgetOf(const XCanvasWindow* window) { return static_cast<QWidget*>(window->GetWidget()); }

bool ModalKind(SInt16 kind) {
    return kind == kModalWindowClass || kind == kMovableModalWindowClass || kind == kSheetWindowClass;
}

// The modal window that shows in front of the window; NULL when none does.
XCanvasWindow* ModalInFront(const XCanvasWindow* window) {
    for (XCanvasWindow* w : sWindows) {
        if (w == window) return nullptr;
        if (ModalKind(w->GetWindowClass()) && w->IsVisible()) return w;
    }
    return nullptr;
}

// The document window in front that shows, other than the one given; NULL
// when none does.
XCanvasWindow* FrontDocument(const XCanvasWindow* other) {
    for (XCanvasWindow* w : sWindows)
        if (w != other && w->GetWindowClass() == kDocumentWindowClass && w->IsVisible()) return w;
    return nullptr;
}

// The floating windows that show stay above the document window in front
// in a window manager's stack too: each is made a transient of it (one
// that was another window's is raised above it now).
void KeepFloatersAbove(XCanvasWindow* document) {
    if (!document || document->GetWindowClass() != kDocumentWindowClass) return;
    for (XCanvasWindow* w : sWindows)
        if (w->GetWindowClass() == kFloatingWindowClass && w->IsVisible() &&
            XWindowManager::KeepAbove(WidgetOf(w), WidgetOf(document)))
            WidgetOf(w)->raise();
}

class CanvasWidget : public QWidget {
public:
    CanvasWidget(XCanvasWindow* owner, int width, int height)
        : itsImage(width, height, QImage::Format_RGB32), itsOwner(owner) {
        itsImage.fill(Qt::white);
        resize(width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
    }

    QImage itsImage;
    // Window coordinates.
    QRegion itsUpdate;
    // The drop-target highlight drawn over the image (window coordinates).
    QRegion itsHilite;
    // The menu bar above the content, NULL without one.
    QMenuBar* itsBar = nullptr;
    // The content starts this far below the widget's top: the bar's
    // height, kept until the bar's items, size, font or style change (the
    // cursor asks for it on every turn of the loop, and a menu bar measures
    // all its titles to answer).
    int Bar() const {
        if (!itsBar) return 0;
        if (itsBarHeight < 0) itsBarHeight = itsBar->sizeHint().height();
        return itsBarHeight;
    }
    // Where the widget's top-left is on the screen (asked on every turn),
    // worked out again only when the widget's geometry has changed.
    QPoint Origin() const {
        const QRect now = geometry();
        if (!itsOriginKnown || now != itsOriginFor) {
            itsOrigin = mapToGlobal(QPoint(0, 0));
            itsOriginFor = now;
            itsOriginKnown = true;
        }
        return itsOrigin;
    }
    // The content's region (content coordinates) shown at once straight
    // from the image where the display shares memory with the program;
    // FALSE where it does not (then Qt's repaint shows it). The drop
    // highlight, drawn over the image, always goes Qt's way.
    bool Present(const QRegion& content) {
        if (!itsHilite.isEmpty()) return false;
        if (!itsPresenterTried) {
            itsPresenterTried = true;
            itsPresenter = XShmPresenter::New(this);
        }
        return itsPresenter && itsPresenter->Present(&itsImage, content, Bar());
    }
    // The content's region shown: presented at once, else repainted by Qt
    // now, or with its next paint when `later`.
    // TRUE when presented.
    bool Show(const QRegion& content, bool later = false) {
        if (isVisible() && Present(content)) return true;
        if (later)
            update(content.translated(0, Bar()));
        else if (isVisible())
            repaint(content.translated(0, Bar()));
        return false;
    }
    void SetBar(QMenuBar* bar) {
        itsBar = bar;
        itsBarHeight = -1;
        if (bar) bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == itsBar) switch (event->type()) {
                case QEvent::ActionAdded:
                case QEvent::ActionChanged:
                case QEvent::ActionRemoved:
                case QEvent::Resize:
                case QEvent::FontChange:
                case QEvent::StyleChange:
                case QEvent::LayoutRequest:
                case QEvent::Polish:
                case QEvent::ScreenChangeInternal:
                    itsBarHeight = -1;
                    break;
                default:
                    break;
            }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const int bar = Bar();
        // A rectangle at a time: each is then a plain copy of the image's
        // rows, where the whole region as the clip makes Qt blend it span
        // by span, on its thread pool once it is tall.
        for (const QRect& part : event->region()) {
            const QRect r = part.translated(0, -bar) & itsImage.rect();
            if (r.isEmpty()) continue;
            painter.setClipRect(r.translated(0, bar));
            painter.drawImage(r.translated(0, bar), itsImage, r);
        }
        painter.setClipping(false);
        if (!itsHilite.isEmpty()) {
            const QColor colour = QGuiApplication::palette().color(QPalette::Highlight);
            for (const QRect& band : itsHilite.translated(0, bar)) painter.fillRect(band, colour);
        }
    }
    void showEvent(QShowEvent*) override {
        itsUpdate = QRegion(itsImage.rect());
        PostUpdate();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The Control key of the key table (Meta) makes a click contextual
        // too; Ctrl is Command, whose clicks are the program's own.
        const bool contextual = event->button() == Qt::RightButton || (event->modifiers() & Qt::MetaModifier);
        UInt32 message = contextual ? UInt32(kMouseContextual) : 0;
        Post(mouseDown, message, GlobalPoint(event->globalPosition()), XTranslateModifiers(event->modifiers()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Post(mouseUp, 0, GlobalPoint(event->globalPosition()), XTranslateModifiers(event->modifiers()));
    }
    void keyPressEvent(QKeyEvent* event) override { Key(event->isAutoRepeat() ? autoKey : keyDown, event); }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) Key(keyUp, event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        for (EventRecord e : XTranslateCommittedText(event->commitString().toStdU16String(), 0)) Post(e);
    }
    void focusInEvent(QFocusEvent* event) override {
        if (!PostsActivation(event) || !itsOwner->TakesFocus()) return;
        // The keys of a window that went reach the window behind it (Hide
        // below hands them on, as a window manager does) after the program
        // has put a modal window in front, when an alert's answer opens a
        // dialog: the modal window keeps them, and the window behind stays
        // inactive and in its place, as a click on it would leave it.
        if (XCanvasWindow* modal = ModalInFront(itsOwner)) {
            QWidget* front = WidgetOf(modal);
            QMetaObject::invokeMethod(front, [front] { front->activateWindow(); }, Qt::QueuedConnection);
            return;
        }
        PostFront(itsOwner);
        KeepFloatersAbove(itsOwner);
        Post(activateEvt, itsOwner->GetNumber(), Point{0, 0}, activeFlag);
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (!PostsActivation(event)) return;
        // A window system that activates every window it shows (the
        // offscreen platform) gave the focus to a window that takes none:
        // it comes back here once Qt has finished moving it, and the
        // program never hears of the change.
        auto* next = dynamic_cast<CanvasWidget*>(QApplication::activeWindow());
        if (itsOwner->TakesFocus() && next && next != this && !next->itsOwner->TakesFocus()) {
            QMetaObject::invokeMethod(this, [this] { activateWindow(); }, Qt::QueuedConnection);
            return;
        }
        XReleaseAllKeys();
        Post(activateEvt, itsOwner->GetNumber(), Point{0, 0}, 0);
    }
    void closeEvent(QCloseEvent* event) override {
        // Closing is the program's decision, made in its loop.
        event->ignore();
        itsOwner->PostFrameClick(inGoAway);
    }
    void changeEvent(QEvent* event) override {
        // Maximising is the zoom box: the program zooms to its own
        // standard size, so the window system's maximising is undone.
        if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            itsOwner->PostFrameClick(inZoomOut);
        }
        QWidget::changeEvent(event);
    }
    // The enter is taken whenever the window has drag hooks, so that Qt
    // goes on telling it where the drag moves; whether a drop would be
    // taken is the move's answer.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!itsOwner->itsDragTrackHook) return event->ignore();
        itsOwner->DragEntered(event->mimeData(), GlobalOf(event->position()));
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (itsOwner->DragMovedTo(GlobalOf(event->position())))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { itsOwner->DragLeft(); }
    void dropEvent(QDropEvent* event) override {
        if (itsOwner->DragDropped(GlobalOf(event->position())))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void resizeEvent(QResizeEvent* event) override {
        if (itsBar) itsBar->setGeometry(0, 0, event->size().width(), Bar());
        itsOwner->WindowSystemResized(event->size().width(), event->size().height() - Bar());
    }

private:
    // A pop-up menu leaves the window active: the focus it takes and gives
    // back, and what the window system does with the activation while it
    // is up, are not the program's activation.
    // The same holds for the window's own menu bar: Escape out of a bar
    // menu leaves the bar holding the focus for the keys that walk it, and
    // gives it back, without the window ever losing its activation.
    static bool PostsActivation(QFocusEvent* event) {
        if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason) return false;
        return !(sSettlingActivation && event->reason() == Qt::ActiveWindowFocusReason);
    }
    void Key(UInt16 what, QKeyEvent* event) {
        EventRecord e;
        if (XTranslateKey(what, event->key(), event->modifiers(), event->text().toStdU16String(), &e)) {
            XNoteKey(e);
            Post(e);
        }
    }
    void Post(UInt16 what, UInt32 message, Point where, UInt16 modifiers) {
        Post(EventRecord{what, message, 0, where, modifiers});
    }
    void Post(EventRecord e) {
        if (e.what != activateEvt && e.what != updateEvt && e.where.h == 0 && e.where.v == 0) {
            QPoint p = QCursor::pos();
            e.where = Point{SInt16(p.y()), SInt16(p.x())};
        }
        GetEventSource()->Post(e);
    }
    // One update event waits for a window at a time, as one is made for
    // a window whose update region is not empty: an update draws all that
    // was invalidated before it, however often.
    void PostUpdate() {
        if (!GetEventSource()->Queue().Holds(updateEvt, itsOwner->GetNumber()))
            Post(updateEvt, itsOwner->GetNumber(), Point{0, 0}, 0);
    }
    Point GlobalOf(const QPointF& local) { return GlobalPoint(mapToGlobal(local)); }

    XCanvasWindow* itsOwner;
    mutable int itsBarHeight = -1;
    std::unique_ptr<XShmPresenter> itsPresenter;
    bool itsPresenterTried = false;
    mutable bool itsOriginKnown = false;
    mutable QRect itsOriginFor;
    mutable QPoint itsOrigin;
    friend class ::XCanvasWindow;
};

}  // namespace

struct XCanvasWindow::Impl {
    std::unique_ptr<CanvasWidget> widget;
    // Inside the update bracket: the port's visible region before it, at
    // the port's origin then.
    bool updating = false;
    // What the bracket was opened to draw (window coordinates).
    QRegion drawn;
    QRegion savedVisible;
    Point savedOrigin = {0, 0};
    // Drawn outside the update bracket and not yet shown: the parts
    // noted (none inside one noted just before it), or only their bounds
    // once they are many. They are joined into a region when shown:
    // joined as each was noted, every band of every line drawn cost a
    // region's worth of work.
    std::vector<QRect> drawnOutside;
    QRect drawnOutsideBounds;
    // The drag over the window, between its enter and its leave or drop.
    DragReference drag = nullptr;
    // A modal window's: the window that had the keys as it showed.
    QPointer<QWidget> keysBefore;
};

XCanvasWindow::XCanvasWindow(const std::string& title, SInt16 width, SInt16 height)
    : itsImpl(std::make_unique<Impl>()), itsNumber(sNextNumber++), itsTitle(title), itsWidth(width), itsHeight(height) {
    itsImpl->widget = std::make_unique<CanvasWidget>(this, width, height);
    itsImpl->widget->setWindowTitle(QString::fromStdString(title));
    ApplyLimits();
    sWindows.push_back(this);
    XWindowManager::WatchGrabs();
}

XCanvasWindow::~XCanvasWindow() {
    std::erase(sWindows, this);
    // What it had waiting would only hold up the events of the windows
    // that stay.
    if (XEventSource* source = GetEventSource()) source->Queue().ForgetWindow(itsNumber);
    if (itsImpl->drag) DisposeDrag(itsImpl->drag);
}

// ---------------------------------------------------------------------------
// Drags over the window

// Qt follows the enter with a move to the same point: the views hear of
// the drag from there.
void XCanvasWindow::DragEntered(const void* mimeData, Point mouse) {
    if (itsImpl->drag) DisposeDrag(itsImpl->drag);
    itsImpl->drag = XDragReceived(mimeData, itsNumber, mouse);
    if (itsDragTrackHook) itsDragTrackHook(kDragTrackingEnterWindow, itsImpl->drag);
}

Boolean XCanvasWindow::DragMovedTo(Point mouse) {
    if (!itsImpl->drag || !itsDragTrackHook) return FALSE;
    XDragMoved(itsImpl->drag, mouse);
    return itsDragTrackHook(kDragTrackingInWindow, itsImpl->drag);
}

void XCanvasWindow::DragLeft() {
    if (!itsImpl->drag) return;
    if (itsDragTrackHook) itsDragTrackHook(kDragTrackingLeaveWindow, itsImpl->drag);
    DisposeDrag(itsImpl->drag);
    itsImpl->drag = nullptr;
    SetDragHilite(nullptr, FALSE);
}

// The drop lands where the drag is now: the views hear the last move
// first.
Boolean XCanvasWindow::DragDropped(Point mouse) {
    if (!itsImpl->drag) return FALSE;
    DragReference drag = itsImpl->drag;
    itsImpl->drag = nullptr;
    Boolean taken = FALSE;
    if (itsDragTrackHook && itsDragReceiveHook) {
        XDragMoved(drag, mouse);
        itsDragTrackHook(kDragTrackingInWindow, drag);
        taken = itsDragReceiveHook(drag) == 0;
    }
    DisposeDrag(drag);
    SetDragHilite(nullptr, FALSE);
    return taken;
}

namespace {

// The region less itself shrunk by one pixel on every side: its outline,
// one pixel wide, inside it.
QRegion InnerOutline(const QRegion& region) {
    QRegion inner = region;
    for (const QPoint& move : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        inner &= region.translated(move);
    return region - inner;
}

}  // namespace

void XCanvasWindow::SetDragHilite(RgnHandle region, Boolean inside) {
    QRegion band;
    if (region) {
        QRegion rest = QRegionOf(region);
        if (inside) {
            for (int i = 0; i < kDragHiliteWidth && !rest.isEmpty(); ++i) {
                const QRegion edge = InnerOutline(rest);
                band += edge;
                rest -= edge;
            }
        } else {
            QRegion grown = rest;
            for (int i = 0; i < kDragHiliteWidth; ++i)
                for (const QPoint& move : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                    grown += grown.translated(move);
            band = grown - rest;
        }
    }
    CanvasWidget* widget = itsImpl->widget.get();
    const QRegion changed = (widget->itsHilite + band).translated(0, widget->Bar());
    widget->itsHilite = band;
    // Drawn now: a drag runs the window system's own loop, and a program
    // loop that waits for an update would show it late or never.
    if (!changed.isEmpty() && widget->isVisible()) widget->repaint(changed);
}

Boolean XCanvasWindow::IsDragHiliteShown() const { return !itsImpl->widget->itsHilite.isEmpty(); }

void XCanvasWindow::SetWindowClass(SInt16 windowClass) {
    itsClass = windowClass;
    Qt::WindowFlags kind = windowClass == kFloatingWindowClass ? Qt::Tool
                           : windowClass == kModalWindowClass || windowClass == kMovableModalWindowClass ||
                                   windowClass == kSheetWindowClass
                               ? Qt::Dialog
                           : windowClass == kHelpWindowClass ? Qt::ToolTip | Qt::FramelessWindowHint
                           : windowClass == kMenuPopupWindowClass ? Qt::Popup | Qt::FramelessWindowHint
                                                                  : Qt::Window;
    SetWindowFlags(kind);
}

void XCanvasWindow::SetTakesFocus(Boolean takes) {
    itsTakesFocus = takes;
    QWidget* widget = itsImpl->widget.get();
    widget->setAttribute(Qt::WA_ShowWithoutActivating, !takes);
    SetWindowFlags(takes ? widget->windowFlags() & ~Qt::WindowDoesNotAcceptFocus
                         : widget->windowFlags() | Qt::WindowDoesNotAcceptFocus);
}

void XCanvasWindow::SetWindowFlags(int flags) {
    QWidget* widget = itsImpl->widget.get();
    // Qt gives the widget its new flags as a new parent, which keeps its
    // place as the place of its frame: a window manager would put the
    // frame there, and the content a title bar lower than the program
    // put it. The place is given again as the content's.
    const QRect place = widget->geometry();
    widget->setWindowFlags(Qt::WindowFlags(flags));
    widget->setGeometry(place);
}

void XCanvasWindow::SetAttributes(UInt32 attributes) {
    itsAttributes = attributes;
    ApplyLimits();
}

void XCanvasWindow::SetSizeLimits(SInt16 minWidth, SInt16 minHeight, SInt16 maxWidth, SInt16 maxHeight,
                                  SInt16 hStep, SInt16 vStep) {
    itsMin = {std::max<SInt16>(minWidth, 1), std::max<SInt16>(minHeight, 1)};
    itsMax = {std::max(maxWidth, itsMin[0]), std::max(maxHeight, itsMin[1])};
    itsStep = {std::max<SInt16>(hStep, 0), std::max<SInt16>(vStep, 0)};
    ApplyLimits();
}

void XCanvasWindow::ApplyLimits() {
    CanvasWidget* widget = itsImpl->widget.get();
    // The window system sizes the whole widget: the bar comes on top.
    const int bar = widget->Bar();
    if (itsAttributes & kWindowResizableAttribute) {
        widget->setMinimumSize(itsMin[0], itsMin[1] + bar);
        widget->setMaximumSize(itsMax[0], itsMax[1] + bar);
        widget->setSizeIncrement(itsStep[0], itsStep[1]);
        widget->setBaseSize(itsMin[0], itsMin[1] + bar);
    } else {
        widget->setFixedSize(itsWidth, itsHeight + bar);
    }
}

void XCanvasWindow::ShowMenuBar(Boolean shown) {
    CanvasWidget* widget = itsImpl->widget.get();
    if (Boolean(widget->itsBar != nullptr) == shown) return;
    if (shown) {
        widget->SetBar(new QMenuBar(widget));
        // Inside the window on every platform, never a global bar.
        widget->itsBar->setNativeMenuBar(false);
        FillMenuBar(widget->itsBar);
        widget->itsBar->setGeometry(0, 0, itsWidth, widget->Bar());
        widget->itsBar->show();
    } else {
        ForgetMenuBar(widget->itsBar);
        delete widget->itsBar;
        widget->SetBar(nullptr);
    }
    itsSizing = TRUE;
    ApplyLimits();
    widget->resize(itsWidth, itsHeight + widget->Bar());
    itsSizing = FALSE;
}

Boolean XCanvasWindow::HasMenuBar() const { return itsImpl->widget->itsBar != nullptr; }

void* XCanvasWindow::GetMenuBar() const { return itsImpl->widget->itsBar; }

Rect XCanvasWindow::GetMenuBarBounds() const {
    const int bar = itsImpl->widget->Bar();
    if (!bar || !IsVisible()) return Rect{0, 0, 0, 0};
    Rect content = GetScreenBounds();
    return Rect{SInt16(content.top - bar), content.left, content.top, content.right};
}

void XCanvasWindow::SetSize(SInt16 width, SInt16 height) {
    width = std::max<SInt16>(width, 1);
    height = std::max<SInt16>(height, 1);
    CanvasWidget* widget = itsImpl->widget.get();
    itsSizing = TRUE;
    if (!(itsAttributes & kWindowResizableAttribute)) widget->setFixedSize(width, height + widget->Bar());
    widget->resize(width, height + widget->Bar());
    itsSizing = FALSE;
    ApplySize(width, height);
}

void XCanvasWindow::WindowSystemResized(int width, int height) {
    SInt16 w = SInt16(std::clamp(width, 1, 32767));
    SInt16 h = SInt16(std::clamp(height, 1, 32767));
    if (itsConstrainHook && !itsSizing) itsConstrainHook(&w, &h);
    w = std::max<SInt16>(w, 1);
    h = std::max<SInt16>(h, 1);
    // One correction, never a loop: the hook gives a size it made back
    // unchanged, so the resize asked for here ends at the next event.
    if (w != width || h != height) itsImpl->widget->resize(w, h + itsImpl->widget->Bar());
    ApplySize(w, h);
}

namespace {
// The port's visible region as a Qt region (local coordinates), and back.
QRegion VisibleOf(XQtPort* port) {
    RgnHandle rgn = NewRgn();
    port->GetVisibleRegion(rgn);
    QRegion visible = QRegionOf(rgn);
    DisposeRgn(rgn);
    return visible;
}

void SetVisible(XQtPort* port, const QRegion& visible) {
    RgnHandle rgn = NewRgn();
    QRegionOf(rgn) = visible;
    port->SetVisibleRegion(rgn);
    DisposeRgn(rgn);
}
}  // namespace

void XCanvasWindow::ApplySize(SInt16 width, SInt16 height) {
    if (width == itsWidth && height == itsHeight) return;
    CanvasWidget* widget = itsImpl->widget.get();
    QImage grown(width, height, QImage::Format_RGB32);
    grown.fill(Qt::white);
    {
        QPainter p(&grown);
        p.drawImage(0, 0, widget->itsImage);
    }
    // The port holds the image by address: the object stays, its pixels
    // change.
    widget->itsImage = grown;
    // The port draws only inside its visible region, which an update
    // (BeginUpdate, EndUpdate) leaves set to the image as it was: the part
    // the window gained becomes visible too, or it would never be drawn.
    if (itsPort) {
        XQtPort* port = XQtGraphics::PortOf(itsPort.get());
        const Point o = port->GetOrigin();
        const QRect now(0, 0, width, height), before(0, 0, itsWidth, itsHeight);
        const QRegion gained = QRegion(now) - QRegion(before);
        SetVisible(port, (VisibleOf(port) & now.translated(o.h, o.v)) | gained.translated(o.h, o.v));
        if (itsImpl->updating) {
            const Point s = itsImpl->savedOrigin;
            itsImpl->savedVisible = (itsImpl->savedVisible & now.translated(s.h, s.v)) | gained.translated(s.h, s.v);
        }
    }
    const SInt16 dw = SInt16(width - itsWidth), dh = SInt16(height - itsHeight);
    itsWidth = width;
    itsHeight = height;
    widget->itsUpdate &= QRegion(0, 0, width, height);
    InvalRect(nullptr);
    if (itsResizedHook) itsResizedHook(dw, dh);
}

void XCanvasWindow::MoveTo(SInt16 h, SInt16 v) {
    CanvasWidget* widget = itsImpl->widget.get();
    widget->setGeometry(h, v - widget->Bar(), widget->width(), widget->height());
}

SInt16 XCanvasWindow::FindWindowPart(const EventRecord& event, XCanvasWindow** window) {
    *window = nullptr;
    if (event.message & kMouseFramePart) {
        const UInt32 number = event.message >> 16;
        for (XCanvasWindow* w : sWindows)
            if ((w->itsNumber & 0xFFFF) == number) {
                *window = w;
                return SInt16((event.message >> 8) & 0xFF);
            }
        return inDesk;
    }
    for (XCanvasWindow* w : sWindows) {
        if (!w->IsVisible()) continue;
        Rect r = w->GetScreenBounds();
        if (event.where.h >= r.left && event.where.h < r.right && event.where.v >= r.top && event.where.v < r.bottom) {
            *window = w;
            return inContent;
        }
    }
    return inDesk;
}

void XCanvasWindow::PostFrameClick(SInt16 part) {
    EventRecord e{mouseDown, kMouseFramePart | (UInt32(UInt8(part)) << 8) | ((itsNumber & 0xFFFF) << 16), 0,
                  MousePosition(), XTranslateModifiers(QGuiApplication::queryKeyboardModifiers())};
    GetEventSource()->Post(e);
}

std::vector<Rect> XCanvasWindow::ScreenRects() {
    std::vector<Rect> screens;
    for (const ScreenDevice& device : ScreenDevices()) screens.push_back(device.available);
    return screens;
}

void XCanvasWindow::SetScreenRectsForTesting(const std::vector<Rect>& screens) {
    std::vector<ScreenDevice> devices;
    for (const Rect& r : screens) devices.push_back(ScreenDevice{r, r, 32});
    sTestScreens = devices;
}

std::vector<XCanvasWindow::ScreenDevice> XCanvasWindow::ScreenDevices() {
    if (!sTestScreens.empty()) return sTestScreens;
    std::vector<ScreenDevice> screens;
    auto add = [&](QScreen* screen) {
        screens.push_back(
            ScreenDevice{RectOf(screen->geometry()), RectOf(screen->availableGeometry()), SInt16(screen->depth())});
    };
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) add(primary);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) add(screen);
    return screens;
}

void XCanvasWindow::SetScreenDevicesForTesting(const std::vector<ScreenDevice>& screens) { sTestScreens = screens; }

Point XCanvasWindow::MousePosition() {
    QPoint p = QCursor::pos();
    return Point{SInt16(p.y()), SInt16(p.x())};
}

Boolean XCanvasWindow::HasWindowSystem() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

Boolean XCanvasWindow::ProgramInBackground() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
    const QWidgetList shown = QApplication::topLevelWidgets();
    if (std::none_of(shown.begin(), shown.end(), [](QWidget* w) { return w->isVisible(); })) return FALSE;
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

XCanvasWindow* XCanvasWindow::ActiveWindow() {
    if (!HasWindowSystem()) return nullptr;
    auto* active = dynamic_cast<CanvasWidget*>(QApplication::activeWindow());
    return active ? active->itsOwner : nullptr;
}

QWidget* XCanvasWindow::BeginPopup() {
    sSettlingActivation = true;
    return QApplication::activeWindow();
}

void XCanvasWindow::EndPopup(QWidget* previousActive) {
    QWindowSystemInterface::flushWindowSystemEvents();
    if (previousActive && previousActive->isVisible() && QApplication::activeWindow() != previousActive) {
        previousActive->activateWindow();
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    sSettlingActivation = false;
}

void SysBeep(SInt16) {
    ++sBeeps;
    QApplication::beep();
}

UInt32 SysBeepCount() { return sBeeps; }

XCanvasWindow* XCanvasWindow::FromNumber(UInt32 number) {
    for (XCanvasWindow* w : sWindows)
        if (w->itsNumber == number) return w;
    return nullptr;
}

std::vector<XCanvasWindow*> XCanvasWindow::AllWindows() { return sWindows; }
const std::vector<XCanvasWindow*>& XCanvasWindow::WindowsInOrder() { return sWindows; }

void XCanvasWindow::Show() {
    QWidget* widget = itsImpl->widget.get();
    // A modal window stays above the window that was in front.
    if ((widget->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog && !widget->isVisible()) {
        for (XCanvasWindow* w : sWindows)
            if (w != this && w->IsVisible()) {
                widget->winId();
                static_cast<QWidget*>(w->GetWidget())->winId();
                if (QWindow* handle = widget->windowHandle())
                    handle->setTransientParent(static_cast<QWidget*>(w->GetWidget())->windowHandle());
                break;
            }
    }
    // A floating window stays above the document window in front, under
    // a window manager as its transient.
    if (itsClass == kFloatingWindowClass)
        if (XCanvasWindow* document = FrontDocument(this)) XWindowManager::KeepAbove(widget, WidgetOf(document));
    if (ModalKind(itsClass) && !widget->isVisible()) {
        QWidget* active = QApplication::activeWindow();
        itsImpl->keysBefore = active != widget ? active : nullptr;
    }
    itsImpl->widget->show();
    itsImpl->widget->raise();
    if (itsTakesFocus) itsImpl->widget->activateWindow();
    PostFront(this);
    KeepFloatersAbove(this);
    // Without a window manager to keep them there, the windows floating
    // over it are raised again.
    for (auto at = sWindows.rbegin(); at != sWindows.rend(); ++at)
        if (*at != this && FloatsOver(*at, this)) (*at)->itsImpl->widget->raise();
}

void XCanvasWindow::Hide() {
    QWidget* widget = itsImpl->widget.get();
    const bool hadKeys = widget->isVisible() && widget->isActiveWindow();
    widget->hide();
    if (!hadKeys || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // On X the keys go back to the window that had them before a modal
    // window showed, else to the window now in front among those that
    // take them, as a window manager gives them: without one they would
    // go nowhere (the screen's root) until a window is clicked. (The
    // offscreen platform activates a window of its own choosing.) The
    // window system's order of the windows, which the window in front is
    // read from, may still wait for a late activation of another window.
    if (QWidget* before = itsImpl->keysBefore.data())
        for (XCanvasWindow* w : sWindows)
            if (w != this && WidgetOf(w) == before && w->IsVisible() && w->TakesFocus()) {
                before->activateWindow();
                return;
            }
    for (XCanvasWindow* w : sWindows)
        if (w != this && w->IsVisible() && w->TakesFocus() && w->GetWindowClass() != kMenuPopupWindowClass) {
            w->itsImpl->widget->activateWindow();
            break;
        }
}

void XCanvasWindow::SendToBack() {
    itsImpl->widget->lower();
    std::erase(sWindows, this);
    sWindows.push_back(this);
}

void XCanvasWindow::BringToFront() {
    itsImpl->widget->raise();
    PostFront(this);
}

void XCanvasWindow::SetTitle(const std::string& title) {
    itsTitle = title;
    itsImpl->widget->setWindowTitle(QString::fromStdString(title));
}

Boolean XCanvasWindow::IsVisible() const { return itsImpl->widget->isVisible(); }

UInt64 XCanvasWindow::GetNativeId() const {
    return itsImpl->widget->isVisible() ? UInt64(itsImpl->widget->winId()) : 0;
}

Rect XCanvasWindow::GetScreenBounds() const {
    QPoint topLeft = itsImpl->widget->Origin() + QPoint(0, itsImpl->widget->Bar());
    return Rect{SInt16(topLeft.y()), SInt16(topLeft.x()), SInt16(topLeft.y() + itsHeight),
                SInt16(topLeft.x() + itsWidth)};
}

Rect XCanvasWindow::GetStructureBounds() const {
    // Before it is shown the window has no frame yet: the structure is
    // the widget, menu bar and content, and the frame a window manager
    // will put around it.
    QWidget* widget = itsImpl->widget.get();
    if (!widget->isVisible())
        return RectOf(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) + XWindowManager::FrameToCome(widget));
    return RectOf(widget->frameGeometry());
}

void XCanvasWindow::SetCollapsed(Boolean collapsed) {
    QWidget* widget = itsImpl->widget.get();
    Qt::WindowStates state = widget->windowState();
    widget->setWindowState(collapsed ? state | Qt::WindowMinimized : state & ~Qt::WindowMinimized);
}

Boolean XCanvasWindow::IsCollapsed() const { return itsImpl->widget->isMinimized(); }

Rect XCanvasWindow::GetStandardState() const {
    if (itsStandardStateSet) return itsStandardState;
    QScreen* screen = itsImpl->widget->screen();
    return RectOf(screen ? screen->availableGeometry() : QRect(0, 0, itsWidth, itsHeight));
}

Rect XCanvasWindow::GetUserState() const { return itsUserStateSet ? itsUserState : GetScreenBounds(); }

void XCanvasWindow::SetStandardState(const Rect& r) {
    itsStandardState = r;
    itsStandardStateSet = TRUE;
}

void XCanvasWindow::SetUserState(const Rect& r) {
    itsUserState = r;
    itsUserStateSet = TRUE;
}

namespace {
QRegion RegionOfRect(const Rect* r, const CanvasWidget* widget) {
    if (!r) return QRegion(widget->itsImage.rect());
    if (r->right <= r->left || r->bottom <= r->top) return QRegion();
    return QRegion(r->left, r->top, r->right - r->left, r->bottom - r->top);
}
}  // namespace

void XCanvasWindow::InvalRect(const Rect* r) {
    itsImpl->widget->itsUpdate += RegionOfRect(r, itsImpl->widget.get());
    itsImpl->widget->PostUpdate();
}

void XCanvasWindow::InvalRgn(RgnHandle rgn) {
    itsImpl->widget->itsUpdate += QRegionOf(rgn);
    itsImpl->widget->PostUpdate();
}

void XCanvasWindow::ValidRect(const Rect* r) {
    itsImpl->widget->itsUpdate -= RegionOfRect(r, itsImpl->widget.get());
}

void XCanvasWindow::GetUpdateRgn(RgnHandle rgn) const { QRegionOf(rgn) = itsImpl->widget->itsUpdate; }

Boolean XCanvasWindow::IsUpdatePending() const { return !itsImpl->widget->itsUpdate.isEmpty(); }


void XCanvasWindow::BeginUpdate() {
    XAssertText(!itsImpl->updating, "!updating");
    XQtPort* port = XQtGraphics::PortOf(GetPort());
    Point o = port->GetOrigin();
    itsImpl->savedVisible = VisibleOf(port);
    itsImpl->savedOrigin = o;
    itsImpl->updating = true;
    itsImpl->drawn = itsImpl->widget->itsUpdate;
    SetVisible(port, itsImpl->savedVisible & itsImpl->widget->itsUpdate.translated(o.h, o.v));
    itsImpl->widget->itsUpdate = QRegion();
}

void XCanvasWindow::EndUpdate() {
    XAssertText(itsImpl->updating, "updating");
    XQtPort* port = XQtGraphics::PortOf(GetPort());
    Point o = port->GetOrigin();
    SetVisible(port, itsImpl->savedVisible.translated(o.h - itsImpl->savedOrigin.h, o.v - itsImpl->savedOrigin.v));
    itsImpl->updating = false;
    // Presented, it is shown once: a flush after the bracket shows only
    // what is drawn outside it. (Left to Qt's next paint, the flush paints
    // it at once.)
    if (itsImpl->widget->Show(itsImpl->drawn, true)) itsImpl->drawn = QRegion();
}

void XCanvasWindow::ClipUpdateTo(const Rect* r) {
    XAssertText(itsImpl->updating, "updating");
    XQtPort* port = XQtGraphics::PortOf(GetPort());
    Point o = port->GetOrigin();
    QRegion visible = itsImpl->savedVisible.translated(o.h - itsImpl->savedOrigin.h, o.v - itsImpl->savedOrigin.v) &
                      itsImpl->drawn.translated(o.h, o.v);
    if (r) visible &= RegionOfRect(r, itsImpl->widget.get()).translated(o.h, o.v);
    SetVisible(port, visible);
}

Boolean XCanvasWindow::IsUpdating() const { return itsImpl->updating; }

namespace {

// Past this many rectangles what was drawn outside an update is kept as
// its bounds: joining them is quadratic, and a whole map drawn outside an
// update notes thousands.
constexpr size_t kDrawnOutsideRects = 64;

}  // namespace

void XCanvasWindow::NoteDrawnOutsideUpdate(const Rect& r) {
    const QRect part(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (part.isEmpty()) return;
    std::vector<QRect>& drawn = itsImpl->drawnOutside;
    itsImpl->drawnOutsideBounds |= part;
    if (drawn.size() > kDrawnOutsideRects) return;
    // A part drawn again, or inside one just drawn, adds nothing.
    for (size_t back = 0; back < std::min<size_t>(drawn.size(), 4); ++back)
        if (drawn[drawn.size() - 1 - back].contains(part)) return;
    drawn.push_back(part);
}

void XCanvasWindow::FlushUpdated() {
    std::vector<QRect>& outside = itsImpl->drawnOutside;
    QRegion shown = itsImpl->drawn;
    if (outside.size() > kDrawnOutsideRects)
        shown += itsImpl->drawnOutsideBounds;
    else
        for (const QRect& part : outside) shown += part;
    // The bracket's region is shown once: the next flush shows only what
    // is drawn after it.
    if (!itsImpl->updating) itsImpl->drawn = QRegion();
    outside.clear();
    itsImpl->drawnOutsideBounds = QRect();
    if (!shown.isEmpty()) itsImpl->widget->Show(shown);
}

std::vector<Rect> XCanvasWindow::GetUpdateRects() const {
    std::vector<Rect> rects;
    for (const QRect& r : itsImpl->widget->itsUpdate)
        rects.push_back(Rect{SInt16(r.top()), SInt16(r.left()), SInt16(r.bottom() + 1), SInt16(r.right() + 1)});
    return rects;
}

void XCanvasWindow::ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle exposed) {
    CanvasWidget* widget = itsImpl->widget.get();
    QRect area = QRect(r->left, r->top, r->right - r->left, r->bottom - r->top) & widget->itsImage.rect();
    QRegion uncovered;
    if (!area.isEmpty()) {
        QImage moved = widget->itsImage.copy(area);
        {
            QPainter painter(&widget->itsImage);
            painter.setClipRect(area);
            painter.drawImage(area.topLeft() + QPoint(dh, dv), moved);
        }
        uncovered = QRegion(area) - QRegion(area.translated(dh, dv));
        // A part that was still to be drawn has moved with the pixels.
        QRegion pending = widget->itsUpdate & area;
        widget->itsUpdate = (widget->itsUpdate - area) + (pending.translated(dh, dv) & area) + uncovered;
        // The moved pixels show now, below the menu bar as everything the
        // image holds; the uncovered strip shows once its update draws it.
        widget->Show(QRegion(area) - uncovered, true);
        if (!uncovered.isEmpty()) widget->PostUpdate();
    }
    if (exposed) QRegionOf(exposed) = uncovered;
}

// Without bounds: what was drawn since the last flush (every drawing of
// the port outside an update is noted; an update's drawing shows at the
// end of its bracket), not the whole window again.
void XCanvasWindow::Flush(const Rect* r) {
    if (!r) return FlushUpdated();
    itsImpl->widget->Show(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

void XCanvasWindow::FlushRgn(RgnHandle rgn) {
    if (!rgn) return Flush(nullptr);
    itsImpl->widget->Show(QRegionOf(rgn));
}

Boolean XCanvasWindow::SaveImage(const std::string& path) const {
    return itsImpl->widget->itsImage.save(QString::fromStdString(path), "PNG");
}

XGraphics* XCanvasWindow::GetPort() {
    if (!itsPort) itsPort.reset(XQtGraphics::NewOnWindow(this));
    return itsPort.get();
}

void* XCanvasWindow::GetImage() const { return &itsImpl->widget->itsImage; }
void* XCanvasWindow::GetWidget() const { return itsImpl->widget.get(); }
