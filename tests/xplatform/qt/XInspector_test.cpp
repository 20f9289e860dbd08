// The inspector file: windows, bar menus and counters, rewritten from a
// timer that also runs inside a loop that is not the framework's, and
// only when a line changed.
#include "XInspector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "TestSupport.h"
#include "XCanvasWindow.h"
#include "XMenus.h"
#include "support/QtTestInput.h"

namespace {

class InspectorTest : public testing::Test {
protected:
    tqtest::TempDir dir;
    std::string path = dir.File("inspector");
    XInspectorCounters counters = {3, 2, 1};

    void SetUp() override {
        qttest::Source();
        setenv("TQ_INSPECT_FILE", path.c_str(), 1);
    }
    void TearDown() override {
        XInspector::Stop();
        unsetenv("TQ_INSPECT_FILE");
    }
};

ino_t Inode(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(InspectorTest, BarMenusShowTheirStateAndEnabledItemsAndTheFileChangesOnlyWithALine) {
    MenuHandle file = NewMenu(2, "File");
    file->items.resize(4);
    file->items[1].enabled = FALSE;
    file->open = TRUE;
    MenuHandle edit = NewMenu(3, "\xD2" "Edit\xD3");
    edit->items.resize(2);
    edit->enabled = FALSE;
    MenuHandle empty = NewMenu(4, "Empty");
    MenuHandle sub = NewMenu(200, "Sub");
    sub->items.resize(1);
    InsertMenu(file, 0);
    InsertMenu(edit, 0);
    InsertMenu(empty, 0);
    InsertMenu(sub, -1);
    XInspector::Start(&counters, [](std::string* text) { *text += "view 1 0 CPane 0 0 10 10\n"; });
    std::string text = XInspector::Text();
    DisposeMenu(file);
    DisposeMenu(edit);
    DisposeMenu(empty);
    DisposeMenu(sub);
    EXPECT_EQ(text,
              "view 1 0 CPane 0 0 10 10\n"
              "menu 2 open 1,3,4 File\n"
              "menu 3 closed - \xE2\x80\x9C" "Edit\xE2\x80\x9D\n"
              "menu 4 closed - Empty\n"
              "turns 3\nidle 2\nidle-held-off 1\n");

    XInspector::WriteIfChanged();
    ino_t first = Inode(path);
    ASSERT_NE(first, 0u);
    XInspector::WriteIfChanged();
    EXPECT_EQ(Inode(path), first);
    ++counters.idleHeldOff;
    XInspector::WriteIfChanged();
    EXPECT_NE(Inode(path), first);
    EXPECT_NE(tqtest::ReadFileBytes(path).find("idle-held-off 2\n"), std::string::npos);
}

TEST_F(InspectorTest, TheFileIsWrittenWhileALoopOfQtsOwnRuns) {
    XCanvasWindow window("Inspected", 120, 80);
    window.Show();
    ASSERT_TRUE(qttest::WaitExposed(&window));
    XInspector::Start(&counters, nullptr);
    counters.idleHeldOff = 77;
    Boolean seen = FALSE;
    // Looks at the file from inside a loop that is not the program's (a
    // file dialog's, a menu's), and ends it once the change shows; the
    // bound only ends a failing wait.
    QEventLoop loop;
    QTimer look;
    QElapsedTimer since;
    since.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        std::string now = tqtest::ReadFileBytes(path);
        seen = now.find("idle-held-off 77\n") != std::string::npos && now.find(" Inspected\n") != std::string::npos;
        if (seen || since.hasExpired(10000)) loop.quit();
    });
    look.start(5);
    loop.exec();
    EXPECT_TRUE(seen) << tqtest::ReadFileBytes(path);
}

}  // namespace
