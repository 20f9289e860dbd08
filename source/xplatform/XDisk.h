// The volume (file system) an item lives on.
#pragma once

#include "XTypes.h"

class XFile;

class XDisk {
public:
    // Whether the file system that holds the item is mounted read-only;
    // false when that cannot be told (the item is missing).
    static Boolean IsReadOnly(const XFile* item);
};
