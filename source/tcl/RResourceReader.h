// Reading a resource's stored bytes forward when they may end anywhere:
// every take checks what is left first and answers FALSE, taking nothing,
// when the bytes run out. Numbers are high byte first. Also the lines of
// a resource's text form, ended by LF, CR LF or CR (a last line without
// an end counts when it is not empty).
#pragma once

#include <string>
#include <vector>

#include "XByteOrder.h"
#include "XGeometry.h"
#include "XTypes.h"

class RResourceReader {
public:
    RResourceReader(const void* bytes, size_t size)
        : itsNext(static_cast<const UInt8*>(bytes)), itsLeft(bytes ? size : 0) {}

    Boolean Byte(UInt8* out) {
        if (itsLeft < 1) return FALSE;
        *out = *itsNext;
        Skip(1);
        return TRUE;
    }
    Boolean Short(UInt16* out) {
        if (itsLeft < 2) return FALSE;
        *out = GetBE16(itsNext);
        Skip(2);
        return TRUE;
    }
    Boolean Signed(SInt16* out) {
        UInt16 w;
        if (!Short(&w)) return FALSE;
        *out = SInt16(w);
        return TRUE;
    }
    Boolean Long(UInt32* out) {
        if (itsLeft < 4) return FALSE;
        *out = GetBE32(itsNext);
        Skip(4);
        return TRUE;
    }
    Boolean Bytes(size_t n, std::string* out) {
        if (itsLeft < n) return FALSE;
        out->assign(reinterpret_cast<const char*>(itsNext), n);
        Skip(n);
        return TRUE;
    }
    // A length-prefixed string.
    Boolean String(std::string* out) {
        if (itsLeft < 1 || itsLeft - 1 < *itsNext) return FALSE;
        const size_t n = *itsNext;
        Skip(1);
        return Bytes(n, out);
    }
    // Top, left, bottom, right.
    Boolean Rectangle(Rect* r) {
        if (itsLeft < 8) return FALSE;
        return Signed(&r->top) && Signed(&r->left) && Signed(&r->bottom) && Signed(&r->right);
    }
    Boolean Pass(size_t n) {
        if (itsLeft < n) return FALSE;
        Skip(n);
        return TRUE;
    }
    size_t Left() const { return itsLeft; }

    static std::vector<std::string> TextLines(const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                line.push_back(c);
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

private:
    void Skip(size_t n) {
        itsNext += n;
        itsLeft -= n;
    }
    const UInt8* itsNext;
    size_t itsLeft;
};
