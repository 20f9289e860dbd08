// Answers the window system's file dialogs for the GUI's tests, without Qt
// in the tests' own headers.
#pragma once

#include <string>

namespace qttest {

// Answers the next file dialog once it shows (or once it has shown for
// afterMs): accepts it with that path (absolute, as the user would type
// it), or as it stands for "" (the suggested name in the folder shown),
// or cancels it for NULL. The dialog's own checks apply: an open
// dialog refuses a path that does not exist; a save dialog's question
// before an existing file is replaced is answered Yes. *title (when not
// NULL; it must outlive the dialog) becomes the dialog's title, UTF-8.
void AnswerNextFileDialog(const char* path, int afterMs = 0, std::string* title = nullptr);

// Presses Escape in the next file dialog once it shows, as a user would.
// Before that, *suggested (when not NULL; it must outlive the dialog)
// becomes the path the dialog offered: its folder and the name in its
// name field, UTF-8 (or a note that the key left the dialog open: it is
// then cancelled).
void EscapeNextFileDialog(std::string* suggested = nullptr);

}  // namespace qttest
