// The preference elements of the remote settings editor: property names
// "pref." group "." path, read one value at a time and written as key and
// value pairs. The values belong to their owners (default community, trap
// listeners, DNS servers, mail server, icon defaults, the server's name);
// this file only names them, reads them and hands new values over.
//
// Names: components compare without regard to case. "*" at any level
// selects every value below it, in table order (snmp, dns, email, device,
// network, info); a group "*" with a path applies that path to every
// group. A path the table does not name selects nothing.
//
// Reading gives one element a value, <pref key="pref.x.y">value</pref>,
// the key quoted with apostrophes for the info group. Every value is
// escaped for XML (community strings and mail addresses may hold "<").
// Collect returns false when nothing was selected.
//
// Writing: SetOne answers nothing when it succeeds; a key the table does
// not list answers 300 "Preference not defined.", the second trap port
// that cannot be opened 202 "Could not set SNMP AltTrapListen on port N.";
// either returns false and the caller stops the list. Values are never
// logged: mail server texts may carry a password, and the preferences
// file (private to the daemon's group) is the only place they are kept.
//
// Info values on Linux: the system's name and release from uname(2), the
// secondary name and version empty, the network version the networking
// layer's own text, the address and netmask of the first IPv4 interface
// that is not loopback, and the AppleTalk entries "Error N" with the
// error of the stand-in that has no AppleTalk. The program's uptime counts
// from the process's start.
#pragma once

#include <string>

#include "XTypes.h"

class CTarnConnection;
class CTarnEvent;

class UTarnPreferences {
public:
    // name is the whole property name ("pref." first). Appends the selected
    // elements to out; false when nothing was selected. The credits text
    // missing throws -192.
    static Boolean Collect(const unsigned char* name, std::string* out);
    // One pair of a written list; see above.
    static Boolean SetOne(CTarnEvent* event, const unsigned char* key, const unsigned char* value);
    // After a written list, also after one that stopped: the mail and
    // name-resolution settings stored, the preferences written to disk.
    static void SaveAll();

    // Shapes of new icons: "rect", "oval", "wire", "cloud", "text",
    // "icon,NAME"; an unknown word or icon gives -1.
    static void ConvertShapeToString(SInt16 shape, unsigned char* text);
    static SInt16 ConvertStringToShape(const unsigned char* text);

    // The server's name: preference 2500, or the machine's name when that
    // is blank (not escaped).
    static std::string GetServerName();

    // The name-resolution minimum interval's preference.
    enum : SInt16 { kPrefMinInterval = 1024 };
};
