#include "QtTestFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/QtTestModal.h"

namespace qttest {

namespace {

QFileDialog* ShownFileDialog() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

void AnswerNextFileDialog(const char* path, int afterMs, std::string* title) {
    bool cancel = path == nullptr;
    QString chosen = cancel ? QString() : QString::fromUtf8(path);
    AnswerWhenShown<QFileDialog>(ShownFileDialog, afterMs, [chosen, cancel, title](QFileDialog* dialog) {
        if (title != nullptr) *title = dialog->windowTitle().toStdString();
        if (cancel) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as a user would: selectFile leaves a
        // focused field as it is.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!chosen.isEmpty() && edit != nullptr)
            edit->setText(chosen);
        else if (!chosen.isEmpty())
            dialog->selectFile(chosen);
        // Qt asks before an existing file is replaced, inside the
        // dialog's accept: the user's Yes, from a timer that goes with it.
        QTimer replace;
        replace.setInterval(5);
        QObject::connect(&replace, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible() && box->button(QMessageBox::Yes) != nullptr)
                box->button(QMessageBox::Yes)->click();
        });
        replace.start();
        // QFileDialog hides its accept; the dialog's own checks still run.
        static_cast<QDialog*>(dialog)->accept();
    });
}

void EscapeNextFileDialog(std::string* suggested) {
    AnswerWhenShown<QFileDialog>(ShownFileDialog, 0, [suggested](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (suggested != nullptr)
            *suggested = (dialog->directory().absolutePath() + "/" + (edit ? edit->text() : QString())).toStdString();
        // To the widget that has the keys; what it leaves goes up to the
        // dialog, as the window system's key would.
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        // A dialog that stayed open would hold the test for ever.
        if (dialog->isVisible()) {
            if (suggested != nullptr) *suggested = "(still open after Escape)";
            dialog->reject();
        }
    });
}

}  // namespace qttest
