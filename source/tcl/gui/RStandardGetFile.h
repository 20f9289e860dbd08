// Asks the user for one existing file or several, through the window
// system's open dialog, run as a system window (SKSystemWindow: polling
// pauses while it is up).
//
// The list of file types decides what the dialog lists; folders always
// show. "application" (any case) lists executable regular files (a file
// with an execute bit); "quicktimeimage" lists the images the window
// system reads, by suffix; anything else is a type list for
// XFileVisitor::MatchFileTypeSuffix. Files here carry no creator or type,
// so only ".suffix" tokens (exact case) and "********" ever match: every
// type list the program uses carries its suffixes. An empty list shows
// every file.
//
// A prompt (Mac Roman) becomes the dialog's title; without one the
// dialog keeps the window system's own.
//
// A cancelled dialog is an ordinary answer: false (the file made invalid)
// or NULL. The preview form shows the same dialog (the window system has
// no preview area).
#pragma once

#include <string>

#include "CFileList.h"
#include "XFile.h"
#include "XTypes.h"

class RStandardGetFile {
public:
    RStandardGetFile();

    void SetFileTypes(const unsigned char* types);
    // NULL or empty: no prompt.
    void SetPrompt(const unsigned char* prompt);
    Boolean IsApplicationFileType() const { return itsTypeCount == 1 && itsType == FourCC("APPL"); }
    Boolean IsQuickTimeImageFileType() const { return itsTypeCount == 1 && itsType == FourCC("qtif"); }
    static Boolean MatchFileTypeSuffix(const unsigned char* types, OSType creator, OSType type,
                                       const unsigned char* extension);

    Boolean ChooseFile(XFile* file) { return NavChooseFile(file, FALSE); }
    Boolean ChooseFilePreview(XFile* file) { return NavChooseFile(file, TRUE); }
    // The caller owns the list and disposes it; NULL on cancel.
    CFileList* ChooseFiles();

    // Whether the dialog lists this entry.
    Boolean Lists(const XFile& file) const;

private:
    Boolean NavChooseFile(XFile* file, Boolean preview);

    Str255 itsFileTypes;
    // UTF-8; empty for none.
    std::string itsPrompt;
    // 1 for a keyword ("application", "quicktimeimage"; itsType says which),
    // -1 for a list.
    SInt32 itsTypeCount = -1;
    OSType itsType = FourCC("????");
};
