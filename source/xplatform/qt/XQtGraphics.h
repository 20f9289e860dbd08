// The GUI's drawing surfaces: XGraphics bodies over the ports of this
// folder. A window's surface draws into the window's backing image; every
// other surface (a picture, a measuring surface) into an image of its own.
#pragma once

#include "XGraphics.h"

class XCanvasWindow;
class XQtPort;

class XQtGraphics {
public:
    // A new surface on the window's backing image.
    static XGraphics* NewOnWindow(XCanvasWindow* window);
    // The port a surface draws through.
    static XQtPort* PortOf(XGraphics* surface);
};
