/*
 * Sets up a controller whose Connect ignores its arguments and reports a file-not-found launch
 * error.
 */
#include "CVexterm.h"

#include "XPlatform.h"

void CVexterm::IVexterm() { IAppController(FourCC("VxTm"), "Vexterm"_p); }

void CVexterm::Connect(const unsigned char*, const unsigned char*) { ReportLaunchError(kErrFileNotFound, FALSE); }
