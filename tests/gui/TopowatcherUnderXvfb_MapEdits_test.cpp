// The program on a virtual X server edits its map through the map-object
// dialogs, the map settings and the Debug menu's map commands, from the
// menu bar as a user does, and the saved map is read back by the
// independent codec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/ProgramRun.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kEditsBound = 90;

// Opens the bar's menu of that title with the keys: the reading with the
// menu open.
qttest::InspectorState OpenMenuByKeys(const qttest::XvfbServer& server, const guitest::ProgramRun& program,
                                      const qttest::InspectorWindow& window, const std::string& title) {
    return guitest::OpenBarMenuByKeys(server, program.Inspector(), window, title, kEditsBound);
}

// The window of that title once it is up, waited for.
qttest::InspectorState WaitWindow(const guitest::ProgramRun& program, const std::string& title) {
    return qttest::WaitInspector(
        program.Inspector(), [&](const qttest::InspectorState& s) { return s.FindWindow(title) != nullptr; },
        kEditsBound);
}

qttest::InspectorState WaitWindowGone(const guitest::ProgramRun& program, const std::string& title) {
    return qttest::WaitInspector(
        program.Inspector(), [&](const qttest::InspectorState& s) { return s.FindWindow(title) == nullptr; },
        kEditsBound);
}

// The centre of a device's free point on the screen.
bool DeviceOnScreen(const qttest::InspectorState& state, const qttest::InspectorWindow& window, const std::string& name,
                    SInt16* h, SInt16* v) {
    if (!guitest::DevicePoint(state, window.number, name, h, v)) return false;
    *h = SInt16(window.bounds.left + *h);
    *v = SInt16(window.bounds.top + *v);
    return true;
}

// Once the program has started on the folder's fixture map: its window,
// with the keys, the reading then and the window's X id; false, with the
// test's failure said, when the window did not come.
bool FrontMapWindow(const qttest::XvfbServer& server, guitest::ProgramRun& program,
                    qttest::InspectorState* state, qttest::InspectorWindow* window, std::string* id) {
    *state = program.WaitStarted("fixture.map");
    const qttest::InspectorWindow* shown = state->FindWindow("fixture.map");
    if (!shown) {
        ADD_FAILURE() << "no map window:\n" << tqtest::ReadFileBytes(program.Inspector());
        return false;
    }
    *window = *shown;
    *id = server.FindWindow("fixture.map", 10);
    if (id->empty()) {
        ADD_FAILURE() << "the map window is not on the X server";
        return false;
    }
    server.Run({"xdotool", "windowfocus", "--sync", *id});
    return true;
}

// Ctrl+S to the map's window, the map file rewritten, then Ctrl+Q: the
// program's exit status.
int SaveAndQuit(const qttest::XvfbServer& server, guitest::ProgramRun& program, const std::string& window,
                const std::string& map) {
    server.Run({"xdotool", "windowfocus", "--sync", window});
    const std::string before = tqtest::ReadFileBytes(map);
    EXPECT_TRUE(server.Key("ctrl+s"));
    qttest::WaitInspector(
        program.Inspector(), [&](const qttest::InspectorState&) { return tqtest::ReadFileBytes(map) != before; },
        kEditsBound);
    EXPECT_NE(tqtest::ReadFileBytes(map), before) << "saved";
    return program.Quit();
}

std::string EditsOracle(const std::string& what, const std::string& map) {
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string script = std::string(TQ_TEST_DATA_DIR) + "/two_device_map.py";
    return tqtest::RunOracle("/usr/bin/python3 '" + script + "' " + what + " '" + codec + "' '" + map + "'");
}

}  // namespace

// Rtr1 clicked and Rtr2 Shift-clicked in edit mode, Layout > Align…, "Align
// left edges", OK; Rtr1 alone, Network > Set Info > Set Comment… with "é"
// typed over the old comment, OK; Ctrl+S and Ctrl+Q end the program with
// status 0. Read back: both devices' vertices share the left edge of the
// leftmost, nothing else moved, and the comment is the one Mac Roman byte
// 0x8E.
TEST(TopowatcherUnderXvfb_MapEdits, AlignedDevicesAndACommentTypedInTheDialogAreSaved) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string map = guitest::MakeSettingsFolder(dir), settings = dir.File("settings");
    EditsOracle("write", map);
    ASSERT_EQ(EditsOracle("places", map), "RVx0 10 20\nRVx0 60 120\nNVx0 100 20\nBVx0 200 200\n");

    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state;
    qttest::InspectorWindow window;
    std::string id;
    ASSERT_TRUE(FrontMapWindow(server, program, &state, &window, &id));
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(program.Inspector(), guitest::InEditMode, kEditsBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << tqtest::ReadFileBytes(program.Inspector());

    // Both devices selected.
    SInt16 h1 = 0, v1 = 0, h2 = 0, v2 = 0;
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr1", &h1, &v1)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr2", &h2, &v2)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.ClickAt(h1, v1));
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h2), std::to_string(v2), "keydown", "shift", "click",
                "1", "keyup", "shift"});

    // Layout > Align… (item 4, enabled only with more than one vertex
    // selected).
    state = OpenMenuByKeys(server, program, window, "Layout");
    const qttest::InspectorMenu* layout = state.FindMenu("Layout");
    ASSERT_TRUE(layout && layout->open) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *layout, 4)) << layout->enabled;
    ASSERT_TRUE(server.Key("Return"));
    state = WaitWindow(program, "Set Alignment");
    ASSERT_NE(state.FindWindow("Set Alignment"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorWindow align = *state.FindWindow("Set Alignment");
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, align, 6, &h, &v)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.ClickAt(h, v));
    auto leftEdges = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* item = s.FindItem(align.number, 6);
        return item && item->value == 1;
    };
    state = qttest::WaitInspector(program.Inspector(), leftEdges, kEditsBound);
    ASSERT_TRUE(leftEdges(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::ViewCentre(state, align, 1, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    auto aligned = [&](const qttest::InspectorState& s) {
        const Rect one = guitest::DeviceFrame(s, window.number, "Rtr1"), two = guitest::DeviceFrame(s, window.number, "Rtr2");
        return !s.FindWindow("Set Alignment") && one.right > one.left && one.left == two.left;
    };
    state = qttest::WaitInspector(program.Inspector(), aligned, kEditsBound);
    ASSERT_TRUE(aligned(state)) << tqtest::ReadFileBytes(program.Inspector());

    // Rtr1 alone, then Network > Set Info (item 6) > Set Comment… (item 3 of
    // the submenu, which opens on its first item).
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr1", &h1, &v1)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.ClickAt(h1, v1));
    state = OpenMenuByKeys(server, program, window, "Network");
    const qttest::InspectorMenu* network = state.FindMenu("Network");
    ASSERT_TRUE(network && network->open) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *network, 6)) << network->enabled;
    ASSERT_TRUE(server.Key("Right"));
    state = qttest::WaitInspector(
        program.Inspector(),
        [](const qttest::InspectorState& s) { return s.FindMenu("Set Info") && s.FindMenu("Set Info")->open; },
        kEditsBound);
    const qttest::InspectorMenu* info = state.FindMenu("Set Info");
    ASSERT_TRUE(info && info->open) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *info, 3)) << info->enabled;
    ASSERT_TRUE(server.Key("Return"));
    state = WaitWindow(program, "Set Comment");
    ASSERT_NE(state.FindWindow("Set Comment"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorWindow comment = *state.FindWindow("Set Comment");
    ASSERT_TRUE(guitest::ViewCentre(state, comment, 1, &h, &v)) << tqtest::ReadFileBytes(program.Inspector());
    auto typed = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.window == comment.number && item.text == "é") return true;
        return false;
    };
    // xdotool types a character the keyboard map lacks by binding it to a
    // spare key for a moment; a program that reads the map after it was
    // restored sees a key with no character. On a loaded machine that loses
    // the "é", so the field is cleared and the character typed again.
    for (int attempt = 1; attempt <= 3 && !typed(state); ++attempt) {
        ASSERT_TRUE(server.ClickAt(h, v));
        ASSERT_TRUE(server.Key("ctrl+a"));
        ASSERT_TRUE(server.Key("BackSpace"));
        server.Run({"xdotool", "type", "--delay", "60", "é"});
        state = qttest::WaitInspector(program.Inspector(), typed, attempt == 3 ? kEditsBound : kEditsBound / 4);
    }
    ASSERT_TRUE(typed(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::ViewCentre(state, comment, 2, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = WaitWindowGone(program, "Set Comment");
    ASSERT_EQ(state.FindWindow("Set Comment"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    EXPECT_EQ(SaveAndQuit(server, program, id, map), 0);

    EXPECT_EQ(EditsOracle("places", map), "RVx0 10 20\nRVx0 10 120\nNVx0 100 20\nBVx0 200 200\n");
    EXPECT_EQ(EditsOracle("comment", map), "8e\n");
}

// Edit > Map Settings... on the map of the map samples (whose background
// vertex names "sky.png"): "Use Background Image" on, Browse..., a PNG
// chosen by its path typed into the file dialog, OK; Ctrl+S and Ctrl+Q end
// the program with status 0. The saved map has one background vertex,
// naming the chosen file, which the custom icon folder now holds.
TEST(TopowatcherUnderXvfb_MapEdits, APictureChosenInMapSettingsIsTheSavedBackground) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string map = guitest::WriteFixtureSettings(dir), settings = dir.File("settings");
    ASSERT_EQ(EditsOracle("backgrounds", map), "sky.png\n");
    const std::string png = dir.File("floor.png");
    tqtest::WriteFileBytes(png, tqtest::ReadFileBytes(std::string(TQ_TEST_DATA_DIR) + "/map_window.png"));

    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state;
    qttest::InspectorWindow window;
    std::string id;
    ASSERT_TRUE(FrontMapWindow(server, program, &state, &window, &id));

    // Edit > Map Settings... (item 17).
    state = OpenMenuByKeys(server, program, window, "Edit");
    const qttest::InspectorMenu* edit = state.FindMenu("Edit");
    ASSERT_TRUE(edit && edit->open) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *edit, 17)) << edit->enabled;
    ASSERT_TRUE(server.Key("Return"));
    const std::string title = "Map Settings: fixture.map";
    state = WaitWindow(program, title);
    ASSERT_NE(state.FindWindow(title), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    const qttest::InspectorWindow dialog = *state.FindWindow(title);
    SInt16 h = 0, v = 0;
    const qttest::InspectorItem* box = state.FindItem(dialog.number, 25);
    ASSERT_NE(box, nullptr) << tqtest::ReadFileBytes(program.Inspector());
    if (box->value == 0) {
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 25, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
    }
    auto browsable = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* on = s.FindItem(dialog.number, 25);
        const qttest::InspectorItem* browse = s.FindItem(dialog.number, 27);
        return on && on->value == 1 && browse && browse->enabled;
    };
    state = qttest::WaitInspector(program.Inspector(), browsable, kEditsBound);
    ASSERT_TRUE(browsable(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 27, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));

    // The file dialog, titled with the field's prompt, answered with the
    // path typed and Return.
    const std::string prompt = "Choose the map's background picture:";
    std::vector<std::string> chooser = guitest::VisibleWindows(server, prompt, 1);
    ASSERT_EQ(chooser.size(), 1u) << tqtest::ReadFileBytes(program.Inspector());
    auto chosen = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.window == dialog.number && item.text == png) return true;
        return false;
    };
    guitest::AnswerFileChooser(server, chooser[0], prompt, png,
                               [&] { return chosen(qttest::ReadInspector(program.Inspector())); });
    state = qttest::WaitInspector(program.Inspector(), chosen, kEditsBound);
    ASSERT_TRUE(chosen(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 30, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = WaitWindowGone(program, title);
    ASSERT_EQ(state.FindWindow(title), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    EXPECT_EQ(SaveAndQuit(server, program, id, map), 0);

    EXPECT_EQ(EditsOracle("backgrounds", map), "floor.png\n");
    EXPECT_EQ(tqtest::ReadFileBytes(settings + "/Custom Icons/floor.png"), tqtest::ReadFileBytes(png));
}

// The Debug menu (Ctrl+Shift+Alt+Z shows it) on the two-device map: "Make
// Demo Map" asks alert 7137, whose default button (Return) turns both
// devices into simulated devices; "Exercise Drawing" draws the map and
// writes its time on the Debug log; Ctrl+S and Ctrl+Q end the program with
// status 0. Read back, both devices are of the demo probe.
TEST(TopowatcherUnderXvfb_MapEdits, MakeDemoMapAndExerciseDrawingFromTheDebugMenu) {
    TQ_REQUIRE_X_TOOLS("Xvfb", "xdotool");
    ASSERT_TRUE(guitest::EnterOwnNetwork());
    qttest::XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    tqtest::TempDir dir;
    const std::string map = guitest::MakeSettingsFolder(dir), settings = dir.File("settings");
    EditsOracle("write", map);
    ASSERT_EQ(EditsOracle("probes", map), "Rtr1 com.quillbay.ping\nRtr2 com.quillbay.ping\n");

    guitest::ProgramRun program(server, {settings, dir.File("ipc"), dir.Path()});
    ASSERT_GT(program.Pid(), 0);
    qttest::InspectorState state;
    qttest::InspectorWindow window;
    std::string id;
    ASSERT_TRUE(FrontMapWindow(server, program, &state, &window, &id));
    ASSERT_TRUE(server.Key("ctrl+shift+alt+z"));
    state = qttest::WaitInspector(
        program.Inspector(), [](const qttest::InspectorState& s) { return s.FindMenu("Debug") != nullptr; },
        kEditsBound);
    ASSERT_NE(state.FindMenu("Debug"), nullptr) << tqtest::ReadFileBytes(program.Inspector());
    // The Debug log's window came with the menu: the map goes in front
    // again, its pane the target of the commands.
    server.Run({"xdotool", "windowfocus", "--sync", id});
    state = qttest::WaitNextTurn(program.Inspector(), state);

    // Debug > Make Demo Map (the last item, 28), and the question's default
    // button.
    ASSERT_TRUE(guitest::ChooseBarMenuItem(server, program.Inspector(), window, "Debug", 28, kEditsBound));
    auto asked = [](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.text.find("Turn every device of this map into a simulated device?") != std::string::npos)
                return true;
        return false;
    };
    state = qttest::WaitInspector(program.Inspector(), asked, kEditsBound);
    ASSERT_TRUE(asked(state)) << tqtest::ReadFileBytes(program.Inspector());
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(
        program.Inspector(), [&](const qttest::InspectorState& s) { return !asked(s); }, kEditsBound);
    ASSERT_FALSE(asked(state));

    // Debug > Exercise Drawing (item 14): the time on the Debug log.
    server.Run({"xdotool", "windowfocus", "--sync", id});
    ASSERT_TRUE(guitest::ChooseBarMenuItem(server, program.Inspector(), window, "Debug", 14, kEditsBound));
    const std::string grep = "grep -rh 'Drawing took [0-9]* ticks' '" + settings + "' || true";
    std::string logged;
    qttest::WaitInspector(
        program.Inspector(),
        [&](const qttest::InspectorState&) {
            logged = qttest::RunTool({"sh", "-c", grep});
            return !logged.empty();
        },
        kEditsBound);
    EXPECT_NE(logged.find("Drawing took "), std::string::npos) << qttest::RunTool({"ls", "-R", settings});

    EXPECT_EQ(SaveAndQuit(server, program, id, map), 0);
    EXPECT_EQ(EditsOracle("probes", map), "Rtr1 com.quillbay.demo\nRtr2 com.quillbay.demo\n");
}
