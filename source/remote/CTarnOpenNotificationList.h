// The notification recipients as remote clients see them: the sound-set
// list (the recipients notified by sound) and the read-only notification
// list (every recipient: id, name, method, active; no addresses or trap
// communities). Each is one object shared by the connections that open
// it; it answers the opening command with the whole list and passes every
// addition, removal and change of a recipient on as updates: sound sets as
// KU_addsoundset, KU_removesoundset, KU_soundsetchange with ids "s%x",
// recipients as KU_addnotification, KU_removenotification,
// KU_notificationchange with decimal ids. Both follow gUserList (a
// CNotifyUserList).
#pragma once

#include "CTarnListener.h"

class CUser;

class CTarnOpenSoundSetList : public CTarnListener {
public:
    void ITarnOpenSoundSetList();
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;
    void WriteSoundSetList(CTarnConnection* connection);

protected:
    ~CTarnOpenSoundSetList() override = default;
};

class CTarnOpenNotificationList : public CTarnListener {
public:
    void ITarnOpenNotificationList();
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;
    void WriteNotificationList(CTarnConnection* connection);

protected:
    ~CTarnOpenNotificationList() override = default;
};
