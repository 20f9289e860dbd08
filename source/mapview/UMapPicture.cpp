#include "UMapPicture.h"

#include <vector>

#include "CInfinitePanorama.h"
#include "CVertexPane.h"
#include "SKPictureState.h"
#include "XGraphics.h"

namespace {

// The canvas's vertices measured on a picture surface for as long as it
// lives, then on the surface in use again, each in the frame it had.
class SKPictureMeasure {
public:
    explicit SKPictureMeasure(CInfinitePanorama* canvas) {
        for (CView* view : canvas->GetSubviews())
            if (auto* vertex = dynamic_cast<CVertexPane*>(view)) {
                SInt16 w, h;
                vertex->GetSize(&w, &h);
                itsFrames.push_back({vertex, vertex->GetUpperLeft(), w, h});
            }
        if (itsFrames.empty()) return;
        XGraphics* inUse = gXGraphics;
        const LongRect one = {0, 0, 0, 0};
        XGraphics measure(&one);
        gXGraphics = &measure;
        try {
            for (const Frame& f : itsFrames) f.vertex->MeasureLabel();
        } catch (...) {
            gXGraphics = inUse;
            Restore();
            throw;
        }
        gXGraphics = inUse;
    }
    ~SKPictureMeasure() { Restore(); }
    SKPictureMeasure(const SKPictureMeasure&) = delete;
    SKPictureMeasure& operator=(const SKPictureMeasure&) = delete;

private:
    struct Frame {
        CVertexPane* vertex;
        Point upperLeft;
        SInt16 width, height;
    };
    void Restore() noexcept {
        for (const Frame& f : itsFrames) {
            try {
                f.vertex->MeasureLabel(f.upperLeft, f.width, f.height);
            } catch (...) {
                // Measuring allocates nothing that can fail here; a vertex
                // that could not be measured keeps the picture's measure.
            }
        }
    }

    std::vector<Frame> itsFrames;
};

}  // namespace

void UMapPicture::WriteMapPicture(CInfinitePanorama* canvas, const LongRect* area, CStream* stream) {
    WithMapPicture(canvas, area, [stream] { gXGraphics->WriteAsPNG(stream); });
}

void UMapPicture::WithMapPicture(CInfinitePanorama* canvas, const LongRect* area, const std::function<void()>& write) {
    SKPictureMeasure measure(canvas);
    SKRestoreSurface keep;
    canvas->SavePicture(area);
    write();
}
