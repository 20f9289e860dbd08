// The daemon's notification recipients as the maps see them (gUserList),
// until the daemon's own recipients list, with its settings file and its
// delivery, comes: a list with no recipients. Every map needs one, so the
// daemon's server core makes it (installed with InstallInServerCore, as
// the kUserList subsystem) and disposes it with the rest of the core.
#pragma once

#include "CUserList.h"

class CDaemonUserList : public CUserList {
public:
    void IDaemonUserList() { IUserList(); }
    UInt32 FindUserID(const unsigned char*) override { return 0; }
    Boolean GetUserName(UInt32, unsigned char* out) override {
        out[0] = 0;
        return FALSE;
    }

    static void InstallInServerCore();

protected:
    ~CDaemonUserList() override = default;
};
