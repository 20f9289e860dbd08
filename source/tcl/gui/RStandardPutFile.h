// Asks the user where to save a new file and under what name, suggesting
// a default name, through the window system's save dialog, run as a
// system window (polling pauses while it is up). The window system asks
// before an existing file is replaced. No creator or type is given: a
// document writes its own. A prompt (Mac Roman) becomes the dialog's
// title. A cancel answers false and leaves the file invalid.
#pragma once

#include "XFile.h"
#include "XTypes.h"

class RStandardPutFile {
public:
    RStandardPutFile();
    // Mac Roman; empty suggests nothing.
    void SetDefaultName(const unsigned char* name);
    // NULL or empty: the window system's own title.
    void SetPrompt(const unsigned char* prompt);
    Boolean ChooseFileName(XFile* file);

private:
    Str255 itsDefaultName;
    Str255 itsPrompt;
};
