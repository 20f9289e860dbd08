// The application class the program's own builds on. For now it adds only
// Poll, the work a CGenericChore runs on every idle turn (the program's
// server core polls from it); the generic application's commands come
// later.
#pragma once

#include "CApplication.h"

class CGenericApp : public CApplication {
public:
    virtual void Poll() {}

protected:
    ~CGenericApp() override = default;
};
