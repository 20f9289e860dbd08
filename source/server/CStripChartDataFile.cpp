#include "CStripChartDataFile.h"

#include "CLink.h"
#include "UString.h"

void CStripChartDataFile::GetLinkChartFile(CLink* link, OSType code, XFile* file) {
    XAssertText(link && file, "link && file");
    Str255 name;
    UString::Printf(name, "L%lx-", link->GetUniqueID());
    // Codes come from map files and clients: a byte no file name can hold
    // ("/", NUL) becomes "%XX", and so does "%" to keep names apart.
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = static_cast<unsigned char>(code >> shift);
        if (c == '/' || c == 0 || c == '%') {
            Str255 escape;
            UString::Printf(escape, "%%%2.2X", UInt32(c));
            UString::ConcatPStrings(name, escape);
        } else {
            UString::ConcatPChar(name, c);
        }
    }
    file->SpecifyFile(XFile::kPreferencesDirectory, name);
}
