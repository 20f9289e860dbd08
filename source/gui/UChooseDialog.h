// How the small modal dialogs of the map's objects run from their static
// entries: the director is made from its dialog template with the
// application as owner, asked through `talk` (which loads the items, runs
// the dialog and reads the answer back) and disposed on every way out,
// also when `talk` throws. The answer is talk's.
#pragma once

#include "CApplication.h"
#include "CGenericDLOGDirector.h"
#include "XGeometry.h"
#include "XPlatform.h"
#include "XTypes.h"

class CWindow;

class UChooseDialog {
public:
    // Installs this program's dialogs where the map's commands
    // (UMapDialogs) and the problem list (CNetProblemTable) ask for them.
    static void InstallMapDialogs();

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

    // A resizable dialog's window no smaller than its least size, with the
    // content rectangle it had when it last closed (none while that is
    // empty).
    static void PlaceResizableWindow(CWindow* window, const Rect& preferred, SInt16 minWidth, SInt16 minHeight);

    // A text field of a class the item list cannot name, made inside the
    // item's frame (a user item) with a 2-pixel inset, in the dialog's
    // edit font; it answers for the item from then on.
    template <class Field>
    static Field* MakeFieldInFrame(CGenericDLOGDirector* director, CPane* frame, SInt16 item) {
        XAssertText(frame, "frame");
        LongRect interior;
        frame->GetInterior(&interior);
        Field* field = New<Field>([&](Field* f) {
            f->IDialogText(frame, director, SInt16(interior.right - interior.left - 4),
                           SInt16(interior.bottom - interior.top - 4), 2, 2, sizingElastic, sizingElastic, -1);
        });
        SInt16 statFont = 0, statSize = 0, editFont = 0, editSize = 0;
        director->GetTextParams(&statFont, &statSize, &editFont, &editSize);
        field->SetFontNumber(editFont);
        if (editSize > 0) field->SetFontSize(editSize);
        frame->SetID(0);
        field->SetID(item);
        return field;
    }
};
