#include "UMapPicture.h"

#include "CInfinitePanorama.h"
#include "SKPictureState.h"
#include "XGraphics.h"

void UMapPicture::WriteMapPicture(CInfinitePanorama* canvas, const LongRect* area, CStream* stream) {
    WithMapPicture(canvas, area, [stream] { gXGraphics->WriteAsPNG(stream); });
}

void UMapPicture::WithMapPicture(CInfinitePanorama* canvas, const LongRect* area, const std::function<void()>& write) {
    SKRestoreSurface keep;
    canvas->SavePicture(area);
    write();
}
