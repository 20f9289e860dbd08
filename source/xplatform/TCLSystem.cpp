#include "TCLSystem.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

void TCLSystem::GestaltVersionToString(UInt32 version, unsigned char* text) {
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
