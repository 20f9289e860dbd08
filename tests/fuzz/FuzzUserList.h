// The notification recipients of the map fuzz targets: recipients 1 to 5,
// named "1" to "5".
#pragma once

#include "CUserList.h"

namespace tqfuzz {

class FuzzUserList : public CUserList {
public:
    UInt32 FindUserID(const unsigned char*) override { return 0; }
    Boolean GetUserName(UInt32 id, unsigned char* out) override {
        out[0] = 0;
        if (id < 1 || id > 5) return FALSE;
        out[0] = 1;
        out[1] = static_cast<unsigned char>('0' + id);
        return TRUE;
    }

protected:
    ~FuzzUserList() override = default;
};

}  // namespace tqfuzz
