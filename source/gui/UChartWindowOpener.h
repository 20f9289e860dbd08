// Opening a strip chart window of one data set, owned by a map's
// document: what an anchor of a device's or link's status window asks
// for. The chart windows of the GUI are not in this program yet: until
// they are, no opener is installed and Open shows nothing (it answers
// FALSE). Tests install a recorder.
#pragma once

#include "XTypes.h"

class CDirectorOwner;
class CStripChartData;

class UChartWindowOpener {
public:
    using Opener = void (*)(CDirectorOwner* owner, CStripChartData* data);

    // Installs the opener (NULL: none) and returns the one it replaces.
    static Opener SetOpener(Opener opener);
    // A new chart window of the data set, shown; FALSE when none opens.
    static Boolean Open(CDirectorOwner* owner, CStripChartData* data);
};
