// The 'styl' data form: style runs of a text as other programs exchange
// them on the clipboard. Big-endian: a 16-bit count, then count elements
// of 20 bytes: start offset (32-bit), line height, ascent, font number
// (16-bit each), face (8-bit), a filler byte, size (16-bit), colour (red,
// green, blue, 16-bit each).
//
// Read takes outside bytes (any program can put the flavour up), so it
// checks everything and refuses, changing nothing, what does not hold
// together: a size that is not 2 + 20 x count, no elements, offsets not
// rising from 0 or not inside the text, a size of 0 or below. Bytes after
// the last element are refused as well.
#pragma once

#include <vector>

#include "XTextEngine.h"
#include "XTypes.h"

namespace XTextStyleScrap {

constexpr SInt32 kElementSize = 20;

// The form of runs; their count must fit 16 bits (more throws -50).
std::vector<UInt8> Write(const std::vector<XTextStyleRun>& runs);
// The same in a new handle (throws -108 when memory is short).
Handle WriteHandle(const std::vector<XTextStyleRun>& runs);

// Runs from size bytes at data for a text of textLength bytes. FALSE, with
// *runs untouched, for data that does not hold together (see above).
Boolean Read(const void* data, SInt32 size, SInt32 textLength, std::vector<XTextStyleRun>* runs);

}  // namespace XTextStyleScrap
