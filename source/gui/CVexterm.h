// The CAMar console terminal (Vexterm) has no form on this system: its
// controller finds no program (Connect is alert 1016 with its name) and
// is not offered, so the device command menu shows its row disabled.
#pragma once

#include "CAppController.h"

class CVexterm : public CAppController {
public:
    void IVexterm();
    static Boolean IsAvailable() { return FALSE; }
    // Opens the console of the service in a window of that title.
    void Connect(const unsigned char* service, const unsigned char* title);

protected:
    ~CVexterm() override = default;
};
