#include "QtTestInput.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFont>
#include <QInputMethodEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "XCanvasWindow.h"
#include "XQtEventSource.h"
#include "support/QtTestModal.h"

namespace qttest {

namespace {
QWidget* Widget(XCanvasWindow* window) { return static_cast<QWidget*>(window->GetWidget()); }
}  // namespace

void PinPlatform() {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
}

XQtEventSource* Source() {
    static int argc = 1;
    static char name[] = "tq-gui-test";
    static char* argv[] = {name, nullptr};
    static XQtEventSource* source = [] {
        PinPlatform();
        auto* s = new XQtEventSource(argc, argv);
        QApplication::setStyle("Fusion");
        QApplication::setFont(QFont("DejaVu Sans", 10));
        return s;
    }();
    SetEventSource(source);
    return source;
}

namespace {
// A point of the content in the widget's own coordinates: a window with a
// bar of its own shows its content below the bar.
QPoint ContentPoint(XCanvasWindow* window, SInt16 h, SInt16 v) {
    Rect content = window->GetScreenBounds();
    return Widget(window)->mapFromGlobal(QPoint(content.left + h, content.top + v));
}
}  // namespace

void Click(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mouseClick(Widget(window), button == kRight ? Qt::RightButton : Qt::LeftButton,
                      Qt::KeyboardModifiers(modifiers), ContentPoint(window, h, v));
}

void ShiftClick(XCanvasWindow* window, SInt16 h, SInt16 v) { Click(window, kLeft, kShift, h, v); }

// QTest's own double click adds a double-click event, which a widget takes
// as a third press; the window system's order of two plain clicks is what
// the framework counts.
void DoubleClick(XCanvasWindow* window, SInt16 h, SInt16 v) {
    Click(window, kLeft, 0, h, v);
    Click(window, kLeft, 0, h, v);
}

namespace {
Qt::MouseButton QtButton(SInt32 button) { return button == kRight ? Qt::RightButton : Qt::LeftButton; }
QWindow* Handle(XCanvasWindow* window) { return Widget(window)->windowHandle(); }
}  // namespace

void Press(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mousePress(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers), ContentPoint(window, h, v));
}

void Release(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mouseRelease(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers),
                        ContentPoint(window, h, v));
}

void PressMoveRelease(XCanvasWindow* window, SInt16 fromH, SInt16 fromV, SInt16 toH, SInt16 toV) {
    QWindow* handle = Handle(window);
    const QPoint to = ContentPoint(window, toH, toV);
    QTest::mousePress(handle, Qt::LeftButton, Qt::KeyboardModifiers(), ContentPoint(window, fromH, fromV));
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::KeyboardModifiers(), to);
}

void MoveMouse(XCanvasWindow* window, SInt16 h, SInt16 v) {
    QTest::mouseMove(Handle(window), ContentPoint(window, h, v));
}

namespace {

// Acts from Qt's loop once the condition holds (or boundMs have passed),
// unless the window went first.
void When(XCanvasWindow* window, std::function<bool()> until, int boundMs, std::function<void(QWindow*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(2);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QPointer<QWindow> handle = Handle(window);
    QObject::connect(timer, &QTimer::timeout, [timer, handle, until, boundMs, since, act] {
        if (!handle.isNull() && !until() && !since->hasExpired(boundMs)) return;
        timer->stop();
        timer->deleteLater();
        if (!handle.isNull()) act(handle.data());
    });
    timer->start();
}

}  // namespace

void ReleaseWhen(XCanvasWindow* window, SInt32 button, SInt16 h, SInt16 v, std::function<bool()> until,
                 int boundMs) {
    QPoint at = ContentPoint(window, h, v);
    When(window, std::move(until), boundMs, [button, at](QWindow* handle) {
        QTest::mouseRelease(handle, QtButton(button), Qt::KeyboardModifiers(), at);
    });
}

void MoveWhen(XCanvasWindow* window, SInt16 h, SInt16 v, std::function<bool()> until, int boundMs) {
    QPoint at = ContentPoint(window, h, v);
    When(window, std::move(until), boundMs, [at](QWindow* handle) { QTest::mouseMove(handle, at); });
}

Boolean AnyButtonDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

void KeyClick(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers) {
    QTest::keyClick(Widget(window), Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
}

void KeyPress(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers) {
    QTest::keyPress(Widget(window), Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
}

void KeyRelease(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers) {
    QTest::keyRelease(Widget(window), Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
}

void PostKeyPress(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers) {
    QString text = qtKey == Qt::Key_Escape ? QString(QChar(0x1B)) : QString();
    QCoreApplication::postEvent(Widget(window),
                                new QKeyEvent(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), text));
}

void Commit(XCanvasWindow* window, const char* utf8) {
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8(utf8));
    QCoreApplication::sendEvent(Widget(window), &event);
}

void Resize(XCanvasWindow* window, SInt16 width, SInt16 height) {
    QWidget* widget = Widget(window);
    widget->resize(width, height);
    // A shown window hears of it from the window system, later.
    QApplication::sendPostedEvents(widget, QEvent::Resize);
    QApplication::processEvents();
}

void ClickCloseBox(XCanvasWindow* window) { Widget(window)->close(); }

Boolean WaitExposed(XCanvasWindow* window) { return QTest::qWaitForWindowExposed(Widget(window)); }

RGBColor ShownPixel(XCanvasWindow* window, SInt16 h, SInt16 v) {
    QWidget* widget = Widget(window);
    QPoint at = ContentPoint(window, h, v);
    QColor c = widget->screen()->grabWindow(widget->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    return RGBColor{UInt16(c.red() * 257), UInt16(c.green() * 257), UInt16(c.blue() * 257)};
}

namespace {

std::string sAnsweredText;

QMessageBox* ShownAlert() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

void Answer(QMessageBox* box, const std::string& title, bool escape) {
    sAnsweredText = box->text().toStdString();
    if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    for (QAbstractButton* button : box->buttons())
        if (button->text().toStdString() == title) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << title << " in the alert";
    box->done(0);
}

}  // namespace

void AnswerNextAlert(const char* buttonTitle, int afterMs) {
    sAnsweredText.clear();
    std::string title = buttonTitle ? buttonTitle : "";
    bool escape = buttonTitle == nullptr;
    AnswerWhenShown<QMessageBox>(ShownAlert, afterMs, [title, escape](QMessageBox* box) { Answer(box, title, escape); });
}

Boolean AnswerShownAlert(const char* buttonTitle) {
    QMessageBox* box = ShownAlert();
    if (box == nullptr) return FALSE;
    Answer(box, buttonTitle ? buttonTitle : "", buttonTitle == nullptr);
    return TRUE;
}

std::string AnsweredAlertText() { return sAnsweredText; }

namespace {
std::vector<std::string> sMenuItems;
}  // namespace

void AnswerNextMenu(const char* itemText) {
    sMenuItems.clear();
    const bool escape = itemText == nullptr;
    const QString wanted = QString::fromUtf8(itemText ? itemText : "");
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, escape, wanted] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        QAction* target = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled()) continue;
            QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            sMenuItems.push_back(text.toStdString());
            if (!escape && text == wanted) target = action;
        }
        if (escape) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        if (target == nullptr) {
            ADD_FAILURE() << "no enabled item " << wanted.toStdString() << " in the menu";
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        menu->setActiveAction(target);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
}

std::vector<std::string> AnsweredMenuItems() { return sMenuItems; }

namespace {
std::string sMenuFont;
std::string sMenuCurrent;
}  // namespace

void AnswerNextMenuByKeys(std::vector<SInt32> keys) {
    sMenuItems.clear();
    sMenuFont.clear();
    sMenuCurrent.clear();
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, keys] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                sMenuItems.push_back(action->text().section(QLatin1Char('\t'), 0, 0).toStdString());
        sMenuFont = menu->font().family().toStdString() + " " + std::to_string(menu->font().pixelSize());
        if (QAction* active = menu->activeAction()) sMenuCurrent = active->text().toStdString();
        for (SInt32 key : keys) QTest::keyClick(menu, Qt::Key(key));
    });
    timer->start();
}

std::string AnsweredMenuFont() { return sMenuFont; }
std::string AnsweredMenuCurrent() { return sMenuCurrent; }

ShownCursorState ShownCursor() {
    ShownCursorState state;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr) return state;
    state.shape = SInt32(cursor->shape());
    if (cursor->shape() != Qt::BitmapCursor) return state;
    state.hotV = SInt16(cursor->hotSpot().y());
    state.hotH = SInt16(cursor->hotSpot().x());
    QImage image = cursor->bitmap().toImage().convertToFormat(QImage::Format_RGB32);
    QImage mask = cursor->mask().toImage().convertToFormat(QImage::Format_RGB32);
    for (int v = 0; v < image.height(); ++v) {
        std::string row;
        for (int h = 0; h < image.width(); ++h) {
            const bool shown = qGray(mask.pixel(h, v)) < 128;
            const bool black = qGray(image.pixel(h, v)) < 128;
            row += !shown ? '.' : black ? 'X' : 'o';
        }
        state.rows.push_back(row);
    }
    return state;
}

namespace {

// A content point in the widget's coordinates (a menu bar may sit above
// the content).
QPoint WidgetPoint(XCanvasWindow* window, SInt16 h, SInt16 v) {
    const Rect content = window->GetScreenBounds();
    const QPoint top = Widget(window)->mapToGlobal(QPoint(0, 0));
    return QPoint(h + content.left - top.x(), v + content.top - top.y());
}

const QMimeData* MimeOf(const void* data) { return static_cast<const QMimeData*>(data); }

}  // namespace

void* NewDragData(const std::vector<std::pair<std::string, std::string>>& formats) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats)
        data->setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    return data;
}

void DeleteDragData(void* data) { delete static_cast<QMimeData*>(data); }

std::string DragDataOf(const void* data, const char* type) {
    return MimeOf(data)->data(QString::fromUtf8(type)).toStdString();
}

Boolean DragEnter(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v) {
    QDragEnterEvent enter(WidgetPoint(window, h, v), Qt::CopyAction | Qt::MoveAction, MimeOf(data), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(window), &enter);
    if (!enter.isAccepted()) return FALSE;
    // Qt follows an accepted enter with a move to the same point.
    return DragMove(window, data, h, v);
}

Boolean DragMove(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v) {
    QDragMoveEvent move(WidgetPoint(window, h, v), Qt::CopyAction | Qt::MoveAction, MimeOf(data), Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(window), &move);
    return move.isAccepted();
}

void DragLeave(XCanvasWindow* window) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Widget(window), &leave);
}

Boolean Drop(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v) {
    QDropEvent drop(QPointF(WidgetPoint(window, h, v)), Qt::CopyAction | Qt::MoveAction, MimeOf(data), Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(window), &drop);
    return drop.isAccepted();
}

void MovePointer(XCanvasWindow* window, SInt16 h, SInt16 v) {
    const QPoint local = WidgetPoint(window, h, v);
    QCursor::setPos(Widget(window)->mapToGlobal(local));
    QTest::mouseMove(Handle(window), local);
}

void PutForeignClipboardText(const char* utf8) { QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

}  // namespace qttest
