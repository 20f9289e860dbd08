#include "FormFill.h"

#include <cstring>
#include <vector>

#include "CHandleStream.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XMemory.h"
#include "XPlatform.h"

// Reports name the template filler's own file.
#undef XSOURCE_FILE
#define XSOURCE_FILE "source/server/FormFill"

namespace {

// The streams FormFillStr writes into, kept for the thread's life: making
// a stream for every string cost more than most fills. One per nesting
// depth, since a fill function may fill a string of its own.
class StrStreams {
public:
    ~StrStreams() {
        for (CHandleStream*& stream : itsStreams) CObject::ForgetCObject(&stream);
    }

    // The stream of the next depth, empty, for one fill.
    class Use {
    public:
        Use() : itsOwner(gStreams) {
            if (itsOwner.itsDepth == itsOwner.itsStreams.size()) {
                CHandleStream* made = CHandleStream::OpenOutputStream(nullptr, 256);
                XThrowIfNULL(made);
                itsOwner.itsStreams.push_back(made);
            }
            stream = itsOwner.itsStreams[itsOwner.itsDepth++];
            stream->MoveTo(0);
        }
        ~Use() { --itsOwner.itsDepth; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        CHandleStream* stream;

    private:
        StrStreams& itsOwner;
    };

private:
    static thread_local StrStreams gStreams;
    std::vector<CHandleStream*> itsStreams;
    size_t itsDepth = 0;
};

thread_local StrStreams StrStreams::gStreams;

}  // namespace

void FormFill(Handle form, CStream* stream, const FormFillEntry* table, SInt32 count, void* data,
              FormFillCallback callback) {
    XAssert(form);
    SInt32 len = XGetHandleSize(form);
    if (len < 1) return;
    SKHandleLock lock(form);
    FormFillPtr(*form, len, stream, table, count, data, callback);
}

void FormFillPtr(const char* form, SInt32 formLen, CStream* stream, const FormFillEntry* table,
                 SInt32 count, void* data, FormFillCallback callback) {
    if (formLen < 1) return;
    unsigned char name[256];
    unsigned char argument[256];
    SInt32 sp = 0;  // start of the ordinary text not yet written
    SInt32 pos = 0;
    while (pos < formLen) {
        // Most of a page is ordinary text: the next dollar sign is looked
        // for with the C library's search, not byte by byte.
        const void* dollar = memchr(form + pos, '$', size_t(formLen - pos));
        if (dollar == nullptr) break;
        pos = SInt32(static_cast<const char*>(dollar) - form);
        Boolean escaped = FALSE;
        SInt32 next = scan_var(form, formLen, pos, name, argument, &escaped);
        if (next < 0) {
            ++pos;
            continue;
        }
        if (pos > sp) stream->Put(form + sp, pos - sp);
        if (escaped)
            insert_esc(name, argument, stream, table, count, data);
        else
            insert_var(name, argument, stream, table, count, data, callback);
        sp = pos = next;
    }
    XAssert(sp <= formLen);
    if (formLen > sp) stream->Put(form + sp, formLen - sp);
}

void FormFillStr(const unsigned char* srcP, unsigned char* destP, const FormFillEntry* table,
                 SInt32 count, void* data, FormFillCallback callback) {
    // Without a dollar sign there is no placeholder: the text is copied,
    // which keeps the many lines that hold none cheap.
    if (UString::FindCharacter(srcP + 1, srcP[0], '$', 0) < 0) {
        UString::CopyPString(srcP, destP);
        return;
    }
    StrStreams::Use use;
    CHandleStream* stream = use.stream;
    // The source is read completely before the destination is touched, so
    // both may be the same buffer.
    FormFillPtr(reinterpret_cast<const char*>(srcP + 1), srcP[0], stream, table, count, data, callback);
    SInt32 len = stream->Position();
    if (len > 255) len = 255;
    XMemMove(*stream->GetBufferHandle(), destP + 1, len);
    destP[0] = static_cast<unsigned char>(len);
}

SInt32 scan_var(const char* formPtr, SInt32 formLen, SInt32 pos, unsigned char* name,
                unsigned char* argument, Boolean* escaped) {
    XAssertText(pos >= 0 && pos < formLen && formPtr[pos] == '$', "formPtr[pos] == '$'");
    name[0] = 0;
    argument[0] = 0;
    *escaped = FALSE;
    SInt32 p = pos + 1;
    if (p < formLen && formPtr[p] == '$') {
        *escaped = TRUE;
        ++p;
    }
    if (p >= formLen || formPtr[p] != '{') return -1;
    ++p;
    unsigned char* text = name;
    SInt32 depth = 0;
    while (p < formLen) {
        char c = formPtr[p++];
        if (c == '}') {
            if (depth == 0) return p;
            --depth;
        } else if (c == '{') {
            ++depth;
        } else if (c == ':' && text == name) {
            text = argument;
            continue;
        }
        // A name or argument too long for its scratch string makes the
        // whole placeholder ordinary text; it also bounds the work done
        // for one dollar sign.
        if (text[0] >= kFormFillMaxText) return -1;
        text[++text[0]] = static_cast<unsigned char>(c);
    }
    return -1;
}

void insert_var(const unsigned char* name, const unsigned char* argument, CStream* stream,
                const FormFillEntry* table, SInt32 count, void* data, FormFillCallback callback) {
    for (SInt32 i = 0; i < count; ++i) {
        const FormFillEntry& row = table[i];
        if (row.name && !UString::EqualsCaseInsens(row.name, name)) continue;
        if (callback) callback(stream, data, FALSE);
        row.fn(stream, name, data, argument);
        if (callback) callback(stream, data, TRUE);
        return;
    }
    stream->Printf("(NOT_FOUND: %#s)", name);
}

void insert_esc(const unsigned char* name, const unsigned char* argument, CStream* stream,
                const FormFillEntry* table, SInt32 count, void* data) {
    if (argument[0] > 0) {
        stream->Printf("${%#s:%#s}", name, argument);
        return;
    }
    stream->Put("${", 2);
    // The name is at most kFormFillMaxText bytes and each nested escaped
    // placeholder in it is shorter, so this recursion stays shallow.
    FormFillPtr(reinterpret_cast<const char*>(name + 1), name[0], stream, table, count, data, nullptr);
    stream->Put("}", 1);
}
