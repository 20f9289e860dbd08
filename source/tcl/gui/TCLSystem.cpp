// What only the GUI asks of the system.
#include "TCLSystem.h"

#include <cstring>

#include "XBundle.h"
#include "XKeyTable.h"
#include "XPlatform.h"
#include "XQtEventSource.h"
#include "XQtPort.h"

const TCLSystemInfo* TCLSystem::Initialize(OSType creator) {
    // The first call decides: a later one gets the same record, and its creator is ignored.
    if (cInfo) return cInfo;
    cSignature = creator;
    // Without resources of its own the program has a null cResFile.
    cResFile = XBundle::ProgramHasResources() ? XBundle::ApplicationResFile() : nullptr;
    auto* info = new TCLSystemInfo{};
    info->systemVersion = GetSystemVersion();
    // Stays 0 until SetNetworkVersion is called, which can only be after this method has made the
    // record.
    info->networkVersion = 0;
    info->carbonVersion = XQtEventSource::GetToolkitVersion();
    info->sciValue = 1;
    info->hasColorQuickDraw = TRUE;
    info->hasDragManager = TRUE;
    info->hasAppearance = TRUE;
    info->hasAppearanceNoCompat = TRUE;
    info->hasWindowManager = TRUE;
    info->hasMenuManager = TRUE;
    info->hasControlManager = TRUE;
    XGetApplicationVersionStr(info->applicationVersion);
    XAssertText(info->systemVersion >= 0x0700, "systemVersion >= 0x0700");
    // Set last, so that whoever finds cInfo set finds every field above filled in.
    cInfo = info;
    return cInfo;
}

const TCLSystemInfo* TCLSystem::GetInfo() {
    // Initialize has to come first; the methods below that go through GetInfo share this
    // condition.
    XAssertText(cInfo, "cInfo");
    return cInfo;
}

void TCLSystem::SetNetworkVersion(UInt32 version) {
    XAssertText(cInfo, "cInfo");
    cInfo->networkVersion = version;
}

void TCLSystem::GetApplicationVersionStr(unsigned char* text) {
    const unsigned char* version = GetInfo()->applicationVersion;
    // The length byte goes along with the characters: a version of 5 characters copies 6 bytes.
    // The caller's buffer must have room for that, 256 bytes at the longest a length byte can
    // tell.
    memcpy(text, version, size_t(version[0]) + 1);
}

void TCLSystem::GetCarbonVersionStr(unsigned char* text) { GestaltVersionToString(GetInfo()->carbonVersion, text); }

void TCLSystem::GetNetworkVersionStr(unsigned char* text) {
    GestaltVersionToString(GetInfo()->networkVersion, text);
}

// The platform has no application menu of its own: the program's menus
// keep Quit and Preferences.
Boolean TCLSystem::HasApplicationMenu() { return FALSE; }

Boolean TCLKeyIsDown(SInt16 keyCode) { return XKeyIsDown(keyCode); }

void TCLSetSystemFont(SInt16 family, SInt16 size) {
    SInt16 oldFamily, oldSize;
    XQtPort::GetSystemFont(&oldFamily, &oldSize);
    // Setting the font it already has is skipped; a change of either family or size passes both
    // on.
    if (family != oldFamily || size != oldSize) XQtPort::SetSystemFont(family, size);
}

void TCLGetSystemFont(SInt16* family, SInt16* size) { XQtPort::GetSystemFont(family, size); }

void TCLSetHiliteMode() {}
