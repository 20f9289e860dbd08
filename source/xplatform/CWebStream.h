// The reply stream of the web server, as far as the daemon's pictures need
// it: the web server supplies the PNG reply header and the stream that
// receives the reply's body.
#pragma once

#include "CStream.h"
#include "XTypes.h"

class CWebStream : public CStream {
public:
    // The status line and header lines for a PNG body.
    virtual void WriteHTTPHeader_Okay_PNG() = 0;
    // The stream that receives a reply's body.
    virtual CStream* GetOutputStream() = 0;

    // The PNG header, then the picture just drawn into gXGraphics; the
    // picture handle and the option are not used.
    void WritePictureAsPng(Handle picture, SInt32 option);
    // The daemon serves no PICT or JPEG pictures: requests for them are
    // declined before they get here.
    void WritePictureAsPict(Handle picture);
    void WritePictureAsJpeg(Handle picture);

protected:
    ~CWebStream() override = default;
};
