// libFuzzer entry point for reading streams.
//
// The first input byte gives the number of reads (1 to 16) and the
// stream's block size, the next bytes choose each read (plain and tagged
// strings, handles, blocks, lines, integers, rectangles, booleans, object
// references, node addresses with all their texts, moves); the rest is
// the stream's contents, read through a handle stream. Each value read is
// written again with the matching write into a second handle stream.
//
// The stream errors 2049, 2051 and 2052 are fine. A finding is any
// sanitizer report, an assertion, another exception, a position outside
// the data, a read that placed more than it was allowed, or values that,
// written again, are not exactly the bytes the reads consumed.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

using tqfuzz::Finding;

bool StreamError(const XPlatform_Exception& e) {
    return e.code == kStreamErrDataEnded || e.code == kStreamErrBadPosition || e.code == kStreamErrBadData;
}

// One read chosen by op and the matching write of what it gave. Reads
// whose result does not give back the bytes (a cut string, a line) write
// the bytes they consumed after checking them.
void ReadOne(UInt8 op, CStream* in, CStream* out, const std::string& contents, SInt32 before) {
    auto consumed = [&]() { return contents.substr(size_t(before), size_t(in->Position() - before)); };
    switch (op % 24) {
        case 0: {
            Str255 s;
            in->GetStr255(s);
            out->PutStr255(s);
            break;
        }
        case 1: {
            Str255 s;
            in->SafeGetStr255(s);
            out->SafePutStr255(s);
            break;
        }
        case 2: {
            // Kept to at most max characters, the rest still consumed.
            const unsigned char max = op >> 5;
            Str255 s;
            memset(s, 0xEE, sizeof s);
            in->GetStr255(s, max);
            std::string bytes = consumed();
            const unsigned char stored = UInt8(bytes[0]);
            if (bytes.size() != size_t(stored) + 1 || s[0] != (stored < max ? stored : max) ||
                memcmp(s + 1, bytes.data() + 1, s[0]) != 0)
                Finding("a cut string");
            out->Put(bytes.data(), SInt32(bytes.size()));
            break;
        }
        case 3: {
            Handle h = in->GetHandle();
            out->PutHandle(h);
            if (h) XDisposeHandle(h);
            break;
        }
        case 4: {
            Handle h = in->SafeGetHandle();
            out->SafePutHandle(h);
            if (h) XDisposeHandle(h);
            break;
        }
        case 5: {
            Ptr p = in->GetPtr();
            if (!p) {
                out->PutLong(-1);
                break;
            }
            SInt32 n = XGetPtrSize(p);
            out->PutLong(n);
            out->Put(p, n);
            XDisposePtr(p);
            break;
        }
        case 6:
        case 7: {
            // A line or a run up to a byte, at most max bytes placed; at the
            // end of the data the terminator may be added.
            const SInt32 max = (op >> 4) * 17;
            char term = char(op >> 3);
            char buf[256 + 1];
            memset(buf, 0x5A, sizeof buf);
            SInt32 placed = op % 24 == 6 ? in->GetLine(buf, max) : in->GetThruN(buf, term, max);
            if (op % 24 == 6) term = '\r';
            std::string bytes = consumed();
            if (placed < 0 || placed > max || buf[max] != 0x5A) Finding("a line placed more than it may");
            bool added = in->AtEnd() && placed == SInt32(bytes.size()) + 1 && buf[placed - 1] == term;
            if ((placed != SInt32(bytes.size()) && !added) || memcmp(buf, bytes.data(), bytes.size()) != 0)
                Finding("a line is not the bytes it consumed");
            out->Put(bytes.data(), SInt32(bytes.size()));
            break;
        }
        case 8: out->PutShort(in->GetShort()); break;
        case 9: out->SafePutShort(in->SafeGetShort()); break;
        case 10: out->PutLong(in->GetLong()); break;
        case 11: out->SafePutLong(in->SafeGetLong()); break;
        case 12: {
            Rect r;
            in->GetRect(r);
            out->PutRect(r);
            break;
        }
        case 13: {
            Rect r;
            in->SafeGetRect(r);
            out->SafePutRect(r);
            break;
        }
        case 14: out->PutBoolean(in->GetBoolean()); break;
        case 15: out->SafePutBoolean(in->SafeGetBoolean()); break;
        case 16: {
            UInt32 kind;
            SInt32 id;
            in->GetObjectRef(kind, id);
            out->PutObjectRef(kind, id);
            break;
        }
        case 17: {
            UInt32 kind;
            SInt32 id;
            in->SafeGetObjectRef(kind, id);
            out->SafePutObjectRef(kind, id);
            break;
        }
        case 18: {
            Point pt;
            in->GetPoint(pt);
            out->PutPoint(pt);
            break;
        }
        case 19: {
            RGBColor c;
            in->GetColor(c);
            out->PutColor(c);
            break;
        }
        case 20: {
            CNodeAddr* addr = New<CNodeAddr>([](CNodeAddr* a) { a->INodeAddr(); });
            try {
                addr->Load(in);
                // Every text form of whatever Load accepted, none empty.
                Str255 text;
                addr->GetString(text);
                if (text[0] == 0) Finding("an address without text");
                CNodeAddr::GetTransportName(addr->GetTransport(), text);
                if (text[0] == 0) Finding("a transport without a name");
                addr->Save(out);
            } catch (...) {
                CObject::ForgetCObject(&addr);
                throw;
            }
            CObject::ForgetCObject(&addr);
            break;
        }
        case 21: {
            char buf[32];
            const SInt32 n = op >> 3;
            in->GetStruct(buf, n);
            out->PutStruct(buf, n);
            break;
        }
        case 22: out->PutChar(in->GetChar()); break;
        default:
            break;  // moves are done by the caller
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CStream_fuzz", false);
    if (size == 0) return 0;
    const size_t reads = 1 + (data[0] & 15);
    const SInt32 blockSize = data[0] >> 4;
    if (size < 1 + reads) return 0;
    const uint8_t* ops = data + 1;
    const std::string contents(reinterpret_cast<const char*>(data + 1 + reads), size - 1 - reads);
    const SInt32 length = SInt32(contents.size());

    Handle h = XNewHandle(length);
    if (!h) Finding("no memory");
    if (length > 0) memcpy(*h, contents.data(), contents.size());
    CHandleStream* in = CHandleStream::OpenInputStream(h, blockSize);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, blockSize);
    // What the writes must add up to: the bytes consumed, piece by piece
    // between moves.
    std::string expected;
    SInt32 pieceStart = 0;
    try {
        for (size_t n = 0; n < reads; ++n) {
            const SInt32 before = in->Position();
            if (before < 0 || before > length || in->Size() != length) Finding("position outside the data");
            if (ops[n] % 24 == 23) {
                expected += contents.substr(size_t(pieceStart), size_t(before - pieceStart));
                SInt32 to = SInt32(ops[n] >> 3) * 4 - 4;  // -4 to 120: some past the end
                try {
                    in->MoveTo(to);
                    if (in->Position() != to) Finding("a move went elsewhere");
                } catch (const XPlatform_Exception& e) {
                    if (e.code != kStreamErrBadPosition || (to >= 0 && to <= length)) Finding("a move was refused");
                    if (in->Position() != before) Finding("a refused move moved");
                }
                pieceStart = in->Position();
                continue;
            }
            try {
                ReadOne(ops[n], in, out, contents, before);
            } catch (const XPlatform_Exception& e) {
                if (!StreamError(e)) throw;
                // What the failed read consumed counts as written, so the
                // rest still lines up.
                SInt32 now = in->Position();
                if (now < before || now > length) Finding("a failed read left the position outside the data");
                out->Put(contents.data() + before, now - before);
            }
        }
        expected += contents.substr(size_t(pieceStart), size_t(in->Position() - pieceStart));
    } catch (const XPlatform_Exception& e) {
        fprintf(stderr, "error %d\n", SInt32(e.code));
        Finding("an exception other than a stream error");
    }
    Handle written = out->GetStreamHandle();
    if (std::string(*written, size_t(XGetHandleSize(written))) != expected)
        Finding("values written again are not the bytes read");
    CObject::ForgetCObject(&out);
    CObject::ForgetCObject(&in);
    XDisposeHandle(h);
    return 0;
}
