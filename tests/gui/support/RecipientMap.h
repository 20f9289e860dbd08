// A map document in front (MapWithDevices) over the real notification
// layer: the event dispatcher, gDeviceList following the open maps and a
// real recipient list as gUserList, the map fixture's list back
// afterwards. Maps left open are closed unchanged.
#pragma once

#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CDeviceUserList.h"
#include "CInternetDispatcher.h"
#include "CNotifyUserList.h"
#include "CUser.h"
#include "support/MapWithDevices.h"

namespace guitest {

class RecipientMap : public MapWithDevices {
protected:
    void SetUp() override {
        MapWithDevices::SetUp();
        dispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        gInternetDispatcher = dispatcher;
        CDeviceList::MakeGlobal();
        users = New<CNotifyUserList>(&CNotifyUserList::INotifyUserList);
        gUserList = users;
    }
    // A test's own windows go first (CloseWindows), then the maps.
    void TearDown() override {
        CloseWindows();
        for (SInt32 n = app->GetNumDocuments(); n > 0; --n)
            if (auto* d = dynamic_cast<CTQDoc*>(app->NthDocument(n))) {
                d->SetChanged(FALSE);
                d->Close(FALSE);
            }
        CDeviceList::DisposeGlobal();
        gInternetDispatcher = nullptr;
        CObject::ForgetCObject(&dispatcher);
        gUserList = itsUsers;
        CObject::ForgetCObject(&users);
        MapWithDevices::TearDown();
    }
    virtual void CloseWindows() {}

    CUser* AddUser(const char* name) {
        CUser* user = users->NewUser(tqtest::MakeP(name).data());
        users->AddUser(user);
        return user;
    }
    CRouter* Device(int n) const { return devices[size_t(n)]->GetRouter(); }
    // The recipient's item on the device as "filter/interval/delay/count",
    // "-" for none.
    static std::string Subscription(CRouter* device, UInt32 userID) {
        CDeviceUserList* list = device->FindUserList();
        RUserFilter filter;
        if (!list || !list->GetUserFilter(userID, &filter)) return "-";
        return std::to_string(filter.itsEventFilter) + "/" + std::to_string(filter.itsRepeatInterval) + "/" +
               std::to_string(filter.itsDelay) + "/" + std::to_string(filter.itsRepeatCount);
    }

    CInternetDispatcher* dispatcher = nullptr;
    CNotifyUserList* users = nullptr;
};

}  // namespace guitest
