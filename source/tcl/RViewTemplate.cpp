// Bounds-checked reads of a view template's fields, through the resource
// reader: a field is read from a reader that has passed over the bytes
// before it, and a reader that runs out refuses the template.
#include "RViewTemplate.h"

#include "RResourceReader.h"
#include "XPlatform.h"

RViewTemplate::RViewTemplate(const void* bytes, SInt32 length)
    : itsBytes(static_cast<const unsigned char*>(bytes)), itsLength(bytes ? length : 0) {
    if (itsLength < 0) itsLength = 0;
}

void RViewTemplate::Require(SInt32 length) const {
    if (length > itsLength) XThrow(kErrParam);
}

RResourceReader RViewTemplate::At(SInt32 offset) const {
    RResourceReader reader(itsBytes, size_t(itsLength));
    if (offset < 0 || !reader.Pass(size_t(offset))) XThrow(kErrParam);
    return reader;
}

UInt8 RViewTemplate::GetByte(SInt32 offset) const {
    UInt8 value;
    if (!At(offset).Byte(&value)) XThrow(kErrParam);
    return value;
}

SInt16 RViewTemplate::GetShort(SInt32 offset) const {
    SInt16 value;
    if (!At(offset).Signed(&value)) XThrow(kErrParam);
    return value;
}

SInt32 RViewTemplate::GetLong(SInt32 offset) const {
    UInt32 value;
    if (!At(offset).Long(&value)) XThrow(kErrParam);
    return SInt32(value);
}

Boolean RViewTemplate::GetBoolean(SInt32 offset) const { return GetShort(offset) != 0; }

Rect RViewTemplate::GetRect(SInt32 offset) const {
    Rect r;
    if (!At(offset).Rectangle(&r)) XThrow(kErrParam);
    return r;
}

Point RViewTemplate::GetPoint(SInt32 offset) const {
    RResourceReader reader = At(offset);
    Point p;
    if (!reader.Signed(&p.v) || !reader.Signed(&p.h)) XThrow(kErrParam);
    return p;
}
