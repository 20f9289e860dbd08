// Shows a window's image on an X display straight from memory the display
// shares with the program. The image's pixels move into a shared segment
// once (and again when the image was replaced, as a resize does); each
// showing after that is one small request per rectangle, with neither a
// copy of the pixels nor a wait for the display's answer.
//
// Qt's own way to the screen, a repaint through the window's backing
// store, copies the pixels into the store and, before it draws again over
// what it last sent, waits for the display to have read it: a round trip,
// and two threads woken, for each step of a small animation.
//
// The store then holds older pixels than the screen where this showed the
// image: when the window system asks for a part of the window again (an
// expose), the widget is repainted from its image, which is always whole.
#pragma once

#include <QObject>
#include <QRegion>

#include <memory>

class QImage;
class QWidget;
class QWindow;

class XShmPresenter : public QObject {
public:
    // NULL when the program is not on an X display or the display has no
    // shared memory.
    static std::unique_ptr<XShmPresenter> New(QWidget* window);
    ~XShmPresenter() override;
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    // The image's region (image coordinates) shown on the window, that
    // many pixels below its top. FALSE when it cannot be shown this way
    // (the window is not exposed, is scaled, its pixels are not the
    // image's, or the display refused the memory): the caller repaints.
    bool Present(QImage* image, const QRegion& region, int top);

    struct Segment;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit XShmPresenter(QWidget* window);
    bool Prepare(unsigned window);
    bool Adopt(QImage* image);

    QWidget* itsWidget;
    QWindow* itsWatched = nullptr;
    unsigned itsWindow = 0;
    unsigned itsGC = 0;
    int itsDepth = 0;
    bool itsBroken = false;
    // Shown here since the widget was last repainted whole by Qt.
    bool itsStoreBehind = false;
    std::shared_ptr<Segment> itsSegment;
};
