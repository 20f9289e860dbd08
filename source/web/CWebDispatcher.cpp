/*
 * Turns a request path into a reply, and turns map objects into the paths that lead back to them.
 * GetWebResponse splits and unescapes the path, and one of three DoWebCmd functions answers it;
 * the per-map one finds the open map, picks a handler from a table by class name and lets the
 * object write to the stream. Their WebCmdResult also indexes the table of error pages. Open maps
 * are searched afresh through RTQDoc on every call; only a DeviceURLs object remembers its last
 * map. Path strings are Pascal strings, with their length in byte 0.
 */
#include "CWebDispatcher.h"

#include <algorithm>
#include <cstring>

#include "CInternet.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CTCPProbeInfo.h"
#include "CWebFileDatabase.h"
#include "CWebReplyStream.h"
#include "RTQDoc.h"
#include "UString.h"

namespace {

using ClassHandler = CWebDispatcher::WebCmdResult (*)(RTQDoc doc, const unsigned char* instance,
                                                      const unsigned char* method, CWebReplyStream* stream);

// DoHTMLMethod tells only yes or no, and a no is taken to mean that the object does not know the
// method. DoWebCmd_PerMap may refine that to a missing page file.
CWebDispatcher::WebCmdResult Answered(Boolean answered) {
    return answered ? CWebDispatcher::kWebCmdDone : CWebDispatcher::kWebCmdMethodNotFound;
}

// A failed lookup is caught here, before the object is asked, so an unknown device and an unknown
// method of a known device give different results. The link and network forms below keep the same
// order.
CWebDispatcher::WebCmdResult DeviceAnswer(CRouter* device, const unsigned char* method, CWebReplyStream* stream) {
    if (device == nullptr) return CWebDispatcher::kWebCmdInstanceNotFound;
    return Answered(device->DoHTMLMethod(stream, method));
}

CWebDispatcher::WebCmdResult LinkAnswer(CLink* link, const unsigned char* method, CWebReplyStream* stream) {
    if (link == nullptr) return CWebDispatcher::kWebCmdInstanceNotFound;
    return Answered(link->DoHTMLMethod(stream, method));
}

CWebDispatcher::WebCmdResult NetworkAnswer(CNetwork* network, const unsigned char* method, CWebReplyStream* stream) {
    if (network == nullptr) return CWebDispatcher::kWebCmdInstanceNotFound;
    return Answered(network->DoHTMLMethod(stream, method));
}

// One row of the class table: the class word of a per-map path and the function that answers for
// it.
struct WebClass {
    const char* name;
    ClassHandler handler;
};

// A new class needs only a row here. The lambdas capture nothing, which is what lets them convert
// to the plain ClassHandler pointer. The ptr rows differ from their namesakes only in the RTQDoc
// lookup they use.
const WebClass cWebClasses[] = {
    {"device", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return DeviceAnswer(doc.FindRouterInstance(inst), method, s);
     }},
    {"link", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return LinkAnswer(doc.FindLinkInstance(inst), method, s);
     }},
    {"network", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return NetworkAnswer(doc.FindNetworkInstance(inst), method, s);
     }},
    {"document", [](RTQDoc doc, const unsigned char*, const unsigned char* method, CWebReplyStream* s) {
         // The instance is ignored, since the map itself is the object. So the "~" that
         // IsRewrittenResource puts in that place and the "_" of ConstructDocumentURL lead to the
         // same answer.
         return Answered(doc.DoHTMLMethod(s, method));
     }},
    {"chart", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         CStripChartWindow* chart = doc.FindChartByTitle(inst);
         if (chart == nullptr) return CWebDispatcher::kWebCmdInstanceNotFound;
         Str255 title;
         UString::CopyPString(inst, title);
         // Set before the chart is asked, so the title is in place both for the chart's own reply
         // and for the page file tried below.
         s->SetTitle(title);
         if (chart->DoHTMLMethod(s, method)) return CWebDispatcher::kWebCmdDone;
         // A picture form the chart does not make is not available.
         if (method[0] > 0 && (method[1] == '*' || UString::EqualsCaseInsens(method, "p*chart.pict"_p)))
             return CWebDispatcher::kWebCmdMethodNotFound;
         // A method the chart refuses may still name a page file; only when that write fails too
         // is the method not found.
         return Answered(s->WriteMapResource(method));
     }},
    {"deviceptr", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return DeviceAnswer(doc.FindRouterPtrInstance(inst), method, s);
     }},
    {"linkptr", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return LinkAnswer(doc.FindLinkPtrInstance(inst), method, s);
     }},
    {"networkptr", [](RTQDoc doc, const unsigned char* inst, const unsigned char* method, CWebReplyStream* s) {
         return NetworkAnswer(doc.FindNetworkPtrInstance(inst), method, s);
     }},
};

ClassHandler LookupWebClassFunc(const unsigned char* className) {
    for (const WebClass& c : cWebClasses) {
        size_t n = strlen(c.name);
        // The lengths are compared first because strncasecmp looks at n bytes only: without that,
        // "deviceptr" would match the row "device" on its first 6 bytes.
        if (className[0] == n && strncasecmp(reinterpret_cast<const char*>(className + 1), c.name, n) == 0)
            return c.handler;
    }
    return nullptr;
}

// The open map of that (unescaped) name; empty when none.
RTQDoc OpenMap(const unsigned char* name) {
    // Refused before the walk, so that an empty name cannot match a document whose own name is
    // empty.
    if (name[0] == 0) return RTQDoc();
    struct Search {
        const unsigned char* name;
        RTQDoc found;
    } search{name, RTQDoc()};
    RTQDoc::DoForDocuments1(
        [](RTQDoc doc, void* data) {
            auto* s = static_cast<Search*>(data);
            Str255 docName;
            doc.GetName(docName);
            // The callback returns nothing that could end the walk, so found.Exists() makes the
            // later documents pass: of two maps with one name the first visited wins. The match is
            // exact, unlike that of class names.
            if (!s->found.Exists() && UString::EqualsExactMatch(docName, s->name)) s->found = doc;
        },
        &search);
    return search.found;
}

// The name of the open map that holds the object's internet; empty when
// none does.
void MapNameOf(CInternet* internet, unsigned char* out) {
    // out is both the result and the sign that the search is over: it is emptied first, and the
    // callback writes to it only while it is still empty.
    out[0] = 0;
    if (internet == nullptr) return;
    struct Search {
        CInternet* internet;
        unsigned char* out;
    } search{internet, out};
    RTQDoc::DoForDocuments1(
        [](RTQDoc doc, void* data) {
            auto* s = static_cast<Search*>(data);
            if (s->out[0] == 0 && doc.GetInternet() == s->internet) doc.GetName(s->out);
        },
        &search);
}

// Indexed by WebCmdResult, so the order must follow the enum's values. Slot 1 belongs to
// kWebCmdDone, which has no error page.
const char* const kResultPages[] = {"!invalid_path.html",       nullptr,
                                    "!method_not_found.html",   "!instance_not_found.html",
                                    "!class_not_found.html",    "!document_not_found.html",
                                    "!template_not_found.html"};

}  // namespace

// ---------------------------------------------------------------------------
// Answering

Boolean CWebDispatcher::GetWebResponse(const unsigned char* argument, CWebReplyStream* stream, Boolean report) {
    // TRUE means that the path itself was answered; a written error page still returns FALSE.
    // Without report, a failed reply stays in the stream as it stands and the caller has to deal
    // with it.
    WebCmdResult result;
    Str255 folder, name, map, cls, inst, method;
    if (ParseWebArgumentGlobal(argument, folder, name)) {
        // Parts are unescaped only after the split, so an escaped "/" inside a name is not taken
        // for a separator.
        UnescapeStr(name);
        result = DoWebCmd_Global(folder, name, stream);
    } else if (ParseWebArgumentPerMap(argument, map, cls, inst, method)) {
        UnescapeStr(map);
        UnescapeStr(cls);
        UnescapeStr(inst);
        UnescapeStr(method);
        result = DoWebCmd_PerMap(map, cls, inst, method, stream);
    } else {
        Str255 root;
        root[0] = 0;
        // The top-level name is the text after the first "/": "/page.html" gives "page.html". A
        // path starting with "/~" that the global parser refused, or one without a leading "/",
        // leaves root empty, which DoWebCmd_Root turns into an invalid path.
        if (argument[0] >= 1 && argument[1] == '/' && !(argument[0] >= 2 && argument[2] == '~')) {
            SInt32 index = 2;
            if (!UString::GetToken(argument, '/', root, &index)) root[0] = 0;
        }
        result = DoWebCmd_Root(root, stream);
    }
    if (result == kWebCmdDone) return TRUE;
    if (report) {
        // A handler may have written part of a page before it failed; unless that goes first, the
        // 404 header would follow it.
        stream->RevertStream();
        ReportBadWebResult(result, argument, stream);
    }
    return FALSE;
}

// A word that matches none of the three folders leaves written FALSE, so an unknown folder and a
// missing file both come out as an invalid path.
CWebDispatcher::WebCmdResult CWebDispatcher::DoWebCmd_Global(const unsigned char* folderWord,
                                                             const unsigned char* name, CWebReplyStream* stream) {
    Boolean written = FALSE;
    if (UString::EqualsCaseInsens(folderWord, CWebFileDatabase::kGuestFolder))
        written = stream->WriteGuestResource(name);
    else if (UString::EqualsCaseInsens(folderWord, CWebFileDatabase::kAdminFolder))
        written = stream->WriteAdminResource(name);
    else if (UString::EqualsCaseInsens(folderWord, CWebFileDatabase::kImageFolder))
        written = stream->WriteImageResource(name);
    return written ? kWebCmdDone : kWebCmdInvalidPath;
}

CWebDispatcher::WebCmdResult CWebDispatcher::DoWebCmd_Root(const unsigned char* name, CWebReplyStream* stream) {
    if (name[0] == 0) return kWebCmdInvalidPath;
    return stream->WriteRootResource(name) ? kWebCmdDone : kWebCmdInvalidPath;
}

// The checks go from the outside in: map, class, then instance and method inside the handler. The
// result therefore names the first part that could not be resolved.
CWebDispatcher::WebCmdResult CWebDispatcher::DoWebCmd_PerMap(const unsigned char* map, const unsigned char* className,
                                                             const unsigned char* instance,
                                                             const unsigned char* method, CWebReplyStream* stream) {
    RTQDoc doc = OpenMap(map);
    if (!doc.Exists()) return kWebCmdDocumentNotFound;
    ClassHandler handler = LookupWebClassFunc(className);
    if (handler == nullptr) return kWebCmdClassNotFound;
    Str255 before;
    stream->GetPageType(before);
    // The page type serves as a trace: cleared before the handler runs, it is non-empty afterwards
    // only if something set it on the way.
    stream->SetPageType(""_p);
    WebCmdResult result = handler(doc, instance, method, stream);
    // A method such as "!link.html" whose page file is missing changes here from result 2 to
    // result 6, while one starting with "*" stays at 2.
    if (result == kWebCmdMethodNotFound && !(method[0] > 0 && method[1] == '*')) {
        Str255 pageType;
        stream->GetPageType(pageType);
        // A page file was looked for in some folder and was not there.
        if (pageType[0] != 0) result = kWebCmdTemplateNotFound;
    }
    return result;
}

void CWebDispatcher::ReportBadWebResult(WebCmdResult result, const unsigned char*, CWebReplyStream* stream) {
    // Callers must not pass kWebCmdDone. Where the assert lets it through, or the value is out of
    // range, the invalid path page is used and nothing outside the table is read.
    XAssert(result != kWebCmdDone);
    const char* page = result >= 0 && result <= kWebCmdTemplateNotFound ? kResultPages[result] : nullptr;
    if (page == nullptr) page = kResultPages[kWebCmdInvalidPath];
    stream->WriteHTTPHeader_NotFound_HTML();
    Str255 name;
    UString::CtoPcopy(page, name);
    stream->WriteGuestResource(name);
}

// ---------------------------------------------------------------------------
// Classification

Boolean CWebDispatcher::IsRewrittenResource(unsigned char* argument) {
    // The new path is written over the old one, so argument must have room for a full 255-byte
    // string and not just for the path it holds.
    if (argument[0] == 1 && argument[1] == '/') {
        Boolean guest = gWebFileDatabase != nullptr && gWebFileDatabase->HasGuestIndexFile();
        UString::Printf(argument, "%#s%#s/!index.html", "/~"_p,
                        guest ? CWebFileDatabase::kGuestFolder : CWebFileDatabase::kAdminFolder);
        return TRUE;
    }
    if (argument[0] < 2 || argument[1] != '/') return FALSE;
    Str255 part;
    SInt32 index = 2;
    SInt32 parts = 0;
    Str255 token;
    // Every token is counted but only the first is kept: "/Lab" and "/Lab/" give 1, while
    // "/Lab/link/x" gives 3 and is left alone.
    while (UString::GetToken(argument, '/', token, &index)) {
        if (parts == 0) UString::CopyPString(token, part);
        parts++;
    }
    // "/name/" is one part too: a separator at the end makes no empty
    // token, so a map's address with its slash reaches the map's index.
    if (parts != 1) return FALSE;
    // Tested before the rewriting below, so a top-level file hides a map of the same name.
    if (gWebFileDatabase != nullptr && gWebFileDatabase->HasRootFile(part)) return FALSE;
    if (UString::EqualsCaseInsens(part, "~admin"_p)) {
        UString::Printf(argument, "%#s%#s/!index.html", "/~"_p, CWebFileDatabase::kAdminFolder);
    } else {
        // A name too long for the map's page stays as it is (not found).
        if (part[0] + 24 > 255) return FALSE;
        // The 24 is what the format adds: 1 byte for the leading "/" and 23 for
        // "/document/~/!index.html", so a name of 231 bytes just fits. The name goes back still
        // escaped, because GetWebResponse unescapes it after its own split.
        Str255 rewritten;
        UString::Printf(rewritten, "%#s%#s/document/~/!index.html", "/"_p, part);
        UString::CopyPString(rewritten, argument);
    }
    return TRUE;
}

// A path the parser refuses and a map that is not open look the same to callers: an empty RTQDoc.
// The access list, folder and realm functions below all come through here, so they agree on which
// map a path belongs to.
RTQDoc CWebDispatcher::FindDocument(const unsigned char* argument) {
    Str255 map;
    if (!ParseWebArgumentDocName(argument, map)) return RTQDoc();
    UnescapeStr(map);
    return OpenMap(map);
}

CStreamAccessList* CWebDispatcher::GetSpecificAccessList(const unsigned char* argument) {
    RTQDoc doc = FindDocument(argument);
    return doc.Exists() ? doc.GetWebAccessList() : nullptr;
}

void CWebDispatcher::GetSpecificWebFolder(const unsigned char* argument, unsigned char* out) {
    RTQDoc doc = FindDocument(argument);
    if (doc.Exists()) {
        // Written to out on trial: the name stays only if it passes the checks below. Otherwise,
        // as when no map is open, the last line overwrites it with the shared per-map folder, so
        // out is filled either way.
        doc.GetWebFolderName(out);
        // A map that names a built-in folder would hand its readers the
        // administrators' pages (or fill the guests' for them): its own
        // folder can only be one of the operator's.
        if (out[0] != 0 && !CWebFileDatabase::IsBuiltInFolderName(out) && gWebFileDatabase != nullptr &&
            gWebFileDatabase->HasWebFolder(out))
            return;
    }
    UString::CopyPString(CWebFileDatabase::kPerMapFolder, out);
}

void CWebDispatcher::GetWebRealmName(const unsigned char* argument, unsigned char* out) {
    RTQDoc doc = FindDocument(argument);
    if (doc.Exists()) {
        // HTTP clients remember a login by its realm, so the map's name in it keeps the logins of
        // different maps apart.
        Str255 name;
        doc.GetName(name);
        UString::Printf(out, "%#s - Topowatcher", name);
    } else {
        UString::Print(out, "Topowatcher");
    }
}

Boolean CWebDispatcher::FindUserHome(const unsigned char* user, unsigned char* out) {
    out[0] = 0;
    struct Search {
        const unsigned char* user;
        unsigned char* out;
    } search{user, out};
    RTQDoc::DoForDocuments1(
        [](RTQDoc doc, void* data) {
            auto* s = static_cast<Search*>(data);
            CStreamAccessList* list = doc.GetWebAccessList();
            Boolean readWrite;
            // A map without an access list is nobody's home. The value of readWrite is not looked
            // at, so any permission will do.
            if (s->out[0] != 0 || list == nullptr || !list->IsPermitted(s->user, &readWrite)) return;
            Str255 name;
            doc.GetName(name);
            // A document URL starts with "/" and so is not empty, which is what lets out[0] tell
            // the later rounds and the caller that a home was found.
            ConstructDocumentURL(name, s->out);
        },
        &search);
    return out[0] != 0;
}

namespace {

// The object of a per-map path of the given class.
template <typename T>
T* FindOfClass(const unsigned char* argument, const char* className,
               T* (RTQDoc::*find)(const unsigned char*) const) {
    // Reads the path as GetWebResponse does, but returns the object instead of having it answer.
    // The class is tested before any map is searched, so a path of another class costs little; the
    // method part is parsed and ignored.
    Str255 map, cls, inst, method;
    if (!UWebURL::ParseWebArgumentPerMap(argument, map, cls, inst, method)) return nullptr;
    UWebURL::UnescapeStr(cls);
    size_t n = strlen(className);
    if (cls[0] != n || strncasecmp(reinterpret_cast<const char*>(cls + 1), className, n) != 0) return nullptr;
    UWebURL::UnescapeStr(map);
    UWebURL::UnescapeStr(inst);
    RTQDoc doc = OpenMap(map);
    return doc.Exists() ? (doc.*find)(inst) : nullptr;
}

}  // namespace

// Only the plain class words are found this way: "deviceptr" fails the length test against
// "device".
CRouter* CWebDispatcher::FindDeviceInstance(const unsigned char* argument) {
    return FindOfClass(argument, "device", &RTQDoc::FindRouterInstance);
}

CLink* CWebDispatcher::FindLinkInstance(const unsigned char* argument) {
    return FindOfClass(argument, "link", &RTQDoc::FindLinkInstance);
}

CNetwork* CWebDispatcher::FindNetworkInstance(const unsigned char* argument) {
    return FindOfClass(argument, "network", &RTQDoc::FindNetworkInstance);
}

CStripChartWindow* CWebDispatcher::FindChartInstance(const unsigned char* argument) {
    return FindOfClass(argument, "chart", &RTQDoc::FindChartByTitle);
}

// ---------------------------------------------------------------------------
// URLs

void CWebDispatcher::GetDeviceInstanceID(CRouter* device, unsigned char* out) {
    Str255 address, protocol;
    device->GetAddressStr(address);
    device->GetShortProtocolString(protocol);
    GetDeviceInstanceID(device, address, protocol, out);
}

namespace {

// ":port:set" for a TCP probe with a port, else empty.
void DeviceIDTail(CRouter* device, unsigned char* out) {
    out[0] = 0;
    // The port is written in decimal and the hash code in hex: port 80 with hash code 31 gives
    // ":80:1f".
    CTCPProbeInfo* info = device->FindTCPProbeInfo();
    if (info != nullptr && info->GetTCPPort() != 0)
        UString::Printf(out, ":%lu:%lx", UInt32(info->GetTCPPort()), info->GetTCPHashCode());
}

}  // namespace

void CWebDispatcher::GetDeviceInstanceID(CRouter* device, const unsigned char* address, const unsigned char* protocol,
                                         unsigned char* out) {
    // "address:probe"; cut at 255 bytes.
    UString::CopyPString(address, out);
    UString::ConcatPChar(out, ':');
    UString::ConcatPStrings(out, protocol);
    Str255 tail;
    DeviceIDTail(device, tail);
    UString::ConcatPStrings(out, tail);
}

// The link must have a device, as GetDeviceInstanceID calls through that pointer at once.
void CWebDispatcher::GetLinkWebID(CLink* link, unsigned char* out) {
    Str255 device, id;
    GetDeviceInstanceID(link->GetRouter(), device);
    link->GetIDString(id);
    UString::Printf(out, "%#s:%#s", device, id);
}

// For callers that place the id in a URL themselves. It must not be given to BuildURL, which
// escapes its instance and would escape this one twice.
void CWebDispatcher::ConstructLinkWebID(CLink* link, unsigned char* out) {
    Str255 id;
    GetLinkWebID(link, id);
    EscapeStr(id, out);
}

namespace {

// A URL being written, cut at 255 bytes as a formatted one would be. Its
// length is kept apart and set once at the end: a device list writes one
// for every row.
class URLText {
public:
    // out and start must be different buffers, as memcpy requires. A Pascal length is at most 255,
    // so itsUsed starts within the limit.
    URLText(unsigned char* out, const unsigned char* start) : itsOut(out), itsUsed(start[0]) {
        memcpy(out + 1, start + 1, itsUsed);
    }
    // out[0] is set only here, so out is no usable string until the URLText goes out of scope. A
    // copy would write its own length when destroyed, hence the deleted copy operations.
    ~URLText() { itsOut[0] = UInt8(itsUsed); }
    URLText(const URLText&) = delete;
    URLText& operator=(const URLText&) = delete;
    void Add(const void* bytes, size_t n) {
        // itsUsed never passes 255, so the unsigned subtraction cannot wrap. With 250 bytes used,
        // a 10-byte piece is cut to 5 and later pieces to 0.
        n = std::min(n, size_t(255) - itsUsed);
        memcpy(itsOut + 1 + itsUsed, bytes, n);
        itsUsed += n;
    }
    // The pointer's type picks the form: char text ends with a zero byte, unsigned char text has
    // its length in front.
    void Add(const char* text) { Add(text, strlen(text)); }
    void Add(const unsigned char* p) { Add(p + 1, p[0]); }

private:
    unsigned char* itsOut;
    size_t itsUsed;
};

// "/map/class/", the map's name escaped.
void BuildURLStart(const unsigned char* mapName, const char* cls, unsigned char* out) {
    // The map "Lab" and the class "device" give "/Lab/device/", 12 bytes.
    Str255 map;
    UWebURL::EscapeStr(mapName, map);
    URLText url(out, "/"_p);
    url.Add(map);
    url.Add("/");
    url.Add(cls);
    url.Add("/");
}

// The start, then the escaped instance, "/" and the method.
void EndURL(const unsigned char* start, const unsigned char* instance, const char* method, unsigned char* out) {
    // start is only read, so one start can serve a whole run of devices.
    Str255 inst;
    UWebURL::EscapeStr(instance, inst);
    URLText url(out, start);
    url.Add(inst);
    url.Add("/");
    url.Add(method);
}

// "/map/class/instance/method", each part cut and escaped.
void BuildURL(const unsigned char* mapName, const char* cls, const unsigned char* instance, const char* method,
              unsigned char* out) {
    Str255 start;
    BuildURLStart(mapName, cls, start);
    EndURL(start, instance, method, out);
}

}  // namespace

void CWebDispatcher::ConstructDeviceURL(CRouter* device, unsigned char* out) {
    Str255 address, protocol;
    device->GetAddressStr(address);
    device->GetShortProtocolString(protocol);
    // A fresh DeviceURLs has nothing remembered, so each single URL looks its map up anew.
    DeviceURLs().Construct(device, address, protocol, out);
}

// There are two ways to the same bytes: straight into out when the URL is sure to fit, else
// through the id and URLText, which cut at 255.
void CWebDispatcher::DeviceURLs::Construct(CRouter* device, const unsigned char* address,
                                           const unsigned char* protocol, unsigned char* out) {
    out[0] = 0;
    CInternet* map = device->GetInternet();
    // A map that is not open is remembered too, as an empty itsStart, so a run of its devices does
    // not walk the documents again.
    if (!itsMapKnown || map != itsMap) {
        Str255 name;
        MapNameOf(map, name);
        itsMap = map;
        itsMapKnown = TRUE;
        itsStart[0] = 0;
        if (name[0] != 0) BuildURLStart(name, "device", itsStart);
        itsStartLength = itsStart[0];
    }
    if (itsStart[0] == 0) return;
    // The id's parts go straight into the URL, escaped, when nothing of
    // it can be cut: the id fits 255 bytes, and so does the URL with
    // every byte of the id escaped.
    static const char kMethod[] = "/!device.html";
    constexpr SInt32 kMethodLength = sizeof kMethod - 1;
    Str255 tail;
    DeviceIDTail(device, tail);
    const SInt32 idLength = address[0] + 1 + protocol[0] + tail[0];
    // An escaped byte takes up to 3 bytes. After "/Lab/device/" (12) and with the method (13), an
    // id of 76 bytes needs at most 253 and goes straight in; one of 77 could need 256 and takes
    // the slower way, even if nothing in it needs escaping.
    if (idLength > 255 || itsStart[0] + 3 * idLength + kMethodLength > 255) {
        Str255 id;
        GetDeviceInstanceID(device, address, protocol, id);
        // The + 1 skips the "/" of kMethod, since EndURL adds its own.
        EndURL(itsStart, id, kMethod + 1, out);
        return;
    }
    static const unsigned char kColon = ':';
    unsigned char* to = out + 1;
    memcpy(to, itsStart + 1, size_t(itsStartLength));
    to = UWebURL::EscapeInto(address + 1, address[0], to + itsStartLength);
    // The colon is escaped like the rest because the other way escapes the whole id, separators
    // included.
    to = UWebURL::EscapeInto(&kColon, 1, to);
    to = UWebURL::EscapeInto(protocol + 1, protocol[0], to);
    to = UWebURL::EscapeInto(tail + 1, tail[0], to);
    memcpy(to, kMethod, kMethodLength);
    // The length is known only now, from where the writing ended; the test above keeps it within
    // one byte.
    out[0] = UInt8(to + kMethodLength - (out + 1));
}

void CWebDispatcher::ConstructLinkURL(CLink* link, unsigned char* out) {
    out[0] = 0;
    Str255 map, id;
    MapNameOf(link->GetInternet(), map);
    if (map[0] == 0) return;
    GetLinkWebID(link, id);
    BuildURL(map, "link", id, "!link.html", out);
}

void CWebDispatcher::ConstructNetworkURL(CNetwork* network, unsigned char* out) {
    out[0] = 0;
    // A network is named by its first link, so one without links gets no URL, and its URL changes
    // when another link becomes the first.
    if (network->GetNumLinks() < 1) return;
    CLink* link = network->GetNthLink(1);
    Str255 map, id;
    MapNameOf(link->GetInternet(), map);
    if (map[0] == 0) return;
    GetLinkWebID(link, id);
    BuildURL(map, "network", id, "!network.html", out);
}

// The name is used as given, without asking whether such a map is open: "Lab" gives
// "/Lab/document/_/!index.html".
void CWebDispatcher::ConstructDocumentURL(const unsigned char* mapName, unsigned char* out) {
    Str255 map;
    EscapeStr(mapName, map);
    UString::Printf(out, "%#s%#s/%#s/_/!index.html", "/"_p, map, "document"_p);
}

void CWebDispatcher::ConstructChartURL(const unsigned char* mapName, CStripChartWindow* chart, unsigned char* out) {
    Str255 title;
    // A std::string may be longer than a Pascal string can hold, so the title is cut to 255 bytes
    // before BuildURL escapes it.
    const std::string& t = chart->GetTitle();
    title[0] = UInt8(std::min<size_t>(t.size(), 255));
    memcpy(title + 1, t.data(), title[0]);
    BuildURL(mapName, "chart", title, "!chart.html", out);
}
