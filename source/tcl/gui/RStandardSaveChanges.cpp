/*
 * Builds a three-button alert in one method and maps the button pressed to an answer.
 */
#include "RStandardSaveChanges.h"

#include <cstring>

#include "SKSystemWindow.h"
#include "UPrintf.h"
#include "UStandardAlert.h"

SInt16 RStandardSaveChanges::SaveChanges(const unsigned char* documentName, Boolean quitting) {
    UStandardAlert::AlertText text;
    // Format appends to message, so its length byte must start at 0.
    memset(&text, 0, sizeof text);
    // The quotes are Mac Roman's curly pair.
    UPrintf::Format(UPrintf::AppendToPString, text.message, "Save changes to the document \xD2%#s\xD3 before %s?",
                    documentName ? documentName : ""_p, quitting ? "quitting" : "closing");
    static const unsigned char* const kTitles[3] = {"Save"_p, "Don't Save"_p, "Cancel"_p};
    // Copies the length byte too: 5 bytes for "Save".
    for (int i = 0; i < 3; ++i) memcpy(text.titles[i], kTitles[i], size_t(kTitles[i][0]) + 1);
    text.defaultButton = 1;
    text.cancelButton = 3;
    SInt16 button;
    {
        SKSystemWindow system;
        button = UStandardAlert::RunAlertWindow(2, text);
    }
    // Any button other than 1 or 2 counts as a cancel.
    return button == 1 ? kSave : button == 2 ? kDiscard : kCancel;
}
