#include "XQtAlert.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "TestSupport.h"
#include "XQtCursor.h"
#include "support/QtTestInput.h"

namespace {

TEST(QtAlert, AnswersTheNumberOfTheButtonPressed) {
    qttest::Source();
    struct Case {
        std::vector<std::string> buttons;
        const char* press;  // NULL: Escape
        SInt16 answer;
    } cases[] = {
        {{"Save", "Don't Save", "Cancel"}, "Don't Save", 2},
        {{"Save", "Don't Save", "Cancel"}, "Save", 1},
        {{"Save", "Don't Save", "Cancel"}, nullptr, 3},  // Escape is the last button
        {{"A", "B", "C", "D"}, "C", 3},                  // at most three
        {{}, "OK", 1},                                   // none given: OK
    };
    for (const Case& c : cases) {
        qttest::AnswerNextAlert(c.press);
        EXPECT_EQ(XQtAlert::Run(2, "caf\x8E \xD2x\xD3"_p, c.buttons), c.answer) << (c.press ? c.press : "Escape");
        EXPECT_EQ(qttest::AnsweredAlertText(), "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D");
    }
}

// The watch of the command that opened the box gives way to the arrow
// while the box is up, and comes back after it.
TEST(QtAlert, TheBoxShowsTheArrowAndTheProgramsCursorComesBack) {
    qttest::Source();
    XQtCursor::Set(XQtCursor::kWatch);
    Qt::CursorShape during = Qt::BlankCursor;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
        poll.stop();
        if (const QCursor* shown = QGuiApplication::overrideCursor()) during = shown->shape();
        qttest::AnswerShownAlert("OK");
    });
    poll.start();
    EXPECT_EQ(XQtAlert::Run(2, "Busy"_p, {"OK"}), 1);
    EXPECT_EQ(during, Qt::ArrowCursor);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(XQtCursor::Current(), XQtCursor::kWatch);
    XQtCursor::Set(XQtCursor::kArrow);
}

}  // namespace
