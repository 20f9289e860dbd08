// Reading a resource's stored bytes forward when they may end anywhere:
// every take checks what is left first and answers FALSE, taking nothing,
// when the bytes run out. Numbers are high byte first. Also the lines of
// a resource's text form, ended by LF, CR LF or CR (a last line without
// an end counts when it is not empty), and the writer of the same stored
// form.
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

// Appends fields in the stored form the reader takes: numbers high byte
// first, a string after its length byte (at most 255 bytes of it).
class RResourceWriter {
public:
    static void Short(std::string* out, UInt16 value) {
        out->push_back(char(value >> 8));
        out->push_back(char(value & 0xFF));
    }
    static void Long(std::string* out, UInt32 value) {
        Short(out, UInt16(value >> 16));
        Short(out, UInt16(value & 0xFFFF));
    }
    // Top, left, bottom, right.
    static void Rectangle(std::string* out, const Rect& r) {
        Short(out, UInt16(r.top));
        Short(out, UInt16(r.left));
        Short(out, UInt16(r.bottom));
        Short(out, UInt16(r.right));
    }
    static void String(std::string* out, const std::string& s) {
        const size_t n = s.size() < 255 ? s.size() : 255;
        out->push_back(char(UInt8(n)));
        out->append(s, 0, n);
    }
};
