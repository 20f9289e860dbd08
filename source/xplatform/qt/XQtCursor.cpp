#include "XQtCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

XQtCursor::Shape sCurrent = XQtCursor::kArrow;
// Qt keeps a stack of override cursors; the program keeps at most one on
// it and changes that one, so a shape set in a loop never piles up.
bool sOverridden = false;

Qt::CursorShape QtShape(XQtCursor::Shape shape) {
    switch (shape) {
    case XQtCursor::kIBeam: return Qt::IBeamCursor;
    case XQtCursor::kWatch: return Qt::WaitCursor;
    case XQtCursor::kPointingHand: return Qt::PointingHandCursor;
    case XQtCursor::kArrow: break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

void XQtCursor::Set(Shape shape) {
    // The loop sets the cursor every turn; a change costs a request to
    // the display for every window, so the same shape again costs nothing.
    if (sOverridden && shape == sCurrent) return;
    sCurrent = shape;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (sOverridden) {
        QGuiApplication::changeOverrideCursor(QCursor(QtShape(shape)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(QtShape(shape)));
        sOverridden = true;
    }
}

XQtCursor::Shape XQtCursor::Current() { return sCurrent; }
