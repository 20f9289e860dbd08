/*
 * Sets each cursor shape in turn and checks that Qt's override cursor follows it without the stack
 * growing.
 */
#include "XQtCursor.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "support/QtTestInput.h"

namespace {

TEST(QtCursor, EachShapeIsTheWindowSystemsAndNeverPilesUp) {
    qttest::Source();
    struct Case {
        XQtCursor::Shape shape;
        Qt::CursorShape qt;
    } cases[] = {
        {XQtCursor::kWatch, Qt::WaitCursor},
        {XQtCursor::kIBeam, Qt::IBeamCursor},
        {XQtCursor::kPointingHand, Qt::PointingHandCursor},
        {XQtCursor::kArrow, Qt::ArrowCursor},
    };
    // The second round goes from the arrow back to the watch; if every Set pushed a cursor, seven
    // would remain after the single restore below.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            XQtCursor::Set(c.shape);
            EXPECT_EQ(XQtCursor::Current(), c.shape);
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.qt);
        }
    }
    // Eight sets left one cursor on Qt's stack.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
