/*
 * Draws an area of a canvas into an off-screen surface and runs a writer while that surface is
 * current. SavePicture leaves the surface in gXGraphics; the scope object then deletes it and
 * reinstates the caller's, even when drawing or writing throws.
 */
#include "UMapPicture.h"

#include "CInfinitePanorama.h"
#include "XGraphics.h"

namespace {

// Frees whatever surface SavePicture left and reinstates the caller's.
class SKRestoreSurface {
public:
    SKRestoreSurface() : itsSaved(gXGraphics) {}
    ~SKRestoreSurface() {
        if (gXGraphics != itsSaved) delete gXGraphics;
        gXGraphics = itsSaved;
    }
    SKRestoreSurface(const SKRestoreSurface&) = delete;
    SKRestoreSurface& operator=(const SKRestoreSurface&) = delete;

private:
    XGraphics* itsSaved;
};

}  // namespace

void UMapPicture::WriteMapPicture(CInfinitePanorama* canvas, const LongRect* area, CStream* stream) {
    WithMapPicture(canvas, area, [stream] { gXGraphics->WriteAsPNG(stream); });
}

void UMapPicture::WithMapPicture(CInfinitePanorama* canvas, const LongRect* area, const std::function<void()>& write) {
    SKRestoreSurface keep;
    canvas->SavePicture(area);
    write();
}
