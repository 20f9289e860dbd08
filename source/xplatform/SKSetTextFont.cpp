/*
 * Makes a pane's port current, or keeps gXGraphics if it has none.
 */
#include "SKSetTextFont.h"

#include "CPane.h"

SKSetPort::SKSetPort(CPane* pane) : itsSaved(gXGraphics) {
    XAssertText(pane, "pane");
    if (XGraphics* port = pane->GetPort()) gXGraphics = port;
}
