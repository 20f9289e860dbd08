/*
 * Gives the base controller its code and name, and answers either kind of session request with a
 * file-not-found launch error.
 */
#include "CTimbuktuPro.h"

#include "XPlatform.h"

void CTimbuktuPro::ITimbuktuPro() { IAppController(FourCC("T$2a"), "Timbuktu Pro"_p); }

void CTimbuktuPro::MakeControlSessionInternet(const unsigned char*) { ReportLaunchError(kErrFileNotFound, FALSE); }

void CTimbuktuPro::MakeControlSessionAppleTalk(const unsigned char*) { ReportLaunchError(kErrFileNotFound, FALSE); }
