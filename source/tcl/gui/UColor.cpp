// The GUI's colours: the highlight is the window system's.
#include "UColor.h"

#include "XQtPort.h"

RGBColor UColor::GetHilite() { return XQtPort::GetHilite(); }
