#include "XQtCursor.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>

namespace {

XQtCursor::Shape sCurrent = XQtCursor::kArrow;
// Qt keeps a stack of override cursors; the program keeps at most one on
// it and changes that one, so a shape set in a loop never piles up. A box
// of the window system's pushes the arrow above it for its length.
bool sOverridden = false;

Qt::CursorShape QtShape(XQtCursor::Shape shape) {
    switch (shape) {
    case XQtCursor::kIBeam: return Qt::IBeamCursor;
    case XQtCursor::kWatch: return Qt::WaitCursor;
    case XQtCursor::kPointingHand: return Qt::PointingHandCursor;
    case XQtCursor::kArrow:
    case XQtCursor::kPicture: break;
    }
    return Qt::ArrowCursor;
}

bool HaveGUI() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

void Show(const QCursor& cursor) {
    if (sOverridden) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        sOverridden = true;
    }
}

QBitmap BitmapOf(const UInt16 rows[16]) {
    QImage image(16, 16, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h) image.setPixel(h, v, (rows[v] >> (15 - h)) & 1);
    return QBitmap::fromImage(image);
}

}  // namespace

void XQtCursor::Set(Shape shape) {
    if (shape == kPicture) shape = kArrow;
    // The loop sets the cursor every turn; a change costs a request to
    // the display for every window, so the same shape again costs nothing.
    if (sOverridden && shape == sCurrent) return;
    sCurrent = shape;
    if (HaveGUI()) Show(QCursor(QtShape(shape)));
}

void XQtCursor::SetPicture(const UInt16 image[16], const UInt16 mask[16], SInt16 hotV, SInt16 hotH) {
    // The same picture again costs nothing either.
    static UInt16 shown[34] = {};
    UInt16 wanted[34];
    std::copy(image, image + 16, wanted);
    std::copy(mask, mask + 16, wanted + 16);
    wanted[32] = UInt16(hotV);
    wanted[33] = UInt16(hotH);
    if (sOverridden && sCurrent == kPicture && std::equal(wanted, wanted + 34, shown)) return;
    std::copy(wanted, wanted + 34, shown);
    sCurrent = kPicture;
    if (HaveGUI()) Show(QCursor(BitmapOf(image), BitmapOf(mask), hotH, hotV));
}

XQtCursor::Shape XQtCursor::Current() { return sCurrent; }

SKArrowCursor::SKArrowCursor() {
    if (!HaveGUI()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    itsPushed = TRUE;
}

SKArrowCursor::~SKArrowCursor() {
    if (itsPushed) QGuiApplication::restoreOverrideCursor();
}
