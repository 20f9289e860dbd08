// libFuzzer entry point for template filling.
//
// The first input byte picks the stream's block size, whether the callback
// runs and where the wildcard row stands (first, last or absent); the rest
// is the template. It is filled from a handle into a handle stream, with a
// table whose rows write the name and argument, write the argument back
// as it is, write a placeholder of their own, or fill their argument as a
// template of its own (through the length-prefixed form); and its first
// 255 bytes are filled once more in place as a length-prefixed string.
//
// A finding is any sanitizer report, an assertion or exception reaching
// out of the filler, or a text that differs from what the placeholder
// rules give, worked out here independently (see FormFill.h).
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "CHandleStream.h"
#include "FormFill.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;

std::string P(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

struct Setup {
    const FormFillEntry* table;
    SInt32 count;
    FormFillCallback callback;
};

void Echo(CStream* s, const unsigned char* name, void*, const unsigned char* argument) {
    s->Printf("[%#s|%#s]", name, argument);
}

void Wild(CStream* s, const unsigned char* name, void*, const unsigned char* argument) {
    s->Printf("[*%#s|%#s]", name, argument);
}

// The argument written back as it is: placeholders in it stay text.
void ArgBack(CStream* s, const unsigned char*, void*, const unsigned char* argument) {
    s->Put(argument + 1, argument[0]);
}

void Self(CStream* s, const unsigned char*, void*, const unsigned char*) { s->Put("${Self}", 7); }

// The argument filled as a template of its own, with the same table.
void Nest(CStream* s, const unsigned char*, void* data, const unsigned char* argument) {
    const Setup* setup = static_cast<const Setup*>(data);
    Str255 filled;
    FormFillStr(argument, filled, setup->table, setup->count, data, setup->callback);
    s->Put(filled + 1, filled[0]);
}

void Around(CStream* s, void*, Boolean after) { s->Put(after ? ">" : "<", 1); }

const FormFillEntry kNamed[] = {
    {"name"_p, Echo}, {"Arg"_p, ArgBack}, {"Self"_p, Self}, {"Nest"_p, Nest}, {"x{}"_p, Echo}, {""_p, Echo},
};
const SInt32 kNamedRows = SInt32(sizeof kNamed / sizeof kNamed[0]);

// ---------------------------------------------------------------------------
// The rules, worked out independently.

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool SameName(const unsigned char* row, const std::string& name) {
    if (row[0] != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (Fold(row[1 + i]) != Fold(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string Expected(const std::string& form, const Setup& setup, FormFillCallback callback);

std::string Value(const std::string& name, const std::string& arg, const Setup& setup, FormFillCallback callback) {
    for (SInt32 i = 0; i < setup.count; ++i) {
        const FormFillEntry& row = setup.table[i];
        if (row.name && !SameName(row.name, name)) continue;
        std::string text;
        if (row.fn == Echo) text = "[" + name + "|" + arg + "]";
        else if (row.fn == Wild) text = "[*" + name + "|" + arg + "]";
        else if (row.fn == ArgBack) text = arg;
        else if (row.fn == Self) text = "${Self}";
        else if (row.fn == Nest) text = Expected(arg, setup, setup.callback).substr(0, 255);
        else Finding("unknown row");
        return callback ? "<" + text + ">" : text;
    }
    return "(NOT_FOUND: " + name + ")";
}

std::string Expected(const std::string& form, const Setup& setup, FormFillCallback callback) {
    const size_t n = form.size();
    std::string out;
    size_t pos = 0;
    while (pos < n) {
        if (form[pos] != '$') {
            out += form[pos++];
            continue;
        }
        size_t p = pos + 1;
        const bool escaped = p < n && form[p] == '$';
        if (escaped) ++p;
        bool complete = false;
        std::string name, arg;
        if (p < n && form[p] == '{') {
            ++p;
            bool inArg = false;
            int depth = 0;
            while (p < n) {
                char c = form[p++];
                if (c == '}' && depth == 0) {
                    complete = true;
                    break;
                }
                if (c == '}') --depth;
                else if (c == '{') ++depth;
                else if (c == ':' && !inArg) {
                    inArg = true;
                    continue;
                }
                std::string& text = inArg ? arg : name;
                if (text.size() >= kFormFillMaxText) break;
                text += c;
            }
        }
        if (!complete) {
            out += form[pos++];
            continue;
        }
        if (!escaped) out += Value(name, arg, setup, callback);
        else if (!arg.empty()) out += "${" + name + ":" + arg + "}";
        else out += "${" + Expected(name, setup, nullptr) + "}";
        pos = p;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("FormFill_fuzz", false);
    if (size == 0) return 0;
    const SInt32 blockSize = data[0] >> 3;  // 0 to 31: tiny blocks grow the handle often
    const FormFillCallback callback = (data[0] & 1) ? Around : nullptr;
    std::vector<FormFillEntry> table;
    const int wildcard = (data[0] >> 1) & 3;  // 0 none, 1 first, else last
    if (wildcard == 1) table.push_back({nullptr, Wild});
    table.insert(table.end(), kNamed, kNamed + kNamedRows);
    if (wildcard >= 2) table.push_back({nullptr, Wild});
    Setup setup{table.data(), SInt32(table.size()), callback};
    const std::string form(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string expected = Expected(form, setup, callback);

    Handle formH = XNewHandle(SInt32(form.size()));
    if (!formH) Finding("no memory");
    if (!form.empty()) memcpy(*formH, form.data(), form.size());
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, blockSize);
    try {
        FormFill(formH, out, setup.table, setup.count, &setup, callback);
    } catch (...) {
        Finding("an exception escaped filling");
    }
    Handle result = out->GetStreamHandle();
    if (std::string(*result, size_t(XGetHandleSize(result))) != expected) Finding("filled text differs from the rules");
    CObject::ForgetCObject(&out);
    XDisposeHandle(formH);

    // The length-prefixed form, in place.
    Str255 text;
    text[0] = UInt8(form.size() > 255 ? 255 : form.size());
    memcpy(text + 1, form.data(), text[0]);
    const std::string expectedStr = Expected(form.substr(0, text[0]), setup, callback).substr(0, 255);
    try {
        FormFillStr(text, text, setup.table, setup.count, &setup, callback);
    } catch (...) {
        Finding("an exception escaped filling a string");
    }
    if (P(text) != expectedStr) Finding("filled string differs from the rules");
    return 0;
}
