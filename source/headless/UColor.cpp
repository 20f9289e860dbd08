// The daemon's colours: with no screen there is no highlight colour of the
// user's choosing.
#include "UColor.h"

RGBColor UColor::GetHilite() { return kBlack; }
