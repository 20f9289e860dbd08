// The GUI's cursors against what Qt shows: the program's cursor resources
// read back pixel for pixel as their text forms draw them.
#include "RCursor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/QtTestInput.h"

namespace {

enum : SInt32 { kQtArrow = 0, kQtWait = 3, kQtIBeam = 4, kQtPointingHand = 13, kQtPicture = 24 };

// The rows of a cursor's text form in the framework's resources.
std::vector<std::string> RowsOf(const std::string& file) {
    std::ifstream in(std::string(TQ_SOURCE_DIR) + "/source/tcl/gui/Resources/CURS/" + file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.rfind("hotspot", 0) != 0) rows.push_back(line);
    return rows;
}

TEST(GUICursor, ResourcesShowAsDrawnAndEveryOtherIdIsAStandardShapeOrTheArrow) {
    qttest::Source();
    struct Case {
        SInt16 id;
        SInt32 shape;
        const char* file;  // a picture's text form
        SInt16 hotV, hotH;
    } cases[] = {
        {RCursor::kDragArrowID, kQtPicture, "132 Drag Arrow.curs", 1, 1},
        {RCursor::kWatchID, kQtWait, nullptr, 0, 0},
        {RCursor::kTearOffID, kQtPicture, "129 Tear Off.curs", 7, 7},
        {RCursor::kIBeamID, kQtIBeam, nullptr, 0, 0},
        {RCursor::kPointingHandID, kQtPointingHand, nullptr, 0, 0},  // no resource 128: the system's hand
        {999, kQtArrow, nullptr, 0, 0},                               // no such resource
        {RCursor::kDragArrowID, kQtPicture, "132 Drag Arrow.curs", 1, 1},  // kept, shown again
        {RCursor::kArrowID, kQtArrow, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        RCursor::SetCursorID(c.id);
        qttest::ShownCursorState shown = qttest::ShownCursor();
        EXPECT_EQ(shown.shape, c.shape) << c.id;
        if (!c.file) continue;
        const std::vector<std::string> drawn = RowsOf(c.file);
        ASSERT_EQ(drawn.size(), 16u) << c.file;
        EXPECT_EQ(shown.rows, drawn) << c.id;
        EXPECT_EQ(shown.hotV, c.hotV);
        EXPECT_EQ(shown.hotH, c.hotH);
    }
}

}  // namespace
