// New files and folders that appear whole or not at all.
//
// What a first start expands (the sample maps, the built-in probe files)
// must survive a full disk and a kill at any moment: a short file or a
// half-filled folder left under its real name is taken as complete by every
// later start, which then never expands it again. So each item is made
// under a temporary name beside its final one, flushed to disk, and only
// then given its name, in one rename that replaces nothing. A failure
// removes the temporary item and throws the error (a full disk is 28);
// the final name is then still free, so the next start simply tries again.
//
// Failures are reported on the system log with the item's path and the
// error's text, since on a full disk the program's own log files cannot
// take the line.
#pragma once

#include <functional>
#include <initializer_list>

#include "XFile.h"
#include "XFileHandle.h"
#include "XTypes.h"

class UWholeFile {
public:
    // The bytes as the new file `target`, with the permission bits `access`
    // (less the process's mask). An item already called so is never
    // replaced: that is -1421 (kErrFileExists), and it stays as it was.
    static void WriteNew(const XFile* target, const void* data, SInt32 length,
                         SInt32 access = XFileHandle::kDefaultAccess);

    // The new folder `folder`, filled by `fill` while it still has a name of
    // its own (the folder's name with "." before it and ".new" after it, so
    // folder listings skip it). What a killed start left under that name
    // is removed first. When `fill` throws, the partial folder goes and the
    // error is passed on. An item called `folder` that appeared meanwhile
    // is never replaced (-1421).
    static void MakeFilledFolder(const XFile* folder, const std::function<void(XFile* partial)>& fill);

    // Flushes the folder holding `item` to disk, so that a rename done in it
    // survives a crash.
    static void SyncFolderOf(const XFile* item);

    // Removes the item and, for a folder, everything in it; links are
    // removed, never followed. Nothing when there is no such item.
    static void RemoveTree(const XFile* item);

    // Removes what killed writes left in `folder` and in its subfolders
    // named `subfolders` (a subfolder that is a link stays unvisited): the
    // regular files whose names have the exact form of temporary names
    // (XFile::IsTemporaryFileName). Links, folders and every other name
    // stay. Only for folders no other program writes into now (the caller
    // holds the lock that makes it their one writer): another writer's
    // file being written has that form too. Each removal is named on the
    // debug log; failures are reported, never thrown.
    static void RemoveLeftoverTemporaries(const XFile* folder, std::initializer_list<const unsigned char*> subfolders);

    // "Could not <what> "<path>": <reason>" on the system log and the
    // debug log.
    static void Report(const char* what, const XFile* item, SInt32 err);
};
