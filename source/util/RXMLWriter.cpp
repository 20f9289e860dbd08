#include "RXMLWriter.h"

#include <cstring>

#include "SKForgetHandle.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/RXMLWriter"

const char kXMLHeader[] = "<?xml version='1.0' encoding='iso-8859-1' ?>";

namespace {

const char* PCDataEntity(unsigned char c) {
    switch (c) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '\'': return "&apos;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
    }
}

// The replacement of byte i of element content, or NULL. A '>' closing
// "]]" is replaced too: that sequence is not allowed in element content.
// A parser turns a raw carriage return (and CR LF) into a line feed, so
// it goes as a reference: a message template reads back as it was.
const char* ElementEntity(const unsigned char* p, SInt32 i) {
    switch (p[i]) {
        case '<': return "&lt;";
        case '&': return "&amp;";
        case '\r': return "&#13;";
        case '>': return (i >= 2 && p[i - 1] == ']' && p[i - 2] == ']') ? "&gt;" : nullptr;
        default: return nullptr;
    }
}

// Writes the bytes, each run that needs nothing in one Put and each
// replacement in one Put.
template <typename Escape>
void WriteEscaped(CStream* stream, const unsigned char* p, SInt32 len, Escape escape) {
    SInt32 start = 0;
    for (SInt32 i = 0; i < len; ++i) {
        const char* repl = escape(p, i);
        if (!repl) continue;
        if (i > start) stream->Put(p + start, i - start);
        stream->Put(repl, SInt32(strlen(repl)));
        start = i + 1;
    }
    if (len > start) stream->Put(p + start, len - start);
}

const char kHexDigits[] = "0123456789ABCDEF";

// The ASCII form of byte c into out (at least 9 bytes): its attribute
// reference when markup is escaped, "&#N;" above 0x7F, "?" for a control byte that no
// XML document may hold (not even as a reference); 0 when it passes
// unchanged.
SInt32 ASCIIForm(unsigned char c, Boolean markup, char* out) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        out[0] = '?';
        return 1;
    }
    if (c > 0x7F) {
        UInt16 u = UString::MacRomanToUnicode(c);
        char digits[8];
        SInt32 n = 0;
        do {
            digits[n++] = char('0' + u % 10);
            u = UInt16(u / 10);
        } while (u != 0);
        SInt32 len = 0;
        out[len++] = '&';
        out[len++] = '#';
        while (n > 0) out[len++] = digits[--n];
        out[len++] = ';';
        return len;
    }
    const char* entity = markup ? RXMLWriter::AttributeReference(c) : nullptr;
    if (entity == nullptr) return 0;
    SInt32 len = SInt32(strlen(entity));
    memcpy(out, entity, size_t(len));
    return len;
}

void WriteASCIIForm(CStream* stream, const unsigned char* p, SInt32 len, Boolean markup) {
    SInt32 start = 0;
    char repl[16];
    for (SInt32 i = 0; i < len; ++i) {
        SInt32 n = ASCIIForm(p[i], markup, repl);
        if (n == 0) continue;
        if (i > start) stream->Put(p + start, i - start);
        stream->Put(repl, n);
        start = i + 1;
    }
    if (len > start) stream->Put(p + start, len - start);
}

}  // namespace

RXMLWriter::RXMLWriter(CStream* stream) : itsStream(stream) { XAssert(stream); }

const char* RXMLWriter::AttributeReference(unsigned char c) {
    // A parser normalises an attribute value: each tab, line feed and
    // carriage return (CR LF together) becomes one blank. Only references
    // keep them, in element text as well.
    switch (c) {
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        default: return PCDataEntity(c);
    }
}

void RXMLWriter::WriteHeader() { itsStream->Put(kXMLHeader, SInt32(sizeof kXMLHeader - 1)); }

void RXMLWriter::WritePCData(const void* bytes, SInt32 len) {
    WriteEscaped(itsStream, static_cast<const unsigned char*>(bytes), len,
                 [](const unsigned char* p, SInt32 i) { return PCDataEntity(p[i]); });
}

void RXMLWriter::WritePCData(Handle h) {
    SKHandleLock lock(h);
    WritePCData(*h, XGetHandleSize(h));
}

void RXMLWriter::WriteElementValue(const void* bytes, SInt32 len) {
    WriteEscaped(itsStream, static_cast<const unsigned char*>(bytes), len, ElementEntity);
}

void RXMLWriter::WriteElementValue(Handle h) {
    SKHandleLock lock(h);
    WriteElementValue(*h, XGetHandleSize(h));
}

void RXMLWriter::WriteASCII(const void* bytes, SInt32 len) {
    WriteASCIIForm(itsStream, static_cast<const unsigned char*>(bytes), len, FALSE);
}

void RXMLWriter::WritePCDataASCII(const void* bytes, SInt32 len) {
    WriteASCIIForm(itsStream, static_cast<const unsigned char*>(bytes), len, TRUE);
}

void RXMLWriter::EncodeStringASCII(unsigned char* strP) {
    Str255 result;
    result[0] = 0;
    for (SInt32 i = 1; i <= strP[0]; ++i) {
        char encoded[16];
        SInt32 n = ASCIIForm(strP[i], TRUE, encoded);
        if (n == 0) {
            encoded[0] = char(strP[i]);
            n = 1;
        }
        // A reference cut in two would leave a bare '&' in the document.
        if (result[0] + n > 255) break;
        memcpy(result + 1 + result[0], encoded, size_t(n));
        result[0] = static_cast<unsigned char>(result[0] + n);
    }
    memcpy(strP, result, size_t(result[0]) + 1);
}

void RXMLWriter::WriteHexValue(const void* bytes, SInt32 len) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (SInt32 i = 0; i < len; ++i) {
        char pair[2] = {kHexDigits[p[i] >> 4], kHexDigits[p[i] & 0x0F]};
        itsStream->Put(pair, 2);
    }
}

void RXMLWriter::WriteHexValue(Handle h) {
    SKHandleLock lock(h);
    WriteHexValue(*h, XGetHandleSize(h));
}

void RXMLWriter::EncodeString(unsigned char* strP) {
    Str255 result;
    result[0] = 0;
    for (SInt32 i = 1; i <= strP[0]; ++i) {
        UInt16 u = UString::MacRomanToUnicode(strP[i]);
        char encoded[16];
        SInt32 n;
        if (u > 0xFF) {
            static const char kLowerHex[] = "0123456789abcdef";
            memcpy(encoded, "&#x", 3);
            for (int k = 0; k < 4; ++k) encoded[3 + k] = kLowerHex[(u >> (12 - 4 * k)) & 0x0F];
            encoded[7] = ';';
            n = 8;
        } else if (const char* entity = AttributeReference(static_cast<unsigned char>(u))) {
            n = SInt32(strlen(entity));
            memcpy(encoded, entity, size_t(n));
        } else {
            encoded[0] = static_cast<char>(u);
            n = 1;
        }
        // A reference cut in two would leave a bare '&' in the document.
        if (result[0] + n > 255) break;
        memcpy(result + 1 + result[0], encoded, size_t(n));
        result[0] = static_cast<unsigned char>(result[0] + n);
    }
    memcpy(strP, result, size_t(result[0]) + 1);
}

void RXMLWriter::EncodeElementValue(Handle h) {
    XAssert(h);
    SInt32 len = XGetHandleSize(h);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(*h);
    SInt32 first = 0;
    while (first < len && !ElementEntity(text, first)) ++first;
    if (first == len) return;

    // Room for the worst case: every byte from the first special one on
    // replaced by five.
    SInt64 room = 5 * SInt64(len) - 4 * SInt64(first);
    if (room > 0x7FFFFFFF) XThrow(kErrMemFull);
    SKForgetHandle scratch(XNewHandle(SInt32(room)));
    XThrowIfNULL(scratch.Get());

    text = reinterpret_cast<const unsigned char*>(*h);
    unsigned char* out = reinterpret_cast<unsigned char*>(*scratch.Get());
    memcpy(out, text, size_t(first));
    SInt32 written = first;
    for (SInt32 i = first; i < len; ++i) {
        if (const char* repl = ElementEntity(text, i)) {
            SInt32 n = SInt32(strlen(repl));
            memcpy(out + written, repl, size_t(n));
            written += n;
        } else {
            out[written++] = text[i];
        }
    }
    XThrowIfError(XResizeHandle(scratch.Get(), written));
    XThrowIfError(XCopyHandle(scratch.Get(), h));
}
