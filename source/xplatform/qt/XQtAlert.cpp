/*
 * Builds a fresh message box for each call, blocks in it until it closes, then turns the clicked
 * button into its 1-based place among those added.
 */
#include "XQtAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "UString.h"
#include "XQtCursor.h"

// The cast gives null both with no application object and with one that has no widgets.
Boolean XQtAlert::CanShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

SInt16 XQtAlert::Run(SInt16 kind, const unsigned char* message, const std::vector<std::string>& buttons) {
    if (!CanShow()) return 1;
    char text[UString::kMaxUTF8OfPString];
    SInt32 length = UString::MacRomanToUTF8(message, text);
    QMessageBox box;
    box.setIcon(kind == 0 ? QMessageBox::Critical
                : kind == 1 ? QMessageBox::Information
                : kind == 2 ? QMessageBox::Warning
                            : QMessageBox::NoIcon);
    box.setText(QString::fromUtf8(text, length));
    std::vector<QPushButton*> made;
    for (const std::string& title : buttons) {
        if (made.size() == 3) break;
        // All share one role, so only the pointers kept in made tell which was clicked; a fourth
        // title is dropped.
        made.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    }
    if (made.empty()) made.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(made.front());
    if (made.size() > 1) box.setEscapeButton(made.back());
    // Covers a watch cursor, say, until the function returns.
    SKArrowCursor arrow;
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return SInt16(i + 1);
    return 1;
}
