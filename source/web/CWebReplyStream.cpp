/*
 * Builds one web reply in the connection's output: status line and headers first, then a body
 * taken from a file, a picture or a filled page. Put passes bytes unchanged or escapes them as
 * HTML according to itsRawMode, while headers, tags and file bytes go straight to itsOutput. The
 * first header wins: once itsHeaderWritten is set, later header calls do nothing, so a page
 * inserted into a running reply adds only its body. Page text goes through
 * CWebPlugins::PluginFormFill, which is handed this same stream to write to. IWebReplyStream must
 * run first, because the other methods use the connection and output unchecked.
 */
#include "CWebReplyStream.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "CWebConnection.h"
#include "CWebDispatcher.h"
#include "CWebFileDatabase.h"
#include "CWebPlugins.h"
#include "CWebServer.h"
#include "FormFill.h"
#include "RHTMLWriter.h"
#include "UString.h"
#include "UServerLog.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XPaletteImage.h"
#include "XPlatform.h"

namespace {

// The time the first GIF header was written: the GIFs' Last-Modified for
// the life of the process.
UInt32 gGifBirth = 0;

// A time in the headers' form. Every reply of a second carries the same
// text, up to three times: the last second's text is kept.
void HTTPDate(UInt32 seconds, unsigned char* text) {
    // One cache per thread, so no lock is needed and no thread can see another's half-written
    // text.
    static thread_local UInt32 tSeconds = 0;
    static thread_local Str255 tText = {0};
    // The length byte is tested too because tSeconds starts at 0: a first call for second 0 would
    // otherwise match and hand out an empty date.
    if (tText[0] == 0 || seconds != tSeconds) {
        XDateTime(seconds).GetString_GMT(tText);
        tSeconds = seconds;
    }
    UString::CopyPString(tText, text);
}

}  // namespace

void CWebReplyStream::IWebReplyStream(CWebConnection* connection) {
    IStream();
    itsConnection = connection;
    itsOutput = connection->GetOutputStream();
}

// ---------------------------------------------------------------------------
// The stream

SInt32 CWebReplyStream::Position() { return itsOutput->Position(); }

SInt32 CWebReplyStream::Size() { return itsOutput->Size(); }

// A reply can only be appended to through this interface, so moving, truncating and reading end in
// XImpossible. RevertStream does cut the reply back, but by truncating itsOutput itself.
void CWebReplyStream::MoveTo(SInt32) { XImpossible(); }

void CWebReplyStream::Truncate(SInt32) { XImpossible(); }

void CWebReplyStream::Get(void*, SInt32) { XImpossible(); }

SInt32 CWebReplyStream::GetThruN(void*, char, SInt32) {
    XImpossible();
    return 0;
}

SInt32 CWebReplyStream::GetLine(void*, SInt32) {
    XImpossible();
    return 0;
}

// Text that is already markup must be written with raw mode on or directly to itsOutput; otherwise
// its angle brackets would appear on the page as text.
void CWebReplyStream::Put(const void* data, SInt32 n) {
    if (itsRawMode)
        itsOutput->Put(data, n);
    else
        PutAsHTML(data, n);
}

// The writer is given itsOutput, not this stream: with raw mode off, its output would come back
// through Put to this method without end.
void CWebReplyStream::PutAsHTML(const void* data, SInt32 n) {
    RHTMLWriter writer(itsOutput);
    writer.Write(data, n);
}

// Writes up to and including the terminator. The data must contain it, as the search has no other
// limit: for "ab;" and ';' n stops at 2 and 3 bytes are put.
void CWebReplyStream::PutThru(const void* data, char term) {
    const char* p = static_cast<const char*>(data);
    SInt32 n = 0;
    while (p[n] != term) n++;
    Put(p, n + 1);
}

CStream* CWebReplyStream::GetOutputStream() { return itsOutput; }

Boolean CWebReplyStream::GetReadWrite() { return itsConnection->GetReadWrite(); }

// The view points into the request's own length-prefixed buffer, skipping the length byte. Nothing
// is copied, so it must not be used after the request is gone or changed.
std::string_view CWebReplyStream::GetParams() {
    const unsigned char* params = itsConnection->GetRequest().itsParams;
    return std::string_view(reinterpret_cast<const char*>(params + 1), params[0]);
}

// ---------------------------------------------------------------------------
// Headers

void CWebReplyStream::Raw(const char* text) { itsOutput->Put(text, SInt32(strlen(text))); }

// Notes where the reply begins before writing any of it, since RevertStream cuts back to that
// position. Callers test itsHeaderWritten themselves; a second call here would move the mark.
void CWebReplyStream::BeginHeader(const char* statusLine) {
    itsHeaderStart = itsOutput->Position();
    itsHeaderWritten = TRUE;
    Raw(statusLine);
}

// Writes the lines shared by the full headers but not the blank line that ends them: the caller
// must still add its Content-type and that blank line. No length is sent, so the closing of the
// connection tells the client where the body ends.
void CWebReplyStream::WriteDefaultHeaderStuff(UInt32 lastModified, UInt32 expires, Boolean location) {
    Str255 date;
    HTTPDate(XDateTime::GetUnixDateTime(), date);
    itsOutput->Printf("Date: %#s\r\n", date);
    itsOutput->Printf("Server: Topowatcher/%#s\r\n", XPlatform::gAppSoftwareVersion);
    Raw("Connection: close\r\n");
    // Only a redirect names a place: a 401 or a page of a rewritten path
    // has nothing to send the client to.
    if (location) {
        Raw("Location: ");
        const std::string uri = GetAbsoluteURI();
        // Put by length, because the URI is a std::string and may be longer than the 255 bytes a
        // Pascal string can hold.
        itsOutput->Put(uri.data(), SInt32(uri.size()));
        Raw("\r\n");
    }
    HTTPDate(lastModified, date);
    itsOutput->Printf("Last-Modified: %#s\r\n", date);
    HTTPDate(expires, date);
    itsOutput->Printf("Expires: %#s\r\n", date);
}

void CWebReplyStream::WriteHTTPHeader_Okay(const unsigned char* mimeType) {
    if (itsHeaderWritten) return;
    BeginHeader("HTTP/1.1 200 OK\r\n");
    // The same moment serves as Last-Modified and Expires, so the page is stale as soon as it
    // arrives and a browser asks for it again.
    UInt32 now = XDateTime::GetUnixDateTime();
    WriteDefaultHeaderStuff(now, now);
    itsOutput->Printf("Content-type: %#s\r\n\r\n", mimeType);
}

void CWebReplyStream::WriteHTTPHeader_Okay_HTML() { WriteHTTPHeader_Okay("text/html"_p); }

// A long-lived GIF may be kept for 86400 seconds, one day from now. Otherwise Expires equals
// gGifBirth, which is never later than the reply under a steady clock, so the image counts as
// expired at once.
void CWebReplyStream::WriteHTTPHeader_Okay_GIF(Boolean longLived) {
    if (itsHeaderWritten) return;
    if (gGifBirth == 0) gGifBirth = XDateTime::GetUnixDateTime();
    BeginHeader("HTTP/1.1 200 OK\r\n");
    WriteDefaultHeaderStuff(gGifBirth, longLived ? XDateTime::GetUnixDateTime() + 86400 : gGifBirth);
    Raw("Content-type: image/gif\r\n\r\n");
}

void CWebReplyStream::WriteHTTPHeader_Okay_LongLivedGIF() { WriteHTTPHeader_Okay_GIF(TRUE); }

void CWebReplyStream::WriteHTTPHeader_Okay_PICT() { WriteHTTPHeader_Okay("image/pict"_p); }

void CWebReplyStream::WriteHTTPHeader_Okay_JPEG() { WriteHTTPHeader_Okay("image/jpeg"_p); }

void CWebReplyStream::WriteHTTPHeader_Okay_PNG() {
    // The older "image/x-png" is also the answer when the client named neither PNG type.
    WriteHTTPHeader_Okay((GetWebConnection()->GetFlags() & CHTTPRequest::kFlagPNG) != 0 ? "image/png"_p
                                                                                         : "image/x-png"_p);
}

void CWebReplyStream::WriteHTTPHeader_Okay_XLS() { WriteHTTPHeader_Okay("application/vnd.ms-excel"_p); }

void CWebReplyStream::WriteHTTPHeader_Okay_XML() { WriteHTTPHeader_Okay("text/xml"_p); }

void CWebReplyStream::WriteHTTPHeader_Okay_AudioBasic() { WriteHTTPHeader_Okay("audio/basic"_p); }

void CWebReplyStream::WriteHTTPHeader_Unauthorized_HTML(const unsigned char* realm) {
    if (itsHeaderWritten) return;
    BeginHeader("HTTP/1.1 401 Unauthorized\r\n");
    // The realm holds a map's name, which may hold any byte: none of it
    // may end the header line or the quoted text.
    Str255 text;
    UString::CopyPString(realm, text);
    UString::BlankControlCharacters(text + 1, text[0]);
    // A backslash would escape the character after it inside the quoted realm, even the closing
    // quote, so it is replaced as well. One byte replaces one byte, so the length stays right: My
    // "net" becomes My 'net'.
    for (SInt32 i = 1; i <= text[0]; i++)
        if (text[i] == '"' || text[i] == '\\') text[i] = '\'';
    itsOutput->Printf("WWW-Authenticate: Basic realm=\"%#s\"\r\n", text);
    UInt32 now = XDateTime::GetUnixDateTime();
    WriteDefaultHeaderStuff(now, now);
    Raw("Content-type: text/html\r\n\r\n");
}

void CWebReplyStream::WriteHTMLHeader(const char* statusLine, Boolean location) {
    if (itsHeaderWritten) return;
    BeginHeader(statusLine);
    UInt32 now = XDateTime::GetUnixDateTime();
    WriteDefaultHeaderStuff(now, now, location);
    Raw("Content-type: text/html\r\n\r\n");
}

void CWebReplyStream::WriteHTTPHeader_Forbidden_HTML() { WriteHTMLHeader("HTTP/1.1 403 Forbidden\r\n"); }

void CWebReplyStream::WriteHTTPHeader_NotFound_HTML() { WriteHTMLHeader("HTTP/1.1 404 Not Found\r\n"); }

void CWebReplyStream::WriteHTTPHeader_Moved_HTML() { WriteHTMLHeader("HTTP/1.1 301 Moved Permanently\r\n", TRUE); }

// Does the work of BeginHeader itself because the status line has to be formatted. The blank line
// follows at once, so this header carries no date and no content type.
void CWebReplyStream::WriteHTTPHeader_Error_HTML(SInt32 code, const unsigned char* text) {
    if (itsHeaderWritten) return;
    itsHeaderStart = itsOutput->Position();
    itsHeaderWritten = TRUE;
    itsOutput->Printf("HTTP/1.1 %d %#s\r\n\r\n", code, text);
}

// Throws away the header and everything written after it, so that a different reply can be
// started. Both flags must be cleared: with itsHeaderWritten still set the new body would go out
// without a header, and with itsTemplateUsed set a new page would lose its template.
void CWebReplyStream::RevertStream() {
    if (!itsHeaderWritten) return;
    itsOutput->Truncate(itsHeaderStart);
    itsHeaderWritten = FALSE;
    itsTemplateUsed = FALSE;
}

// ---------------------------------------------------------------------------
// Filling

void CWebReplyStream::InsertPluginHTML(const std::string& text) {
    // The mode is saved because fills can nest: a plug-in runs with raw mode off, and if it
    // inserts another page, the rest of its own text must be escaped again afterwards.
    Boolean raw = itsRawMode;
    itsRawMode = TRUE;
    CWebPlugins::PluginFormFill(text.data(), SInt32(text.size()), this, TRUE);
    itsRawMode = raw;
}

void CWebReplyStream::InsertPluginText(const std::string& text) {
    CWebPlugins::PluginFormFill(text.data(), SInt32(text.size()), this, FALSE);
}

// Both arguments enter the tag exactly as given, so they must already be fit for markup.
void CWebReplyStream::InsertStaticImageRef(const unsigned char* name, const unsigned char* extraTags) {
    itsOutput->Printf("<IMG SRC=\"/~%#s/%#s\" %#s>", CWebFileDatabase::kImageFolder, name, extraTags);
}

void CWebReplyStream::InsertImageRef(const unsigned char* path, const unsigned char* extraTags) {
    itsOutput->Printf("<IMG SRC=\"%#s\" %#s>", path, extraTags);
}

// The text is escaped but the href is written as it stands, so it must arrive percent-escaped. A
// negative width shows the whole text without padding. With width 20, a name of 5 bytes is
// followed by 15 blanks, and one of 25 is cut to its first 20. Width counts bytes before escaping,
// so columns line up as displayed.
void CWebReplyStream::InsertHyperLink(const unsigned char* text, const unsigned char* href, SInt32 width) {
    itsOutput->Printf("<A HREF=\"%#s\">", href);
    SInt32 shown = text[0];
    if (width >= 0 && width < shown) shown = width;
    PutAsHTML(text + 1, shown);
    Raw("</A>");
    // Blanks follow the closing tag, so they are not part of the link. The count starts from the
    // full length, so a text that was cut gets none.
    for (SInt32 i = text[0]; width >= 0 && i < width; i++) Raw(" ");
}

// ---------------------------------------------------------------------------
// Files

Boolean CWebReplyStream::Obtain(const unsigned char* folder, const unsigned char* name, WebResource* resource) {
    // The folder becomes the page type before the body is filled, so IsAdminType answers for this
    // page while its plug-ins run. It is set even when the lookup then fails.
    SetPageType(folder);
    return gWebFileDatabase != nullptr && gWebFileDatabase->ObtainWebResource(folder, name, resource);
}

// A resource held in memory is written now. Otherwise the connection is given the file and its
// size, and none of the body passes through itsOutput here.
void CWebReplyStream::WriteBytes(const WebResource& resource) {
    if (resource.data != nullptr)
        itsOutput->Put(resource.data->data(), SInt32(resource.data->size()));
    else
        itsConnection->SetDataSource(resource.dataFile, resource.dataFileSize);
}

Boolean CWebReplyStream::WriteRootResource(const unsigned char* name) { return WriteAnyResource(""_p, name); }

Boolean CWebReplyStream::WriteGuestResource(const unsigned char* name) {
    return WriteAnyResource(CWebFileDatabase::kGuestFolder, name);
}

Boolean CWebReplyStream::WriteAdminResource(const unsigned char* name) {
    return WriteAnyResource(CWebFileDatabase::kAdminFolder, name);
}

Boolean CWebReplyStream::WriteImageResource(const unsigned char* name) {
    return WriteAnyResource(CWebFileDatabase::kImageFolder, name);
}

// Both arguments are ignored: the picture is whatever image gXGraphics currently holds, so it must
// be drawn before this call.
void CWebReplyStream::WritePictureAsPng(Handle, SInt32) {
    WritePicture(&CWebReplyStream::WriteHTTPHeader_Okay_PNG, &XGraphics::WriteAsPNG, "PNG", "!pngerror.png"_p);
}

void CWebReplyStream::WritePictureAsJpeg(Handle, SInt32) {
    WritePicture(&CWebReplyStream::WriteHTTPHeader_Okay_JPEG, &XGraphics::WriteAsJPEG, "JPEG", "!jpegerror.jpg"_p);
}

void CWebReplyStream::WritePicture(void (CWebReplyStream::*header)(), void (XGraphics::*write)(CStream*),
                                   const char* format, const unsigned char* errorName) {
    tqgd::gdImage* image = gXGraphics != nullptr ? gXGraphics->GetImage() : nullptr;
    // Tested before any header is written, so the error image can still send its own.
    if (image == nullptr || image->sx <= 0 || image->sy <= 0) {
        WriteImageResource(errorName);
        return;
    }
    (this->*header)();
    try {
        (gXGraphics->*write)(GetOutputStream());
    } catch (...) {
        SInt32 error = XCaughtException();
        // The encoder may fail after part of the picture is out. The revert must come before the
        // error image is written, or that image would follow the broken bytes and its header would
        // be suppressed.
        RevertStream();
        UServerLog::Printf("http"_p, "HTTP   - ERROR: Unable to create %ld x %ld %s image. (Error = %d)",
                           SInt32(image->sx), SInt32(image->sy), format, error);
        WriteImageResource(errorName);
    }
}

Boolean CWebReplyStream::WriteMapResource(const unsigned char* name) {
    Str255 folder;
    Str255 argument;
    itsConnection->GetArgument(argument);
    CWebDispatcher::GetSpecificWebFolder(argument, folder);
    return WriteAnyResource(folder, name);
}

// Picks the writer by suffix, in any case. FALSE means the resource was not delivered, but only
// the .html route has then already written a "not found" answer; after the other routes the caller
// still has to give one.
Boolean CWebReplyStream::WriteAnyResource(const unsigned char* folder, const unsigned char* name) {
    if (UString::HasSuffixCaseInsens(name, ".html"_p)) return WriteHtmlResource(folder, name);
    if (UString::HasSuffixCaseInsens(name, ".gif"_p)) return WriteGifResource(folder, name);
    if (UString::HasSuffixCaseInsens(name, ".png"_p)) return WritePngResource(folder, name);
    if (UString::HasSuffixCaseInsens(name, ".jpg"_p)) return WriteJpegResource(folder, name);
    if (UString::HasSuffixCaseInsens(name, ".xml"_p)) return WriteXmlResource(folder, name);
    if (UString::HasSuffixCaseInsens(name, ".au"_p)) return WriteAudioResource(folder, name);
    // Other suffixes are looked up by what follows the last dot: in "data.tar.gz" the length is 11
    // and the dot is at 9, so the extension is the 2 bytes "gz". A name without a dot is refused.
    SInt32 dot = -1;
    for (SInt32 i = name[0]; i >= 1 && dot < 0; i--)
        if (name[i] == '.') dot = i;
    if (dot < 0 || gWebFileDatabase == nullptr) return FALSE;
    Str255 extension, type;
    extension[0] = UInt8(name[0] - dot);
    memcpy(extension + 1, name + dot + 1, extension[0]);
    Boolean binary;
    if (!gWebFileDatabase->LookupMimeType(extension, type, &binary)) return FALSE;
    return WriteTypedResource(folder, name, type, binary);
}

// The header waits until the resource is found, so a failure leaves the caller free to send
// another status.
Boolean CWebReplyStream::WriteBinaryResource(const unsigned char* folder, const unsigned char* name,
                                             void (CWebReplyStream::*header)()) {
    WebResource r;
    if (!Obtain(folder, name, &r)) return FALSE;
    (this->*header)();
    WriteBytes(r);
    return TRUE;
}

Boolean CWebReplyStream::WriteGifResource(const unsigned char* folder, const unsigned char* name) {
    return WriteBinaryResource(folder, name, &CWebReplyStream::WriteHTTPHeader_Okay_LongLivedGIF);
}

Boolean CWebReplyStream::WritePngResource(const unsigned char* folder, const unsigned char* name) {
    return WriteBinaryResource(folder, name, &CWebReplyStream::WriteHTTPHeader_Okay_PNG);
}

Boolean CWebReplyStream::WriteJpegResource(const unsigned char* folder, const unsigned char* name) {
    return WriteBinaryResource(folder, name, &CWebReplyStream::WriteHTTPHeader_Okay_JPEG);
}

Boolean CWebReplyStream::WriteAudioResource(const unsigned char* folder, const unsigned char* name) {
    return WriteBinaryResource(folder, name, &CWebReplyStream::WriteHTTPHeader_Okay_AudioBasic);
}

Boolean CWebReplyStream::WriteXmlResource(const unsigned char* folder, const unsigned char* name) {
    WebResource r;
    // XML is filled like a page and so needs its text in memory; a resource that is only an open
    // file counts as not found.
    if (!Obtain(folder, name, &r) || r.data == nullptr) return FALSE;
    WriteHTTPHeader_Okay_XML();
    InsertPluginHTML(*r.data);
    return TRUE;
}

Boolean CWebReplyStream::WriteTypedResource(const unsigned char* folder, const unsigned char* name,
                                            const unsigned char* mimeType, Boolean binary) {
    WebResource r;
    if (!Obtain(folder, name, &r)) return FALSE;
    WriteHTTPHeader_Okay(mimeType);
    // Binary data must not pass through the filler, which would change any bytes that look like a
    // placeholder. A resource without data in memory cannot be filled and goes out as it is.
    if (binary || r.data == nullptr)
        WriteBytes(r);
    else
        InsertPluginHTML(*r.data);
    return TRUE;
}

Boolean CWebReplyStream::WriteHtmlResource(const unsigned char* folder, const unsigned char* name) {
    WebResource r;
    if (!Obtain(folder, name, &r) || r.data == nullptr) {
        // If a header is already out, as when this page is inserted into another, this call does
        // nothing and only the bracketed note shows in the outer page.
        WriteHTTPHeader_Error_HTML(404, "Resource not found"_p);
        itsOutput->Printf("[Not found: /%#s/%#s]", folder, name);
        return FALSE;
    }
    SetTitle(r.title);
    WriteHTTPHeader_Okay_HTML();
    // A reply uses a template once. A page inserted by the template or by the body arrives here
    // with the flag set and is added bare, without a second frame around it.
    if (r.templateData == nullptr || itsTemplateUsed) {
        InsertPluginHTML(*r.data);
        return TRUE;
    }
    // Set before filling, since the fill itself may insert another page and come back to this
    // method.
    itsTemplateUsed = TRUE;
    const std::string& templ = *r.templateData;
    const char kTag[] = "${BODYTEXT}";
    size_t tag = std::string::npos;
    // Finds the first tag in any case. sizeof counts the closing zero byte, so the tag is 11 long:
    // found at 100, it leaves bytes 0 to 99 before the body and those from 111 on after it. Adding
    // on the left side keeps the unsigned sizes from wrapping for a template shorter than the tag.
    for (size_t i = 0; i + sizeof kTag - 1 <= templ.size() && tag == std::string::npos; i++)
        if (strncasecmp(templ.data() + i, kTag, sizeof kTag - 1) == 0) tag = i;
    if (tag == std::string::npos) {
        // A template without the body tag replaces the page.
        InsertPluginHTML(templ);
        return TRUE;
    }
    // Three separate fills in page order. Each one starts with the device name width back at its
    // default, so a width set in the template's top part does not reach the body.
    InsertPluginHTML(templ.substr(0, tag));
    InsertPluginHTML(*r.data);
    InsertPluginHTML(templ.substr(tag + sizeof kTag - 1));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Small values

void CWebReplyStream::GetAnchorParam(unsigned char* text) const { UString::CopyPString(itsAnchorParam, text); }

void CWebReplyStream::SetAnchorParam(const unsigned char* text) { UString::CopyPString(text, itsAnchorParam, 31); }

void CWebReplyStream::GetPageType(unsigned char* text) const { UString::CopyPString(itsPageType, text); }

void CWebReplyStream::SetPageType(const unsigned char* text) { UString::CopyPString(text, itsPageType, 31); }

// Compares with the folder name stored by Obtain; the case must match too.
Boolean CWebReplyStream::IsAdminType() const { return UString::EqualsExactMatch(itsPageType, "admin"_p); }

// ---------------------------------------------------------------------------
// The request

void CWebReplyStream::GetDocumentName(unsigned char* out) const {
    Str255 argument;
    itsConnection->GetArgument(argument);
    // The name is cut out of the path while still escaped and only then unescaped, so an escaped
    // slash inside a name is not taken for a separator.
    if (UWebURL::GetEscapedDocName(argument, out)) UWebURL::UnescapeStr(out);
}

void CWebReplyStream::GetRemoteAddress(unsigned char* out) const {
    CNodeAddr::IP2String(itsConnection->GetRemoteAddress(), out);
}

UInt32 CWebReplyStream::GetRemoteAddress() const { return itsConnection->GetRemoteAddress(); }

void CWebReplyStream::GetLocalAddress(unsigned char* out) const {
    CNodeAddr::IP2String(itsConnection->GetLocalAddress(), out);
}

std::string CWebReplyStream::GetServerURL() const {
    const std::string scheme = itsConnection->GetSecureServer() ? "https://" : "http://";
    const std::string& host = itsConnection->GetHostName();
    if (!host.empty()) return UWebURL::EscapeURL(scheme + host + "/");
    // No host from the client: the address and port it connected to,
    // never the listener's "any" address.
    Str255 address;
    CNodeAddr::IP2String(itsConnection->GetLocalAddress(), address);
    return scheme + UString::PToStd(address) + ":" + std::to_string(itsConnection->GetLocalPort()) + "/";
}

std::string CWebReplyStream::GetAbsoluteURI() const {
    std::string uri = GetServerURL();
    if (!uri.empty() && uri.back() == '/') uri.pop_back();
    Str255 argument;
    itsConnection->GetArgument(argument);
    // The path as the client sent it: already escaped, but for what a
    // client may send unescaped (high bytes, quotes).
    return uri + UWebURL::EscapeURL(UString::PToStd(argument));
}

Boolean CWebReplyStream::GetClientSupportsPngImageFormat() const {
    // Either type will do, since WriteHTTPHeader_Okay_PNG picks the name the client knows.
    return (itsConnection->GetFlags() & (CHTTPRequest::kFlagPNG | CHTTPRequest::kFlagXPNG)) != 0;
}

Boolean CWebReplyStream::GetServerURLRewritten() const {
    return (itsConnection->GetFlags() & CHTTPRequest::kFlagRewritten) != 0;
}
