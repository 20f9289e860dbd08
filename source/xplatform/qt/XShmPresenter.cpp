/*
 * Sends an image to its window by requests that name a shared memory segment instead of carrying
 * pixels. Present first checks that the window can be drawn on, has Prepare make a new graphics
 * context when the native window changed, and has Adopt see that the image's pixels lie in the
 * segment. Presenter and image each hold the segment, so it lasts until both let go. An unfit
 * window or a refused segment sets itsBroken, and Present returns false from then on. What is
 * shown bypasses Qt's store, so the event filter asks for a repaint at the next expose.
 */
#include "XShmPresenter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "XX11Connection.h"

namespace {

// The window's pixels are the image's own: 32 bits a pixel, red, green and
// blue in the bytes of Format_RGB32, in this machine's order.
bool PixelsAreTheImages(xcb_connection_t* c, xcb_window_t window, int* depth) {
    // Both replies wait for the display, a cost paid only when the native window changes; either
    // is null when its request failed.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    bool same = false;
    if (attributes && geometry) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const bool order = setup->image_byte_order ==
                           (std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST);
        // Depth is not storage: a window of depth 24 may take 24 or 32 bits a pixel, and only 32
        // fits the image.
        bool wide = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == geometry->depth) wide = f.data->bits_per_pixel == 32;
        bool masks = false;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (v.data->visual_id == attributes->visual)
                        masks = d.data->depth == geometry->depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                                v.data->blue_mask == 0xff;
        same = order && wide && masks;
        *depth = geometry->depth;
    }
    free(attributes);
    free(geometry);
    return same;
}

}  // namespace

// Memory shared with the display. It is marked for removal as soon as the
// display holds it, so nothing is left behind whatever way the program
// ends; the image made over it keeps it while it lives.
struct XShmPresenter::Segment {
    void* address = nullptr;
    size_t bytes = 0;
    xcb_shm_seg_t seg = 0;

    ~Segment() {
        // Without the application the connection is gone, and with it
        // the display's hold.
        if (xcb_connection_t* c = seg ? XX11Connection() : nullptr) {
            // The display keeps its mapping until told, and the flush sends that now rather than
            // with some later request.
            xcb_shm_detach(c, seg);
            xcb_flush(c);
        }
        if (address) shmdt(address);
    }

    static std::shared_ptr<Segment> New(xcb_connection_t* c, size_t bytes) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        auto segment = std::make_shared<Segment>();
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        segment->address = address;
        segment->bytes = bytes;
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        // The check waits for the answer, so the removal below comes after the display has
        // attached or refused. The 1 asks for read-only access.
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 1));
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            free(error);
            return nullptr;
        }
        // Set only once attached, so the destructor never detaches an id the display refused.
        segment->seg = seg;
        return segment;
    }
};

namespace {
// Qt calls this when the last QImage sharing the pixels goes; it drops that image's hold, and the
// segment goes with its last holder.
void ReleaseSegment(void* held) { delete static_cast<std::shared_ptr<XShmPresenter::Segment>*>(held); }
}  // namespace

std::unique_ptr<XShmPresenter> XShmPresenter::New(QWidget* window) {
    xcb_connection_t* c = XX11Connection();
    if (!c) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    return std::unique_ptr<XShmPresenter>(new XShmPresenter(window));
}

XShmPresenter::XShmPresenter(QWidget* window) : itsWidget(window) {}

XShmPresenter::~XShmPresenter() {
    if (itsWatched) itsWatched->removeEventFilter(this);
    if (xcb_connection_t* c = itsGC ? XX11Connection() : nullptr) xcb_free_gc(c, itsGC);
}

bool XShmPresenter::Prepare(unsigned window) {
    xcb_connection_t* c = XX11Connection();
    if (itsGC) xcb_free_gc(c, itsGC);
    itsGC = 0;
    itsWindow = 0;
    if (!PixelsAreTheImages(c, window, &itsDepth)) {
        itsBroken = true;
        return false;
    }
    itsGC = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, itsGC, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    itsWindow = window;
    return true;
}

bool XShmPresenter::Adopt(QImage* image) {
    const size_t bytes = size_t(image->bytesPerLine()) * size_t(image->height());
    // constBits, because bits would detach a shared image into a copy of its own.
    if (itsSegment && image->constBits() == itsSegment->address && itsSegment->bytes == bytes) return true;
    // The put request carries width and height but no line length, so rows must lie without
    // padding: 100 pixels take exactly 400 bytes.
    if (image->format() != QImage::Format_RGB32 || image->bytesPerLine() != image->width() * 4 || bytes == 0)
        return false;
    // The image was replaced (resized, or copied on a write while shared):
    // a segment of the same size that no image holds any more is used
    // again.
    std::shared_ptr<Segment> segment =
        itsSegment && itsSegment->bytes == bytes && itsSegment.use_count() == 1 ? itsSegment : nullptr;
    if (!segment) segment = Segment::New(XX11Connection(), bytes);
    if (!segment) {
        itsBroken = true;
        return false;
    }
    // Copied before the assignment lets the old pixels go. From here on the caller's image lives
    // in shared memory. Only the byte count has to match for reuse: 200 by 100 and 100 by 200 are
    // both 80000 bytes.
    memcpy(segment->address, image->constBits(), bytes);
    *image = QImage(static_cast<uchar*>(segment->address), image->width(), image->height(), image->bytesPerLine(),
                    QImage::Format_RGB32, ReleaseSegment, new std::shared_ptr<Segment>(segment));
    itsSegment = segment;
    return true;
}

bool XShmPresenter::Present(QImage* image, const QRegion& region, int top) {
    QWindow* handle = itsWidget->windowHandle();
    if (itsBroken || !handle || !handle->isExposed() || itsWidget->devicePixelRatioF() != 1.0) return false;
    if (handle != itsWatched) {
        if (itsWatched) itsWatched->removeEventFilter(this);
        handle->installEventFilter(this);
        itsWatched = handle;
    }
    const xcb_window_t window = itsWidget->winId();
    if (window != itsWindow && !Prepare(window)) return false;
    if (!Adopt(image)) return false;
    xcb_connection_t* c = XX11Connection();
    const QRect bounds = image->rect();
    for (const QRect& part : region) {
        // A source rectangle reaching outside the image would be refused by the display.
        const QRect r = part & bounds;
        if (r.isEmpty()) continue;
        // Source and target differ only by top: with top 20, a part at (10, 5) lands at (10, 25).
        xcb_shm_put_image(c, itsWindow, itsGC, uint16_t(bounds.width()), uint16_t(bounds.height()), int16_t(r.x()),
                          int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), int16_t(r.x()),
                          int16_t(r.y() + top), uint8_t(itsDepth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0, itsSegment->seg, 0);
    }
    xcb_flush(c);
    itsStoreBehind = true;
    return true;
}

bool XShmPresenter::eventFilter(QObject* watched, QEvent* event) {
    // Qt shows the exposed part from its store: it is repainted from the
    // image first.
    if (watched == itsWatched && event->type() == QEvent::Expose && itsStoreBehind) {
        // Cleared first, so further exposes ask for no second repaint until Present has shown
        // something again.
        itsStoreBehind = false;
        itsWidget->update();
    }
    return QObject::eventFilter(watched, event);
}
