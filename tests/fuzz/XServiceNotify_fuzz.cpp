// libFuzzer entry point for the service manager's socket name, which the
// environment (NOTIFY_SOCKET) gives. Input: the name's bytes (cut at a
// NUL, as the environment holds it). Refused names are fine; an accepted
// one must start with "/" or "@", its address must lie inside the
// address structure, and the bytes of the address field it counts must be
// the name's (a path with its terminator, an abstract name after a NUL).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "XServiceNotify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("XServiceNotify_fuzz", true);
    const std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    sockaddr_un address;
    socklen_t length = 0;
    if (!XServiceNotify::MakeAddress(name.c_str(), &address, &length)) return 0;
    if (name.empty() || (name[0] != '/' && name[0] != '@')) tqfuzz::Finding("accepted a name of another form");
    const size_t base = offsetof(sockaddr_un, sun_path);
    if (length <= base || length > sizeof address) tqfuzz::Finding("an address length outside the structure");
    const std::string field(address.sun_path, length - base);
    const std::string wanted = name[0] == '@' ? std::string(1, '\0') + name.substr(1) : name + '\0';
    if (field != wanted) tqfuzz::Finding("the address holds other bytes than the name");
    return 0;
}
