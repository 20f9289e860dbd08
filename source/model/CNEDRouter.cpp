#include "CNEDRouter.h"

#include "UString.h"

void CNEDRouter::LinkIDToString(SInt32 linkID, unsigned char* text) {
    // Link types -1 .. -8; -5 (Internet) names no CAMar link of its own.
    static constexpr char kTypeChars[] = {'E', 'A', 'X', 'P', 0, 'T', '3', 'N'};
    SInt32 type = linkID >> 16;
    char c = type >= -8 && type <= -1 ? kTypeChars[-type - 1] : 0;
    UString::Printf(text, "%c%-2.2o", c ? c : '0', UInt32(linkID & 0xFFFF));
}
