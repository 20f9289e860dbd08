// The owners of the preferences dialog's settings over a settings folder
// of their own: the preference store, the colour table, the mail service,
// the name resolution list, and the network for the trap receiver (port
// 162 off), all made for the life of the object.
#pragma once

#include <string>

#include "CColorDefinitions.h"
#include "CMailServer.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkServices.h"
#include "CTrapDispatcher.h"
#include "XPrefsReader.h"
#include "support/SettingsFolder.h"

namespace guitest {

class PreferenceOwners {
public:
    PreferenceOwners() {
        settings.Prefs()->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        CNetworkServices::Initialize();
        CColorDefinitions::MakeGlobal();
        gMailServer = New<CMailServer>(&CMailServer::IMailServer);
        gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
    }
    ~PreferenceOwners() {
        CObject::ForgetCObject(&gNameResolverTasks);
        CObject::ForgetCObject(&gMailServer);
        CColorDefinitions::DisposeGlobal();
        CTrapDispatcher::Destroy();
        CNetworkServices::Destroy();
    }
    // A preference's stored bytes in hex ("" when none are stored).
    std::string Stored(SInt16 number) const {
        unsigned char bytes[4096];
        SInt32 length = sizeof(bytes);
        settings.Prefs()->GetPref(number, bytes, &length);
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (SInt32 i = 0; i < length; ++i) {
            hex.push_back(kDigits[bytes[i] >> 4]);
            hex.push_back(kDigits[bytes[i] & 15]);
        }
        return hex;
    }
    tqtest::SettingsFolder settings;
};

}  // namespace guitest
