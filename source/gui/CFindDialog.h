// The Find dialog's class-wide memory of the last confirmed search: its text
// and the address the text names (owned here, replaced at each confirmed
// search), which Find Again and Find in Next Map search for in the maps.
//
// The dialog that asks for a search is still to come; SetSearch is what its
// OK does. Lives for the run of the program, never saved. Main thread only.
#pragma once

#include "XTypes.h"

class CNodeAddr;

class CFindDialog {
public:
    // The last search text (empty before the first search).
    static void GetSearchString(unsigned char* text);
    // The address the last search text names; NULL for none.
    static CNodeAddr* GetSearchAddress();
    static Boolean SearchStringExists();
    // A confirmed search: the text (cut to 255 bytes) and its address, or
    // NULL; the address becomes the class's, the previous one is disposed.
    static void SetSearch(const unsigned char* text, CNodeAddr* address);

private:
    static Str255 cSearchString;
    static CNodeAddr* cSearchAddress;
};
