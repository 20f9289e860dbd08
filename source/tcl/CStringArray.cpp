/*
 * Stores each string in its own handle and keeps just the handles in the inherited array, whose
 * indexes start at 1. Additions funnel through InsertStringAt, which makes the handle and gives it
 * to the array; from then on the array object must free it, in RemoveString or Dispose. An icon
 * number lives behind the characters in the same handle, so replacing the string and changing its
 * icon both touch one block.
 */
#include "CStringArray.h"

#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"

void CStringArray::IStringArray() { IArray(sizeof(Handle)); }

void CStringArray::Dispose() {
    for (SInt32 i = 1; i <= numItems; ++i) {
        Handle h;
        // The array's storage holds just handles, so the strings must go before the inherited
        // Dispose.
        Retrieve(&h, i);
        XForgetHandle(&h);
    }
    CArray::Dispose();
}

void CStringArray::AddString(const unsigned char* s) { InsertStringAt(s, numItems + 1); }

void CStringArray::InsertStringAt(const unsigned char* s, SInt32 index) {
    Handle h = nullptr;
    UString::CopyToStringHandle(s, &h);
    try {
        InsertAtIndex(&h, index);
    } catch (...) {
        // Until the insertion succeeds the new handle belongs to this method and would leak.
        XForgetHandle(&h);
        throw;
    }
}

void CStringArray::AddStringPtr(const void* bytes, SInt32 length) {
    Str255 s;
    UString::CopyFromVoidPtr(bytes, length, s);
    AddString(s);
}

void CStringArray::AddTextHandle(Handle someText, char delimiter) {
    XAssertLine(someText, 80);
    try {
        // The pointer text is used across AddStringPtr, which creates handles, so the block must
        // not move.
        SKHandleLock lock(someText);
        const char* text = *someText;
        SInt32 size = XGetHandleSize(someText);
        SInt32 start = 0;
        for (SInt32 i = 0; i < size; ++i) {
            if (text[i] == delimiter) {
                // With a comma as delimiter, "a,,b," adds "a", an empty string and "b"; start then
                // equals size, so nothing follows.
                AddStringPtr(text + start, i - start);
                start = i + 1;
            }
        }
        if (start < size) AddStringPtr(text + start, size - start);
    } catch (...) {
        XExceptionCaught(XSOURCE_FILE, 105);
    }
}

void CStringArray::SetStringAt(const unsigned char* aString, SInt32 index) {
    XAssertLine(aString, 143);
    Handle h;
    GetArrayItem(&h, index);
    UString::CopyToStringHandle(aString, &h);
    // The copy may have changed h itself, so it is stored back.
    SetArrayItem(&h, index);
}

void CStringArray::GetString(unsigned char* buffer, SInt32 index) const {
    Handle h;
    GetArrayItem(&h, index);
    UString::CopyFromStringHandle(h, buffer);
}

Boolean CStringArray::findStrCaseInsens(void* element, void* target) {
    Handle h = *static_cast<Handle*>(element);
    if (h == nullptr) return FALSE;
    SKHandleLock lock(h);
    return UString::EqualsCaseInsens(static_cast<const unsigned char*>(target),
                                     reinterpret_cast<const unsigned char*>(*h));
}

SInt32 CStringArray::FindIndexCaseInsens(const unsigned char* s) const {
    for (SInt32 i = 1; i <= numItems; ++i) {
        Handle h;
        Retrieve(&h, i);
        if (findStrCaseInsens(&h, const_cast<unsigned char*>(s))) return i;
    }
    return -1;
}

void CStringArray::RemoveString(SInt32 index) {
    Handle h;
    GetArrayItem(&h, index);
    // The item goes first: should the array refuse, it still holds a live
    // handle.
    DeleteItem(index);
    XForgetHandle(&h);
}

void CStringArray::RemoveAll() {
    // Going backwards keeps the indexes still to be visited unchanged by each removal.
    for (SInt32 i = numItems; i >= 1; --i) RemoveString(i);
}

void CStringArray::SetIconID(SInt32 index, SInt16 icon) {
    XAssertLine(index > 0 && index <= GetNumItems(), 242);
    Handle str;
    Retrieve(&str, index);
    XAssertLine(str, 245);
    SInt32 len = UInt8((*str)[0]);
    // A 5-character string needs 8 bytes, with the icon at offsets 6 and 7. An earlier icon is
    // overwritten, as len counts just the characters. The block may move, so *str is read afresh
    // below.
    if (XResizeHandle(str, len + 3) != 0) return;
    (*str)[len + 1] = char(UInt16(icon) >> 8);
    (*str)[len + 2] = char(UInt16(icon) & 0xFF);
}

SInt16 CStringArray::GetIconID(SInt32 index) const {
    Handle h;
    GetArrayItem(&h, index);
    if (h == nullptr) return 0;
    SInt32 len = UInt8((*h)[0]);
    if (XGetHandleSize(h) < len + 3) return 0;
    return SInt16((UInt16(UInt8((*h)[len + 1])) << 8) | UInt8((*h)[len + 2]));
}
