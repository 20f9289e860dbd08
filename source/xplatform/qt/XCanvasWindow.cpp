#include "XCanvasWindow.h"

#include <QCursor>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "XEventSource.h"
#include "XKeyTable.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"
#include "XRegion.h"
#include "XRegionQt.h"

namespace {

std::vector<XCanvasWindow*> sWindows;
UInt32 sNextNumber = 1;

Point GlobalPoint(const QPointF& p) { return Point{SInt16(p.y()), SInt16(p.x())}; }

void PostFront(XCanvasWindow* window) {
    std::erase(sWindows, window);
    sWindows.insert(sWindows.begin(), window);
}

class CanvasWidget : public QWidget {
public:
    CanvasWidget(XCanvasWindow* owner, int width, int height)
        : itsImage(width, height, QImage::Format_RGB32), itsOwner(owner) {
        itsImage.fill(Qt::white);
        setFixedSize(width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
    }

    QImage itsImage;
    // Window coordinates.
    QRegion itsUpdate;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), itsImage, event->rect());
    }
    void showEvent(QShowEvent*) override {
        itsUpdate = QRegion(rect());
        PostUpdate();
    }
    void mousePressEvent(QMouseEvent* event) override {
        UInt32 message = event->button() == Qt::RightButton ? UInt32(kMouseContextual) : 0;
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
    void focusInEvent(QFocusEvent*) override {
        PostFront(itsOwner);
        Post(activateEvt, itsOwner->GetNumber(), Point{0, 0}, activeFlag);
    }
    void focusOutEvent(QFocusEvent*) override {
        XReleaseAllKeys();
        Post(activateEvt, itsOwner->GetNumber(), Point{0, 0}, 0);
    }
    void closeEvent(QCloseEvent* event) override {
        // Closing is the program's decision, made in its loop.
        event->ignore();
    }

private:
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
    void PostUpdate() { Post(updateEvt, itsOwner->GetNumber(), Point{0, 0}, 0); }

    XCanvasWindow* itsOwner;
    friend class ::XCanvasWindow;
};

}  // namespace

struct XCanvasWindow::Impl {
    std::unique_ptr<CanvasWidget> widget;
    // Inside the update bracket: the port's visible region before it, at
    // the port's origin then.
    bool updating = false;
    QRegion savedVisible;
    Point savedOrigin = {0, 0};
};

XCanvasWindow::XCanvasWindow(const std::string& title, SInt16 width, SInt16 height)
    : itsImpl(std::make_unique<Impl>()), itsNumber(sNextNumber++), itsTitle(title), itsWidth(width), itsHeight(height) {
    itsImpl->widget = std::make_unique<CanvasWidget>(this, width, height);
    itsImpl->widget->setWindowTitle(QString::fromStdString(title));
    sWindows.push_back(this);
}

XCanvasWindow::~XCanvasWindow() { std::erase(sWindows, this); }

XCanvasWindow* XCanvasWindow::FromNumber(UInt32 number) {
    for (XCanvasWindow* w : sWindows)
        if (w->itsNumber == number) return w;
    return nullptr;
}

std::vector<XCanvasWindow*> XCanvasWindow::AllWindows() { return sWindows; }

void XCanvasWindow::Show() {
    itsImpl->widget->show();
    itsImpl->widget->raise();
    itsImpl->widget->activateWindow();
    PostFront(this);
}

void XCanvasWindow::Hide() { itsImpl->widget->hide(); }

Boolean XCanvasWindow::IsVisible() const { return itsImpl->widget->isVisible(); }

UInt64 XCanvasWindow::GetNativeId() const {
    return itsImpl->widget->isVisible() ? UInt64(itsImpl->widget->winId()) : 0;
}

Rect XCanvasWindow::GetScreenBounds() const {
    QPoint topLeft = itsImpl->widget->mapToGlobal(QPoint(0, 0));
    return Rect{SInt16(topLeft.y()), SInt16(topLeft.x()), SInt16(topLeft.y() + itsHeight),
                SInt16(topLeft.x() + itsWidth)};
}

Rect XCanvasWindow::GetStructureBounds() const {
    // Before it is shown the window has no frame yet.
    if (!itsImpl->widget->isVisible()) return GetScreenBounds();
    QRect frame = itsImpl->widget->frameGeometry();
    return Rect{SInt16(frame.top()), SInt16(frame.left()), SInt16(frame.top() + frame.height()),
                SInt16(frame.left() + frame.width())};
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
    QRect free = screen ? screen->availableGeometry() : QRect(0, 0, itsWidth, itsHeight);
    return Rect{SInt16(free.top()), SInt16(free.left()), SInt16(free.top() + free.height()),
                SInt16(free.left() + free.width())};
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
QRegion RegionOfRect(const Rect* r, const QWidget* widget) {
    if (!r) return QRegion(widget->rect());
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

void XCanvasWindow::BeginUpdate() {
    XAssertText(!itsImpl->updating, "!updating");
    XQtPort* port = XQtGraphics::PortOf(GetPort());
    Point o = port->GetOrigin();
    itsImpl->savedVisible = VisibleOf(port);
    itsImpl->savedOrigin = o;
    itsImpl->updating = true;
    SetVisible(port, itsImpl->savedVisible & itsImpl->widget->itsUpdate.translated(o.h, o.v));
    itsImpl->widget->itsUpdate = QRegion();
}

void XCanvasWindow::EndUpdate() {
    XAssertText(itsImpl->updating, "updating");
    XQtPort* port = XQtGraphics::PortOf(GetPort());
    Point o = port->GetOrigin();
    SetVisible(port, itsImpl->savedVisible.translated(o.h - itsImpl->savedOrigin.h, o.v - itsImpl->savedOrigin.v));
    itsImpl->updating = false;
}

void XCanvasWindow::Flush(const Rect* r) {
    if (!itsImpl->widget->isVisible()) return;
    if (r)
        itsImpl->widget->repaint(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
    else
        itsImpl->widget->repaint();
}

void XCanvasWindow::FlushRgn(RgnHandle rgn) {
    if (!rgn) return Flush(nullptr);
    if (itsImpl->widget->isVisible()) itsImpl->widget->repaint(QRegionOf(rgn));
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
