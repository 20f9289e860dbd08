// A vertex's label format (a length-prefixed string of up to 255 bytes),
// shared between all the vertices that hold the same text.
//
// A map of many devices shows them with one or a few formats; each vertex
// holding its own 256-byte copy would cost more than the rest of the vertex.
// Equal texts are one entry in a pool of counted entries: a value points at
// its entry, copies count it, and the last value to let go removes it. The
// text is never changed in place: Set moves the value to another entry.
//
// Main thread only, as the vertices that hold the values. Set throws only
// when memory runs out, and leaves the value as it was.
#pragma once

#include "XTypes.h"

class RLabelFormat {
public:
    RLabelFormat() = default;
    explicit RLabelFormat(const unsigned char* format) { Set(format); }
    RLabelFormat(const RLabelFormat& other);
    RLabelFormat& operator=(const RLabelFormat& other);
    ~RLabelFormat();

    // format: a length-prefixed string; an empty one holds no entry.
    void Set(const unsigned char* format);
    // The text, length byte first; the empty string when none was set.
    const unsigned char* Get() const;
    Boolean IsEmpty() const { return itsEntry == nullptr; }

    // Entries in the pool, for the tests.
    static SInt32 CountSharedTexts();

private:
    struct Entry;
    static auto& Pool();
    static void Release(Entry* entry);

    Entry* itsEntry = nullptr;
};
