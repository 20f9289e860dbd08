/*
 * Keeps a default name and a prompt as Pascal strings and, in ChooseFileName, converts both to
 * UTF-8 for the save dialog, then points the caller's file at the chosen path.
 */
#include "RStandardPutFile.h"

#include <string>

#include "RCursor.h"
#include "SKSystemWindow.h"
#include "UString.h"
#include "XQtFileDialog.h"

RStandardPutFile::RStandardPutFile() {
    // A zero length byte is enough to make a Pascal string empty.
    itsDefaultName[0] = 0;
    itsPrompt[0] = 0;
}

void RStandardPutFile::SetPrompt(const unsigned char* prompt) {
    if (prompt)
        UString::CopyPString(prompt, itsPrompt);
    else
        itsPrompt[0] = 0;
}

void RStandardPutFile::SetDefaultName(const unsigned char* name) {
    if (name)
        UString::CopyPString(name, itsDefaultName);
    else
        itsDefaultName[0] = 0;
}

Boolean RStandardPutFile::ChooseFileName(XFile* file) {
    RCursor::SetWatchCursor();
    file->SetInvalid();
    char name[UString::kMaxUTF8OfPString + 1];
    // The returned byte count is where the terminator goes; the array's extra byte leaves room for
    // it.
    name[UString::MacRomanToUTF8(itsDefaultName, name)] = 0;
    char prompt[UString::kMaxUTF8OfPString + 1];
    prompt[UString::MacRomanToUTF8(itsPrompt, prompt)] = 0;
    std::string path;
    Boolean chosen;
    {
        SKSystemWindow system;
        chosen = XQtFileDialog::ChooseNew(name, &path, prompt);
    }
    if (!chosen) return FALSE;
    file->SpecifyFile(path.c_str());
    return TRUE;
}
