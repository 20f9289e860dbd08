// The colour picker: QColorDialog::getColor, non-native. Qt answers an
// invalid colour for a cancel.
#include "XColorPicker.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QRgba64>

#include "UString.h"

Boolean XColorPicker::GetColor(Point, const unsigned char* prompt, const RGBColor* in, RGBColor* out) {
    // The dialog is a widget, so a QApplication must exist; the cast fails for no instance and for
    // a plainer application object alike.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
    QString title;
    // The first byte holds the length, so the characters sit at 1 to prompt[0]; a length of 0
    // leaves the title empty.
    if (prompt)
        for (int i = 1; i <= prompt[0]; ++i) title.append(QChar(char16_t(UString::MacRomanToUnicode(prompt[i]))));
    const QColor initial = QColor::fromRgba64(in->red, in->green, in->blue);
    const QColor chosen = QColorDialog::getColor(initial, nullptr, title, QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid()) return FALSE;
    const QRgba64 c = chosen.rgba64();
    *out = RGBColor{c.red(), c.green(), c.blue()};
    return TRUE;
}
