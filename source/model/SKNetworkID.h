// A scratch network identifier for one scope. The outermost keeper of the
// moment gets the one saved identifier that lives as long as the process
// (no allocation on the common path); a keeper made while it is handed out
// allocates its own and disposes it at the end of its scope, also when an
// exception leaves it. The identifier's value is whatever the last user
// left until this user sets it (ParseNetworkID, SetNetworkIP ...).
//
//     SKNetworkID netid;
//     if (netid->ParseNetworkID(text)) ...
//
// Main thread only.
#pragma once

#include "CNetworkID.h"

class SKNetworkID {
public:
    SKNetworkID();
    ~SKNetworkID();
    SKNetworkID(const SKNetworkID&) = delete;
    SKNetworkID& operator=(const SKNetworkID&) = delete;

    CNetworkID* Get() const { return itsNetid; }
    CNetworkID* operator->() const { return itsNetid; }
    operator CNetworkID*() const { return itsNetid; }

private:
    CNetworkID* itsNetid;

    static CNetworkID* sSavedNetid;
    static Boolean sSavedNetidUsed;
};
