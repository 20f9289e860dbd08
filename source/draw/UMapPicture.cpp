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
    SKRestoreSurface keep;
    canvas->SavePicture(area);
    gXGraphics->WriteAsPNG(stream);
}
