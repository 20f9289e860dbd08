// Where chart data sets keep their points: the folder "Chart Data" beside
// the preferences file, in it one folder per map named by the map's graph
// ID ("g%lx") for device and link series, and "runtime.stats" for the
// machine's. Device files are "R%lx-" with the device's unique ID and the
// statistic code's four characters, link files "L%lx-" likewise, machine
// files the code alone.
//
// Folders are made when missing and data files created with the access
// of what the daemon writes (USharedAccess: 0770 and 0660 with a
// configured group, 0700 and 0600 without); a link or anything but a plain
// file or folder where one belongs is refused and logged, never followed.
// Statistic codes come from map files, probe files and clients: a code
// holding "/", NUL, "." or a byte outside printable ASCII names no file.
// Every lookup that cannot be had (no preferences, a folder that cannot be
// made, a map without a document, a refused code) answers false with one
// debug line; the caller then makes no data set.
#pragma once

#include "XFile.h"
#include "XTypes.h"

class CInternet;
class CLink;
class CRouter;

class CStripChartDataFile {
public:
    static Boolean GetChartDataFolder(XFile* folder);
    static Boolean GetDocumentDataFolder(CInternet* map, XFile* folder);
    static Boolean GetRouterChartFile(CRouter* device, OSType code, XFile* file);
    static Boolean GetLinkChartFile(CLink* link, OSType code, XFile* file);
    static Boolean GetMachineChartFile(OSType code, XFile* file);

    // Whether the code's four bytes may stand in a file name.
    static Boolean IsFileNameCode(OSType code);
};
