/*
 * Checks a table of codes and names kept in one handle: a count, the codes, an offset for each,
 * then the names as length-prefixed strings, with big-endian numbers. A table is either made with
 * a fixed room and filled by Add, or read from such a block, after which it cannot grow. The bytes
 * are compared with a block that Python builds on its own, so a mistake shared by writing and
 * reading would still show.
 */
#include <string>

#include "CCodeNameMap.h"
#include "CStream.h"
#include "TestSupport.h"
#include "XByteOrder.h"
#include "XMemory.h"

namespace {

using tqtest::P;

// ICodeNameMap is overloaded for a room and for a handle, so a lambda picks the one meant by its
// parameter type.
CCodeNameMap* MakeTable(SInt32 room) {
    return New<CCodeNameMap>([](CCodeNameMap* t, SInt32 n) { t->ICodeNameMap(n); }, room);
}

CCodeNameMap* ReadTable(Handle h) {
    return New<CCodeNameMap>([](CCodeNameMap* t, Handle data) { t->ICodeNameMap(data); }, h);
}

std::string Bytes(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

// The length is passed along because these blocks contain zero bytes, which would end a C string
// early.
Handle MakeHandle(const std::string& bytes) { return XNewHandle(bytes.data(), SInt32(bytes.size())); }

// The block of a full 3-item table, written by Python's struct module from
// the layout alone.
const char* kPythonWriter =
    "python3 -c \"import struct,sys\n"
    "items=[(3, b'icmp'), (-7, b''), (1000000, b'Web Server')]\n"
    "n=len(items)\n"
    "head=struct.pack('>i', n)+b''.join(struct.pack('>i', c) for c, _ in items)\n"
    "offs=[]; names=b''; pos=4+8*n\n"
    "for c, name in items:\n"
    "    offs.append(pos); names+=bytes([len(name)])+name; pos+=1+len(name)\n"
    "sys.stdout.write((head+b''.join(struct.pack('>i', o) for o in offs)+names).hex())\"";

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(CCodeNameMap, FullTableMatchesAnIndependentWriterAndReadsBack) {
    CCodeNameMap* table = MakeTable(3);
    EXPECT_EQ(table->GetItemCount(), 0);
    // The slots exist before any name does: 4 bytes of count plus 3 * 8 for codes and offsets make
    // 28.
    EXPECT_EQ(XGetHandleSize(table->GetItemHandle()), 28);
    table->Add(3, "icmp"_p);
    table->Add(-7, ""_p);
    table->Add(1000000, "Web Server"_p);
    EXPECT_EQ(table->GetItemCount(), 3);
    EXPECT_EQ(Bytes(table->GetItemHandle()), FromHex(tqtest::OracleLine(kPythonWriter)));
    EXPECT_ASSERTION(table->Add(4, "more"_p), "itemCount < itsMaxItemCount");

    // Stored and read back: all three found, and it cannot grow.
    CCodeNameMap* back = ReadTable(XNewHandle(table->GetItemHandle()));
    Str255 name;
    SInt32 code = 99;
    EXPECT_TRUE(back->LookupName(3, name));
    EXPECT_EQ(P(name), "icmp");
    EXPECT_TRUE(back->LookupName(-7, name));
    EXPECT_EQ(P(name), "");
    EXPECT_TRUE(back->LookupName(1000000, name));
    EXPECT_EQ(P(name), "Web Server");
    EXPECT_FALSE(back->LookupName(4, name));
    // A miss also empties the name, which still held "Web Server".
    EXPECT_EQ(P(name), "");
    EXPECT_TRUE(back->LookupCode("Web Server"_p, &code));
    EXPECT_EQ(code, 1000000);
    EXPECT_TRUE(back->LookupCode(""_p, &code));
    EXPECT_EQ(code, -7);
    EXPECT_FALSE(back->LookupCode("web server"_p, &code));  // case counts
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(back->LookupCode("icm"_p, &code));
    // Lowering the count hides the third item from lookups; the room of 3 stays the limit for a
    // later count.
    back->SetItemCount(2);
    EXPECT_FALSE(back->LookupName(1000000, name));
    EXPECT_ASSERTION(back->SetItemCount(4), "count >= 0 && count <= itsMaxItemCount");
    EXPECT_ASSERTION(back->Add(5, "x"_p), "itsDataPos > 0");  // room, but it may not grow
    CObject::ForgetCObject(&back);
    CObject::ForgetCObject(&table);
}

TEST(CCodeNameMap, PartlyFilledTableLooksUpOnlyWhatWasAdded) {
    CCodeNameMap* table = MakeTable(10);
    table->Add(1, "one"_p);
    table->Add(1, "again"_p);
    Str255 name;
    SInt32 code;
    EXPECT_TRUE(table->LookupName(1, name));
    EXPECT_EQ(P(name), "one");  // the first with the code
    EXPECT_FALSE(table->LookupName(0, name));  // empty slots hold code 0 but do not count
    EXPECT_FALSE(table->LookupCode(""_p, &code));
    // The count, ten slots of 8 bytes, then 1 + 3 bytes for "one" and 1 + 5 for "again": a
    // repeated code still stores its name.
    EXPECT_EQ(XGetHandleSize(table->GetItemHandle()), 4 + 80 + 4 + 6);
    CObject::ForgetCObject(&table);
    EXPECT_ASSERTION(MakeTable(-1), "maxItemCount >= 0");
    // At 8 bytes a slot this room overflows 32 bits, so it must fail as out of memory and not wrap
    // to a small size.
    EXPECT_XTHROW(MakeTable(0x7FFFFFFF), kErrMemFull);
}

TEST(CCodeNameMap, TruncatedOrForgedBlocksAreRefusedAsBadData) {
    // A good 2-item block: count, codes 5 and 6, offsets 20 and 24,
    // names "abc" and "" (no offset).
    auto be = [](UInt32 v) {
        unsigned char b[4];
        PutBE32(b, v);
        return std::string(reinterpret_cast<char*>(b), 4);
    };
    // The head takes 4 + 2 * 8 = 20 bytes, so "abc" starts at 20 and the block ends at 24. The
    // length byte is a literal of its own because the letters after it are hex digits and would
    // join the escape.
    const std::string good = be(2) + be(5) + be(6) + be(20) + be(0) + "\x03" "abc";
    struct Case {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than the count", std::string("\0\0\0", 3)},
        {"negative count", be(0xFFFFFFFF) + good.substr(4)},
        {"count beyond the block", be(3) + good.substr(4)},
        {"huge count", be(0x7FFFFFFF) + good.substr(4)},
        {"negative offset", good.substr(0, 12) + be(0x80000000) + good.substr(16)},
        {"offset past the end", good.substr(0, 12) + be(24) + good.substr(16)},
        {"name longer than the block", good.substr(0, 20) + "\x04" "abc"},
        {"truncated name", good.substr(0, good.size() - 1)},
    };
    // A count of 3 needs a 28-byte head, but the block has 24. For 0x7FFFFFFF the head size would
    // wrap to -4 in 32 bits. Offset 24 is the block's end and leaves no length byte, and a length
    // of 4 at offset 20 would run to 25.
    for (const Case& c : cases) {
        Handle h = MakeHandle(c.bytes);
        EXPECT_XTHROW(ReadTable(h), kStreamErrBadData);
        XForgetHandle(&h);  // still the caller's
    }
    CCodeNameMap* table = ReadTable(MakeHandle(good));
    Str255 name;
    EXPECT_TRUE(table->LookupName(5, name));
    EXPECT_EQ(P(name), "abc");
    EXPECT_TRUE(table->LookupName(6, name));
    EXPECT_EQ(P(name), "");
    CObject::ForgetCObject(&table);
    // Four zero bytes are a valid table without items, unlike the block of no bytes refused above.
    CCodeNameMap* empty = ReadTable(MakeHandle(be(0)));
    EXPECT_EQ(empty->GetItemCount(), 0);
    CObject::ForgetCObject(&empty);
}

TEST(CCodeNameMap, DebugListings) {
    tqtest::CapturingDebug debug;
    CCodeNameMap::DebugTest();
    EXPECT_EQ(debug.itsText,
              "Can't find 0\rFound 1 = test1\rFound 2 = test2\rFound 3 = test3\rCan't find 4\rCan't find 5\r"
              "Can't find 6\rCan't find 7\rCan't find 8\rCan't find 9\r"
              "Can't find test0\rFound test1 = 1\rFound test2 = 2\rFound test3 = 3\rCan't find test4\r"
              "Can't find test5\rCan't find test6\rCan't find test7\rCan't find test8\rCan't find test9\r");
    debug.itsText.clear();
    CCodeNameMap* table = MakeTable(2);
    table->Add(24, "last"_p);
    table->DebugPrint();
    std::string want;
    // The listing tries each code from 0 up to the 24 that was added, gaps included.
    for (int code = 0; code < 24; ++code) want += "Can't find " + std::to_string(code) + "\r";
    EXPECT_EQ(debug.itsText, want + "Found 24 = last\r");
    CObject::ForgetCObject(&table);
}

}  // namespace
