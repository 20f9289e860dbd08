// Bounds-checked reads of a view template's fields.
#include "RViewTemplate.h"

#include "XByteOrder.h"
#include "XPlatform.h"

RViewTemplate::RViewTemplate(const void* bytes, SInt32 length)
    : itsBytes(static_cast<const unsigned char*>(bytes)), itsLength(bytes ? length : 0) {
    if (itsLength < 0) itsLength = 0;
}

void RViewTemplate::Require(SInt32 length) const {
    if (length > itsLength) XThrow(kErrParam);
}

const unsigned char* RViewTemplate::Field(SInt32 offset, SInt32 width) const {
    if (offset < 0 || width > itsLength || offset > itsLength - width) XThrow(kErrParam);
    return itsBytes + offset;
}

UInt8 RViewTemplate::GetByte(SInt32 offset) const { return *Field(offset, 1); }

SInt16 RViewTemplate::GetShort(SInt32 offset) const { return SInt16(GetBE16(Field(offset, 2))); }

SInt32 RViewTemplate::GetLong(SInt32 offset) const { return SInt32(GetBE32(Field(offset, 4))); }

Boolean RViewTemplate::GetBoolean(SInt32 offset) const { return GetShort(offset) != 0; }

Rect RViewTemplate::GetRect(SInt32 offset) const {
    const unsigned char* p = Field(offset, 8);
    return Rect{SInt16(GetBE16(p)), SInt16(GetBE16(p + 2)), SInt16(GetBE16(p + 4)), SInt16(GetBE16(p + 6))};
}

Point RViewTemplate::GetPoint(SInt32 offset) const {
    const unsigned char* p = Field(offset, 4);
    return Point{SInt16(GetBE16(p)), SInt16(GetBE16(p + 2))};
}
