// A virtual X server of a test's own, the outside tools that drive and
// photograph a GUI program on it (xdotool, ImageMagick's import and
// compare), and a reader of the program's inspector file.
//
// The server is Xvfb on a display it picks itself (-displayfd), stopped by
// its pid when the object goes; one that fails to start is started again,
// and Display() is empty when it could not start after a few tries.
// Programs started by Launch run on it with Qt's X platform, fixed scaling
// and the suite's LeakSanitizer suppressions file; the caller waits for
// them. Tools run without a shell, with DISPLAY set to the
// server's; a tool that cannot run answers status 127.
//
// The inspector reader never sleeps for a fixed time: it waits for the
// file to be replaced (inotify on its folder) until what it asks for shows
// or the wait's bound (which only bounds a failing wait) is over.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestPeers.h"
#include "XGeometry.h"
#include "XTypes.h"

namespace qttest {

// The tool's output (standard output and error together) and its exit
// status (waitpid's).
std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr,
                    const std::vector<std::pair<std::string, std::string>>& environment = {});
Boolean HaveTool(const std::string& name);
// The first of the tools that is not installed, empty when all are.
std::string MissingTool(const std::vector<std::string>& names);
// The path of the suite's LeakSanitizer suppressions (libraries that keep
// caches for the life of the process).
std::string LeakSuppressionsFile();
// The number of pixels that differ between two image files (compare's AE
// metric); -1 when they cannot be compared.
long ImageDifference(const std::string& first, const std::string& second);

// Waits for the child to end, at most the bound; then it is killed and
// waited for, and the answer is FALSE.
Boolean WaitForExit(pid_t pid, int* status, int boundSeconds = 60);

class XvfbServer {
public:
    XvfbServer(int width = 1024, int height = 768);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return itsDisplay; }

    // Starts the program on this display with the extra environment and
    // arguments; its pid, or -1.
    pid_t Launch(const std::string& program, const std::vector<std::pair<std::string, std::string>>& environment,
                 const std::vector<std::string>& arguments = {});

    // A tool run on this display.
    std::string Run(const std::vector<std::string>& argv, int* status = nullptr) const;
    // The id of the first visible window with that name, waited for up to
    // the bound; empty when none shows.
    std::string FindWindow(const std::string& name, int boundSeconds = 60) const;
    // Keys as xdotool names them ("Escape", "ctrl+q"), to the focused
    // window.
    Boolean Key(const std::string& keys) const;
    // The pointer moved to a point of the screen and the left button
    // clicked there.
    Boolean ClickAt(SInt16 h, SInt16 v) const;
    // Asks for the window's new size (the program, and a window manager
    // where one runs, decide what size it takes).
    Boolean WindowSize(const std::string& windowId, SInt16 width, SInt16 height) const;
    // Where the window is on the screen and how big (xwininfo): the
    // client's own rectangle, without a window manager's frame; empty when
    // it cannot be read.
    Rect WindowRect(const std::string& windowId) const;
    // The window's pixels on the screen, as a PNG file.
    Boolean Photograph(const std::string& windowId, const std::string& path) const;

private:
    void Start(int width, int height);

    pid_t itsPid = -1;
    std::string itsDisplay;
};

// Keeps the whole screen as a PNG when the running test has failed:
// <folder>/<suite>.<test>.png, the folder being $TQ_TEST_ARTIFACTS or
// "artifacts" in the working folder; the path is said in the test's output.
// Keep takes the picture then, once, if the test has failed so far (call it
// after the checks, before the program quits); without it the picture is
// taken when this goes (declare it after the program it shows, so that it
// goes first: an ASSERT that ends the test early leaves the program up).
class ScreenOnFailure {
public:
    explicit ScreenOnFailure(const XvfbServer& server) : itsServer(server) {}
    ~ScreenOnFailure() { Keep(); }
    ScreenOnFailure(const ScreenOnFailure&) = delete;
    ScreenOnFailure& operator=(const ScreenOnFailure&) = delete;
    void Keep();

private:
    const XvfbServer& itsServer;
    Boolean itsKept = FALSE;
};

// One reading of the inspector file.
struct InspectorWindow {
    UInt32 number = 0;
    std::string nativeId;
    SInt16 kind = 0;
    Rect bounds = {0, 0, 0, 0};
    std::string title;
};
struct InspectorView {
    UInt32 window = 0;
    SInt32 id = 0;
    std::string className;
    Rect frame = {0, 0, 0, 0};
    std::string name;  // what the line ends with (a map device's name)
};
// A dialog's item: "item <window> <number> <kind> <enabled> <value> <text>".
struct InspectorItem {
    UInt32 window = 0;
    SInt32 number = 0;
    std::string kind;
    Boolean enabled = FALSE;
    SInt32 value = 0;
    std::string text;  // as the line writes it
};
// A table's selected cells: "selection <window> <view id> <cells>", the
// cells as "row,col" ranges ("3,1-7,6") or "-" for none.
struct InspectorSelection {
    UInt32 window = 0;
    SInt32 id = 0;
    std::string cells;
};
// A help text's anchor: "anchor <window> <view id> <key> <rect>".
struct InspectorAnchor {
    UInt32 window = 0;
    SInt32 id = 0;
    UInt32 key = 0;
    Rect frame = {0, 0, 0, 0};  // its first line, window coordinates
};
struct InspectorMenu {
    SInt16 id = 0;
    Boolean open = FALSE;
    // Enabled item numbers, comma-separated; "-" for none.
    std::string enabled;
    std::string title;
};
// An open pop-up menu's item: "menuitem <menu id> <number> <text>".
struct InspectorMenuItem {
    SInt16 menu = 0;
    SInt32 number = 0;
    std::string text;
};
struct InspectorState {
    Boolean read = FALSE;
    UInt64 turns = 0;
    UInt64 idle = 0;
    UInt64 idleHeldOff = 0;
    std::vector<InspectorWindow> windows;
    std::vector<InspectorView> views;
    std::vector<InspectorMenu> menus;
    std::vector<InspectorItem> items;
    std::vector<InspectorSelection> selections;
    std::vector<InspectorMenuItem> menuItems;
    std::vector<InspectorAnchor> anchors;

    const InspectorWindow* FindWindow(const std::string& title) const;
    const InspectorMenu* FindMenu(const std::string& title) const;
    // The item of that number in the window of that number; NULL if none.
    const InspectorItem* FindItem(UInt32 window, SInt32 number) const;
    // The texts of the open pop-up menu of that id, in item order.
    std::vector<std::string> MenuItemTexts(SInt16 menu) const;
};

// Reads the file as it is now (read is FALSE when there is none yet).
InspectorState ReadInspector(const std::string& path);
// Waits until a reading satisfies the condition, for at most the bound;
// answers the last reading (check the condition on it again).
InspectorState WaitInspector(const std::string& path, const std::function<bool(const InspectorState&)>& until,
                             int boundSeconds = 120);
// Waits until the program has ended a turn after the one the reading
// shows, and answers that later reading: what it shows happened after
// everything that reached the program before the first reading.
InspectorState WaitNextTurn(const std::string& path, const InspectorState& after, int boundSeconds = 120);

}  // namespace qttest

// Ends the test when one of the named tools is missing: a failure under
// CI=true, a skip elsewhere.
#define TQ_REQUIRE_X_TOOLS(...)                                                  \
    do {                                                                         \
        const std::string tq_missing = qttest::MissingTool({__VA_ARGS__});       \
        if (!tq_missing.empty()) {                                               \
            if (tqtest::UnderCI()) FAIL() << tq_missing << " is missing";        \
            GTEST_SKIP() << tq_missing << " is missing";                         \
        }                                                                        \
    } while (0)
