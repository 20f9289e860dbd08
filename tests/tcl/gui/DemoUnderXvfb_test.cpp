// The GUI's first window under a real X server of the test's own: found by
// its name, its pixels on the screen equal to its backing image, idle
// turns going on with no input, and SIGTERM ending it cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "support/XvfbServer.h"

namespace {

// The waits below poll for what the program does in its own time; their
// bounds (some 120 s) only end a wait that fails, as a loaded machine may
// take long.

// The alert window is up: its message shows as a label of its own class.
bool AlertShown(const qttest::InspectorState& s) {
    for (const qttest::InspectorView& v : s.views)
        if (v.className == "CPlainDialogText") return true;
    return false;
}

TEST(DemoUnderXvfb, TheWindowIsFoundDrawnIdlesAndQuitsOnSigterm) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "import", "compare", "convert");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    const std::string image = dir.File("backing.png");

    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {{"TQ_INSPECT_FILE", inspector}, {"TQ_DEMO_IMAGE", image}});
    ASSERT_GT(demo, 0);

    std::string id = server.FindWindow("Topowatcher Demo");
    ASSERT_FALSE(id.empty());
    // The window's id is the one the inspector lists.
    qttest::InspectorState state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) {
        const qttest::InspectorWindow* w = s.FindWindow("Topowatcher Demo");
        return w && w->nativeId == id;
    });
    EXPECT_TRUE(state.FindWindow("Topowatcher Demo")) << tqtest::ReadFileBytes(inspector);

    // What the screen shows equals what was drawn, and is not blank. The
    // drawing is on the screen once the program has turned after it.
    const std::string shot = dir.File("screen.png");
    long difference = -1;
    for (int attempt = 0; attempt < 50 && difference != 0; ++attempt) {
        state = qttest::WaitNextTurn(inspector, state);
        if (tqtest::ReadFileBytes(image).empty()) continue;
        ASSERT_TRUE(server.Photograph(id, shot));
        // The window shows its menu bar above the content: the content is
        // the image's size at the window's bottom left.
        std::string size = qttest::RunTool({"identify", "-format", "%wx%h", image});
        qttest::RunTool({"convert", shot, "-gravity", "SouthWest", "-crop", size + "+0+0", "+repage", shot});
        difference = qttest::ImageDifference(shot, image);
    }
    EXPECT_EQ(difference, 0);
    std::string colours = qttest::RunTool({"convert", shot, "-format", "%k", "info:"});
    EXPECT_GT(std::atoi(colours.c_str()), 2) << colours;

    // Idle turns go on with no input: at least 50 of them, and the rate
    // is printed (a loaded machine may be slower than the 60 a second).
    qttest::InspectorState first = qttest::ReadInspector(inspector);
    auto start = std::chrono::steady_clock::now();
    qttest::InspectorState later =
        qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) { return s.idle >= first.idle + 50; });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(later.idle, first.idle + 50);
    printf("idle turns: %llu in %.2f s\n", static_cast<unsigned long long>(later.idle - first.idle), seconds);

    int status = 0;
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The demo driven as a user would, read through its inspector: a second
// window cascades from the first, each pane's rectangle shows, the File
// menu opens from the bar and holds idle while open, an alert raised by a
// click stays while idle goes on and Escape answers its cancel button, the
// window system's resize snaps to the window's step, and Command-Q quits.
TEST(DemoUnderXvfb, WindowsCascadeMenusOpenAlertsLeaveIdleRunningResizesSnapAndCtrlQQuits) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    using qttest::InspectorState;
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    const std::string alerts = dir.File("alerts");
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {{"TQ_INSPECT_FILE", inspector}, {"TQ_DEMO_ALERT_LOG", alerts}});
    ASSERT_GT(demo, 0);
    ASSERT_FALSE(server.FindWindow("Topowatcher Demo").empty());
    auto windows = [](size_t n) { return [n](const InspectorState& s) { return s.windows.size() == n; }; };
    InspectorState state = qttest::WaitInspector(inspector, windows(1));
    ASSERT_EQ(state.windows.size(), 1u) << tqtest::ReadFileBytes(inspector);
    const qttest::InspectorWindow first = state.windows[0];

    // File > New by its key: the second window lands 16 down and 8 right.
    ASSERT_TRUE(server.Key("ctrl+n"));
    state = qttest::WaitInspector(inspector, windows(2));
    ASSERT_EQ(state.windows.size(), 2u) << tqtest::ReadFileBytes(inspector);
    const qttest::InspectorWindow* second = nullptr;
    for (const qttest::InspectorWindow& w : state.windows)
        if (w.number != first.number) second = &w;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bounds.top, first.bounds.top + 16);
    EXPECT_EQ(second->bounds.left, first.bounds.left + 8);
    // Each window shows its pane, at the content's top-left.
    for (UInt32 number : {first.number, second->number}) {
        Boolean found = FALSE;
        for (const qttest::InspectorView& v : state.views)
            if (v.window == number && v.className == "CDemoPane") {
                found = TRUE;
                EXPECT_EQ(v.frame.top, 0);
                EXPECT_EQ(v.frame.left, 0);
                EXPECT_EQ(v.frame.bottom, 200);
                EXPECT_EQ(v.frame.right, 320);
            }
        EXPECT_TRUE(found) << "no pane in window " << number << "\n" << tqtest::ReadFileBytes(inspector);
    }
    const std::string secondId = second->nativeId;
    const Rect secondBounds = second->bounds;

    // The File title opens a real menu: while it is open the inspector
    // shows it open with its enabled items, and idle goes on (a menu left
    // open must not stop polling). The bar's titles are found by the
    // pointer: a click on the first opens its menu, and moving along the
    // bar opens the one under the pointer.
    const SInt16 barV = SInt16(secondBounds.top - 8);
    ASSERT_TRUE(server.ClickAt(SInt16(secondBounds.left + 8), barV));
    auto anyOpen = [](const InspectorState& s) {
        for (const qttest::InspectorMenu& m : s.menus)
            if (m.open) return true;
        return false;
    };
    state = qttest::WaitInspector(inspector, anyOpen);
    ASSERT_TRUE(anyOpen(state)) << tqtest::ReadFileBytes(inspector);
    auto fileOpen = [](const InspectorState& s) {
        const qttest::InspectorMenu* file = s.FindMenu("File");
        return file && file->open;
    };
    for (SInt16 h = SInt16(secondBounds.left + 8); !fileOpen(state) && h < secondBounds.right; h += 6) {
        server.Run({"xdotool", "mousemove", std::to_string(h), std::to_string(barV)});
        // The next rewrite (the idle count moves every 16 ms) shows what
        // the move did.
        const UInt64 idle = state.idle, refused = state.idleHeldOff;
        state = qttest::WaitInspector(inspector, [&](const InspectorState& s) {
            return fileOpen(s) || s.idle > idle || s.idleHeldOff > refused;
        });
    }
    ASSERT_TRUE(fileOpen(state)) << tqtest::ReadFileBytes(inspector);
    const UInt64 idleWhileOpen = state.idle;
    state = qttest::WaitInspector(inspector, [&](const InspectorState& s) { return s.idle >= idleWhileOpen + 20; });
    ASSERT_TRUE(fileOpen(state));
    EXPECT_GE(state.idle, idleWhileOpen + 20) << "idle stood while the menu was open";
    // New (1) and Quit (6) are enabled by the application.
    const std::string enabled = "," + state.FindMenu("File")->enabled + ",";
    EXPECT_NE(enabled.find(",1,"), std::string::npos) << enabled;
    EXPECT_NE(enabled.find(",6,"), std::string::npos) << enabled;
    // Escape closes it, and idle goes on.
    ASSERT_TRUE(server.Key("Escape"));
    state = qttest::WaitInspector(inspector, [&](const InspectorState& s) {
        return !anyOpen(s) && s.idle > idleWhileOpen;
    });
    EXPECT_FALSE(anyOpen(state)) << tqtest::ReadFileBytes(inspector);
    EXPECT_GT(state.idle, idleWhileOpen);

    // A click in the front window's pane asks a question in an alert
    // (Wait the default, Stop Polling the cancel button). Idle goes on
    // while it is up; Escape answers with the cancel button, and the
    // alert goes.
    ASSERT_TRUE(server.ClickAt(SInt16(secondBounds.left + 100), SInt16(secondBounds.top + 100)));
    state = qttest::WaitInspector(inspector, AlertShown);
    ASSERT_TRUE(AlertShown(state)) << tqtest::ReadFileBytes(inspector);
    const InspectorState shown = state;
    state = qttest::WaitInspector(inspector, [&](const InspectorState& s) { return s.idle >= shown.idle + 30; });
    EXPECT_GE(state.idle, shown.idle + 30) << "idle stood while the alert was up";
    EXPECT_TRUE(AlertShown(state)) << tqtest::ReadFileBytes(inspector);
    ASSERT_TRUE(server.Key("Escape"));
    std::string answered;
    for (int attempt = 0; attempt < 2400 && answered.empty(); ++attempt) {
        if (attempt) usleep(50000);
        answered = tqtest::ReadFileBytes(alerts);
    }
    EXPECT_EQ(answered, "answer 2\n");
    state = qttest::WaitInspector(inspector, [&](const InspectorState& s) { return !AlertShown(s); });
    EXPECT_FALSE(AlertShown(state)) << tqtest::ReadFileBytes(inspector);

    // The window system's resize to 134 x 134 ends on the step: the
    // content 130 wide, and below the menu bar at the step nearest to what
    // is left.
    ASSERT_TRUE(server.WindowSize(secondId, 134, 134));
    state = qttest::WaitInspector(inspector, [&](const InspectorState& s) {
        for (const qttest::InspectorWindow& w : s.windows)
            if (w.nativeId == secondId) return w.bounds.right - w.bounds.left == 130;
        return false;
    });
    for (const qttest::InspectorWindow& w : state.windows)
        if (w.nativeId == secondId) {
            const int height = w.bounds.bottom - w.bounds.top;
            EXPECT_EQ(w.bounds.right - w.bounds.left, 130);
            // The X window holds the bar and the content.
            std::string geometry = server.Run({"xdotool", "getwindowgeometry", secondId});
            int outerWidth = 0, outerHeight = 0;
            size_t at = geometry.find("Geometry: ");
            ASSERT_NE(at, std::string::npos) << geometry;
            ASSERT_EQ(sscanf(geometry.c_str() + at, "Geometry: %dx%d", &outerWidth, &outerHeight), 2) << geometry;
            const int bar = outerHeight - height;
            EXPECT_EQ(outerWidth, 130);
            // The nearest step, half a step up: 134 wide is 130.
            EXPECT_EQ(height, 100 + (134 - bar - 100 + 5) / 10 * 10) << "bar " << bar;
        }

    // Command-Q quits with status 0.
    ASSERT_TRUE(server.Key("ctrl+q"));
    int status = 0;
    ASSERT_TRUE(qttest::WaitForExit(demo, &status));
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What the program copies, other programs paste: xclip reads the
// clipboard's text as UTF-8.
TEST(DemoUnderXvfb, CopiedTextReachesOtherProgramsAsUTF8) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "xclip");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {});
    ASSERT_GT(demo, 0);
    ASSERT_FALSE(server.FindWindow("Topowatcher Demo").empty());
    ASSERT_TRUE(server.Key("ctrl+c"));
    // The copy is made in the program's own time: ask until it is there
    // (the bound only ends a failing wait).
    std::string pasted;
    for (int attempt = 0; attempt < 1200 && pasted != "Caf\xC3\xA9"; ++attempt) {
        if (attempt) usleep(100000);
        pasted = server.Run({"timeout", "10", "xclip", "-o", "-selection", "clipboard"});
    }
    EXPECT_EQ(pasted, "Caf\xC3\xA9");
    kill(demo, SIGTERM);
    int status = 0;
    ASSERT_TRUE(qttest::WaitForExit(demo, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A document opened from the command line, saved by its key as a user
// would: Ctrl+S writes the file anew (a new inode, the right bytes); after
// the file is moved behind the program's back, Ctrl+S writes it at its
// new place; closing it changed asks the save-changes question, and
// Escape keeps it open, unsaved.
TEST(DemoUnderXvfb, CtrlSSavesFollowsAMovedFileAndEscapeAtTheCloseQuestionKeepsTheDocument) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    tqtest::WriteFileBytes(dir.File("report.txt"), "Router 1\n");
    auto inode = [](const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // The program saves in its own time: read until the bytes are there
    // (the bound only ends a failing wait).
    auto waitBytes = [](const std::string& path, const std::string& bytes) {
        std::string now;
        for (int attempt = 0; attempt < 2400 && (now = tqtest::ReadFileBytes(path)) != bytes; ++attempt) usleep(50000);
        return now;
    };
    auto focused = [&] { return server.Run({"xdotool", "getwindowfocus"}); };
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {{"TQ_INSPECT_FILE", inspector}}, {dir.File("report.txt")});
    ASSERT_GT(demo, 0);
    std::string id = server.FindWindow("report.txt");
    ASSERT_FALSE(id.empty());
    server.Run({"xdotool", "windowfocus", "--sync", id});
    const std::string document = focused();

    ino_t before = inode(dir.File("report.txt"));
    ASSERT_TRUE(server.Key("x"));
    ASSERT_TRUE(server.Key("ctrl+s"));
    EXPECT_EQ(waitBytes(dir.File("report.txt"), "Router 1\nx"), "Router 1\nx");
    EXPECT_NE(inode(dir.File("report.txt")), before);

    // Moved behind its back, twice saved: both land at the new place.
    ASSERT_EQ(rename(dir.File("report.txt").c_str(), dir.File("moved.txt").c_str()), 0);
    for (const char* key : {"y", "z"}) {
        ASSERT_TRUE(server.Key(key));
        ASSERT_TRUE(server.Key("ctrl+s"));
    }
    EXPECT_EQ(waitBytes(dir.File("moved.txt"), "Router 1\nxyz"), "Router 1\nxyz");
    EXPECT_FALSE(tqtest::PathExists(dir.File("report.txt")));
    EXPECT_FALSE(server.FindWindow("moved.txt", 30).empty());

    // Changed, then closed: the question takes the keyboard; Escape
    // answers Cancel and the document stays, its change unsaved.
    ASSERT_TRUE(server.Key("w"));
    ASSERT_TRUE(server.Key("ctrl+w"));
    std::string question;
    for (int attempt = 0; attempt < 2400; ++attempt) {
        question = focused();
        if (!question.empty() && question != document) break;
        usleep(50000);
    }
    ASSERT_NE(question, document) << "no question took the keyboard";
    // A window of its own, not one of the program's framework windows.
    std::string name = server.Run({"xdotool", "getwindowname", question});
    EXPECT_FALSE(tqtest::Has(name, "moved.txt") || tqtest::Has(name, "Topowatcher Demo")) << name;
    ASSERT_TRUE(server.Key("Escape"));
    qttest::InspectorState state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) {
        return s.FindWindow("moved.txt") != nullptr && qttest::ReadInspector(inspector).turns > 0 &&
               server.Run({"xdotool", "getwindowfocus"}) != question;
    });
    EXPECT_TRUE(state.FindWindow("moved.txt")) << tqtest::ReadFileBytes(inspector);
    state = qttest::WaitNextTurn(inspector, state);
    EXPECT_TRUE(state.FindWindow("moved.txt")) << tqtest::ReadFileBytes(inspector);
    EXPECT_EQ(tqtest::ReadFileBytes(dir.File("moved.txt")), "Router 1\nxyz");
    // Still changed: Ctrl+S writes the change it kept. (The menus' items
    // are brought up to date only as a menu opens or a Ctrl key goes in,
    // so the inspector's File menu may still show the question's state.)
    // The question gave the keys back to the document, which had them.
    ASSERT_TRUE(server.Key("ctrl+s"));
    EXPECT_EQ(waitBytes(dir.File("moved.txt"), "Router 1\nxyzw"), "Router 1\nxyzw")
        << "the keyboard with " << server.Run({"xdotool", "getwindowfocus", "getwindowname"}) << "\n"
        << tqtest::ReadFileBytes(inspector);

    kill(demo, SIGKILL);
    int status = 0;
    EXPECT_TRUE(qttest::WaitForExit(demo, &status));
}

// The text line the inspector writes for a pane: "text <window> <view id>
// <selStart> <selEnd> <text>", the text UTF-8 with CR shown as "\r".
struct DemoTextLine {
    bool found = false;
    int start = 0;
    int end = 0;
    std::string text;  // CR as CR
};

DemoTextLine DemoTextOf(const std::string& inspector, int viewID) {
    std::istringstream lines(tqtest::ReadFileBytes(inspector));
    std::string line;
    DemoTextLine out;
    while (std::getline(lines, line)) {
        unsigned window = 0;
        int id = 0, start = 0, end = 0, used = 0;
        if (sscanf(line.c_str(), "text %u %d %d %d %n", &window, &id, &start, &end, &used) != 4 || id != viewID)
            continue;
        out.found = true;
        out.start = start;
        out.end = end;
        const std::string shown = line.substr(size_t(used));
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == 'r') {
                out.text += '\r';
                ++i;
            } else {
                out.text += shown[i];
            }
        }
    }
    return out;
}

// Item n of the framework's string list file, its parameters put in.
std::string DemoFieldMessage(int item, const std::string& p0, const std::string& p1) {
    std::ifstream strs(std::string(TQ_SOURCE_DIR) + "/source/tcl/gui/Resources/STR#/133.strs");
    std::string line;
    for (int i = 0; i < item && std::getline(strs, line); ++i) {
    }
    for (size_t at; (at = line.find("^0")) != std::string::npos;) line.replace(at, 2, p0);
    for (size_t at; (at = line.find("^1")) != std::string::npos;) line.replace(at, 2, p1);
    return line;
}

// The text window as a user drives it, read through the inspector's text
// lines: typed text and Ctrl+Z, an accented letter stored as Mac Roman,
// letters refused by the number field and the range alert on Tab with the
// keyboard staying in the field, and a copied selection reaching another
// program with LF line ends.
TEST(DemoUnderXvfb, TheTextWindowTypesUndoesKeepsAnInvalidFieldAndCopiesWithLineFeeds) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "xclip");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    const std::string alerts = dir.File("alerts");
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM,
                               {{"TQ_INSPECT_FILE", inspector}, {"TQ_DEMO_TEXT", "1"}, {"TQ_DEMO_ALERT_LOG", alerts}});
    ASSERT_GT(demo, 0);
    const std::string textWindow = server.FindWindow("Topowatcher Text");
    ASSERT_FALSE(textWindow.empty());
    enum { kPane = 1, kField = 2 };
    const std::string initial = "Router one\rRouter two";
    auto textIs = [&](int view, const std::function<bool(const DemoTextLine&)>& holds) {
        return [&, view, holds](const qttest::InspectorState&) { return holds(DemoTextOf(inspector, view)); };
    };
    qttest::InspectorState state = qttest::WaitInspector(
        inspector, textIs(kPane, [&](const DemoTextLine& t) { return t.text == initial; }));
    const qttest::InspectorWindow* window = state.FindWindow("Topowatcher Text");
    ASSERT_NE(window, nullptr) << tqtest::ReadFileBytes(inspector);
    const SInt16 left = window->bounds.left, top = window->bounds.top;

    // A click past the end of the second line puts the caret at the end;
    // typed text goes there, and Ctrl+Z takes the run back.
    ASSERT_TRUE(server.ClickAt(SInt16(left + 250), SInt16(top + 30)));
    qttest::WaitInspector(inspector, textIs(kPane, [](const DemoTextLine& t) { return t.start == 21 && t.end == 21; }));
    server.Run({"xdotool", "type", "--delay", "50", "abc"});
    qttest::WaitInspector(inspector, textIs(kPane, [&](const DemoTextLine& t) { return t.text == initial + "abc"; }));
    EXPECT_EQ(DemoTextOf(inspector, kPane).text, initial + "abc") << tqtest::ReadFileBytes(inspector);
    ASSERT_TRUE(server.Key("ctrl+z"));
    qttest::WaitInspector(inspector, textIs(kPane, [&](const DemoTextLine& t) { return t.text == initial; }));
    EXPECT_EQ(DemoTextOf(inspector, kPane).text, initial) << tqtest::ReadFileBytes(inspector);
    // "é" is Mac Roman's 0x8E inside: the inspector shows the stored byte
    // as UTF-8, and only 0x8E is "é".
    // xdotool maps a spare key code to "é" only for the moment it types:
    // a program slow to read the key may find the mapping gone and get no
    // character. Such a key is lost, never late, so it is typed again.
    for (int attempt = 0; attempt < 5 && DemoTextOf(inspector, kPane).text == initial; ++attempt) {
        server.Run({"xdotool", "type", "--delay", "50", "\xC3\xA9"});
        qttest::WaitInspector(
            inspector, textIs(kPane, [&](const DemoTextLine& t) { return t.text == initial + "\xC3\xA9"; }),
            attempt == 4 ? 120 : 5);
    }
    EXPECT_EQ(DemoTextOf(inspector, kPane).text, initial + "\xC3\xA9") << tqtest::ReadFileBytes(inspector);

    // Letters typed into the number field are refused; Tab gives the range
    // alert (its empty text stands for 0, outside 1 to 10), and after it
    // the keyboard is still the field's: a digit typed lands there.
    ASSERT_TRUE(server.ClickAt(SInt16(left + 150), SInt16(top + 149)));
    server.Run({"xdotool", "type", "--delay", "50", "abc"});
    ASSERT_TRUE(server.Key("Tab"));
    std::string logged;
    for (int attempt = 0; attempt < 2400 && logged.empty(); ++attempt) {
        if (attempt) usleep(50000);
        logged = tqtest::ReadFileBytes(alerts);
    }
    EXPECT_EQ(logged, DemoFieldMessage(4, "1", "10") + "\n");
    EXPECT_EQ(DemoTextOf(inspector, kField).text, "");
    // The alert stays until Return answers it; then the keyboard is back
    // in the field.
    for (int attempt = 0; attempt < 20; ++attempt) {
        state = qttest::WaitInspector(inspector, AlertShown, 5);
        if (!AlertShown(state)) break;
        usleep(200000);
        ASSERT_TRUE(server.Key("Return"));
        state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) { return !AlertShown(s); }, 2);
        if (!AlertShown(state)) break;
    }
    EXPECT_FALSE(AlertShown(state)) << tqtest::ReadFileBytes(inspector);
    // This server has no window manager to give the window the keyboard
    // back from the box: the test does what one would. On a busy machine
    // the box may still hold the keyboard when the digit comes (a turn of
    // its loop also counts); the digit is then typed again.
    for (int attempt = 0; attempt < 5 && DemoTextOf(inspector, kField).text.empty(); ++attempt) {
        server.Run({"xdotool", "windowfocus", "--sync", textWindow});
        server.Run({"xdotool", "type", "--delay", "50", "5"});
        qttest::WaitInspector(inspector, textIs(kField, [](const DemoTextLine& t) { return !t.text.empty(); }),
                              attempt == 4 ? 120 : 5);
    }
    EXPECT_EQ(DemoTextOf(inspector, kField).text, "5") << tqtest::ReadFileBytes(inspector);
    EXPECT_EQ(DemoTextOf(inspector, kPane).text, initial + "\xC3\xA9");
    ASSERT_TRUE(server.Key("Tab"));  // valid now: the pane takes the keyboard

    // A selection across the line end, copied: another program reads it
    // with LF for the CR.
    ASSERT_TRUE(server.ClickAt(SInt16(left + 12), SInt16(top + 16)));
    server.Run({"xdotool", "keydown", "shift", "mousemove", "--sync", std::to_string(left + 40),
                std::to_string(top + 30), "click", "1", "keyup", "shift"});
    state = qttest::WaitInspector(
        inspector, textIs(kPane, [](const DemoTextLine& t) { return t.start < 10 && t.end > 11; }));
    const DemoTextLine selected = DemoTextOf(inspector, kPane);
    ASSERT_TRUE(selected.start < 10 && selected.end > 11) << tqtest::ReadFileBytes(inspector);
    std::string expected = selected.text.substr(size_t(selected.start), size_t(selected.end - selected.start));
    for (char& c : expected)
        if (c == '\r') c = '\n';
    ASSERT_TRUE(server.Key("ctrl+c"));
    std::string pasted;
    for (int attempt = 0; attempt < 1200 && pasted != expected; ++attempt) {
        if (attempt) usleep(100000);
        pasted = server.Run({"timeout", "10", "xclip", "-o", "-selection", "clipboard"});
    }
    EXPECT_EQ(pasted, expected);
    EXPECT_NE(expected.find('\n'), std::string::npos);

    // The text was changed: quitting would ask whether to save it.
    kill(demo, SIGKILL);
    int status = 0;
    EXPECT_TRUE(qttest::WaitForExit(demo, &status));
}

// A generic dialog driven as a user would, read through the inspector's
// item lines: a press on OK dragged off before the release leaves the
// dialog up with its items listed; Tab, Tab and "42" fill the interval
// field, whose item line shows 42 before Return ends the dialog with OK.
TEST(DemoUnderXvfb, AGenericDialogKeepsADraggedOffPressAndEndsWithOKOnReturn) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    const std::string ended = dir.File("ended");
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {{"TQ_INSPECT_FILE", inspector}, {"TQ_DEMO_DIALOG", ended}});
    ASSERT_GT(demo, 0);
    const std::string id = server.FindWindow("Poll Settings");
    ASSERT_FALSE(id.empty());
    auto itemIs = [](SInt32 number, const std::function<bool(const qttest::InspectorItem&)>& holds) {
        return [number, holds](const qttest::InspectorState& s) {
            const qttest::InspectorWindow* w = s.FindWindow("Poll Settings");
            const qttest::InspectorItem* item = w ? s.FindItem(w->number, number) : nullptr;
            return item && holds(*item);
        };
    };
    qttest::InspectorState state = qttest::WaitInspector(
        inspector, itemIs(1, [](const qttest::InspectorItem& i) { return i.kind == "default" && i.text == "OK"; }));
    const qttest::InspectorWindow* window = state.FindWindow("Poll Settings");
    ASSERT_NE(window, nullptr) << tqtest::ReadFileBytes(inspector);
    const qttest::InspectorView* ok = nullptr;
    for (const qttest::InspectorView& v : state.views)
        if (v.window == window->number && v.id == 1) ok = &v;
    ASSERT_NE(ok, nullptr) << tqtest::ReadFileBytes(inspector);
    const int okH = window->bounds.left + (ok->frame.left + ok->frame.right) / 2;
    const int okV = window->bounds.top + (ok->frame.top + ok->frame.bottom) / 2;

    // Pressed on OK, dragged off and released: nothing ends.
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(okH), std::to_string(okV), "mousedown", "1",
                "mousemove", "--sync", std::to_string(okH), std::to_string(okV - 60), "mouseup", "1"});
    state = qttest::WaitNextTurn(inspector, qttest::WaitNextTurn(inspector, state));
    EXPECT_EQ(tqtest::ReadFileBytes(ended), "");
    EXPECT_TRUE(itemIs(1, [](const qttest::InspectorItem& i) { return i.kind == "default"; })(state))
        << tqtest::ReadFileBytes(inspector);
    EXPECT_TRUE(itemIs(5, [](const qttest::InspectorItem& i) { return i.kind == "edittext"; })(state));

    // The interval field has the keyboard; Tab wraps back to it.
    server.Run({"xdotool", "windowfocus", "--sync", id});
    ASSERT_TRUE(server.Key("Tab"));
    ASSERT_TRUE(server.Key("Tab"));
    server.Run({"xdotool", "type", "--delay", "50", "42"});
    state = qttest::WaitInspector(inspector, itemIs(5, [](const qttest::InspectorItem& i) { return i.text == "42"; }));
    EXPECT_TRUE(itemIs(5, [](const qttest::InspectorItem& i) { return i.text == "42"; })(state))
        << tqtest::ReadFileBytes(inspector);
    ASSERT_TRUE(server.Key("Return"));
    std::string log;
    for (int attempt = 0; attempt < 2400 && log.empty(); ++attempt) {
        if (attempt) usleep(50000);
        log = tqtest::ReadFileBytes(ended);
    }
    EXPECT_EQ(log, "ended 100 42\n");

    int status = 0;
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The list window driven as a user would: a click on row 3 and a
// Shift-click on row 7 select rows 3 to 7 (the inspector's selection line
// "3,1-7,6", and the screen shows them inverted); Ctrl+C gives another
// program five tab-separated lines ended by LF; a title dragged far left
// narrows the column before it to its title's width plus 3.
TEST(DemoUnderXvfb, AListTableSelectsRowsCopiesThemAndNarrowsAColumnByItsTitle) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool", "xclip", "convert");
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string inspector = dir.File("inspector");
    pid_t demo = server.Launch(TQ_DEMO_PROGRAM, {{"TQ_INSPECT_FILE", inspector}, {"TQ_DEMO_LIST", "1"}});
    ASSERT_GT(demo, 0);
    const std::string id = server.FindWindow("Topowatcher List");
    ASSERT_FALSE(id.empty());
    // The list's view line and its six titles, left to right.
    auto titles = [](const qttest::InspectorState& s) {
        std::vector<qttest::InspectorView> found;
        for (const qttest::InspectorView& v : s.views)
            if (v.className == "CTableLabel") found.push_back(v);
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.frame.left < b.frame.left; });
        return found;
    };
    qttest::InspectorState state =
        qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) { return titles(s).size() == 6; });
    ASSERT_NE(state.FindWindow("Topowatcher List"), nullptr) << tqtest::ReadFileBytes(inspector);
    // A copy: the readings that follow replace the state.
    const qttest::InspectorWindow listWindow = *state.FindWindow("Topowatcher List");
    const qttest::InspectorWindow* window = &listWindow;
    const qttest::InspectorView* list = nullptr;
    for (const qttest::InspectorView& v : state.views)
        if (v.className == "CListTable") list = &v;
    ASSERT_NE(list, nullptr) << tqtest::ReadFileBytes(inspector);
    ASSERT_EQ(titles(state).size(), 6u);
    const std::vector<qttest::InspectorView> before = titles(state);
    const Rect listFrame = list->frame;
    // The middle of row r under title c, on the screen (rows are 18 high).
    auto cell = [&](int row, int col) {
        return std::pair<int, int>{window->bounds.left + before[size_t(col - 1)].frame.left + 6,
                                   window->bounds.top + listFrame.top + 18 * row + 9};
    };
    auto selection = [](const qttest::InspectorState& s) {
        return s.selections.empty() ? std::string() : s.selections.front().cells;
    };

    auto [h3, v3] = cell(3, 1);
    auto [h7, v7] = cell(7, 6);
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h3), std::to_string(v3), "click", "1"});
    state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) { return selection(s) == "3,1"; });
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h7), std::to_string(v7), "keydown", "shift",
                "click", "1", "keyup", "shift"});
    state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) { return selection(s) == "3,1-7,6"; });
    EXPECT_EQ(selection(state), "3,1-7,6") << tqtest::ReadFileBytes(inspector);

    // The screen: a selected cell is dark, the row above it is not.
    state = qttest::WaitNextTurn(inspector, state);
    const std::string shot = dir.File("list.png");
    ASSERT_TRUE(server.Photograph(id, shot));
    // The photograph holds the menu bar above the content.
    const int contentHeight = window->bounds.bottom - window->bounds.top;
    const int barHeight = std::atoi(qttest::RunTool({"identify", "-format", "%h", shot}).c_str()) - contentHeight;
    auto shown = [&](int row, int col) {
        auto [h, v] = cell(row, col);
        std::string pixel = qttest::RunTool({"convert", shot, "-format",
                                             "%[fx:int(255*(r+g+b)/3)]", "-crop",
                                             "1x1+" + std::to_string(h - window->bounds.left) + "+" +
                                                 std::to_string(v - window->bounds.top + barHeight - 6),
                                             "info:"});
        return std::atoi(pixel.c_str());
    };
    EXPECT_LT(shown(5, 3), 128);
    EXPECT_GT(shown(2, 3), 128);

    // Ctrl+C: five tab-separated lines, LF between them.
    server.Run({"xdotool", "windowfocus", "--sync", id});
    ASSERT_TRUE(server.Key("ctrl+c"));
    std::string pasted;
    for (int attempt = 0; attempt < 1200 && pasted.find("router-0007") == std::string::npos; ++attempt) {
        if (attempt) usleep(100000);
        pasted = server.Run({"timeout", "10", "xclip", "-o", "-selection", "clipboard"});
    }
    std::vector<std::string> lines;
    std::istringstream in(pasted);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << pasted;
    EXPECT_EQ(pasted.find('\r'), std::string::npos);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 5) << lines[i];
        EXPECT_EQ(lines[i].rfind("router-000" + std::to_string(i + 4) + "\t", 0), 0u) << lines[i];
    }

    // The title of column 3 dragged far to the left: column 2 narrows to
    // its title's width + 3, and the titles after it follow.
    const qttest::InspectorView address = before[1], polls = before[2];
    const int pressH = window->bounds.left + polls.frame.left + 3;
    const int pressV = window->bounds.top + (polls.frame.top + polls.frame.bottom) / 2;
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(pressH), std::to_string(pressV), "mousedown", "1",
                "mousemove", "--sync", std::to_string(pressH - 40), std::to_string(pressV), "mousemove", "--sync",
                std::to_string(pressH - 200), std::to_string(pressV), "mouseup", "1"});
    const int addressWidth = address.frame.right - address.frame.left;
    state = qttest::WaitInspector(inspector, [&](const qttest::InspectorState& s) {
        std::vector<qttest::InspectorView> now = titles(s);
        return now.size() == 6 && now[2].frame.left - now[1].frame.left == addressWidth + 3;
    });
    std::vector<qttest::InspectorView> after = titles(state);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[2].frame.left - after[1].frame.left, addressWidth + 3) << tqtest::ReadFileBytes(inspector);
    EXPECT_EQ(after[0].frame.left, before[0].frame.left);
    EXPECT_EQ(after[5].frame.left - after[2].frame.left, before[5].frame.left - before[2].frame.left);

    int status = 0;
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    ASSERT_EQ(waitpid(demo, &status, 0), demo);
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace
