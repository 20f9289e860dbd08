// Text for remote-access replies: the markup characters of outside text
// (names, community strings, mail addresses, subject fields, DNS names)
// written as references, so that the text can stand inside an element or
// an attribute with either quote; tab, line feed and carriage return as
// references too, so that a conforming parser reads them back as they
// were (RXMLWriter::AttributeReference, the one rule for both). Bytes
// above 0x7F pass; the connection turns them into references on the wire.
#pragma once

#include <string>

#include "RXMLWriter.h"
#include "XTypes.h"

namespace UTarnEscape {

inline std::string Escaped(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        if (const char* reference = RXMLWriter::AttributeReference(static_cast<unsigned char>(text[i])))
            out += reference;
        else
            out += text[i];
    }
    return out;
}
inline std::string Escaped(const std::string& text) { return Escaped(text.data(), text.size()); }
inline std::string Escaped(const unsigned char* text) {
    return Escaped(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace UTarnEscape
