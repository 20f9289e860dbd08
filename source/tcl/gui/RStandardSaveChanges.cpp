#include "RStandardSaveChanges.h"

#include "SKSystemWindow.h"
#include "UPrintf.h"
#include "XQtAlert.h"

SInt16 RStandardSaveChanges::SaveChanges(const unsigned char* documentName, Boolean quitting) {
    if (!XQtAlert::CanShow()) return kCancel;
    Str255 message;
    message[0] = 0;
    // The quotes are Mac Roman's curly pair.
    UPrintf::Format(UPrintf::AppendToPString, message, "Save changes to the document \xD2%#s\xD3 before %s?",
                    documentName ? documentName : ""_p, quitting ? "quitting" : "closing");
    SInt16 button;
    {
        SKSystemWindow system;
        button = XQtAlert::Run(2, message, {"Save", "Don't Save", "Cancel"});
    }
    return button == 1 ? kSave : button == 2 ? kDiscard : kCancel;
}
