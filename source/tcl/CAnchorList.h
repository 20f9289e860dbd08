// The anchors of a help text: in order of addition, each anchor's key and
// the offset of its first character in the visible text, plus the URLs of
// the URL anchors.
//
// A key with high byte 0xFF is a URL anchor whose low 16 bits are the
// 1-based index of its URL in the list's own string array; any other key
// is a four-character command key. A URL already in the array (compared
// ignoring case) is not added again. The array holds at most 65535 URLs,
// all a key can name: an anchor beyond them is not recorded.
//
// Lookups go by start offset and take the first anchor there: its key (0
// when none), its URL (false when the anchor names none or an index the
// array does not hold) or its help index (its 1-based position plus 3; 0
// when none).
#pragma once

#include "CArray.h"

class CStringArray;

class CAnchorList : public CArray {
public:
    enum : UInt32 { kURLKeyFlag = 0xFF000000, kURLIndexMask = 0x0000FFFF };

    struct AnchorItem {
        UInt32 key;
        SInt32 start;
    };

    void IAnchorList();
    // The URLs first, then the items.
    void Dispose() override;

    void AddAnchor(UInt32 key, SInt32 start);
    void AddAnchor(const unsigned char* url, SInt32 start);

    // The n-th anchor (1-based, in order of addition).
    AnchorItem GetNthAnchor(SInt32 n) const;

    UInt32 LookupKey(SInt32 start);
    // url is emptied when the answer is false.
    Boolean LookupURL(SInt32 start, unsigned char* url);
    SInt32 LookupHelpIndex(SInt32 start);

    static Boolean IsURLKey(UInt32 key) { return key > 0xFEFFFFFF; }
    CStringArray* GetURLs() const { return itsURLs; }

protected:
    ~CAnchorList() override = default;

    // The 1-based position of the first anchor starting there, or -1.
    SInt32 FindStart(SInt32 start);

    CStringArray* itsURLs = nullptr;
};
