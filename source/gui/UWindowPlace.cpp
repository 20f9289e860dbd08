// A window's content rectangle in a preference (see UWindowPlace.h).
#include "UWindowPlace.h"

#include <cstring>

#include "XByteOrder.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "XPrefsReader.h"

Boolean UWindowPlace::Load(SInt16 pref, Rect* place) {
    *place = Rect{0, 0, 0, 0};
    if (!gPrefsReader) return FALSE;
    Handle block = gPrefsReader->GetPrefHandle(pref);
    if (!block) return FALSE;
    unsigned char bytes[8] = {0};
    // A longer block passes as well, with only its first 8 bytes used. The verdict is kept so that
    // the block is disposed before either return.
    const Boolean whole = XGetHandleSize(block) >= SInt32(sizeof bytes);
    if (whole) std::memcpy(bytes, *block, sizeof bytes);
    XDisposeHandle(block);
    if (!whole) return FALSE;
    // The SInt16 casts bring negative coordinates back: -20 is stored as FF EC and read as 65516
    // before the cast.
    const Rect stored = {SInt16(GetBE16(bytes)), SInt16(GetBE16(bytes + 2)), SInt16(GetBE16(bytes + 4)),
                         SInt16(GetBE16(bytes + 6))};
    if (stored.bottom <= stored.top || stored.right <= stored.left) return FALSE;
    *place = stored;
    return TRUE;
}

void UWindowPlace::Save(SInt16 pref, const Rect& place) {
    if (!gPrefsReader) return;
    unsigned char bytes[8];
    PutBE16(bytes, UInt16(place.top));
    PutBE16(bytes + 2, UInt16(place.left));
    PutBE16(bytes + 4, UInt16(place.bottom));
    PutBE16(bytes + 6, UInt16(place.right));
    Handle block = XNewHandle(bytes, SInt32(sizeof bytes));
    // A failed allocation throws before SetPrefHandle, so the preference stays as it was.
    XThrowIfNULL(block);
    gPrefsReader->SetPrefHandle(pref, block);
    XDisposeHandle(block);
}
