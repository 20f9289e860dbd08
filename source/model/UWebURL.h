// The text of the web server's URLs, as far as it needs nothing but text:
// the picture names of the device status levels, percent escaping, and the
// split of a request path into its parts. The web server's dispatcher
// (CWebDispatcher, which answers paths from the web folders and the open
// maps) builds on these; the map objects' pages use them directly.
//
// Paths are length-prefixed strings of at most 255 bytes, of three shapes:
//   global   "/~" folder "/" name               a file of a built-in folder
//   per-map  "/" map "/" class "/" instance "/" method
//   root     "/" name                           a top-level file
// Parts are split at "/" with UString::GetToken (an empty part between two
// slashes is a part); a global path is split from its third byte, a
// per-map path from its second. A path that begins with "/~" is never
// per-map. The parsers leave the parts escaped, and answer false (their
// outputs empty, but for the parts already found) for other shapes.
#pragma once

#include <string>
#include <string_view>

#include "XTypes.h"

class UWebURL {
public:
    // The picture of a device status level (1 unknown ... 8 down): 1
    // "!status_unknown.gif", 2 "!status_okay.gif", 3
    // "!status_warning_ack.gif", 4 "!status_warning.gif", 5
    // "!status_alarm_ack.gif", 6 "!status_alarm.gif", 7
    // "!status_down_ack.gif", 8 "!status_down.gif"; empty for any other.
    static void LookupStatusGifName(SInt16 level, unsigned char* out);

    // In place: "%" and two hexadecimal digits (either case) become the
    // byte they name, except "%00", which stays; any other "%" stays. "+"
    // is left alone.
    static void UnescapeStr(std::string* text);
    static void UnescapeStr(unsigned char* text);
    // Every byte below 32 or above 126 and every byte of the escape set
    // (blank < > # % { } | \ ^ ~ [ ] ; / ? : @ = & " ' ` CR tab LF NUL)
    // becomes "%" and two upper-case hexadecimal digits. The result is cut
    // before an escape that would not fit in 255 bytes.
    static void EscapeStr(const unsigned char* in, unsigned char* out);
    // The same, but bytes above 126 are copied.
    static void EscapeAsciiStr(const unsigned char* in, unsigned char* out);
    // For a URL that leaves the server whole (a "Location:" header, a
    // page's own address): only the bytes that may not stand in a URL as
    // they are (control bytes, blank, DEL, bytes above "~", and
    // " < > \ ^ ` { | } #) become "%" and two upper-case hexadecimal
    // digits; "%" and the separators stay, so a path that is escaped
    // already comes out as it went in. Cut as EscapeStr cuts.
    static void EscapeURL(const unsigned char* in, unsigned char* out);
    // The same, whole, however long.
    static std::string EscapeURL(std::string_view in);
    // n bytes escaped as EscapeStr escapes them, written at to without any
    // cut (the caller has room for 3 n bytes); returns the end.
    static unsigned char* EscapeInto(const unsigned char* in, SInt32 n, unsigned char* to);

    // "/~" (exact case) and exactly two parts from the third byte.
    static Boolean ParseWebArgumentGlobal(const unsigned char* argument, unsigned char* folder, unsigned char* name);
    // "/", not "/~", and exactly four parts.
    static Boolean ParseWebArgumentPerMap(const unsigned char* argument, unsigned char* map, unsigned char* className,
                                          unsigned char* instance, unsigned char* method);
    // "/", not "/~", and at least one part: the first.
    static Boolean ParseWebArgumentDocName(const unsigned char* argument, unsigned char* map);
    static Boolean GetEscapedDocName(const unsigned char* argument, unsigned char* out);
    static Boolean GetEscapedClassName(const unsigned char* argument, unsigned char* out);
    static Boolean GetEscapedInstanceName(const unsigned char* argument, unsigned char* out);
    static Boolean GetEscapedMethodName(const unsigned char* argument, unsigned char* out);
    // A per-map path without its method: "/map/class/instance".
    static Boolean GetInstancePath(const unsigned char* argument, unsigned char* out);
    // The path begins, in any case, with "/~guest/" or "/~image/".
    static Boolean IsPublicResource(const unsigned char* argument);
};
