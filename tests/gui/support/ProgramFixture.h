// What the tests that run the program Topowatcher from outside share: a
// settings folder holding one fixture map, its preferences as stored, the
// places of the map's devices on the screen as the inspector lists them,
// the visible windows of a name, and a map file held open so that a save
// cannot reuse its number.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "support/XvfbServer.h"

class CTQPrefs;

namespace guitest {

// Two rectangles are the same; a rectangle as "top,left,bottom,right".
bool SameRect(const Rect& a, const Rect& b);
std::string RectText(const Rect& r);

// The test's network: 127.0.0.1 alone is this machine's; the rest of
// 127/8 goes out on the loopback and nothing answers it. Run it in the
// test's own network (EnterOwnNetwork); once (later calls only answer);
// false when a step failed.
bool Make127Silent();

// Makes the settings folder "settings" and its "Maps" in the folder: the
// path the fixture map goes to, "settings/Maps/fixture.map".
std::string MakeSettingsFolder(const tqtest::TempDir& dir);

// A settings folder whose Maps folder holds the map samples' fixture map
// (its device at the address when one is given): the map's path.
std::string WriteFixtureSettings(const tqtest::TempDir& dir, const std::string& address = "");

// The stored bytes of the preference with that number in the settings
// folder's preferences file, in hex as tests/file/data/read_resources.py
// lists them; empty when the file holds none.
std::string StoredPref(const std::string& settings, int number);

// Stores preferences in the settings folder before the program starts, as
// the program stores them (over defaults of no preferences: the program
// carries none): `change` sets them on the folder's preferences, which are
// then written.
void WriteStoredPrefs(const tqtest::TempDir& dir, const std::string& settings,
                      const std::function<void(CTQPrefs*)>& change);

// A point of the named device's view, in window coordinates, that no other
// vertex of the map covers; false when there is none.
bool DevicePoint(const qttest::InspectorState& state, UInt32 window, const std::string& name, SInt16* h,
                 SInt16* v);

// The named device's view frame in window coordinates; empty when the
// window shows no such device.
Rect DeviceFrame(const qttest::InspectorState& state, UInt32 window, const std::string& name);

// The centre of the window's view with that id, on the screen; false when
// the window has no such view.
bool ViewCentre(const qttest::InspectorState& state, const qttest::InspectorWindow& window, SInt32 id, SInt16* h,
                SInt16* v);

// The title of the menu bar's menu that is open; empty when none is.
std::string OpenBarMenu(const qttest::InspectorState& state);

// The Downs that take an open menu, which starts on its first enabled item,
// to the item; false when the item is disabled.
bool MoveToMenuItem(const qttest::XvfbServer& server, const qttest::InspectorMenu& menu, int item);

// The item of the dialog window of that title with that number; NULL
// while there is none.
const qttest::InspectorItem* DialogItem(const qttest::InspectorState& state, const std::string& title, SInt32 number);

// Opens the bar's menu of that title with the keys: a click on the bar's
// first menu, just above the window's top left corner, then Right, each
// sent only once the menu before has opened (a key still on its way when
// the next one goes would skip a menu). The reading with the menu open
// (check it: the menu may not have opened within the bound).
qttest::InspectorState OpenBarMenuByKeys(const qttest::XvfbServer& server, const std::string& inspector,
                                         const qttest::InspectorWindow& window, const std::string& title,
                                         int boundSeconds);

// Opens the bar menu of that title (OpenBarMenuByKeys) and chooses its
// item of that number (Down over the
// enabled items before it, then Return). False, with the test's failure
// said, when the menu does not open or the item is not enabled.
bool ChooseBarMenuItem(const qttest::XvfbServer& server, const std::string& inspector,
                       const qttest::InspectorWindow& window, const std::string& menu, int item, int boundSeconds);

// The map window is in edit mode: the bar holds the editing Layout menu
// (131), which Tab brings.
bool InEditMode(const qttest::InspectorState& state);

// The screen point at the middle of an anchor of that key in the window;
// false when the window shows none.
bool AnchorOnScreen(const qttest::InspectorState& state, const qttest::InspectorWindow& window, UInt32 key,
                    SInt16* h, SInt16* v);

// A chart window of that title is up, with its placards.
bool ShowsChartWindow(const qttest::InspectorState& state, const std::string& title);

// The rows of the window's list table as the inspector file writes them
// ("text <window> <id> 0 0 <cells>", after the table's selection line),
// each row's cells split at the tabs.
std::vector<std::vector<std::string>> TableRows(const std::string& inspector, UInt32 window);

// A scroll bar's value and greatest value as the inspector names them;
// -1s when unreadable.
std::pair<long, long> ScrollBarValue(const qttest::InspectorView& bar);

// The window's vertical scroll bar (taller than wide); NULL when none.
const qttest::InspectorView* VerticalScrollBar(const qttest::InspectorState& state, UInt32 window);

// The ids of the visible windows of that name once there are `count` of
// them, waited for up to the bound; fewer when the bound passed first.
std::vector<std::string> VisibleWindows(const qttest::XvfbServer& server, const std::string& name, size_t count,
                                        int boundSeconds = 60);

// Answers Qt's file chooser, the visible window `id` titled `title`: the
// path typed into its name field over what it holds, then Return, until
// `done` holds. On a loaded machine the name field may not have the keys
// yet when the path is typed, so while the chooser stays up and `done`
// does not hold, the path is typed again (three times at most). Answers
// `done` as it ends.
bool AnswerFileChooser(const qttest::XvfbServer& server, const std::string& id, const std::string& title,
                       const std::string& path, const std::function<bool()>& done);

// A file held open for the holder's life: while it is, its number stays
// taken, so a file saved under its name is seen to be a new one.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool IsOpen() const { return itsFD >= 0; }

private:
    int itsFD;
};

}  // namespace guitest
