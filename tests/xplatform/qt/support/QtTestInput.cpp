/*
 * Drives canvas windows, alerts, menus and drags by making Qt events, and reads back what the
 * screen, the cursor and the clipboard hold. Most input functions turn a content point into the
 * widget's coordinates and deliver the event before they return. What has to happen while the
 * program sits in a loop of its own is armed beforehand instead: a QTimer polls from inside that
 * loop, acts once and deletes itself. The alert and menu timers leave what they saw in file-level
 * variables, which the getters read afterwards and the next arming clears.
 */
#include "QtTestInput.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QInputMethodEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "XCanvasWindow.h"
#include "XInspector.h"
#include "XQtEventSource.h"
#include "support/QtTestModal.h"

namespace qttest {

namespace {
QWidget* Widget(XCanvasWindow* window) { return static_cast<QWidget*>(window->GetWidget()); }
}  // namespace

// Has to run before Qt's application object is made, since Qt reads these variables as it starts.
// A platform already chosen in the environment is kept, so a run on a real display stays there;
// the scale is forced to 1 regardless, so that a coordinate is one pixel.
void PinPlatform() {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
}

XQtEventSource* Source() {
    static int argc = 1;
    static char name[] = "tq-gui-test";
    static char* argv[] = {name, nullptr};
    // Built on the first call and kept to the end of the process. The arguments above are static
    // too, because a Qt application object goes on referring to the argc and argv it was given.
    static XQtEventSource* source = [] {
        PinPlatform();
        auto* s = new XQtEventSource(argc, argv);
        QApplication::setStyle("Fusion");
        QApplication::setFont(QFont("DejaVu Sans", 10));
        return s;
    }();
    // Done on each call, not just the first, so this source is put back if a test has set another.
    SetEventSource(source);
    return source;
}

namespace {
// A point of the content in the widget's own coordinates: a window with a
// bar of its own shows its content below the bar.
QPoint ContentPoint(XCanvasWindow* window, SInt16 h, SInt16 v) {
    // Goes by way of the screen: with the widget at (100, 100) and a bar 20 high, the content
    // starts at (100, 120), so content point (5, 5) is (105, 125) on the screen and (5, 25) in the
    // widget.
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
// Null until the widget has a native window, so what goes through the handle needs a window that
// has been shown.
QWindow* Handle(XCanvasWindow* window) { return Widget(window)->windowHandle(); }
}  // namespace

// Sent to the QWindow and not to the widget, so it takes the path of the window system's input and
// Qt's own record of held buttons follows it. AnyButtonDown reads that record.
void Press(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mousePress(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers), ContentPoint(window, h, v));
}

void Release(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v) {
    QTest::mouseRelease(Handle(window), QtButton(button), Qt::KeyboardModifiers(modifiers),
                        ContentPoint(window, h, v));
}

// Each event is handled before the next one is made. A press whose handler loops until the button
// comes up would not return here to get its release; arm ReleaseWhen or MoveWhen before a Press
// for that.
void PressMoveRelease(XCanvasWindow* window, SInt16 fromH, SInt16 fromV, SInt16 toH, SInt16 toV) {
    QWindow* handle = Handle(window);
    const QPoint to = ContentPoint(window, toH, toV);
    QTest::mousePress(handle, Qt::LeftButton, Qt::KeyboardModifiers(), ContentPoint(window, fromH, fromV));
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::KeyboardModifiers(), to);
}

void DragTitle(XCanvasWindow* window, UInt32 modifiers, SInt16 fromH, SInt16 v, SInt16 toH) {
    QWindow* handle = Handle(window);
    const Qt::KeyboardModifiers held(modifiers);
    QTest::mousePress(handle, Qt::LeftButton, held, ContentPoint(window, fromH, v));
    // Steps of at most 10, the last one cut to land on toH: from 50 to 75 the moves go to 60, 70
    // and 75, and from 50 to 35 they go to 40 and 35. With both ends equal there is no move at
    // all, just the press and the release.
    for (SInt16 h = fromH; h != toH;) {
        h = SInt16(toH > h ? std::min(h + 10, int(toH)) : std::max(h - 10, int(toH)));
        QTest::mouseMove(handle, ContentPoint(window, h, v));
    }
    QTest::mouseRelease(handle, Qt::LeftButton, held, ContentPoint(window, toH, v));
}

void MoveMouse(XCanvasWindow* window, SInt16 h, SInt16 v) {
    QTest::mouseMove(Handle(window), ContentPoint(window, h, v));
}

namespace {

// Acts from Qt's loop once the condition holds (or boundMs have passed),
// unless the window went first.
void When(XCanvasWindow* window, std::function<bool()> until, int boundMs, std::function<void(QWindow*)> act) {
    // The timer has no parent and frees itself in its callback. The time runs from this call, and
    // once boundMs have passed the act happens even though the condition does not hold, so a loop
    // waiting for the button is still let go.
    auto* timer = new QTimer;
    timer->setInterval(2);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QPointer<QWindow> handle = Handle(window);
    QObject::connect(timer, &QTimer::timeout, [timer, handle, until, boundMs, since, act] {
        // The handle is tested first, so the condition is not asked once the window has gone; the
        // timer is then dropped without acting.
        if (!handle.isNull() && !until() && !since->hasExpired(boundMs)) return;
        // Stopped before the act, which may run a loop of its own in which the timer would fire
        // again.
        timer->stop();
        timer->deleteLater();
        if (!handle.isNull()) act(handle.data());
    });
    timer->start();
}

}  // namespace

void ReleaseWhen(XCanvasWindow* window, SInt32 button, SInt16 h, SInt16 v, std::function<bool()> until,
                 int boundMs) {
    // Worked out when armed, not when the release goes out, so a bar added in between is not
    // allowed for.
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

// Queued rather than sent: the key arrives when Qt's loop next runs, so a test can post it and
// then enter the call that waits for it. No release follows.
void PostKeyPress(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers) {
    // A key event made by hand carries only the text it is given. Escape gets its control
    // character here; other keys arrive with empty text.
    QString text = qtKey == Qt::Key_Escape ? QString(QChar(0x1B)) : QString();
    // On the heap because the event queue takes ownership of a posted event and deletes it.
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
    // This is the size of the whole widget: a menu bar takes its height out of it, and the content
    // gets the rest.
    widget->resize(width, height);
    // A shown window hears of it from the window system, later.
    QApplication::sendPostedEvents(widget, QEvent::Resize);
    QApplication::processEvents();
}

// close() sends the widget a close event, which it may refuse, so the window can still be open
// afterwards.
void ClickCloseBox(XCanvasWindow* window) { Widget(window)->close(); }

Boolean WaitExposed(XCanvasWindow* window) { return QTest::qWaitForWindowExposed(Widget(window)); }

// Asks without waiting, unlike WaitExposed; FALSE as well while there is no native window.
Boolean IsExposed(XCanvasWindow* window) {
    QWindow* handle = Widget(window)->windowHandle();
    return handle && handle->isExposed();
}

RGBColor ShownPixel(XCanvasWindow* window, SInt16 h, SInt16 v) {
    QWidget* widget = Widget(window);
    QPoint at = ContentPoint(window, h, v);
    // Read from the screen and not from the window's image, so it tells whether the drawing really
    // got there.
    QColor c = widget->screen()->grabWindow(widget->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    // Times 257 repeats the byte in both halves of the 16 bits: 0x80 becomes 0x8080 and 0xff
    // becomes 0xffff.
    return RGBColor{UInt16(c.red() * 257), UInt16(c.green() * 257), UInt16(c.blue() * 257)};
}

ImageCopy CopyImage(XCanvasWindow* window) {
    ImageCopy copy;
    const QImage* image = static_cast<const QImage*>(window->GetImage());
    // A window without an image gives the copy as it was constructed, with no pixels added.
    if (!image || image->isNull()) return copy;
    const QImage rgb = image->convertToFormat(QImage::Format_RGB32);
    copy.width = rgb.width();
    copy.height = rgb.height();
    // Pixels go in row by row as 0xRRGGBB, the top byte masked off, so point (h, v) is at v *
    // width + h: in an image 10 wide, (3, 2) is entry 23.
    copy.pixels.reserve(size_t(copy.width) * size_t(copy.height));
    for (int v = 0; v < copy.height; ++v)
        for (int h = 0; h < copy.width; ++h) copy.pixels.push_back(UInt32(rgb.pixel(h, v)) & 0xffffff);
    return copy;
}

namespace {

// Both are filled just before an alert is answered, since its window may be gone by the time a
// test asks. Arming the next answer empties them.
std::string sAnsweredText;
std::vector<std::string> sAnsweredTexts;
// The kind of the framework's own windows.
constexpr SInt16 kFrameworkWindow = 1001;

// The framework's modal window in front, or NULL.
XCanvasWindow* ShownAlertWindow() {
    // The first match is taken, so with two alerts up this relies on AllWindows listing the front
    // one first.
    for (XCanvasWindow* w : XCanvasWindow::AllWindows())
        if (w->IsVisible() && w->GetKind() == kFrameworkWindow &&
            (w->GetWindowClass() == kModalWindowClass ||
             w->GetWindowClass() == kMovableModalWindowClass))
            return w;
    return nullptr;
}

// Its lines of the inspector's text ("view" and "text" lines), split in
// words; a text line keeps its text whole as the last word.
std::vector<std::vector<std::string>> InspectedLines(XCanvasWindow* window, const char* kind) {
    std::vector<std::vector<std::string>> lines;
    const std::string text = XInspector::Text();
    // The space at the end keeps window 1 from matching the lines of window 12.
    const std::string prefix = std::string(kind) + " " + std::to_string(window->GetNumber()) + " ";
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::vector<std::string> words;
        size_t w = 0;
        // "text <window> <id> <start> <end> <text>": five words, then the text.
        const size_t wordsBeforeText = std::string(kind) == "text" ? 5 : 100;
        // For "text" lines the split stops after five words, so "text 3 7 0 8 Save it?" ends in
        // the single word "Save it?". The limit of 100 for other kinds is simply more than a view
        // line's eight words.
        while (w < line.size() && words.size() < wordsBeforeText) {
            size_t space = line.find(' ', w);
            if (space == std::string::npos) space = line.size();
            words.push_back(line.substr(w, space - w));
            w = space + 1;
        }
        // An empty text after the fifth space leaves w equal to the line's length and still adds
        // an empty sixth word, which AlertTextsOf needs to count the line. A line that ends
        // without that space gets none.
        if (w <= line.size() && words.size() == wordsBeforeText) words.push_back(line.substr(w));
        lines.push_back(words);
    }
    return lines;
}

// The window's text items, in order: the first is an alert's message.
std::vector<std::string> AlertTextsOf(XCanvasWindow* window) {
    std::vector<std::string> texts;
    for (const auto& words : InspectedLines(window, "text"))
        if (words.size() == 6) texts.push_back(words[5]);
    return texts;
}

// An item above 0 is clicked; otherwise the key is pressed. The texts are taken first, because
// either answer may close the window.
void AnswerAlert(XCanvasWindow* window, SInt16 item, SInt32 key) {
    sAnsweredTexts = AlertTextsOf(window);
    sAnsweredText = sAnsweredTexts.empty() ? "" : sAnsweredTexts.front();
    if (item <= 0) {
        KeyClick(window, key, 0);
        return;
    }
    // In these lines word 2 is matched against the item number, and words 4 to 7 are read as its
    // rectangle.
    for (const auto& words : InspectedLines(window, "view"))
        if (words.size() == 8 && words[2] == std::to_string(item)) {
            // The middle of the item's rectangle (top left bottom right).
            const SInt16 top = SInt16(std::stoi(words[4])), left = SInt16(std::stoi(words[5]));
            const SInt16 bottom = SInt16(std::stoi(words[6])), right = SInt16(std::stoi(words[7]));
            // Click takes h before v, while the rectangle comes top first: 20 30 40 110 gives h =
            // (30 + 110) / 2 = 70 and v = (20 + 40) / 2 = 30.
            Click(window, kLeft, 0, SInt16((left + right) / 2), SInt16((top + bottom) / 2));
            return;
        }
    // The failure is recorded without leaving the function, so that Escape can still be sent and
    // the alert does not hold up the test.
    ADD_FAILURE() << "no item " << item << " in the alert";
    KeyClick(window, Qt::Key_Escape, 0);
}

// Works in two stages: the timer looks for an alert until one is up, then waits afterMs from that
// moment, not from the arming. With no alert it goes on polling, so an answer left over would be
// given to a later one.
void AnswerNextAlertWith(SInt16 item, SInt32 key, int afterMs) {
    sAnsweredText.clear();
    sAnsweredTexts.clear();
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The number of the alert found, or 0 while none has been.
    auto shown = std::make_shared<UInt32>(0);
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, [timer, item, key, afterMs, shown, since] {
        if (*shown == 0) {
            XCanvasWindow* w = ShownAlertWindow();
            if (w == nullptr) return;
            *shown = w->GetNumber();
            since->start();
        }
        // Looked up again by number on each tick, as the window may have been deleted since the
        // last one and a kept pointer would dangle.
        XCanvasWindow* w = XCanvasWindow::FromNumber(*shown);
        if (w == nullptr || !w->IsVisible()) {
            // Answered by someone else.
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!since->hasExpired(afterMs)) return;
        // Stopped before answering, because the answer may open another alert whose loop would run
        // this timer again.
        timer->stop();
        timer->deleteLater();
        AnswerAlert(w, item, key);
    });
    timer->start();
}

}  // namespace

void AnswerNextAlert(SInt16 item, int afterMs) { AnswerNextAlertWith(item, 0, afterMs); }

void AnswerNextAlertByKey(SInt32 qtKey, int afterMs) { AnswerNextAlertWith(0, qtKey, afterMs); }

// Answers on the spot, without a timer, and so needs the alert to be up already. An item of 0 or
// less presses Escape.
Boolean AnswerShownAlert(SInt16 item) {
    XCanvasWindow* w = ShownAlertWindow();
    if (w == nullptr) return FALSE;
    AnswerAlert(w, item, Qt::Key_Escape);
    return TRUE;
}

Boolean IsAlertShown() { return ShownAlertWindow() != nullptr; }

std::string AnsweredAlertText() { return sAnsweredText; }

std::vector<std::string> AnsweredAlertTexts() { return sAnsweredTexts; }

namespace {
// The enabled items of the last menu answered, separators left out. Both ways of answering a menu
// fill it.
std::vector<std::string> sMenuItems;
}  // namespace

// Arm it before the call that opens the menu, since that call may not return until the menu is
// closed.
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
            // A disabled item is passed over here, so asking for one ends in the same failure as
            // asking for one that does not exist.
            if (action->isSeparator() || !action->isEnabled()) continue;
            // Qt keeps a shortcut label after a tab in the item's text: "Copy\tCtrl+C" is listed
            // and compared as "Copy".
            QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            sMenuItems.push_back(text.toStdString());
            if (!escape && text == wanted) target = action;
        }
        if (escape) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // Escape closes the menu even on failure; otherwise its loop would keep the test waiting.
        if (target == nullptr) {
            ADD_FAILURE() << "no enabled item " << wanted.toStdString() << " in the menu";
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // Made active first, since Return chooses the active item; no item's position is needed.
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
        // Items, font and current item are all noted before the first key, which may change the
        // current item or close the menu.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                sMenuItems.push_back(action->text().section(QLatin1Char('\t'), 0, 0).toStdString());
        // The family and the size in pixels, as in "DejaVu Sans 13"; Qt gives -1 for a font whose
        // size was set in points.
        sMenuFont = menu->font().family().toStdString() + " " + std::to_string(menu->font().pixelSize());
        if (QAction* active = menu->activeAction()) sMenuCurrent = active->text().toStdString();
        // Each key goes to the menu found above, also after one of them has opened a submenu.
        for (SInt32 key : keys) QTest::keyClick(menu, Qt::Key(key));
    });
    timer->start();
}

std::string AnsweredMenuFont() { return sMenuFont; }
std::string AnsweredMenuCurrent() { return sMenuCurrent; }

ShownCursorState ShownCursor() {
    ShownCursorState state;
    // Only a cursor set for the whole application is seen. With none, or with a standard shape,
    // the state comes back without rows.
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
            // A set bit in a QBitmap turns out black, so dark in the mask means the pixel is
            // shown. Dark in both gives X, dark in the mask alone gives o, and light in the mask
            // gives a dot whatever the image holds.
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

// The caller owns the result and frees it with DeleteDragData. The drag events only point to it,
// so one object serves the enter, the moves and the drop. Bytes are copied by length, zeros
// included, and a type listed twice keeps its last bytes.
void* NewDragData(const std::vector<std::pair<std::string, std::string>>& formats) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats)
        data->setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    return data;
}

void DeleteDragData(void* data) { delete static_cast<QMimeData*>(data); }

// A type the data does not have gives an empty string, the same as a type with no bytes.
std::string DragDataOf(const void* data, const char* type) {
    return MimeOf(data)->data(QString::fromUtf8(type)).toStdString();
}

// Starts a drag: moves follow, then Drop or DragLeave. A refused enter returns FALSE and sends no
// move; otherwise the answer is that of the move.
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

// Sends the drop alone, so the test makes the DragEnter and its moves first, as the window system
// would.
Boolean Drop(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v) {
    QDropEvent drop(QPointF(WidgetPoint(window, h, v)), Qt::CopyAction | Qt::MoveAction, MimeOf(data), Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(Widget(window), &drop);
    return drop.isAccepted();
}

void MovePointer(XCanvasWindow* window, SInt16 h, SInt16 v) {
    const QPoint local = WidgetPoint(window, h, v);
    // Moves the pointer that QCursor::pos reports. The event after it tells the window, whether or
    // not the platform sends a move of its own.
    QCursor::setPos(Widget(window)->mapToGlobal(local));
    QTest::mouseMove(Handle(window), local);
}

// Set on Qt's clipboard directly, with no call into the framework.
void PutForeignClipboardText(const char* utf8) { QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

}  // namespace qttest
