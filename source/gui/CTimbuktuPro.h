// The remote-control application (Timbuktu Pro) has no form on this
// system: its controller finds no program (each session is alert 1016
// with its name) and is not offered, so the device command menu shows its
// row disabled.
#pragma once

#include "CAppController.h"

class CTimbuktuPro : public CAppController {
public:
    void ITimbuktuPro();
    static Boolean IsAvailable() { return FALSE; }
    void MakeControlSessionInternet(const unsigned char* address);
    void MakeControlSessionAppleTalk(const unsigned char* nbpName);

protected:
    ~CTimbuktuPro() override = default;
};
