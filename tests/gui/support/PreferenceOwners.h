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
#include "TestSupport.h"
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
    // A preference's stored bytes ("" when none are stored).
    std::string StoredBytes(SInt16 number) const {
        char bytes[4096];
        SInt32 length = sizeof(bytes);
        settings.Prefs()->GetPref(number, bytes, &length);
        return std::string(bytes, size_t(length));
    }
    // The same in hex.
    std::string Stored(SInt16 number) const { return tqtest::Hex(StoredBytes(number)); }
    tqtest::SettingsFolder settings;
};

}  // namespace guitest
