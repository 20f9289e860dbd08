// Answers the window system's file dialogs for the GUI's tests, without Qt
// in the tests' own headers.
#pragma once

#include <string>

namespace qttest {

// Answers the next file dialog once it shows (or once it has shown for
// afterMs): accepts it with that path (absolute, as the user would type
// it), or as it stands for "" (the suggested name in the folder shown),
// or cancels it for NULL. The dialog's own checks apply: an open
// dialog refuses a path that does not exist.
void AnswerNextFileDialog(const char* path, int afterMs = 0);

}  // namespace qttest
