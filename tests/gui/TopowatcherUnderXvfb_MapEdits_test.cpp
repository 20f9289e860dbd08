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
#include "support/ProgramTest.h"
#include "support/XvfbServer.h"

namespace {

// Only bounds a failing wait: a loaded machine may take long.
constexpr int kEditsBound = 90;

// The centre of a device's free point on the screen.
bool DeviceOnScreen(const qttest::InspectorState& state, const qttest::InspectorWindow& window, const std::string& name,
                    SInt16* h, SInt16* v) {
    if (!guitest::DevicePoint(state, window.number, name, h, v)) return false;
    *h = SInt16(window.bounds.left + *h);
    *v = SInt16(window.bounds.top + *v);
    return true;
}

std::string EditsOracle(const std::string& what, const std::string& map) {
    const std::string codec = std::string(TQ_SOURCE_DIR) + "/tests/model/data";
    const std::string script = std::string(TQ_TEST_DATA_DIR) + "/two_device_map.py";
    return tqtest::RunOracle("/usr/bin/python3 '" + script + "' " + what + " '" + codec + "' '" + map + "'");
}

}  // namespace

class TopowatcherUnderXvfb_MapEdits : public guitest::ProgramTest {
protected:
    // The program started on the folder's fixture map, its window given
    // the keys.
    void StartOnMap() {
        ASSERT_NO_FATAL_FAILURE(Start("fixture.map"));
        Focus("fixture.map");
    }

    // Opens the bar's menu of that title with the keys: the reading with
    // the menu open.
    qttest::InspectorState OpenMenuByKeys(const std::string& title) {
        return guitest::OpenBarMenuByKeys(server, Inspector(), window, title, kEditsBound);
    }

    // The window of that title once it is up, waited for.
    qttest::InspectorState WaitWindow(const std::string& title) {
        return qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState& s) { return s.FindWindow(title) != nullptr; }, kEditsBound);
    }

    qttest::InspectorState WaitWindowGone(const std::string& title) {
        return qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState& s) { return s.FindWindow(title) == nullptr; }, kEditsBound);
    }

    // Ctrl+S to the map's window, the map file rewritten, then Ctrl+Q: the
    // program's exit status.
    int SaveAndQuit(const std::string& map) {
        Focus("fixture.map");
        const std::string before = tqtest::ReadFileBytes(map);
        EXPECT_TRUE(server.Key("ctrl+s"));
        qttest::WaitInspector(
            Inspector(), [&](const qttest::InspectorState&) { return tqtest::ReadFileBytes(map) != before; },
            kEditsBound);
        EXPECT_NE(tqtest::ReadFileBytes(map), before) << "saved";
        return program->Quit();
    }
};
TQ_ON_EACH_DESKTOP(TopowatcherUnderXvfb_MapEdits);

// Rtr1 clicked and Rtr2 Shift-clicked in edit mode, Layout > Align…, "Align
// left edges", OK; Rtr1 alone, Network > Set Info > Set Comment… with "é"
// typed over the old comment, OK; Ctrl+S and Ctrl+Q end the program with
// status 0. Read back: both devices' vertices share the left edge of the
// leftmost, nothing else moved, and the comment is the one Mac Roman byte
// 0x8E.
TEST_P(TopowatcherUnderXvfb_MapEdits, AlignedDevicesAndACommentTypedInTheDialogAreSaved) {
    const std::string map = guitest::MakeSettingsFolder(dir), settings = dir.File("settings");
    EditsOracle("write", map);
    ASSERT_EQ(EditsOracle("places", map), "RVx0 10 20\nRVx0 60 120\nNVx0 100 20\nBVx0 200 200\n");

    ASSERT_NO_FATAL_FAILURE(StartOnMap());
    ASSERT_TRUE(server.Key("Tab"));
    state = qttest::WaitInspector(Inspector(), guitest::InEditMode, kEditsBound);
    ASSERT_TRUE(guitest::InEditMode(state)) << InspectorText();

    // Both devices selected.
    SInt16 h1 = 0, v1 = 0, h2 = 0, v2 = 0;
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr1", &h1, &v1)) << InspectorText();
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr2", &h2, &v2)) << InspectorText();
    ASSERT_TRUE(server.ClickAt(h1, v1));
    server.Run({"xdotool", "mousemove", "--sync", std::to_string(h2), std::to_string(v2), "keydown", "shift", "click",
                "1", "keyup", "shift"});

    // Layout > Align… (item 4, enabled only with more than one vertex
    // selected).
    state = OpenMenuByKeys("Layout");
    const qttest::InspectorMenu* layout = state.FindMenu("Layout");
    ASSERT_TRUE(layout && layout->open) << InspectorText();
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *layout, 4)) << layout->enabled;
    ASSERT_TRUE(server.Key("Return"));
    state = WaitWindow("Set Alignment");
    ASSERT_NE(state.FindWindow("Set Alignment"), nullptr) << InspectorText();
    const qttest::InspectorWindow align = *state.FindWindow("Set Alignment");
    ASSERT_TRUE(OnScreen("Set Alignment"));
    SInt16 h = 0, v = 0;
    ASSERT_TRUE(guitest::ViewCentre(state, align, 6, &h, &v)) << InspectorText();
    ASSERT_TRUE(server.ClickAt(h, v));
    auto leftEdges = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* item = s.FindItem(align.number, 6);
        return item && item->value == 1;
    };
    state = qttest::WaitInspector(Inspector(), leftEdges, kEditsBound);
    ASSERT_TRUE(leftEdges(state)) << InspectorText();
    ASSERT_TRUE(guitest::ViewCentre(state, align, 1, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    auto aligned = [&](const qttest::InspectorState& s) {
        const Rect one = guitest::DeviceFrame(s, window.number, "Rtr1"), two = guitest::DeviceFrame(s, window.number, "Rtr2");
        return !s.FindWindow("Set Alignment") && one.right > one.left && one.left == two.left;
    };
    state = qttest::WaitInspector(Inspector(), aligned, kEditsBound);
    ASSERT_TRUE(aligned(state)) << InspectorText();

    // Rtr1 alone, then Network > Set Info (item 6) > Set Comment… (item 3 of
    // the submenu, which opens on its first item).
    ASSERT_TRUE(DeviceOnScreen(state, window, "Rtr1", &h1, &v1)) << InspectorText();
    ASSERT_TRUE(server.ClickAt(h1, v1));
    state = OpenMenuByKeys("Network");
    const qttest::InspectorMenu* network = state.FindMenu("Network");
    ASSERT_TRUE(network && network->open) << InspectorText();
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *network, 6)) << network->enabled;
    ASSERT_TRUE(server.Key("Right"));
    state = qttest::WaitInspector(
        Inspector(),
        [](const qttest::InspectorState& s) { return s.FindMenu("Set Info") && s.FindMenu("Set Info")->open; },
        kEditsBound);
    const qttest::InspectorMenu* info = state.FindMenu("Set Info");
    ASSERT_TRUE(info && info->open) << InspectorText();
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *info, 3)) << info->enabled;
    ASSERT_TRUE(server.Key("Return"));
    state = WaitWindow("Set Comment");
    ASSERT_NE(state.FindWindow("Set Comment"), nullptr) << InspectorText();
    const qttest::InspectorWindow comment = *state.FindWindow("Set Comment");
    ASSERT_TRUE(OnScreen("Set Comment"));
    ASSERT_TRUE(guitest::ViewCentre(state, comment, 1, &h, &v)) << InspectorText();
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
        state = qttest::WaitInspector(Inspector(), typed, attempt == 3 ? kEditsBound : kEditsBound / 4);
    }
    ASSERT_TRUE(typed(state)) << InspectorText();
    ASSERT_TRUE(guitest::ViewCentre(state, comment, 2, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = WaitWindowGone("Set Comment");
    ASSERT_EQ(state.FindWindow("Set Comment"), nullptr) << InspectorText();
    EXPECT_EQ(SaveAndQuit(map), 0);

    EXPECT_EQ(EditsOracle("places", map), "RVx0 10 20\nRVx0 10 120\nNVx0 100 20\nBVx0 200 200\n");
    EXPECT_EQ(EditsOracle("comment", map), "8e\n");
}

// Edit > Map Settings... on the map of the map samples (whose background
// vertex names "sky.png"): "Use Background Image" on, Browse..., a PNG
// chosen by its path typed into the file dialog, OK; Ctrl+S and Ctrl+Q end
// the program with status 0. The saved map has one background vertex,
// naming the chosen file, which the custom icon folder now holds.
TEST_P(TopowatcherUnderXvfb_MapEdits, APictureChosenInMapSettingsIsTheSavedBackground) {
    const std::string map = guitest::WriteFixtureSettings(dir), settings = dir.File("settings");
    ASSERT_EQ(EditsOracle("backgrounds", map), "sky.png\n");
    const std::string png = dir.File("floor.png");
    tqtest::WriteFileBytes(png, tqtest::ReadFileBytes(std::string(TQ_TEST_DATA_DIR) + "/map_window.png"));

    ASSERT_NO_FATAL_FAILURE(StartOnMap());

    // Edit > Map Settings... (item 17).
    state = OpenMenuByKeys("Edit");
    const qttest::InspectorMenu* edit = state.FindMenu("Edit");
    ASSERT_TRUE(edit && edit->open) << InspectorText();
    ASSERT_TRUE(guitest::MoveToMenuItem(server, *edit, 17)) << edit->enabled;
    ASSERT_TRUE(server.Key("Return"));
    const std::string title = "Map Settings: fixture.map";
    state = WaitWindow(title);
    ASSERT_NE(state.FindWindow(title), nullptr) << InspectorText();
    const qttest::InspectorWindow dialog = *state.FindWindow(title);
    ASSERT_TRUE(OnScreen(title));
    SInt16 h = 0, v = 0;
    const qttest::InspectorItem* box = state.FindItem(dialog.number, 25);
    ASSERT_NE(box, nullptr) << InspectorText();
    if (box->value == 0) {
        ASSERT_TRUE(guitest::ViewCentre(state, dialog, 25, &h, &v));
        ASSERT_TRUE(server.ClickAt(h, v));
    }
    auto browsable = [&](const qttest::InspectorState& s) {
        const qttest::InspectorItem* on = s.FindItem(dialog.number, 25);
        const qttest::InspectorItem* browse = s.FindItem(dialog.number, 27);
        return on && on->value == 1 && browse && browse->enabled;
    };
    state = qttest::WaitInspector(Inspector(), browsable, kEditsBound);
    ASSERT_TRUE(browsable(state)) << InspectorText();
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 27, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));

    // The file dialog, titled with the field's prompt, answered with the
    // path typed and Return.
    const std::string prompt = "Choose the map's background picture:";
    std::vector<std::string> chooser = guitest::VisibleWindows(server, prompt, 1);
    ASSERT_EQ(chooser.size(), 1u) << InspectorText();
    auto chosen = [&](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.window == dialog.number && item.text == png) return true;
        return false;
    };
    guitest::AnswerFileChooser(server, chooser[0], prompt, png,
                               [&] { return chosen(qttest::ReadInspector(Inspector())); });
    state = qttest::WaitInspector(Inspector(), chosen, kEditsBound);
    ASSERT_TRUE(chosen(state)) << InspectorText();
    ASSERT_TRUE(guitest::ViewCentre(state, dialog, 30, &h, &v));
    ASSERT_TRUE(server.ClickAt(h, v));
    state = WaitWindowGone(title);
    ASSERT_EQ(state.FindWindow(title), nullptr) << InspectorText();
    EXPECT_EQ(SaveAndQuit(map), 0);

    EXPECT_EQ(EditsOracle("backgrounds", map), "floor.png\n");
    EXPECT_EQ(tqtest::ReadFileBytes(settings + "/Custom Icons/floor.png"), tqtest::ReadFileBytes(png));
}

// The Debug menu (Ctrl+Shift+Alt+Z shows it) on the two-device map: "Make
// Demo Map" asks alert 7137, whose default button (Return) turns both
// devices into simulated devices; "Exercise Drawing" draws the map and
// writes its time on the Debug log; Ctrl+S and Ctrl+Q end the program with
// status 0. Read back, both devices are of the demo probe.
TEST_P(TopowatcherUnderXvfb_MapEdits, MakeDemoMapAndExerciseDrawingFromTheDebugMenu) {
    const std::string map = guitest::MakeSettingsFolder(dir), settings = dir.File("settings");
    EditsOracle("write", map);
    ASSERT_EQ(EditsOracle("probes", map), "Rtr1 com.quillbay.ping\nRtr2 com.quillbay.ping\n");

    ASSERT_NO_FATAL_FAILURE(StartOnMap());
    ASSERT_TRUE(server.Key("ctrl+shift+alt+z"));
    state = qttest::WaitInspector(
        Inspector(), [](const qttest::InspectorState& s) { return s.FindMenu("Debug") != nullptr; },
        kEditsBound);
    ASSERT_NE(state.FindMenu("Debug"), nullptr) << InspectorText();
    // The Debug log's window came with the menu: the map goes in front
    // again, its pane the target of the commands.
    Focus("fixture.map");
    state = qttest::WaitNextTurn(Inspector(), state);

    // Debug > Make Demo Map (the last item, 28), and the question's default
    // button.
    ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Debug", 28, kEditsBound));
    auto asked = [](const qttest::InspectorState& s) {
        for (const qttest::InspectorItem& item : s.items)
            if (item.text.find("Turn every device of this map into a simulated device?") != std::string::npos)
                return true;
        return false;
    };
    state = qttest::WaitInspector(Inspector(), asked, kEditsBound);
    ASSERT_TRUE(asked(state)) << InspectorText();
    ASSERT_TRUE(server.Key("Return"));
    state = qttest::WaitInspector(
        Inspector(), [&](const qttest::InspectorState& s) { return !asked(s); }, kEditsBound);
    ASSERT_FALSE(asked(state));

    // Debug > Exercise Drawing (item 14): the time on the Debug log.
    Focus("fixture.map");
    ASSERT_TRUE(guitest::ChooseBarMenuItem(server, Inspector(), window, "Debug", 14, kEditsBound));
    const std::string grep = "grep -rh 'Drawing took [0-9]* ticks' '" + settings + "' || true";
    std::string logged;
    qttest::WaitInspector(
        Inspector(),
        [&](const qttest::InspectorState&) {
            logged = qttest::RunTool({"sh", "-c", grep});
            return !logged.empty();
        },
        kEditsBound);
    EXPECT_NE(logged.find("Drawing took "), std::string::npos) << qttest::RunTool({"ls", "-R", settings});

    EXPECT_EQ(SaveAndQuit(map), 0);
    EXPECT_EQ(EditsOracle("probes", map), "Rtr1 com.quillbay.demo\nRtr2 com.quillbay.demo\n");
}
