#include "CStreamAccessList.h"

#include <cstring>
#include <utility>

#include "CStream.h"
#include "RXMLWriter.h"
#include "UString.h"

void CStreamAccessList::IStreamAccessList() {
    IArray(sizeof(StreamAccessItem));
    AddPermission(kDeny, "*.*.*.*"_p);
}

Boolean CStreamAccessList::ParseAddress(const unsigned char* pattern, UInt8* low, UInt8* high) {
    SInt32 part = 0;
    SInt32 number = 0;
    Boolean digits = FALSE, star = FALSE, dash = FALSE;
    SInt32 lowValue = 0;
    // The text with a "." appended, so the fourth part ends like the others.
    for (SInt32 i = 1; i <= pattern[0] + 1 && part < 4; i++) {
        unsigned char c = i <= pattern[0] ? pattern[i] : '.';
        if (c >= '0' && c <= '9') {
            if (star) return FALSE;
            number = number * 10 + (c - '0');
            if (number > 255) return FALSE;
            digits = TRUE;
        } else if (c == '*') {
            if (digits || dash || star) return FALSE;
            star = TRUE;
        } else if (c == '-') {
            if (dash || star) return FALSE;
            lowValue = number;
            number = 0;
            dash = TRUE;
        } else if (c == '.') {
            if (star) {
                low[part] = 0;
                high[part] = 255;
            } else if (dash) {
                low[part] = UInt8(lowValue);
                high[part] = UInt8(number);
            } else {
                low[part] = high[part] = UInt8(number);
            }
            if (high[part] < low[part]) std::swap(low[part], high[part]);
            part++;
            number = 0;
            digits = star = dash = FALSE;
        }
    }
    return part == 4;
}

Boolean CStreamAccessList::AddPermission(StreamAccess access, const unsigned char* pattern) {
    StreamAccessItem item{};
    if (!ParseAddress(pattern, item.low, item.high)) {
        gDebug->Printf("CStreamAccessList::AddPermission -- can't parse \"%#s\"\r", pattern);
        return FALSE;
    }
    item.ipAccess = access;
    InsertAtEnd(&item);
    return TRUE;
}

void CStreamAccessList::CopyAccessList(CStreamAccessList* other) {
    EmptyContents();
    for (SInt32 i = 1; i <= other->GetNumItems(); i++) {
        StreamAccessItem item = other->GetItem(i);
        InsertAtEnd(&item);
    }
}

StreamAccessItem CStreamAccessList::GetItem(SInt32 index) const {
    StreamAccessItem item;
    GetArrayItem(&item, index);
    return item;
}

Boolean CStreamAccessList::IsPermitted(UInt32 address) const {
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        Boolean matches = TRUE;
        for (SInt32 octet = 0; octet < 4; octet++) {
            UInt8 value = UInt8(address >> (24 - 8 * octet));
            if (value < item.low[octet] || value > item.high[octet]) matches = FALSE;
        }
        if (matches) return item.ipAccess == kAllow;
    }
    return FALSE;
}

void CStreamAccessList::NthAddress(SInt32 index, unsigned char* text) const {
    StreamAccessItem item = GetItem(index);
    text[0] = 0;
    for (SInt32 octet = 0; octet < 4; octet++) {
        if (octet > 0) UString::Concatf(text, ".");
        if (item.low[octet] == item.high[octet])
            UString::Concatf(text, "%d", SInt32(item.low[octet]));
        else if (item.low[octet] == 0 && item.high[octet] == 255)
            UString::Concatf(text, "*");
        else
            UString::Concatf(text, "%d-%d", SInt32(item.low[octet]), SInt32(item.high[octet]));
    }
}

void CStreamAccessList::SaveXML(CStream* stream) const {
    stream->Printf("<accesslist>");
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        Str255 address;
        NthAddress(i, address);
        // Only plain names are kept by these rules; "<None>" means none.
        Str255 user;
        UString::CopyPString(item.name, user);
        if (UString::EqualsCaseInsens(user, "<None>"_p)) user[0] = 0;
        RXMLWriter::EncodeString(user);
        stream->Printf("<access allow=\"%#s\" address=\"%#s\" user=\"%#s\" readwrite=\"%#s\"/>",
                       item.ipAccess == kAllow ? "true"_p : "false"_p, address, user,
                       item.readWrite ? "true"_p : "false"_p);
    }
    stream->Printf("</accesslist>");
}

// ---------------------------------------------------------------------------
// Binary form

static constexpr UInt32 kAccessListCode = FourCC("AcLs");

void CStreamAccessList::Save(CStream* stream) const {
    stream->PutLong(SInt32(kAccessListCode));
    stream->PutShort(2);
    stream->PutShort(SInt16(GetNumItems()));
    for (SInt32 i = 1; i <= GetNumItems(); i++) {
        StreamAccessItem item = GetItem(i);
        stream->Put(item.low, 4);
        stream->Put(item.high, 4);
        const UInt8 flags[4] = {item.ipAccess, item.requiresAuth, item.readWrite, item.userType};
        stream->Put(flags, 4);
        stream->SafePutStr255(item.name);
    }
}

void CStreamAccessList::Load(CStream* stream) {
    EmptyContents();
    if (UInt32(stream->GetLong()) != kAccessListCode) stream->FailStream(kStreamErrBadData);
    SInt16 version = stream->GetShort();
    if (version != 2 && version != 3) stream->FailStream(kStreamErrBadData);
    UInt16 count = UInt16(stream->GetShort());
    // Each rule takes at least 14 bytes (12 fixed, an empty tagged name):
    // a count past the end is refused before any rule is read.
    if (SInt32(count) * 14 > stream->Size() - stream->Position()) stream->FailStream(kStreamErrBadData);
    for (UInt16 n = 0; n < count; n++) {
        StreamAccessItem item{};
        stream->Get(item.low, 4);
        stream->Get(item.high, 4);
        UInt8 flags[5];
        stream->Get(flags, version == 3 ? 5 : 4);
        item.ipAccess = flags[0];
        item.requiresAuth = flags[1];
        item.readWrite = flags[2];
        item.userType = flags[3];
        if (version == 3) item.reserved = flags[4];
        stream->SafeGetStr255(item.name, kMaxNameLength);
        InsertAtEnd(&item);
    }
}
