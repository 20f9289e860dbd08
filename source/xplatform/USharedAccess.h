// The access of what the daemon writes: one rule for every folder and file
// it makes under its settings folder and run folder.
//
// With a configured group (the configuration's Group) they are shared with
// that group alone: folders rwxrwx--- (0770), files rw-rw---- (0660). Without
// one they are the daemon user's alone: 0700 and 0600. Maps, preferences,
// logs and chart data hold SNMP communities, users and the network's
// picture, so nothing is ever open to other local users. What the group
// only reads (the web folder, probe files) gets the group's read bits only.
//
// Everything here acts on descriptors: a folder is made with its final mode
// and then given its group through a descriptor opened without following a
// link, so an item swapped in by someone who can write the parent is
// refused, never changed. Outside the daemon (no gConfigReader) there is no
// group: the private forms apply.
#pragma once

#include <sys/types.h>

#include "XTypes.h"

class XFile;

class USharedAccess {
public:
    // The configured group's id; false when none is configured or known.
    static Boolean GetGroup(gid_t* group);

    static SInt32 FileMode();          // 0660 or 0600
    static SInt32 FolderMode();        // 0770 or 0700
    static SInt32 ReadableFileMode();  // 0640 or 0600
    static SInt32 ReadableFolderMode();  // 0750 or 0700

    // Gives the file or folder open as `fd` the configured group (when one
    // is configured and differs) and then exactly `mode`; where the process
    // may not give it that group, the group bits are left out rather than
    // granted to the group it has. 0 or an error number.
    static SInt32 Apply(int fd, SInt32 mode);

    // Makes the folder with `mode` and the configured group; one that
    // already exists as a folder (not a link to one) is left as it is.
    // 0, or the system's error: ENOTDIR for a link or anything else that
    // stands where the folder belongs (logged on the system log and the
    // debug output). Never throws, so a caller that asks again at every
    // turn writes one line, not a stack walk.
    static SInt32 MakeFolder(const XFile* folder, SInt32 mode);

    // The line every refusal of a planted item writes, to the system log
    // and the debug output: "<what> <path>: <why>; left untouched."
    static void ReportRefused(const char* what, const char* path, const char* why);
};
