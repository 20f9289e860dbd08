/*
 * Decodes a picture handle into an off-screen image once and copies that image to the port at each
 * draw. SetMacPicture replaces handle and image together, settles who frees the handle and sets
 * the bounds from the decoded size. SetScaled and ResizeFrame then decide whether the bounds stay
 * with the picture or follow the frame, and Draw picks its target rectangle by the same flag.
 */
#include "CPicture.h"

#include "SKSetAllocation.h"
#include "UGraphics.h"
#include "UResource.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XQtGraphics.h"
#include "XQtPort.h"

namespace {

constexpr ResType kPictureResType = FourCC("PICT");

}  // namespace

void CPicture::IPicture(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                        SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing, SizingOption theVSizing) {
    IPanorama(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    macPicture = nullptr;
    scaled = FALSE;
    isResource = FALSE;
    owned = FALSE;
    autoRefresh = FALSE;
}

void CPicture::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    viewData.Require(kPictureTemplateLength);
    CPanorama::IViewTemp(enclosure, supervisor, viewData);
    macPicture = nullptr;
    isResource = FALSE;
    owned = FALSE;
    const SInt16 pictureID = viewData.GetShort(38);
    scaled = viewData.GetShort(40) != 0;
    if (pictureID != 0) UsePICT(pictureID);
    // Comes after the picture is set: SetMacPicture gives the bounds the picture's size, and a
    // scaled pane needs the frame's instead.
    SetScaled(scaled);
}

void CPicture::Dispose() {
    ForgetPicture();
    CPanorama::Dispose();
}

// ---------------------------------------------------------------------------
// The picture

void CPicture::ForgetPicture() {
    delete itsImage;
    itsImage = nullptr;
    // The flags are cleared afterwards, so a second call frees nothing.
    if (owned && macPicture) XDisposeHandle(macPicture);
    macPicture = nullptr;
    owned = FALSE;
    isResource = FALSE;
}

void CPicture::SetMacPicture(PicHandle picture) {
    // Setting the current handle again must not free it; only the image is then decoded anew from
    // its bytes.
    if (picture != macPicture) ForgetPicture();
    delete itsImage;
    itsImage = nullptr;
    macPicture = picture;
    if (picture) {
        Str255 name;
        // A handle the resource lookup knows answers 0 and stays with its file; one it does not
        // know becomes the pane's.
        isResource = UResource::LookupResourceName(picture, name) == 0;
        owned = !isResource;
        if (*picture)
            itsImage = XGraphics::NewFromPictureData(*picture, XGetHandleSize(picture), kMaxPicturePixels);
    }
    Rect frame;
    GetPictureFrame(&frame);
    LongRect bounds;
    // The frame starts at 0, 0, so right and bottom are the width and height.
    SetLongRect(&bounds, 0, 0, frame.right, frame.bottom);
    SetBounds(&bounds);
}

void CPicture::UsePICT(SInt16 pictureID) {
    PicHandle picture = nullptr;
    {
        // The block limits this setting to the resource load; the decoding in SetMacPicture runs
        // outside it.
        SKSetAllocation temporary(TRUE);
        picture = UResource::GetResource(kPictureResType, pictureID);
    }
    if (!picture) XThrow(kErrResNotFound);
    SetMacPicture(picture);
}

void CPicture::GetPictureFrame(Rect* frame) const {
    *frame = Rect{0, 0, 0, 0};
    if (!itsImage) return;
    const XQtPort* port = XQtGraphics::PortOf(itsImage);
    frame->bottom = port->GetHeight();
    frame->right = port->GetWidth();
}

// ---------------------------------------------------------------------------
// Geometry

void CPicture::SetScaled(Boolean on) {
    scaled = on;
    if (on) {
        // With bounds equal to the frame and the position at its corner there is nothing to
        // scroll.
        SetBounds(&itsFrame);
        LongPt topLeft;
        SetLongPt(&topLeft, itsFrame.left, itsFrame.top);
        SetPosition(&topLeft);
    } else {
        Rect frame;
        GetPictureFrame(&frame);
        LongRect bounds;
        SetLongRect(&bounds, 0, 0, frame.right, frame.bottom);
        SetBounds(&bounds);
        // A copy, as SetPosition would otherwise be handed a pointer to the very field it sets.
        const LongPt position = itsPosition;
        SetPosition(&position);
    }
    autoRefresh = on;
}

void CPicture::ResizeFrame(const Rect* delta) {
    CPanorama::ResizeFrame(delta);
    // Only after the base call does itsFrame have its new size.
    if (scaled) SetBounds(&itsFrame);
}

void CPicture::FrameToBounds() {
    const SInt32 boundsWidth = itsBounds.right - itsBounds.left;
    const SInt32 boundsHeight = itsBounds.bottom - itsBounds.top;
    // Differences, not sizes: bounds 640 wide and 480 high in a pane of 200 by 100 give bottom 380
    // and right 440.
    Rect delta = {0, 0, SInt16(boundsHeight - height), SInt16(boundsWidth - width)};
    ChangeSize(&delta, TRUE);
}

// ---------------------------------------------------------------------------
// Drawing

void CPicture::Draw(Rect*) {
    if (!gXGraphics) return;
    if (!itsImage) {
        Rect aperture;
        FrameToQDR(&itsAperture, &aperture);
        UGraphics::EraseRect(&aperture);
        return;
    }
    // The whole image is copied into this rectangle, so the frame stretches or shrinks it while
    // the bounds keep its own size.
    LongRect target = scaled ? itsFrame : itsBounds;
    Rect destination;
    FrameToQDR(&target, &destination);
    XQtPort* source = XQtGraphics::PortOf(itsImage);
    const BitMap* pixels = source->GetBitMapForCopyBits();
    const Rect all = pixels->bounds;
    XQtGraphics::PortOf(gXGraphics)->CopyBits(pixels, &all, &destination, 0);
}
