// A pane that shows a picture: a panorama whose bounds are the picture's
// frame (its size, from 0, 0), so a scroll pane holding it scrolls over a
// picture larger than itself; scaled, the picture fills the pane's frame
// instead and the bounds follow the frame.
//
// A picture here is a handle of PNG bytes (the system's pictures and
// 'PICT' resources are PNG), decoded once when it is set. Bytes that are
// not a picture, or one of more than kMaxPicturePixels pixels, show as no
// picture: the pane is erased and its bounds are empty.
//
// Ownership: a picture the pane was handed (SetMacPicture with a handle
// that is not a resource) is the pane's from then on and is freed when
// another replaces it or the pane goes. A resource picture stays the
// resource file's: the file hands the same handle to every pane that
// shows it, so no pane frees it.
//
// Errors: a missing picture resource throws -192 (kErrResNotFound); a
// template shorter than its part -50.
#pragma once

#include "CPanorama.h"

class XGraphics;

// PNG bytes.
typedef Handle PicHandle;

class CPicture : public CPanorama {
public:
    enum : SInt64 { kMaxPicturePixels = SInt64(4096) * 4096 };

    // No picture, not scaled, no automatic refresh.
    void IPicture(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl,
                  SizingOption hSizing, SizingOption vSizing);
    // After the panorama's part, 16-bit words: picture id (38, 0 none) and
    // scaled (40).
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    enum : SInt32 { kPictureTemplateLength = 42 };
    void Dispose() override;

    // The bounds become the picture's frame at 0, 0 (all zero for none).
    virtual void SetMacPicture(PicHandle picture);
    virtual void UsePICT(SInt16 pictureID);
    virtual PicHandle GetMacPicture() { return macPicture; }
    virtual void SetScaled(Boolean scaled);
    virtual Boolean GetScaled() { return scaled; }
    // The frame takes the bounds' size.
    virtual void FrameToBounds();
    // The picture's size: 0, 0, height, width; all zero without one.
    void GetPictureFrame(Rect* frame) const;
    Boolean OwnsPicture() const { return owned; }

    void Draw(Rect* area) override;
    void ResizeFrame(const Rect* delta) override;

protected:
    ~CPicture() override = default;

private:
    // Frees the picture and its decoded image when the pane owns it.
    void ForgetPicture();

    PicHandle macPicture = nullptr;
    Boolean scaled = FALSE;
    Boolean isResource = FALSE;
    Boolean owned = FALSE;
    // The decoded picture, NULL when there is none.
    XGraphics* itsImage = nullptr;
};
