// The fields of a list table's view template (ListTableTemp), big-endian:
// 6 bytes not read here; width, height, hEncl, vEncl, hSizing, vSizing
// (16-bit; a width or height of -1 means: fit the enclosure that way); 4
// bytes not read; font number, font size, column count (16-bit); then per
// column its title (length-prefixed), width (16-bit) and the command its
// title sends (32-bit).
//
// A template comes from a resource file: Read checks every length and
// value it relies on, and a template that ends early, a negative column
// count, a size below -1 or a sizing rule that does not exist throws -50
// (kErrParam). Qt-free, so the fuzzer reads templates through it.
#pragma once

#include <vector>

#include "CPane.h"
#include "XTypes.h"

class RViewTemplate;

class RListTableTemplate {
public:
    enum : SInt32 { kFixedLength = 28 };
    struct Column {
        Str255 title;
        SInt16 width;
        SInt32 command;
    };

    void Read(const RViewTemplate& viewData);

    SInt16 width = 0;
    SInt16 height = 0;
    SInt32 hEncl = 0;
    SInt32 vEncl = 0;
    SizingOption hSizing = sizingFollowLeft;
    SizingOption vSizing = sizingFollowTop;
    SInt16 fontNumber = 1;
    SInt16 fontSize = 12;
    std::vector<Column> columns;
};
