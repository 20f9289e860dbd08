// The reply stream of the web server, as far as the daemon's pictures and
// the map objects' pages need it: the web server supplies the PNG reply
// header, the stream that receives the reply's body and the pages of the
// map's web folder; the page title and marked-up text are kept here.
#pragma once

#include "CStream.h"
#include "XTypes.h"

class CWebStream : public CStream {
public:
    // The status line and header lines for a PNG body.
    virtual void WriteHTTPHeader_Okay_PNG() = 0;
    // The stream that receives a reply's body.
    virtual CStream* GetOutputStream() = 0;
    // Writes the page name from the map's web folder, its template filled
    // for the object the request names.
    virtual void WriteMapResource(const unsigned char* name) = 0;

    // The page title: at most 31 characters, the rest cut.
    virtual void SetTitle(const unsigned char* title);
    void GetTitle(unsigned char* title) const;
    // Styled text (the system's bracket markup) into the body as HTML;
    // pre as the HTML writer takes it.
    virtual void InsertMarkedText(Handle h, Boolean pre);

    // The PNG header, then the picture just drawn into gXGraphics; the
    // picture handle and the option are not used.
    void WritePictureAsPng(Handle picture, SInt32 option);
    // The daemon serves no PICT or JPEG pictures: requests for them are
    // declined before they get here.
    void WritePictureAsPict(Handle picture);
    void WritePictureAsJpeg(Handle picture);

protected:
    ~CWebStream() override = default;

private:
    unsigned char itsTitle[32] = {};
};
