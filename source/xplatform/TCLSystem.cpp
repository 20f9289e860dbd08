/*
 * Turns version numbers into Pascal strings, reads the kernel release, pins points and draws small
 * icons. The texts are built as C characters first, then copied behind a length byte. Icon drawing
 * locks the resource only while its bits are copied and releases it afterwards.
 */
#include "TCLSystem.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SKHandleLock.h"
#include "UResource.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPlatform.h"

void TCLSystem::GestaltVersionToString(UInt32 version, unsigned char* text) {
    // The short form is widened first, so one formatter serves both: 0x1039 becomes 0x0A398000
    // (10, 3, 9, released) and prints "10.3.9".
    if (version < 0x10000) {
        UInt32 major = 10 * ((version >> 12) & 0xF) + ((version >> 8) & 0xF);
        version = (major << 24) | (((version >> 4) & 0xF) << 20) | ((version & 0xF) << 16) | (0x80 << 8);
    }
    UInt32 major = version >> 24;
    UInt32 minor = (version >> 20) & 0xF;
    UInt32 bugFix = (version >> 16) & 0xF;
    UInt32 stage = (version >> 8) & 0xFF;
    UInt32 preRelease = version & 0xFF;
    char buffer[64];
    int n = snprintf(buffer, sizeof buffer, "%u.%u", major, minor);
    if (bugFix != 0) n += snprintf(buffer + n, sizeof buffer - size_t(n), ".%u", bugFix);
    if (stage != 0x80 && stage != 0 && preRelease != 0) {
        char letter = stage == 0x20 ? 'd' : stage == 0x40 ? 'a' : stage == 0x60 ? 'b' : '?';
        n += snprintf(buffer + n, sizeof buffer - size_t(n), "%c%u", letter, preRelease);
    }
    text[0] = UInt8(n);
    memcpy(text + 1, buffer, size_t(n));
}

void TCLSystem::GetSystemVersionStr(unsigned char* text) {
    struct utsname names;
    text[0] = 0;
    if (uname(&names) != 0) return;
    size_t length = strnlen(names.release, 255);
    text[0] = UInt8(length);
    memcpy(text + 1, names.release, length);
}

void TCLPinInRect(const LongRect* rect, LongPt* point) {
    // The lower bound is applied last, so with left greater than right the result is left.
    point->h = std::max(rect->left, std::min(point->h, rect->right));
    point->v = std::max(rect->top, std::min(point->v, rect->bottom));
}

void TCLDrawSICN(SInt16 sicnID, SInt16 index, Point where, SInt16 width, SInt16 height) {
    constexpr SInt32 kIconBytes = 32;
    Handle list = UResource::GetResource(FourCC("SICN"), sicnID);
    if (!list) XThrow(kErrResNotFound);
    // Icon n ends at byte n * 32: a 64-byte list has icons 1 and 2, while 3 would need 96.
    if (index < 1 || SInt32(index) * kIconBytes > XGetHandleSize(list)) {
        UResource::ReleaseResource(list);
        XThrow(kErrResNotFound);
    }
    if (gXGraphics) {
        // The bitmap points straight into the handle's block, which must not move during CopyBits.
        // The block scope ends the lock before the resource is released.
        SKHandleLock lock(list);
        SInt16 w = std::clamp<SInt16>(width, 0, 16), h = std::clamp<SInt16>(height, 0, 16);
        BitMap icon = {*list + (index - 1) * kIconBytes, 2, Rect{0, 0, 16, 16}};
        Rect from = {0, 0, h, w};
        Rect to = {where.v, where.h, SInt16(where.v + h), SInt16(where.h + w)};
        const SInt16 srcOr = 1;
        gXGraphics->CopyBits(&icon, &from, &to, srcOr);
    }
    UResource::ReleaseResource(list);
}
