// Vertex and edge identifiers of the daemon's map documents, as web pages
// and remote requests give them: the identity read from any text must be
// exactly what a plain reading of "v" or "e" and 1 to 8 hexadecimal
// digits gives, and 0 for everything else.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CTQMapDocument.h"
#include "FuzzSupport.h"

namespace {

UInt32 PlainReading(const std::string& text, char letter) {
    if (text.size() < 2 || text.size() > 9 || text[0] != letter) return 0;
    for (size_t i = 1; i < text.size(); ++i)
        if (!isxdigit(static_cast<unsigned char>(text[i]))) return 0;
    return UInt32(strtoull(text.c_str() + 1, nullptr, 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CTQMapDocument_fuzz", true);
    unsigned char name[256];
    name[0] = uint8_t(size > 255 ? 255 : size);
    memcpy(name + 1, data, name[0]);
    std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    for (char letter : {'v', 'e'}) {
        if (CTQMapDocument::ParseIdentity(name, letter) != PlainReading(text, letter))
            tqfuzz::Finding("identity differs from the plain reading");
    }
    return 0;
}
