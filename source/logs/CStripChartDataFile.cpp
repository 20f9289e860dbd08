/*
 * Turns a statistic code and its owner into the path of a data file, making the folders above it
 * on the way. Each chart file lookup checks the code first, then works downwards from the settings
 * folder to the map's or machine's folder, and names the file last. Nothing is remembered between
 * calls, so every lookup goes through the folder checks again. The data file itself is neither
 * created nor opened here.
 */
#include "CStripChartDataFile.h"

#include "CInternet.h"
#include "CLink.h"
#include "CRouter.h"
#include "CTQPrefs.h"
#include "USharedAccess.h"
#include "UString.h"
#include "XPlatform.h"

namespace {

constexpr const unsigned char* kChartDataFolderName = "Chart Data"_p;
// Cannot clash with a map's folder, whose name is "g" and hex digits only.
constexpr const unsigned char* kMachineFolderName = "runtime.stats"_p;

// Makes the folder when missing, with its final access; a link or
// anything else in its place is refused.
Boolean EnsureFolder(XFile* folder) {
    // A throw, a nonzero result and a non-folder all end at the one debug line below, so callers
    // need not log again.
    try {
        if (USharedAccess::MakeFolder(folder, USharedAccess::FolderMode()) == 0 && folder->IsDirectory()) return TRUE;
    } catch (...) {
    }
    XString path(256);
    folder->GetFullPath(&path);
    gDebug->Printf("CStripChartDataFile: no chart data folder %s.\r", path.GetCStr());
    return FALSE;
}

// prefix, then the code's characters, in folder.
Boolean RefuseCode(OSType code) {
    // TRUE means refused, the reverse of IsFileNameCode, so callers stop on it.
    if (CStripChartDataFile::IsFileNameCode(code)) return FALSE;
    gDebug->Printf("CStripChartDataFile: the statistic code 0x%8.8lX names no file.\r", code);
    return TRUE;
}

void NameFile(const XFile* folder, const unsigned char* prefix, OSType code, XFile* file) {
    Str255 name;
    UString::CopyPString(prefix, name);
    // The most significant byte goes first: after the prefix "R1f-", code 0x41424344 gives
    // "R1f-ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) UString::ConcatPChar(name, static_cast<unsigned char>(code >> shift));
    file->SpecifyFile(folder, name);
}

// A device's or link's file, in its map's folder: prefix format with its
// unique ID, then the code.
template <class T>
Boolean MapObjectFile(T* object, const char* format, OSType code, XFile* file) {
    XFile folder;
    // The order matters: a refused code returns before any folder is made.
    if (RefuseCode(code) || !CStripChartDataFile::GetDocumentDataFolder(object->GetInternet(), &folder)) return FALSE;
    Str255 prefix;
    UString::Printf(prefix, format, object->GetUniqueID());
    NameFile(&folder, prefix, code, file);
    return TRUE;
}

}  // namespace

Boolean CStripChartDataFile::IsFileNameCode(OSType code) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>(code >> shift);
        // A space (0x20) passes; DEL (0x7F) and bytes with the high bit set do not.
        if (c < 0x20 || c > 0x7E || c == '/' || c == '.') return FALSE;
    }
    return TRUE;
}

Boolean CStripChartDataFile::GetChartDataFolder(XFile* folder) {
    XAssert(folder);
    try {
        if (gPrefs) {
            gPrefs->GetPrefFolderItem(kChartDataFolderName, folder);
            return EnsureFolder(folder);
        }
    } catch (...) {
    }
    // Reached without gPrefs or after a throw; when EnsureFolder answers false it has logged its
    // own line and returned above.
    gDebug->Printf("CStripChartDataFile: no settings folder for chart data.\r");
    return FALSE;
}

Boolean CStripChartDataFile::GetDocumentDataFolder(CInternet* map, XFile* folder) {
    XAssert(folder);
    // A map on the clipboard has no document and no graph ID.
    if (!map || !map->GetDocument().Exists() || !map->GetDocument().GetMainGraph()) {
        gDebug->Printf("CStripChartDataFile: a map without a document keeps no chart data.\r");
        return FALSE;
    }
    XFile charts;
    if (!GetChartDataFolder(&charts)) return FALSE;
    Str255 name;
    // The ID is written in hex: 255 gives "gff".
    UString::Printf(name, "g%lx", map->GetDocument().GetUniqueGraphID());
    folder->SpecifyFile(&charts, name);
    return EnsureFolder(folder);
}

Boolean CStripChartDataFile::GetRouterChartFile(CRouter* device, OSType code, XFile* file) {
    XAssertText(device && file, "device && file");
    return MapObjectFile(device, "R%lx-", code, file);
}

Boolean CStripChartDataFile::GetLinkChartFile(CLink* link, OSType code, XFile* file) {
    XAssertText(link && file, "link && file");
    return MapObjectFile(link, "L%lx-", code, file);
}

Boolean CStripChartDataFile::GetMachineChartFile(OSType code, XFile* file) {
    XAssert(file);
    XFile charts, folder;
    if (RefuseCode(code) || !GetChartDataFolder(&charts)) return FALSE;
    folder.SpecifyFile(&charts, kMachineFolderName);
    if (!EnsureFolder(&folder)) return FALSE;
    NameFile(&folder, ""_p, code, file);
    return TRUE;
}
