/*
 * Reads the mount flags statvfs reports for the item's full path.
 */
#include "XDisk.h"

#include <sys/statvfs.h>

#include "XFile.h"
#include "XString.h"

Boolean XDisk::IsReadOnly(const XFile* item) {
    XString path(256);
    item->GetFullPath(&path);
    struct statvfs info;
    // An invalid reference's empty path fails here too.
    if (statvfs(path.GetCStr(), &info) != 0) return FALSE;
    return (info.f_flag & ST_RDONLY) != 0;
}
