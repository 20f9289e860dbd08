// libFuzzer entry point for the text fields' readers of outside input: a
// dropped file's path (drag data from any program), and what users type or
// paste into integer, address and password fields.
//
// The first input byte picks the reader; the rest is its input.
//   0 dropped path: taken exactly when it is 1 to 4096 bytes, begins with
//     "/" and holds no NUL, the file then naming those bytes; refused
//     otherwise with the file untouched.
//   1 integer text (at most 255 bytes): valid exactly when it is an
//     optional '-' and one or more digits worth at most 4294967295, with
//     the value of plain 64-bit arithmetic taken modulo 2^32; the printed
//     value reads back the same.
//   2 network text (at most 255 bytes): every form answered stays in its
//     bounds, and an AppleTalk range or an IP subnet then sets a network
//     identifier without reaching its assertions.
//   3 password keys: pairs of (selection, key) bytes edit a real text
//     beside a plain model of it; both must agree, and the real text never
//     passes 255 characters.
//
// A finding is any sanitizer report, an assertion or a disagreement.
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "CNetworkID.h"
#include "FuzzSupport.h"
#include "UTextFieldRules.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;
typedef UTextFieldRules R;

void FuzzDroppedPath(const uint8_t* data, size_t size) {
    XFile file("/untouched");
    const bool taken = R::ReadDroppedPath(data, SInt32(size), &file);
    const bool sound = size >= 1 && size <= size_t(R::kMaxDroppedPath) && data[0] == '/' &&
                       memchr(data, 0, size) == nullptr;
    if (taken != sound) Finding("dropped path taken or refused wrongly");
    XString path(256);
    file.GetFullPath(&path);
    const std::string expected = taken ? std::string(reinterpret_cast<const char*>(data), size) : "/untouched";
    if (std::string(path.GetCStr(), path.GetLength()) != expected) Finding("dropped path file");
}

void MakeText(const uint8_t* data, size_t size, unsigned char* text) {
    text[0] = UInt8(size > 255 ? 255 : size);
    memcpy(text + 1, data, text[0]);
}

void FuzzInteger(const uint8_t* data, size_t size) {
    Str255 text;
    MakeText(data, size, text);
    R::IntegerRule rule;
    SInt32 value = 0;
    Boolean ok = FALSE;
    R::ConvertToInteger(text, rule, &value, &ok);
    size_t i = text[0] > 0 && text[1] == '-' ? 1 : 0;
    bool sound = i < text[0];
    uint64_t plain = 0;
    for (; i < text[0] && sound; ++i) {
        if (text[1 + i] < '0' || text[1 + i] > '9') sound = false;
        else if ((plain = plain * 10 + uint64_t(text[1 + i] - '0')) > 0xFFFFFFFFull) sound = false;
    }
    if (text[0] == 0) sound = false;  // empty and required
    if (bool(ok) != sound) Finding("integer validity");
    if (!sound) return;
    const UInt32 expected = text[1] == '-' ? UInt32(0u - UInt32(plain)) : UInt32(plain);
    if (UInt32(value) != expected) Finding("integer value");
    for (SInt32 maximum : {SInt32(2147483647), SInt32(-1)}) {
        rule.maximum = maximum;
        Str255 printed;
        R::ConvertToString(value, rule, printed);
        SInt32 again = 0;
        R::ConvertToInteger(printed, rule, &again, &ok);
        if (!ok || again != value) Finding("printed integer does not read back");
    }
}

void FuzzNetwork(const uint8_t* data, size_t size) {
    Str255 text;
    MakeText(data, size, text);
    const R::NetworkText n = R::ReadNetworkText(text);
    CNetworkID* id = New<CNetworkID>([](CNetworkID* x) { x->SetNetworkAT(1, 1); });
    switch (n.form) {
        case R::NetworkText::kAppleTalk:
            if (n.low > 0xFFFF || n.high > 0xFFFF || (n.high != 0 && n.high < n.low)) Finding("AppleTalk bounds");
            id->SetNetworkAT(n.low, n.high);
            break;
        case R::NetworkText::kIPSubnet:
            if (n.bits < 0 || n.bits > 32 || n.host[0] == 0) Finding("subnet bounds");
            id->SetNetworkIP(0x0A000000, CNetworkID::GetContiguousMask(n.bits));
            break;
        case R::NetworkText::kBadATNumber:
        case R::NetworkText::kBadSubnetBits:
        case R::NetworkText::kReversedRange:
            if (n.bad[0] == 0) Finding("a refused form without its number");
            break;
        case R::NetworkText::kNotNetwork:
            break;
    }
    CObject::ForgetCObject(&id);
}

void FuzzPassword(const uint8_t* data, size_t size) {
    Str255 real = {0};
    std::string model;
    for (size_t i = 0; i + 2 < size; i += 3) {
        SInt32 start = data[i] % 260, end = start + data[i + 1] % 8;
        const UInt8 ch = data[i + 2];
        const Boolean command = (data[i + 1] & 0x80) != 0;
        const R::PasswordAction action = R::EditPassword(real, start, end, ch, command);
        // The model: the selection cut to the text.
        const size_t s = std::min<size_t>(size_t(start), model.size());
        const size_t e = std::min<size_t>(size_t(end), model.size());
        if (command || ch == 3 || ch == 9 || ch == 10 || ch == 13 || ch == 27) {
            if (action != R::kPasswordToField) Finding("dialog key");
        } else if (ch == 8) {
            if (action != R::kPasswordToField) Finding("backspace");
            // Cut to the text as the real one is: a caret past the end
            // deletes nothing.
            if (start < end) {
                model.erase(s, e - s);
            } else if (start > 0) {
                const size_t before = std::min<size_t>(size_t(start - 1), model.size());
                model.erase(before, s - before);
            }
        } else if (ch < 32 || ch == 127) {
            if (action != R::kPasswordIgnore) Finding("control key");
        } else if (model.size() - (e - s) >= 255) {
            if (action != R::kPasswordIgnore) Finding("a full password took a character");
        } else {
            if (action != R::kPasswordTypeMask) Finding("printable key");
            model.erase(s, e - s);
            model.insert(s, 1, char(ch));
        }
        if (real[0] > 255 || std::string(reinterpret_cast<const char*>(real + 1), real[0]) != model)
            Finding("real text and model differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("UTextFieldRules_fuzz", true);
    if (size < 1) return 0;
    switch (data[0] % 4) {
        case 0: FuzzDroppedPath(data + 1, size - 1); break;
        case 1: FuzzInteger(data + 1, size - 1); break;
        case 2: FuzzNetwork(data + 1, size - 1); break;
        case 3: FuzzPassword(data + 1, size - 1); break;
    }
    return 0;
}
