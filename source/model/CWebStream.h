// The reply stream of the web server, as far as the daemon's pictures and
// the map objects' pages need it: the web server supplies the PNG and JPEG
// reply headers, the stream that receives the reply's body, the pages of the
// map's web folder and the pictures of the image folder (both from its web
// file database, by plain file name), the request's parameters and whether
// the connection may change things; the page title, marked-up text and
// the reading of parameters are kept here.
#pragma once

#include <string_view>

#include "CStream.h"
#include "XTypes.h"

class CWebStream : public CStream {
public:
    // The status line and header lines for a PNG body.
    virtual void WriteHTTPHeader_Okay_PNG() = 0;
    // The status line and header lines for a JPEG body.
    virtual void WriteHTTPHeader_Okay_JPEG() = 0;
    // The status line and header lines for an XML body.
    virtual void WriteHTTPHeader_Okay_XML() = 0;
    // The status line and header lines for an HTML body.
    virtual void WriteHTTPHeader_Okay_HTML() = 0;
    // The status line and header lines for a spreadsheet body (the map's
    // tab-separated tables); nothing here.
    virtual void WriteHTTPHeader_Okay_XLS() {}
    // Raw output: while it is on, text written to the reply goes to the
    // connection as it is; while it is off (at first), the web server's
    // reply escapes it as HTML. Here only kept.
    virtual Boolean GetRawMode() const { return itsRawMode; }
    virtual void SetRawMode(Boolean raw) { itsRawMode = raw; }
    // Whether the client takes PNG pictures (by its Accept line or the
    // cookie AcceptPNG); false here.
    virtual Boolean GetClientSupportsPngImageFormat() const { return FALSE; }
    // The stream that receives a reply's body.
    virtual CStream* GetOutputStream() = 0;
    // Writes the page name from the map's web folder, its template filled
    // for the object the request names; false when there is no such page.
    virtual Boolean WriteMapResource(const unsigned char* name) = 0;
    // Writes the picture name from the image folder; false when there is
    // none (nothing here).
    virtual Boolean WriteImageResource(const unsigned char* /*name*/) { return FALSE; }
    // True when the connection may change things; false here.
    virtual Boolean GetReadWrite() { return FALSE; }
    // The request's parameters (the URL's text after "?"); none here.
    virtual std::string_view GetParams() { return {}; }

    // The value of the parameter name (compared in any case) among the
    // request's parameters: FindParamValue over GetParams.
    Boolean GetParamValueString(const unsigned char* name, unsigned char* value, Boolean unescape);
    // params are name=value tokens separated by "&": the first token that
    // begins with name and whose text before its first "=" is name (both in
    // any case) gives the text after that "=" (empty without one) and
    // true; false, and an empty value, when no token does. With unescape
    // "+" becomes a blank, then "%" and two hexadecimal digits the byte
    // they name (but "%00" stays as it is). The value is cut to 255 bytes.
    static Boolean FindParamValue(std::string_view params, const unsigned char* name, unsigned char* value,
                                  Boolean unescape);

    // The page title: at most 31 characters, the rest cut.
    virtual void SetTitle(const unsigned char* title);
    void GetTitle(unsigned char* title) const;
    // Styled text (the system's bracket markup) into the body as HTML;
    // pre as the HTML writer takes it.
    virtual void InsertMarkedText(Handle h, Boolean pre);

    // The PNG header, then the picture just drawn into gXGraphics; the
    // picture handle and the option are not used. The web server's reply
    // sends its error picture instead when there is no picture or it
    // cannot be written.
    virtual void WritePictureAsPng(Handle picture, SInt32 option);
    // The same picture as JPEG, for the clients that the pages send the
    // JPEG name (those that do not say they take PNG).
    virtual void WritePictureAsJpeg(Handle picture, SInt32 option);
    // The daemon serves no PICT pictures: requests for them are declined
    // before they get here.
    void WritePictureAsPict(Handle picture);

protected:
    ~CWebStream() override = default;

private:
    unsigned char itsTitle[32] = {};
    Boolean itsRawMode = FALSE;
};
