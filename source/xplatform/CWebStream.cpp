/*
 * Keeps a length-prefixed page title and sends marked text through a temporary HTML writer to the
 * body stream.
 */
#include "CWebStream.h"

#include <algorithm>
#include <cstring>

#include "RHTMLWriter.h"

void CWebStream::SetTitle(const unsigned char* title) {
    size_t len = std::min<size_t>(title[0], sizeof itsTitle - 1);
    memcpy(itsTitle + 1, title + 1, len);
    itsTitle[0] = static_cast<unsigned char>(len);
}

// Copies the length byte and the used text only; a caller's buffer of 32 bytes holds any title.
void CWebStream::GetTitle(unsigned char* title) const { memcpy(title, itsTitle, size_t(itsTitle[0]) + 1); }

void CWebStream::InsertMarkedText(Handle h, Boolean pre) {
    RHTMLWriter writer(GetOutputStream());
    writer.InsertMarkedText(h, pre);
}
