/*
 * Decodes a list table's template, first the fixed part at constant offsets, then the columns
 * through a running offset, because title lengths vary.
 */
#include "RListTableTemplate.h"

#include "RViewTemplate.h"
#include "UString.h"

void RListTableTemplate::Read(const RViewTemplate& viewData) {
    // One check covers the fixed reads below, the last being the count at bytes 26 and 27.
    viewData.Require(kFixedLength);
    width = viewData.GetShort(6);
    height = viewData.GetShort(8);
    hEncl = viewData.GetShort(10);
    vEncl = viewData.GetShort(12);
    const SInt16 h = viewData.GetShort(14), v = viewData.GetShort(16);
    // Never a pane of negative size or an unknown rule from a file.
    if (h < sizingFollowLeft || h > sizingElastic || v < sizingFollowLeft || v > sizingElastic || width < -1 ||
        height < -1)
        XThrow(kErrParam);
    hSizing = SizingOption(h);
    vSizing = SizingOption(v);
    fontNumber = viewData.GetShort(22);
    fontSize = viewData.GetShort(24);
    const SInt16 count = viewData.GetShort(26);
    if (count < 0) XThrow(kErrParam);
    // A repeated Read replaces the columns.
    columns.clear();
    SInt32 at = kFixedLength;
    for (SInt16 n = 0; n < count; ++n) {
        Column column;
        // A 5-byte title makes a 12-byte column: the first fills offsets 28 to 39, and the next
        // starts at 40.
        const SInt32 length = viewData.GetByte(at);
        // The title, the width and the command, before any is read.
        viewData.Require(at + 1 + length + 6);
        UString::CopyFromVoidPtr(viewData.GetBytes() + at + 1, length, column.title);
        at += 1 + length;
        column.width = viewData.GetShort(at);
        column.command = viewData.GetLong(at + 2);
        at += 6;
        columns.push_back(column);
    }
}
