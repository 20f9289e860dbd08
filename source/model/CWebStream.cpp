/*
 * Looks up request parameters, keeps the page title and sends pictures or marked-up text to the
 * reply. Strings passed as unsigned char are Pascal strings: the first byte is the length, the
 * text follows and no terminator is written. A parameter look-up goes from GetParams into the
 * static FindParamValue, which needs no stream of its own. For a picture the header must go out
 * before the body.
 */
#include "CWebStream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "UWebURL.h"
#include "XGraphics.h"
#include "RHTMLWriter.h"

void CWebStream::SetTitle(const unsigned char* title) {
    // One of the 32 bytes holds the length, so a title of 40 characters is kept as its first 31.
    size_t len = std::min<size_t>(title[0], sizeof itsTitle - 1);
    memcpy(itsTitle + 1, title + 1, len);
    itsTitle[0] = static_cast<unsigned char>(len);
}

// The caller's buffer needs room for 32 bytes: the longest title and its length byte.
void CWebStream::GetTitle(unsigned char* title) const { memcpy(title, itsTitle, size_t(itsTitle[0]) + 1); }

void CWebStream::InsertMarkedText(Handle h, Boolean pre) {
    RHTMLWriter writer(GetOutputStream());
    writer.InsertMarkedText(h, pre);
}

Boolean CWebStream::GetParamValueString(const unsigned char* name, unsigned char* value, Boolean unescape) {
    return FindParamValue(GetParams(), name, value, unescape);
}

Boolean CWebStream::FindParamValue(std::string_view params, const unsigned char* name, unsigned char* value,
                                   Boolean unescape) {
    value[0] = 0;
    const std::string_view wanted(reinterpret_cast<const char*>(name + 1), name[0]);
    // Byte by byte: strncasecmp would stop at a NUL the query may hold.
    auto sameText = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
        });
    };
    while (true) {
        const size_t amp = params.find('&');
        const std::string_view token = params.substr(0, amp);
        const size_t equals = token.find('=');
        if (sameText(token.substr(0, equals), wanted)) {
            std::string decoded(equals == std::string_view::npos ? std::string_view() : token.substr(equals + 1));
            if (unescape) {
                // Plus signs go first: "a%2Bb+c" gives "a+b c", while unescaping first would turn
                // the encoded plus into a blank too.
                std::replace(decoded.begin(), decoded.end(), '+', ' ');
                UWebURL::UnescapeStr(&decoded);
            }
            // The cut comes after unescaping, so the limit counts decoded bytes; value must have
            // room for 256.
            const size_t len = std::min<size_t>(decoded.size(), 255);
            memcpy(value + 1, decoded.data(), len);
            value[0] = static_cast<unsigned char>(len);
            return TRUE;
        }
        // The last token has no "&" after it, and empty params are tried once as a single empty
        // token.
        if (amp == std::string_view::npos) return FALSE;
        params.remove_prefix(amp + 1);
    }
}

// ---------------------------------------------------------------------------
// Picture replies: the current surface as PNG or JPEG

void CWebStream::WritePictureAsPng(Handle, SInt32) {
    XAssert(gXGraphics);
    WriteHTTPHeader_Okay_PNG();
    gXGraphics->WriteAsPNG(GetOutputStream());
}

void CWebStream::WritePictureAsJpeg(Handle, SInt32) {
    XAssert(gXGraphics);
    WriteHTTPHeader_Okay_JPEG();
    gXGraphics->WriteAsJPEG(GetOutputStream());
}

void CWebStream::WritePictureAsPict(Handle) { XImpossible(); }
