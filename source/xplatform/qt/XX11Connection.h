// The program's connection to its X display, through which the window
// layer makes the requests Qt has no call for; NULL when the program is
// not on an X display.
#pragma once

struct xcb_connection_t;

xcb_connection_t* XX11Connection();
