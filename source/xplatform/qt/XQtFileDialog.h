// The window system's file dialogs: Qt's own, never the desktop's native
// one, so that every desktop shows the same dialog and a test can answer
// it. Each runs modally until the user confirms or cancels.
//
// Paths come back absolute, in the file system's own bytes. Without a GUI
// application (no display) nothing can be shown and every dialog answers
// as cancelled. The caller keeps its own loop's idle turns off for the
// length of the dialog; nothing here touches the framework.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "XTypes.h"

class XQtFileDialog {
public:
    // Whether the open dialog lists a file (never asked of a folder:
    // folders always show, so the user can move through them). The path
    // is absolute.
    typedef std::function<Boolean(const char* path)> Filter;

    // One existing file, or several when `multiple`; false on cancel
    // (then *paths is empty). A prompt (UTF-8; NULL or empty for none) is
    // the dialog's title.
    static Boolean ChooseExisting(Boolean multiple, const Filter& filter, std::vector<std::string>* paths,
                                  const char* prompt = nullptr);
    // A place and a name to save under, suggesting `defaultName` (UTF-8);
    // Qt asks before an existing file is chosen. False on cancel.
    static Boolean ChooseNew(const char* defaultName, std::string* path, const char* prompt = nullptr);
    // The suffixes (lower case, without the dot) of the image formats the
    // window system reads.
    static std::vector<std::string> ImageSuffixes();
};
