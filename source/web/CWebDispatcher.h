// The web server's address space: answers a request path from the web
// folders or from an object of an open map, classifies paths for the
// connection (public, rewritten, the map's access list, web folder and
// realm), and builds the URLs that pages link to. Static functions; the
// text of paths (parsing, escaping) is UWebURL's.
//
// Answering a path (GetWebResponse), in order: a global path
// ("/~guest/name", "/~admin/name", "/~image/name", folder word in any case)
// writes the unescaped name from that folder; a per-map path
// ("/map/class/instance/method", each part unescaped) asks the object;
// anything else is a top-level file named by the first part (not
// unescaped). A failure cuts the reply back and writes the 404 header and
// the guest page of the result:
//   0 invalid path        "!invalid_path.html"
//   2 method not found    "!method_not_found.html"
//   3 instance not found  "!instance_not_found.html"
//   4 class not found     "!class_not_found.html"
//   5 map not open        "!document_not_found.html"
//   6 page file missing   "!template_not_found.html"
// Classes: device, link, network, document, chart, deviceptr, linkptr,
// networkptr (any case). Names are only ever looked up among loaded files
// and open objects: no part of a path reaches the file system.
#pragma once

#include "UWebURL.h"

class CInternet;
class CLink;
class CNetwork;
class CRouter;
class CStreamAccessList;
class CStripChartWindow;
class CWebReplyStream;
class RTQDoc;

class CWebDispatcher : public UWebURL {
public:
    enum WebCmdResult : SInt32 {
        kWebCmdInvalidPath = 0,
        kWebCmdDone = 1,
        kWebCmdMethodNotFound = 2,
        kWebCmdInstanceNotFound = 3,
        kWebCmdClassNotFound = 4,
        kWebCmdDocumentNotFound = 5,
        kWebCmdTemplateNotFound = 6
    };

    static Boolean GetWebResponse(const unsigned char* argument, CWebReplyStream* stream, Boolean report);
    static WebCmdResult DoWebCmd_Global(const unsigned char* folderWord, const unsigned char* name,
                                        CWebReplyStream* stream);
    static WebCmdResult DoWebCmd_Root(const unsigned char* name, CWebReplyStream* stream);
    static WebCmdResult DoWebCmd_PerMap(const unsigned char* map, const unsigned char* className,
                                        const unsigned char* instance, const unsigned char* method,
                                        CWebReplyStream* stream);
    static void ReportBadWebResult(WebCmdResult result, const unsigned char* argument, CWebReplyStream* stream);

    // In place: "/" becomes the guest index page when the guest folder has
    // "!index.html", else the admin index page; "/~admin" (any case, and
    // not a top-level file) the admin index page; any other single part
    // that is not a top-level file that map's index page. True when the
    // path changed.
    static Boolean IsRewrittenResource(unsigned char* argument);
    // The web access list of the open map the path names; NULL when none.
    static CStreamAccessList* GetSpecificAccessList(const unsigned char* argument);
    // The map's web folder when it exists and is not one of the built-in
    // "admin", "guest" or "image" (any case), else "PerMapHTML".
    static void GetSpecificWebFolder(const unsigned char* argument, unsigned char* out);
    // "<map> - Topowatcher" for a path of an open map, else "Topowatcher".
    static void GetWebRealmName(const unsigned char* argument, unsigned char* out);
    // The document URL of the first open map whose web list permits the
    // user; false when none does.
    static Boolean FindUserHome(const unsigned char* user, unsigned char* out);
    // The open map a path names (its first part, unescaped); empty when
    // none.
    static RTQDoc FindDocument(const unsigned char* argument);

    static CRouter* FindDeviceInstance(const unsigned char* argument);
    static CLink* FindLinkInstance(const unsigned char* argument);
    static CNetwork* FindNetworkInstance(const unsigned char* argument);
    static CStripChartWindow* FindChartInstance(const unsigned char* argument);

    // URLs (map names, titles and ids escaped with EscapeStr); empty when
    // the object's map is not open.
    static void ConstructDeviceURL(CRouter* device, unsigned char* out);
    static void ConstructLinkURL(CLink* link, unsigned char* out);
    static void ConstructNetworkURL(CNetwork* network, unsigned char* out);
    static void ConstructDocumentURL(const unsigned char* mapName, unsigned char* out);
    static void ConstructChartURL(const unsigned char* mapName, CStripChartWindow* chart, unsigned char* out);
    // The device URLs of a long list, equal to ConstructDeviceURL's: the
    // map's part is looked up and escaped once for each run of devices of
    // one map, and the caller gives the device's address and short
    // protocol, which it writes into the list as well. For one fill only:
    // a map may close or be renamed between two.
    class DeviceURLs {
    public:
        void Construct(CRouter* device, const unsigned char* address, const unsigned char* protocol,
                       unsigned char* out);

    private:
        CInternet* itsMap = nullptr;
        Boolean itsMapKnown = FALSE;
        // "/map/device/"; empty when the map is not open.
        Str255 itsStart = {0};
        // Its length, apart: copied by a length the compiler cannot bound,
        // the start is copied by the library, not by a slow inline string
        // move.
        SInt32 itsStartLength = 0;
    };
    // The device's address, ":", its short protocol, and ":port:set" for a
    // TCP probe with a port.
    static void GetDeviceInstanceID(CRouter* device, unsigned char* out);
    // The same from the address and short protocol the caller has.
    static void GetDeviceInstanceID(CRouter* device, const unsigned char* address, const unsigned char* protocol,
                                    unsigned char* out);
    // The device instance id of the link's device, ":", the link's id.
    static void GetLinkWebID(CLink* link, unsigned char* out);
    static void ConstructLinkWebID(CLink* link, unsigned char* out);
};
