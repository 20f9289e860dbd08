// Input for the GUI's tests, through QtTest, without Qt in the tests'
// own headers: clicks and keys on a canvas window (points in its
// content's coordinates, below the bar of a window that has one),
// delivered at once (QTest's functions) or posted for Qt to deliver when
// it next runs its loop (what a user typing during a long operation does). Modifiers are
// Qt's values: 0x04000000 Ctrl, 0x02000000 Shift, 0x08000000 Alt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "XGeometry.h"
#include "XTypes.h"

class XCanvasWindow;
class XQtEventSource;

namespace qttest {

enum : UInt32 { kCtrl = 0x04000000, kShift = 0x02000000, kAlt = 0x08000000, kMeta = 0x10000000 };
enum : SInt32 { kLeft = 1, kRight = 2 };
enum : SInt32 {
    kKeyEscape = 0x01000000,
    kKeyEnter = 0x01000005,
    kKeyPeriod = 0x2e,
    kKeyReturn = 0x01000004,
    kKeyUp = 0x01000013,
    kKeyDown = 0x01000015,
    kKeyF1 = 0x01000030
};

// The offscreen platform with a fixed style and font, scaling off; call
// before the event source makes the application.
void PinPlatform();
// The program's one Qt event source (and application), made on first use
// with the platform pinned, and installed as the current event source.
XQtEventSource* Source();
void Click(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v);
// A left click with Shift held (what extends a text selection).
void ShiftClick(XCanvasWindow* window, SInt16 h, SInt16 v);
// Two left clicks at one point, well within the double-click time: the
// framework counts the second as a double click when it takes both
// within that time (run its loop between them or after, as for Click).
void DoubleClick(XCanvasWindow* window, SInt16 h, SInt16 v);
// A button pressed on the window and held, through the window system's
// path: Qt's button state says it is down (as a loop that tracks the
// mouse asks) until Release. ReleaseWhen lets it go from Qt's loop (which
// a tracking loop runs) once the condition holds, or once boundMs have
// passed, which only bounds a failing wait.
void Press(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v);
void Release(XCanvasWindow* window, SInt32 button, UInt32 modifiers, SInt16 h, SInt16 v);
void ReleaseWhen(XCanvasWindow* window, SInt32 button, SInt16 h, SInt16 v, std::function<bool()> until,
                 int boundMs = 10000);
// A press at one point, a move to another with the button held and the
// release there, all delivered before the program looks at its queue:
// what a quick drag leaves for the program to find in one batch.
void PressMoveRelease(XCanvasWindow* window, SInt16 fromH, SInt16 fromV, SInt16 toH, SInt16 toV);
// A drag along a column title: a press on the title with the modifiers
// held (Qt's values), a move in steps of at most 10 pixels to toH on the
// same line with the button and the modifiers held, and the release
// there, all delivered before the program looks at its queue.
void DragTitle(XCanvasWindow* window, UInt32 modifiers, SInt16 fromH, SInt16 v, SInt16 toH);
// The mouse moves over the window to a point of it (no button held).
void MoveMouse(XCanvasWindow* window, SInt16 h, SInt16 v);
// Moves the mouse (a button pressed stays held) from Qt's loop once the
// condition holds, as ReleaseWhen lets go.
void MoveWhen(XCanvasWindow* window, SInt16 h, SInt16 v, std::function<bool()> until, int boundMs = 10000);
// Whether Qt holds a mouse button down.
Boolean AnyButtonDown();
void KeyClick(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers);
// A key pressed, and let go, each on its own.
void KeyPress(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers);
void KeyRelease(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers);
void PostKeyPress(XCanvasWindow* window, SInt32 qtKey, UInt32 modifiers);
// Committed input-method text (UTF-8).
void Commit(XCanvasWindow* window, const char* utf8);
// The window system resizes the window (as a user dragging its edge
// would) and delivers the resize; the content's size it ends at.
void Resize(XCanvasWindow* window, SInt16 width, SInt16 height);
// The user clicks the window's close box.
void ClickCloseBox(XCanvasWindow* window);
// Waits until the window is exposed.
Boolean WaitExposed(XCanvasWindow* window);
// The window system has exposed it: its first paint has reached the
// screen. A window just shown is not, until the loop hands Qt its expose.
Boolean IsExposed(XCanvasWindow* window);
// The colour the screen shows at a point of the window's content: what
// was last flushed there, not what the backing image holds since.
RGBColor ShownPixel(XCanvasWindow* window, SInt16 h, SInt16 v);
// A copy of the window's backing image, for tests outside the window
// layer: its size and its pixels as 0xRRGGBB, row by row.
struct ImageCopy {
    int width = 0, height = 0;
    std::vector<UInt32> pixels;

    bool Empty() const { return pixels.empty(); }
    UInt32 At(int h, int v) const { return pixels[size_t(v) * size_t(width) + size_t(h)]; }
    // Qt's grey of the pixel (0 to 255).
    int Gray(int h, int v) const {
        const UInt32 p = At(h, v);
        return int((((p >> 16) & 0xff) * 11 + ((p >> 8) & 0xff) * 16 + (p & 0xff) * 5) / 32);
    }
};
ImageCopy CopyImage(XCanvasWindow* window);
// Answers the next alert of the framework's (its modal window in front)
// once it shows, or once it has shown for afterMs: clicks the item of that
// number (an alert's buttons are items 1 to 3 by place), found through
// the inspector's view lines; by key: types the key (Qt's code) into it.
// The answer is dropped when the alert goes before it is given.
// AnsweredAlertText is the alert's message (its first text item, as the
// inspector writes it: UTF-8), empty until one was answered. Any modal
// window of the framework's (a plain dialog) is answered the same way.
void AnswerNextAlert(SInt16 item, int afterMs = 0);
void AnswerNextAlertByKey(SInt32 qtKey, int afterMs = 0);
// Answers the alert showing now by its item (0: Escape); FALSE when none
// shows.
Boolean AnswerShownAlert(SInt16 item);
Boolean IsAlertShown();
std::string AnsweredAlertText();
// Every text item it showed, in item order.
std::vector<std::string> AnsweredAlertTexts();

// Answers the next contextual menu once it shows: chooses the item with
// that text (what shows before any key, UTF-8), or types Escape for NULL.
// AnsweredMenuItems lists the enabled item texts the menu showed.
void AnswerNextMenu(const char* itemText);
std::vector<std::string> AnsweredMenuItems();
// Answers the next pop-up menu once it shows by typing keys into it (Qt's
// key codes, e.g. kKeyDown then kKeyReturn), as a user at the keyboard
// would; AnsweredMenuItems lists its enabled items, AnsweredMenuFont its
// font (family and pixel size) and AnsweredMenuCurrent the item that was
// active when it showed (empty for none).
void AnswerNextMenuByKeys(std::vector<SInt32> keys);
std::string AnsweredMenuFont();
std::string AnsweredMenuCurrent();

// The cursor the program shows now (Qt's override cursor): Qt's shape
// number (-1 for none; 24 a picture of the program's), and for a picture
// its hot spot and its 16 rows as the resource text form draws them ("X"
// black, "o" white, "." clear).
struct ShownCursorState {
    SInt32 shape = -1;
    SInt16 hotV = 0;
    SInt16 hotH = 0;
    std::vector<std::string> rows;
};
ShownCursorState ShownCursor();

// Drags over a canvas window, delivered to it as the window system would
// (points in the content's coordinates). The data is a drag's QMimeData*:
// one made from MIME types and their bytes (NewDragData, freed by
// DeleteDragData), or a drag the program tracks (the drag hook's
// argument). DragEnter and DragMove answer whether the window takes the
// drop there, Drop whether it took it.
void* NewDragData(const std::vector<std::pair<std::string, std::string>>& formats);
void DeleteDragData(void* data);
// The bytes a drag's data holds for a MIME type (empty when none).
std::string DragDataOf(const void* data, const char* type);
Boolean DragEnter(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v);
Boolean DragMove(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v);
void DragLeave(XCanvasWindow* window);
Boolean Drop(XCanvasWindow* window, const void* data, SInt16 h, SInt16 v);
// The window system's pointer goes to a point of the window's content
// (with the buttons as they are), and the window hears the move.
void MovePointer(XCanvasWindow* window, SInt16 h, SInt16 v);

// Another program puts text (UTF-8) on the system clipboard.
void PutForeignClipboardText(const char* utf8);
// The plain text the system clipboard offers other programs (UTF-8).
std::string ClipboardText();

}  // namespace qttest
