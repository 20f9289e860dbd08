#include "QtTestInput.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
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

void Click(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mouseClick(Widget(window), button == kRight ? Qt::RightButton : Qt::LeftButton,
                      Qt::KeyboardModifiers(modifiers), QPoint(h, v));
}

namespace {
Qt::MouseButton QtButton(SInt32 button) { return button == kRight ? Qt::RightButton : Qt::LeftButton; }
QWindow* Handle(XCanvasWindow* window) { return Widget(window)->windowHandle(); }
}  // namespace

void Press(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mousePress(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers), QPoint(h, v));
}

void Release(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mouseRelease(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers), QPoint(h, v));
}

void MoveMouse(XCanvasWindow* window, SInt16 h, SInt16 v) { QTest::mouseMove(Handle(window), QPoint(h, v)); }

void ReleaseWhen(XCanvasWindow* window, SInt32 button, SInt16 h, SInt16 v, std::function<bool()> until,
                 int boundMs) {
    auto* timer = new QTimer;
    timer->setInterval(2);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QPointer<QWindow> handle = Handle(window);
    QObject::connect(timer, &QTimer::timeout, [timer, handle, button, h, v, until, boundMs, since] {
        if (!handle.isNull() && !until() && !since->hasExpired(boundMs)) return;
        timer->stop();
        timer->deleteLater();
        if (!handle.isNull()) QTest::mouseRelease(handle.data(), QtButton(button), Qt::KeyboardModifiers(), QPoint(h, v));
    });
    timer->start();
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
    QColor c = widget->screen()->grabWindow(widget->winId(), h, v, 1, 1).toImage().pixelColor(0, 0);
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

void PutForeignClipboardText(const char* utf8) { QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8)); }

}  // namespace qttest
