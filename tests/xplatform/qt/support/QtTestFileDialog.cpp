#include "QtTestFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include "support/QtTestModal.h"

namespace qttest {

namespace {

QFileDialog* ShownFileDialog() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

void AnswerNextFileDialog(const char* path, int afterMs) {
    bool cancel = path == nullptr;
    QString chosen = cancel ? QString() : QString::fromUtf8(path);
    AnswerWhenShown<QFileDialog>(ShownFileDialog, afterMs, [chosen, cancel](QFileDialog* dialog) {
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
        // QFileDialog hides its accept; the dialog's own checks still run.
        static_cast<QDialog*>(dialog)->accept();
    });
}

}  // namespace qttest
