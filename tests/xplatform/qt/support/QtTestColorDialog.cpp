/*
 * Answers the next colour picker through AnswerWhenShown: the callback notes the colour the picker
 * came up with in sStartedOn, then sets the wanted colour and presses Return, or only presses
 * Escape.
 */
#include "QtTestColorDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QTest>

#include "support/QtTestModal.h"

namespace qttest {

namespace {

RGBColor sStartedOn = {0, 0, 0};

QColorDialog* ShownColorDialog() {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

void AnswerNextColorDialog(const RGBColor* color) {
    const bool cancel = color == nullptr;
    // Keeps the high byte of each component: 0x80ff becomes 0x80.
    const QColor chosen = cancel ? QColor() : QColor(color->red >> 8, color->green >> 8, color->blue >> 8);
    AnswerWhenShown<QColorDialog>(ShownColorDialog, 0, [chosen, cancel](QColorDialog* dialog) {
        const QRgba64 start = dialog->currentColor().rgba64();
        // Read before setCurrentColor, which would replace it.
        sStartedOn = RGBColor{start.red(), start.green(), start.blue()};
        if (!cancel) dialog->setCurrentColor(chosen);
        QTest::keyClick(dialog, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
}

RGBColor ColorDialogStartedOn() { return sStartedOn; }

}  // namespace qttest
