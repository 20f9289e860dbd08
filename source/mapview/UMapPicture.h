// One map picture, start to end: remembers the current surface, lets the
// canvas draw into a new one (CInfinitePanorama::SavePicture), writes that
// surface as PNG to the stream, frees it and puts the remembered surface
// back, on every exit. Afterwards gXGraphics is the very surface it was.
//
// The picture is one map in one measure of text, whichever program draws
// it: the vertices' labels (and the vertices that hold their labels
// inside) are measured on a picture surface for it, as the daemon
// measures them always, and afterwards again on the surface that was in
// use, each vertex back in the frame it had. So the GUI's picture of a map
// is the daemon's, byte for byte, although the GUI's windows measure text
// in their own fonts.
#pragma once

#include <functional>

#include "LongRect.h"

class CInfinitePanorama;
class CStream;

namespace UMapPicture {

// area: NULL or empty for the content area.
void WriteMapPicture(CInfinitePanorama* canvas, const LongRect* area, CStream* stream);
// The same round with the writing left to write, which runs while the
// picture is gXGraphics.
void WithMapPicture(CInfinitePanorama* canvas, const LongRect* area, const std::function<void()>& write);

}  // namespace UMapPicture
