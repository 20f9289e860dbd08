/*
 * Converts between an NBP name written as object:type@zone and its three Pascal string fields. A
 * backslash escapes a colon, an at sign or another backslash inside a field. Parsing first
 * replaces escaped characters with marker bytes, so that the separators still visible are real
 * ones, and CopyField turns the markers back. Writing adds the escapes again.
 */
#include "SNBPUtil.h"

#include <cstring>

#include "UString.h"
#include "XPlatform.h"

namespace {

// Markers that stand for escaped characters while the text is split.
constexpr unsigned char kMarkBackslash = 0;
constexpr unsigned char kMarkColon = 1;
constexpr unsigned char kMarkAt = 2;

// The caller must have checked length against the field size; a length of 0 gives an empty string.
void CopyField(const unsigned char* from, SInt32 length, unsigned char* field) {
    field[0] = UInt8(length);
    for (SInt32 i = 0; i < length; ++i) {
        unsigned char c = from[i];
        if (c == kMarkBackslash)
            c = '\\';
        else if (c == kMarkColon)
            c = ':';
        else if (c == kMarkAt)
            c = '@';
        field[i + 1] = c;
    }
}

void AppendEscaped(unsigned char* text, const unsigned char* field) {
    for (SInt32 i = 1; i <= field[0]; ++i) {
        unsigned char c = field[i];
        if (c == ':' || c == '@' || c == '\\') UString::ConcatPChar(text, '\\');
        UString::ConcatPChar(text, c);
    }
}

}  // namespace

Boolean SNBPStringToEntity(const unsigned char* nbpName, NBPEntityName* ent) {
    XAssertText(nbpName != NULL, "nbpName != NULL");
    XAssertText(ent != NULL, "ent != NULL");
    // Each input character adds at most one byte, and a Pascal string holds at most 255, so work
    // can't overflow.
    unsigned char work[256];
    SInt32 length = 0;
    for (SInt32 i = 1; i <= nbpName[0]; ++i) {
        unsigned char c = nbpName[i];
        // The text may come from a user or a file: a byte the parser uses
        // as its own marker makes it no name, not an assertion.
        if (c <= kMarkAt) return FALSE;
        // A backslash at the end, or before any other character, is kept as an ordinary character.
        if (c == '\\' && i < nbpName[0]) {
            unsigned char next = nbpName[i + 1];
            if (next == ':' || next == '@' || next == '\\') {
                work[length++] = next == ':' ? kMarkColon : next == '@' ? kMarkAt : kMarkBackslash;
                ++i;
                continue;
            }
        }
        work[length++] = c;
    }
    // Both searches run backwards, so the last unescaped separators count: "a:b:c@z" gives object
    // "a:b", type "c" and zone "z".
    SInt32 at = length - 1;
    while (at >= 0 && work[at] != '@') --at;
    if (at < 0) return FALSE;
    SInt32 colon = at - 1;
    while (colon >= 0 && work[colon] != ':') --colon;

    SInt32 objectLength = colon >= 0 ? colon : at;
    // Without a colon the type becomes the one-character "=": "Printer@Lab" gives object
    // "Printer", type "=" and zone "Lab".
    SInt32 typeLength = colon >= 0 ? at - colon - 1 : 1;
    SInt32 zoneLength = length - at - 1;
    if (objectLength > SNBPUtil::kMaxNBPField || typeLength > SNBPUtil::kMaxNBPField ||
        zoneLength > SNBPUtil::kMaxNBPField) {
        gDebug->Printf("SNBPConvertName error: obj, type or zone field too long!\r");
        return FALSE;
    }
    // ent is written only after all checks, so a refused name leaves it unchanged.
    CopyField(work, objectLength, ent->objStr);
    if (colon >= 0)
        CopyField(work + colon + 1, typeLength, ent->typeStr);
    else
        UString::CopyPString("="_p, ent->typeStr);
    CopyField(work + at + 1, zoneLength, ent->zoneStr);
    return TRUE;
}

// text must not be one of the three fields, since it is emptied before they are read.
void SNBPObjTypeZoneToString(const unsigned char* object, const unsigned char* type, const unsigned char* zone,
                             unsigned char* text) {
    // Three escaped fields of 32 characters and two separators stay far
    // below 255 characters.
    text[0] = 0;
    AppendEscaped(text, object);
    UString::ConcatPChar(text, ':');
    AppendEscaped(text, type);
    UString::ConcatPChar(text, '@');
    AppendEscaped(text, zone);
}

void SNBPEntityToString(const NBPEntityName* ent, unsigned char* text) {
    SNBPObjTypeZoneToString(ent->objStr, ent->typeStr, ent->zoneStr, text);
}
