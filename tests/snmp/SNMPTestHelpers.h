// Byte strings for the SNMP tests, written and compared as hex text.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "RBERBuf.h"
#include "XTypes.h"

namespace snmptest {

typedef std::vector<unsigned char> Bytes;

// "30 26 02" (blanks optional) as bytes.
inline Bytes FromHex(const std::string& hex) {
    Bytes out;
    int high = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(UInt8(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// A whole TLV: the tag, a length in the short or 81/82 form, the contents.
inline Bytes TLV(UInt8 tag, const Bytes& contents) {
    Bytes out{tag};
    size_t n = contents.size();
    if (n <= 127) {
        out.push_back(UInt8(n));
    } else if (n <= 255) {
        out.push_back(0x81);
        out.push_back(UInt8(n));
    } else {
        out.push_back(0x82);
        out.push_back(UInt8(n >> 8));
        out.push_back(UInt8(n));
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Repeat(const Bytes& b, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes as upper-case hex separated by blanks.
inline std::string ToHex(const unsigned char* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// What a buffer has written so far.
inline std::string Written(const RBERBuf& buf) { return ToHex(buf.GetStart(), size_t(buf.GetWritten())); }

// The code an RBERError carries, 0 when the call returned.
template <typename F>
SInt32 CodeOf(F f) {
    try {
        f();
    } catch (const RBERError& e) {
        return e.code;
    }
    return 0;
}

}  // namespace snmptest
