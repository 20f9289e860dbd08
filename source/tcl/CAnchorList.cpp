// A help text's anchors and the URLs they open.
#include "CAnchorList.h"

#include "CStringArray.h"

void CAnchorList::IAnchorList() {
    IArray(sizeof(AnchorItem));
    itsURLs = New<CStringArray>(&CStringArray::IStringArray);
}

void CAnchorList::Dispose() {
    ForgetCObject(&itsURLs);
    CArray::Dispose();
}

void CAnchorList::AddAnchor(UInt32 key, SInt32 start) {
    AnchorItem item = {key, start};
    InsertAtEnd(&item);
}

void CAnchorList::AddAnchor(const unsigned char* url, SInt32 start) {
    // An empty URL is not searched for, so each one is added as an entry of its own.
    SInt32 index = url[0] ? itsURLs->FindIndexCaseInsens(url) : -1;
    if (index < 1) {
        // A key holds 16 bits of index: a further URL would name another.
        if (itsURLs->GetNumItems() >= SInt32(kURLIndexMask)) return;
        itsURLs->AddString(url);
        index = itsURLs->GetNumItems();
    }
    // The third URL in the array gets key 0xFF000003; a repeat of it gets the same key with its
    // own start.
    AddAnchor(kURLKeyFlag | UInt32(index), start);
}

// Items lie in order of addition, not of offset, so this walks from the front and stops at the
// first match.
SInt32 CAnchorList::FindStart(SInt32 start) {
    for (SInt32 i = 1; i <= numItems; ++i) {
        AnchorItem item;
        Retrieve(&item, i);
        if (item.start == start) return i;
    }
    return -1;
}

CAnchorList::AnchorItem CAnchorList::GetNthAnchor(SInt32 n) const {
    AnchorItem item;
    Retrieve(&item, n);
    return item;
}

UInt32 CAnchorList::LookupKey(SInt32 start) {
    SInt32 i = FindStart(start);
    if (i < 1) return 0;
    AnchorItem item;
    Retrieve(&item, i);
    return item.key;
}

Boolean CAnchorList::LookupURL(SInt32 start, unsigned char* url) {
    url[0] = 0;
    UInt32 key = LookupKey(start);
    if (!IsURLKey(key)) return FALSE;
    SInt32 index = SInt32(key & kURLIndexMask);
    // The other AddAnchor takes any key, so one such as 0xFF000000 may name no entry.
    if (index < 1 || index > itsURLs->GetNumItems()) return FALSE;
    itsURLs->GetString(url, index);
    return TRUE;
}

SInt32 CAnchorList::LookupHelpIndex(SInt32 start) {
    // The anchor at position 1 gives 4, which leaves 0 free to mean none.
    SInt32 i = FindStart(start);
    return i < 1 ? 0 : i + 3;
}
