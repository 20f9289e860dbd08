/*
 * Exercises CHandleStream, a stream whose data lives in a memory handle that is either the
 * caller's or made by the stream itself. Output grows the handle in whole blocks of the size given
 * at creation, and GetStreamHandle closes the stream and trims the handle to the exact data. Tests
 * therefore look at GetBufferHandle while the stream is open and at GetStreamHandle when done. A
 * handle made by the stream is freed with it, so its contents are read before the stream is
 * disposed, while a caller's handle outlives the stream and is disposed by the test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

Handle MakeHandle(const std::string& bytes) { return XNewHandle(bytes.data(), SInt32(bytes.size())); }

// Copies the bytes by the handle's size, so zero bytes count as data and the result stays valid
// after the handle is gone.
std::string Contents(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

// Repeats the alphabet, so that bytes lost or shifted at a block boundary show up in a comparison.
std::string Pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('a' + i % 26);
    return s;
}

TEST(CHandleStream, GrowsByBlocksAndClosesToTheExactSize) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 2048);
    std::string data = Pattern(5000);
    for (size_t i = 0; i < data.size(); i += 1000) out->Put(data.data() + i, 1000);
    // 5000 bytes need three blocks of 2048, which is 6144.
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 6144);
    EXPECT_EQ(out->Size(), 5000);
    EXPECT_EQ(out->Position(), 5000);
    Handle h = out->GetStreamHandle();
    EXPECT_FALSE(out->IsOpen());
    EXPECT_EQ(Contents(h), data);
    CObject::ForgetCObject(&out);  // the stream made h, and frees it
}

TEST(CHandleStream, BytesWrittenInPlaceJoinTheDataAtThePosition) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    out->Put("head", 4);
    // Room within the handle, then room it has to grow for: what was
    // there stays, and only the counted bytes become data.
    char* room = out->WriteRoom(10);
    memcpy(room, "0123456789", 10);
    // Only 6 of the 10 bytes copied are counted, so the data is now 4 + 6 = 10 long and the next
    // write replaces the uncounted 6789.
    out->Wrote(6);
    EXPECT_EQ(out->Size(), 10);
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 2048);
    std::string big = Pattern(5000);
    // Growing may move the handle's memory, so the pointer is fetched again instead of reusing the
    // earlier one.
    room = out->WriteRoom(SInt32(big.size()));
    EXPECT_GE(XGetHandleSize(out->GetBufferHandle()), 5010);
    memcpy(room, big.data(), big.size());
    out->Wrote(SInt32(big.size()));
    out->Put("tail", 4);
    EXPECT_EQ(out->Position(), 5014);
    EXPECT_EQ(Contents(out->GetStreamHandle()), "head012345" + big + "tail");
    CObject::ForgetCObject(&out);
}

TEST(CHandleStream, InputStreamOverTheCallersHandle) {
    Handle h = MakeHandle("0123456789");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 2048);
    EXPECT_EQ(in->Size(), 10);
    char buf[11] = {};
    // The failing read still delivers the 10 bytes there are and leaves the position at the end.
    EXPECT_XTHROW(in->Get(buf, 11), 2049);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_TRUE(in->AtEnd());
    EXPECT_ASSERTION(in->Put("x", 1), "itsMode >= WriteStream && n >= 0");
    CObject::ForgetCObject(&in);
    EXPECT_EQ(Contents(h), "0123456789");  // still the caller's
    XDisposeHandle(h);
}

TEST(CHandleStream, WriteStreamOverTheCallersHandleStartsEmpty) {
    Handle h = MakeHandle("old contents");
    CHandleStream* out = CHandleStream::OpenOutputStream(h, 4);
    // WriteStream ignores the 12 bytes already in the handle, and closing after 3 new ones cuts it
    // down to those.
    EXPECT_EQ(out->Size(), 0);
    out->Put("new", 3);
    EXPECT_ASSERTION(out->GetChar(), "itsMode == ReadStream || itsMode == ReadWriteStream");
    char c;
    EXPECT_ASSERTION(out->Get(&c, 1), "n >= 0 && (itsMode == ReadStream || itsMode == ReadWriteStream)");
    EXPECT_EQ(out->GetStreamHandle(), h);
    CObject::ForgetCObject(&out);
    EXPECT_EQ(Contents(h), "new");
    XDisposeHandle(h);
}

// A handle the stream makes for itself holds nothing to read, whatever the
// mode; once closed, its contents are the data.
TEST(CHandleStream, ReadWriteOverItsOwnHandle) {
    CHandleStream* s = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 8);
    s->Open(ReadWriteStream);
    EXPECT_EQ(s->Size(), 0);
    s->Put("abcdefghij", 10);
    s->MoveTo(2);
    s->Put("XY", 2);
    // XY replaced the bytes at 2 and 3, so the next one read is e at 4. The size stays 10, since
    // writing in the middle does not cut the data.
    EXPECT_EQ(s->GetChar(), 'e');
    EXPECT_EQ(s->Size(), 10);
    s->Truncate(6);
    EXPECT_EQ(s->Position(), 5);  // already inside the new length
    s->Truncate(3);
    EXPECT_EQ(s->Position(), 3);
    // The data was cut to abX with the position at its end, so these two bytes follow it.
    s->Put("ef", 2);
    s->Close();
    // Reopening for reading finds the data in the handle the stream made, starting again from
    // position 0.
    s->Open(ReadStream);
    char buf[5];
    s->Get(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "abXef");
    EXPECT_TRUE(s->AtEnd());
    CObject::ForgetCObject(&s);
}

TEST(CHandleStream, MoveToRange) {
    Handle h = MakeHandle("abcde");
    CHandleStream* in = CHandleStream::OpenInputStream(h, 16);
    // Valid positions run from 0 to the size, here 5, with both ends included.
    EXPECT_XTHROW(in->MoveTo(-1), 2051);
    EXPECT_XTHROW(in->MoveTo(6), 2051);
    in->MoveTo(5);
    EXPECT_TRUE(in->AtEnd());
    in->MoveTo(1);
    EXPECT_EQ(in->GetChar(), 'b');
    EXPECT_ASSERTION(in->Bracket(0), "Internal Error: Bracket called in CHandleStream");
    CObject::ForgetCObject(&in);
    XDisposeHandle(h);
}

// One text with the full series of results that repeated calls must give. room is the limit passed
// to each call, and the empty string at the end stands for the 0 returned once the data is used
// up.
struct LineCase {
    const char* name;
    std::string data;
    SInt32 room;
    Boolean lines;  // GetLine; otherwise GetThruN with term ';'
    std::vector<std::string> results;  // the calls' results, ending with ""
};

// CR and LF each end a line by themselves, so a CR LF pair gives an extra line holding just the
// LF. A last line without a terminator gets one added, as c becomes c and CR, but only if there is
// room: abc with room 3 comes back unchanged. GetThruN does the same with its own terminator and
// passes over a CR.
TEST(CHandleStream, LinesAndTerminators) {
    const LineCase cases[] = {
        {"cr lf pair", "ab\r\nc", 100, TRUE, {"ab\r", "\n", "c\r", ""}},
        {"cut at room", "abc\n", 2, TRUE, {"ab", "c\n", ""}},
        {"lf and cr", "x\ny\rz\r", 100, TRUE, {"x\n", "y\r", "z\r", ""}},
        {"last line fills the room", "abc", 3, TRUE, {"abc", ""}},
        {"empty", "", 10, TRUE, {""}},
        {"empty lines", "\r\r", 10, TRUE, {"\r", "\r", ""}},
        {"terminator", "a;b\rc;d", 100, FALSE, {"a;", "b\rc;", "d;", ""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h = MakeHandle(c.data);
        CHandleStream* in = CHandleStream::OpenInputStream(h, 16);
        for (const std::string& expected : c.results) {
            // Filled with a marker and 8 longer than the limit, so that the byte after a full
            // result can still be checked.
            std::string buf(size_t(c.room) + 8, '#');
            SInt32 n = c.lines ? in->GetLine(buf.data(), c.room) : in->GetThruN(buf.data(), ';', c.room);
            EXPECT_EQ(buf.substr(0, size_t(n)), expected);
            EXPECT_EQ(buf[size_t(n)], '#');  // no NUL or more after the result
        }
        CObject::ForgetCObject(&in);
        XDisposeHandle(h);
    }
}

TEST(CHandleStream, ThrowAwayKeepsTheRestAtTheFront) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4);
    out->Put("0123456789", 10);
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 12);
    // Drops the first 3 bytes and moves the other 7 down. Position and size fall by 3 as well, and
    // 7 bytes round up to two blocks of 4.
    out->ThrowAway(3);
    EXPECT_EQ(out->Position(), 7);
    EXPECT_EQ(out->Size(), 7);
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 8);  // whole blocks
    out->Put("ab", 2);
    EXPECT_EQ(Contents(out->GetStreamHandle()), "3456789ab");

    out->Open(ReadWriteStream);
    out->ThrowAway(100);  // more than there is
    EXPECT_EQ(out->Size(), 0);
    EXPECT_EQ(out->Position(), 0);
    // Even with no data left, one block remains.
    EXPECT_EQ(XGetHandleSize(out->GetBufferHandle()), 4);
    out->ThrowAway(-5);  // nothing to drop
    EXPECT_EQ(out->Size(), 0);
    CObject::ForgetCObject(&out);
}

TEST(CHandleStream, ThrowAwayNeverGrowsTheHandle) {
    Handle h = MakeHandle(Pattern(10));
    CHandleStream* s = New<CHandleStream>(&CHandleStream::IHandleStream, h, 2048);
    s->Open(ReadWriteStream);
    s->ThrowAway(1);
    // The 9 bytes left would round up to 2048, more than the handle has, so its size stays as it
    // was until closing trims it.
    EXPECT_EQ(XGetHandleSize(h), 10);  // one block would be 2048
    EXPECT_EQ(s->GetStreamHandle(), h);
    EXPECT_EQ(Contents(h), Pattern(10).substr(1));
    CObject::ForgetCObject(&s);
    XDisposeHandle(h);
}

TEST(CHandleStream, PutAlignedPadsToAMultipleOfFour) {
    for (SInt32 before = 0; before < 5; ++before) {
        SCOPED_TRACE(before);
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2);
        out->Put("xxxx", before);
        out->PutAligned("ab", 2);
        // The padding comes before the data: after 1 byte it is 3 zeros, and after 0 or 4 it is
        // none. The outer % 4 turns the 4 that an aligned position would give into 0.
        std::string expected = std::string(size_t(before), 'x') + std::string(size_t((4 - before % 4) % 4), '\0') + "ab";
        EXPECT_EQ(Contents(out->GetStreamHandle()), expected);
        CObject::ForgetCObject(&out);
    }
}

TEST(CHandleStream, PutThruStopsAfterTheTerminator) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 3);
    // The text has no length argument. The terminator ends it and is itself written.
    out->PutThru("line one\rline two\r", '\r');
    out->PutChar('!');
    EXPECT_EQ(Contents(out->GetStreamHandle()), "line one\r!");
    CObject::ForgetCObject(&out);
}

}  // namespace
