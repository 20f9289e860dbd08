// The output of one HTTP reply (the web server's CWebStream), made by the
// connection when the reply starts and disposed with it; it writes into the
// connection's output stream.
//
// Put escapes as HTML unless raw mode is on. Every header writer does
// nothing once a header was written; RevertStream cuts the output back to
// where the header began, so a new reply can replace a half-written one.
// Headers: the status line, "Date:", "Server: Topowatcher/<version>",
// "Connection: close", "Location:" (only on a 301 redirect),
// "Last-Modified:", "Expires:", then "Content-type:" and the empty line;
// no Content-Length (the connection closes after the reply).
//
// Files come from gWebFileDatabase by folder and name: by suffix (any case)
// ".html" (filled, wrapped in its template), ".gif", ".png", ".jpg", ".au"
// (bytes), ".xml" (filled), any other suffix the MIME table knows (bytes
// for a binary type, filled for a text type); a file on disk is streamed
// by the connection after the header. Each writer first records the folder
// as the page type, so the dispatcher can tell a missing page file from an
// unknown method. Filling replaces "${...}" placeholders with the template
// values of CWebPlugins (raw mode on for the template's own text, off for
// each value).
#pragma once

#include <string>
#include <string_view>

#include "CWebStream.h"

class CWebConnection;
class CHandleStream;
class XGraphics;
struct WebResource;

class CWebReplyStream : public CWebStream {
public:
    void IWebReplyStream(CWebConnection* connection);

    // CStream: position and size are the output's; Get, GetThruN, GetLine,
    // MoveTo and Truncate are not for this stream.
    SInt32 Position() override;
    SInt32 Size() override;
    void MoveTo(SInt32 pos) override;
    void Truncate(SInt32 len) override;
    void Put(const void* data, SInt32 n) override;
    void PutThru(const void* data, char term) override;
    void Get(void* buf, SInt32 n) override;
    SInt32 GetThruN(void* buf, char term, SInt32 max) override;
    SInt32 GetLine(void* buf, SInt32 max) override;

    // CWebStream.
    void WriteHTTPHeader_Okay_PNG() override;
    void WriteHTTPHeader_Okay_HTML() override;
    CStream* GetOutputStream() override;
    Boolean WriteMapResource(const unsigned char* name) override;
    Boolean WriteImageResource(const unsigned char* name) override;
    // With no picture in gXGraphics, an empty one, or one that fails to
    // become PNG (the output cut back and an "http" event line written):
    // the image folder's "!pngerror.png" instead.
    void WritePictureAsPng(Handle picture, SInt32 option) override;
    // The same for JPEG, with "!jpegerror.jpg".
    void WritePictureAsJpeg(Handle picture, SInt32 option) override;
    Boolean GetReadWrite() override;
    std::string_view GetParams() override;

    void PutAsHTML(const void* data, SInt32 n);
    Boolean GetRawMode() const override { return itsRawMode; }
    void SetRawMode(Boolean raw) override { itsRawMode = raw; }

    // Headers.
    void WriteHTTPHeader_Okay_GIF(Boolean longLived);
    void WriteHTTPHeader_Okay_PICT();
    void WriteHTTPHeader_Okay_JPEG() override;
    void WriteHTTPHeader_Okay_XLS() override;
    void WriteHTTPHeader_Okay_XML() override;
    void WriteHTTPHeader_Okay_AudioBasic();
    void WriteHTTPHeader_Okay(const unsigned char* mimeType);
    void WriteHTTPHeader_Unauthorized_HTML(const unsigned char* realm);
    void WriteHTTPHeader_Forbidden_HTML();
    void WriteHTTPHeader_NotFound_HTML();
    void WriteHTTPHeader_Moved_HTML();
    void WriteHTTPHeader_Error_HTML(SInt32 code, const unsigned char* text);
    Boolean IsHeaderWritten() const { return itsHeaderWritten; }
    void RevertStream();

    // Filling.
    void InsertPluginHTML(const std::string& text);
    void InsertPluginText(const std::string& text);
    void InsertStaticImageRef(const unsigned char* name, const unsigned char* extraTags);
    void InsertImageRef(const unsigned char* path, const unsigned char* extraTags);
    void InsertHyperLink(const unsigned char* text, const unsigned char* href, SInt32 width);

    // Files.
    Boolean WriteRootResource(const unsigned char* name);
    Boolean WriteGuestResource(const unsigned char* name);
    Boolean WriteAdminResource(const unsigned char* name);
    Boolean WriteAnyResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteHtmlResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteXmlResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteGifResource(const unsigned char* folder, const unsigned char* name);
    Boolean WritePngResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteJpegResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteAudioResource(const unsigned char* folder, const unsigned char* name);
    Boolean WriteTypedResource(const unsigned char* folder, const unsigned char* name, const unsigned char* mimeType,
                               Boolean binary);

    void GetAnchorParam(unsigned char* text) const;
    void SetAnchorParam(const unsigned char* text);
    void GetPageType(unsigned char* text) const;
    void SetPageType(const unsigned char* text);
    Boolean IsAdminType() const;

    // The request.
    CWebConnection* GetWebConnection() const { return itsConnection; }
    void GetDocumentName(unsigned char* out) const;
    void GetRemoteAddress(unsigned char* out) const;
    UInt32 GetRemoteAddress() const;
    void GetLocalAddress(unsigned char* out) const;
    // "http(s)://<Host>/" when the client named a host (a name or address
    // with an optional port), else the address and port the client
    // connected to; escaped as UWebURL::EscapeURL escapes (nothing outside the
    // printable ASCII bytes).
    std::string GetServerURL() const;
    // The server URL without its last "/", then the request path, escaped
    // the same way; whole, however long.
    std::string GetAbsoluteURI() const;
    Boolean GetClientSupportsPngImageFormat() const override;
    Boolean GetServerURLRewritten() const;

protected:
    ~CWebReplyStream() override = default;

private:
    void BeginHeader(const char* statusLine);
    // The current picture in one format: the header, then write's bytes;
    // the error picture errorName when there is none or it fails.
    void WritePicture(void (CWebReplyStream::*header)(), void (XGraphics::*write)(CStream*), const char* format,
                      const unsigned char* errorName);
    // A header of the default lines and text/html under the status line.
    void WriteHTMLHeader(const char* statusLine, Boolean location = FALSE);
    void WriteHTTPHeader_Okay_LongLivedGIF();
    Boolean WriteBinaryResource(const unsigned char* folder, const unsigned char* name,
                                void (CWebReplyStream::*header)());
    // "Location:" (GetAbsoluteURI) only with location.
    void WriteDefaultHeaderStuff(UInt32 lastModified, UInt32 expires, Boolean location = FALSE);
    void Raw(const char* text);
    // The file of the folder, or false; the page type is set first.
    Boolean Obtain(const unsigned char* folder, const unsigned char* name, WebResource* resource);
    // The bytes, or the descriptor handed to the connection.
    void WriteBytes(const WebResource& resource);

    CWebConnection* itsConnection = nullptr;
    CHandleStream* itsOutput = nullptr;
    Boolean itsRawMode = FALSE;
    Boolean itsHeaderWritten = FALSE;
    Boolean itsTemplateUsed = FALSE;
    SInt32 itsHeaderStart = 0;
    Str31 itsAnchorParam = {0};
    Str31 itsPageType = {0};
};
