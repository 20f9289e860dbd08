// Answers the window system's colour picker for the GUI's tests, without
// Qt in the tests' own headers.
#pragma once

#include "XGeometry.h"

namespace qttest {

// Answers the next colour picker once it shows: picks the colour (8 bits
// a component, as its fields take them) and presses Return, or presses
// Escape for NULL. What the picker started on is kept for
// ColorDialogStartedOn.
void AnswerNextColorDialog(const RGBColor* color);
// The colour the last answered picker showed when it came up (16 bits a
// component).
RGBColor ColorDialogStartedOn();

}  // namespace qttest
