#include "SKNetworkID.h"

CNetworkID* SKNetworkID::sSavedNetid = nullptr;
Boolean SKNetworkID::sSavedNetidUsed = FALSE;

namespace {

// A bare identifier: its fields are set by whoever uses the keeper.
CNetworkID* NewBlankNetworkID() {
    return New<CNetworkID>([](CNetworkID*) {});
}

}  // namespace

SKNetworkID::SKNetworkID() {
    if (sSavedNetidUsed) {
        itsNetid = NewBlankNetworkID();
        return;
    }
    if (sSavedNetid == nullptr) sSavedNetid = NewBlankNetworkID();
    sSavedNetidUsed = TRUE;
    itsNetid = sSavedNetid;
}

SKNetworkID::~SKNetworkID() {
    if (itsNetid == sSavedNetid) {
        sSavedNetidUsed = FALSE;
        return;
    }
    try {
        CObject::ForgetCObject(&itsNetid);
    } catch (...) {
        // A destructor must not throw; the failure is already reported.
        XCatchLog();
    }
}
