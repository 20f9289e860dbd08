/*
 * Calls the installers in one fixed run, so a program gets the device kinds and the server
 * subsystems from a single call. It passes no arguments and keeps no result; a further subsystem
 * needs its include and its call here.
 */
#include "UServerSubsystems.h"

#include "CIconDatabase.h"
#include "CMailServer.h"
#include "CMapStatusRouter.h"
#include "CModemPageServer.h"
#include "CNotifyUserList.h"
#include "CSNPPPageServer.h"
#include "CSoundDatabase.h"
#include "CTarnServer.h"
#include "CTelnetServer.h"
#include "CWebServer.h"
#include "UProbeTypeRegistrar.h"

void UServerSubsystems::Install() {
    UProbeTypeRegistrar::Install();
    CMapStatusRouter::InstallKind();
    CIconDatabase::InstallInServerCore();
    CNotifyUserList::InstallInServerCore();
    CMailServer::InstallInServerCore();
    CSNPPPageServer::InstallInServerCore();
    CModemPageServer::InstallInServerCore();
    CSoundDatabase::InstallInServerCore();
    CWebServer::InstallInServerCore();
    CTarnServer::InstallInServerCore();
    CTelnetServer::InstallInServerCore();
}
