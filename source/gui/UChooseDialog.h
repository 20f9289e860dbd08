// How the small modal dialogs of the map's objects run from their static
// entries: the director is made from its dialog template with the
// application as owner, asked through `talk` (which loads the items, runs
// the dialog and reads the answer back) and disposed on every way out,
// also when `talk` throws. The answer is talk's.
#pragma once

#include "CApplication.h"
#include "XTypes.h"

class UChooseDialog {
public:
    template <class Director, class Talk>
    static Boolean Run(SInt16 dlogID, Talk talk) {
        Director* director =
            New<Director>(&Director::IDLOGDirector, dlogID, static_cast<CDirectorOwner*>(gApplication));
        Boolean confirmed = FALSE;
        try {
            confirmed = talk(director);
        } catch (...) {
            director->Dispose();
            throw;
        }
        director->Dispose();
        return confirmed;
    }
};
