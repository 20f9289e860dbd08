// The template values of the web pages: every HTML, XML and text page the
// web server sends is filled through cWebFillTable while it is copied to
// the reply. Static functions and the module state of one fill.
//
// Escaping: template text is written raw; each plug-in runs with the reply
// stream's raw mode off, so whatever it writes as plain text is escaped as
// HTML. Plug-ins that write markup write their own tags unescaped and
// every text they insert (names, addresses, probe texts, the request's
// path, query and user) escaped: no byte that came from a request, a map
// or a device reaches a page as markup. Links between pages are built with
// percent-escaped parts, so they carry no quote either.
//
// The tables of devices and links walk gDeviceList, the devices of every
// open map (only the request's map when the path names one,
// SetFilterInternet); the status line's figures are the list's GetStats.
// A map or chart whose name is empty or starts with "(" and ends with ")"
// (blanks aside) is hidden from the lists; a map is listed only to a
// reader: anyone on an admin page, else a user its web list permits.
//
// "include" answers another path into the same reply, at most 8 deep, and
// only when the connection may read that path (its own level unchanged);
// otherwise "[Not found: path]" stands in its place.
#pragma once

#include <string>

#include "FormFill.h"
#include "XTypes.h"

class CLink;
class CRouter;
class CStream;
class CWebReplyStream;
class RTQDoc;

class CWebPlugins {
public:
    static const FormFillEntry cWebFillTable[];
    static const SInt32 cWebFillCount;

    struct RefreshInterval {
        const char* name;
        SInt32 seconds;
    };
    static const RefreshInterval cRefreshMetaIntervals[10];
    enum { kDefaultNameFieldWidth = 20, kMaxIncludeDepth = 8 };

    // Resets the name field width to 20, then fills the text into the
    // stream; with html, raw mode is off for every plug-in and on around
    // them.
    static void PluginFormFill(const char* text, SInt32 length, CWebReplyStream* stream, Boolean html);
    // The placeholders of a short string into another (no raw switching).
    static void PluginArgFormFill(const unsigned char* text, unsigned char* out, CWebReplyStream* stream);

    static void SetFilterInternet(const unsigned char* mapName);
    // On an administrators' page every map; else whether the client may
    // read the map's page (CWebConnection::MayRead), by its credentials or
    // as a guest by address.
    static Boolean ClientHasReadAccess(CWebReplyStream* stream, const RTQDoc& doc);
    static Boolean IsTitleHidden(const unsigned char* name);
    static Boolean IsTitleHidden(const std::string& name);
    // The seconds of the row named (any case); 0 for none.
    static SInt32 LookupRefreshInterval(const unsigned char* name);
    // The seconds named by the request's REFRESH parameter; 0 without.
    static SInt32 GetMetaTagRefreshInterval(CWebReplyStream* stream);
    // The query with the first "endtime=<oldEnd>" (any case) replaced by
    // "endtime=<newEnd>", or the pair appended ("&" after a non-empty
    // query).
    static std::string ReplaceEndTime(const std::string& query, UInt32 oldEnd, UInt32 newEnd);

    static SInt16 GetDeviceNameFieldWidth() { return cDeviceNameFieldWidth; }

    // The table writers of the status plug-ins, into out (the reply or a
    // string being filled).
    static void StatHeader(CStream* out, CWebReplyStream* stream);
    static void NodeStatusLine(CRouter* device, CStream* out, CWebReplyStream* stream);
    static void LinkStatusLine(CLink* link, CStream* out, CWebReplyStream* stream);

private:
    static SInt16 cDeviceNameFieldWidth;
    static Str255 cFilterInternet;
    static Boolean cFilterOn;
    static Boolean cFilterErrors;
    static SInt32 cShowErrs;
    static SInt32 cShowUtil;
    static SInt32 cIncludeDepth;

    friend struct WebPluginAccess;
};
