/*
 * Writes values through a CHandleStream, compares the bytes with those a Python script packs on
 * its own, and reads the script's bytes back. Cases pairs a writing and a checking function under
 * the name the script prints; Written runs a writer and returns its bytes, and Reader holds a
 * stream opened over given bytes. The later tests build on the same two helpers to check wrong
 * tags, short data, bad lengths and formatted text. The last one drives a stream directly through
 * its closed, writing and reading modes.
 */
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "CHandleStream.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::Hex;

// Two digits make one byte, so "f70000" becomes F7 00 00. A single digit left at the end is
// dropped.
std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The length is passed along because the data may hold zero bytes and has no terminator.
std::string HandleText(Handle h, SInt32 len) { return std::string(*h, size_t(len)); }

// The caller owns the new handle and has to dispose of it.
Handle MakeHandle(const std::string& bytes) { return XNewHandle(bytes.data(), SInt32(bytes.size())); }

// The data a writer produced.
std::string Written(const std::function<void(CStream*)>& write) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 16);
    write(out);
    Handle h = out->GetStreamHandle();
    // The bytes are copied into a string before the stream is let go, so the result does not
    // depend on its handle.
    std::string bytes = HandleText(h, XGetHandleSize(h));
    CObject::ForgetCObject(&out);
    return bytes;
}

// A stream reading `bytes`, over a handle that the returned stream owns.
struct Reader {
    explicit Reader(const std::string& bytes) {
        CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 16);
        out->Put(bytes.data(), SInt32(bytes.size()));
        // Open demands a closed stream, so the writing stream is closed before it opens for
        // reading. Reading then starts at the first byte.
        out->Close();
        out->Open(ReadStream);
        stream = out;
    }
    ~Reader() { CObject::ForgetCObject(&stream); }
    CHandleStream* stream;
};

using tqtest::P;

// Both functions get a stream that is already open, in the mode they need.
struct Case {
    std::function<void(CStream*)> write;
    std::function<void(CStream*)> check;  // reads the value back and compares
};

// The names must match those the script prints: the test fails both for a printed name that is
// absent here and for a case the script leaves out.
std::map<std::string, Case> Cases() {
    // Holds the bytes 0 to 254, a zero byte among them, at the greatest length that one length
    // byte can give. It is static because the lambdas below use it without a capture and run after
    // this function has returned.
    static const std::string k255 = [] {
        std::string s;
        for (int i = 0; i < 255; ++i) s += char(i);
        return s;
    }();
    std::map<std::string, Case> c;
    // 258 is 00 00 01 02, so a wrong byte order shows in the result.
    c["safe_long_258"] = {[](CStream* s) { s->SafePutLong(258); },
                          [](CStream* s) { EXPECT_EQ(s->SafeGetLong(), 258); }};
    c["safe_long_min"] = {[](CStream* s) { s->SafePutLong(INT32_MIN); },
                          [](CStream* s) { EXPECT_EQ(s->SafeGetLong(), INT32_MIN); }};
    // -2 is FF FE in two bytes; reading it without its sign would give 65534.
    c["safe_short_-2"] = {[](CStream* s) { s->SafePutShort(-2); },
                          [](CStream* s) { EXPECT_EQ(s->SafeGetShort(), -2); }};
    c["safe_short_max"] = {[](CStream* s) { s->SafePutShort(32767); },
                           [](CStream* s) { EXPECT_EQ(s->SafeGetShort(), 32767); }};
    c["safe_bool_1"] = {[](CStream* s) { s->SafePutBoolean(1); },
                        [](CStream* s) { EXPECT_EQ(s->SafeGetBoolean(), 1); }};
    // The byte has to come back as it was written, not reduced to 1.
    c["safe_bool_0x80"] = {[](CStream* s) { s->SafePutBoolean(0x80); },
                           [](CStream* s) { EXPECT_EQ(s->SafeGetBoolean(), 0x80); }};
    c["safe_str_abc"] = {[](CStream* s) { s->SafePutStr255("abc"_p); },
                         [](CStream* s) {
                             Str255 str;
                             s->SafeGetStr255(str);
                             EXPECT_EQ(P(str), "abc");
                         }};
    c["safe_str_empty"] = {[](CStream* s) { s->SafePutStr255(""_p); },
                           [](CStream* s) {
                               // The buffer starts with length 9, so a read that leaves the length
                               // byte alone cannot pass for an empty string.
                               Str255 str = {9, 'x'};
                               s->SafeGetStr255(str);
                               EXPECT_EQ(P(str), "");
                           }};
    c["safe_str_255"] = {[](CStream* s) { s->SafePutStr255(tqtest::MakeP(k255).data()); },
                         [](CStream* s) {
                             Str255 str;
                             s->SafeGetStr255(str);
                             EXPECT_EQ(P(str), k255);
                         }};
    // A null handle and a handle of size 0 are different values in the stream: the first comes
    // back as null, the next case as a real handle that the reader must dispose of.
    c["safe_handle_null"] = {[](CStream* s) { s->SafePutHandle(nullptr); },
                             [](CStream* s) { EXPECT_EQ(s->SafeGetHandle(), nullptr); }};
    c["safe_handle_empty"] = {[](CStream* s) {
                                  Handle h = XNewHandle(0);
                                  s->SafePutHandle(h);
                                  // SafePutHandle does not take the handle over, so the writer
                                  // disposes of it.
                                  XDisposeHandle(h);
                              },
                              [](CStream* s) {
                                  Handle h = s->SafeGetHandle();
                                  // A failed ASSERT_NE leaves just this lambda, which is enough to
                                  // keep the null handle from being used below.
                                  ASSERT_NE(h, nullptr);
                                  EXPECT_EQ(XGetHandleSize(h), 0);
                                  XDisposeHandle(h);
                              }};
    c["safe_handle_hello"] = {[](CStream* s) {
                                  Handle h = MakeHandle("hello");
                                  s->SafePutHandle(h);
                                  XDisposeHandle(h);
                              },
                              [](CStream* s) {
                                  Handle h = s->SafeGetHandle();
                                  ASSERT_NE(h, nullptr);
                                  EXPECT_EQ(HandleText(h, XGetHandleSize(h)), "hello");
                                  XDisposeHandle(h);
                              }};
    // The sides are negative, wider than one byte (300 is 01 2C) and the lowest short. Right is
    // less than left here, and the rectangle must still come back unchanged.
    c["safe_rect"] = {[](CStream* s) { s->SafePutRect(Rect{-1, 2, 300, -32768}); },
                      [](CStream* s) {
                          Rect r;
                          s->SafeGetRect(r);
                          EXPECT_EQ(r.top, -1);
                          EXPECT_EQ(r.left, 2);
                          EXPECT_EQ(r.bottom, 300);
                          EXPECT_EQ(r.right, -32768);
                      }};
    c["safe_objref"] = {[](CStream* s) { s->SafePutObjectRef(FourCC("tRtr"), 77); },
                        [](CStream* s) {
                            UInt32 kind;
                            SInt32 id;
                            s->SafeGetObjectRef(kind, id);
                            EXPECT_EQ(kind, FourCC("tRtr"));
                            EXPECT_EQ(id, 77);
                        }};
    // The plain calls write no tag byte, so nothing in the data tells the reader which type comes
    // next; it must ask for the types in the order they were written.
    c["plain_short"] = {[](CStream* s) { s->PutShort(-2); }, [](CStream* s) { EXPECT_EQ(s->GetShort(), -2); }};
    // Four different bytes, so a swap of two of them is noticed.
    c["plain_long"] = {[](CStream* s) { s->PutLong(0x01020304); },
                       [](CStream* s) { EXPECT_EQ(s->GetLong(), 0x01020304); }};
    // Point lists v before h, and the different signs show if the two are exchanged.
    c["plain_point"] = {[](CStream* s) { s->PutPoint(Point{10, -20}); },
                        [](CStream* s) {
                            Point p;
                            s->GetPoint(p);
                            EXPECT_EQ(p.v, 10);
                            EXPECT_EQ(p.h, -20);
                        }};
    c["plain_rect"] = {[](CStream* s) { s->PutRect(Rect{1, 2, 3, 4}); },
                       [](CStream* s) {
                           Rect r;
                           s->GetRect(r);
                           EXPECT_EQ(r.top, 1);
                           EXPECT_EQ(r.left, 2);
                           EXPECT_EQ(r.bottom, 3);
                           EXPECT_EQ(r.right, 4);
                       }};
    // 65535 and 0x8000 would turn negative if a component were read as a signed short.
    c["plain_color"] = {[](CStream* s) { s->PutColor(RGBColor{65535, 0x8000, 1}); },
                        [](CStream* s) {
                            RGBColor col;
                            s->GetColor(col);
                            EXPECT_EQ(col.red, 65535);
                            EXPECT_EQ(col.green, 0x8000);
                            EXPECT_EQ(col.blue, 1);
                        }};
    c["plain_objref"] = {[](CStream* s) { s->PutObjectRef(FourCC("tLnk"), -5); },
                         [](CStream* s) {
                             UInt32 kind;
                             SInt32 id;
                             s->GetObjectRef(kind, id);
                             EXPECT_EQ(kind, FourCC("tLnk"));
                             EXPECT_EQ(id, -5);
                         }};
    // The byte A5 must pass through as it is, without a change of text encoding.
    c["plain_str"] = {[](CStream* s) { s->PutStr255(tqtest::MakeP("Mac \xa5 Roman").data()); },
                      [](CStream* s) {
                          Str255 str;
                          s->GetStr255(str);
                          EXPECT_EQ(P(str), "Mac \xa5 Roman");
                      }};
    c["plain_bool"] = {[](CStream* s) { s->PutBoolean(0x80); },
                       [](CStream* s) { EXPECT_EQ(s->GetBoolean(), 128); }};
    // A block written from a handle is read back as a pointer, so both kinds share one form in the
    // stream. The reader owns the pointer.
    c["plain_handle"] = {[](CStream* s) {
                             Handle h = MakeHandle("xyz");
                             s->PutHandle(h);
                             XDisposeHandle(h);
                         },
                         [](CStream* s) {
                             Ptr p = s->GetPtr();
                             ASSERT_NE(p, nullptr);
                             EXPECT_EQ(std::string(p, size_t(XGetPtrSize(p))), "xyz");
                             XDisposePtr(p);
                         }};
    c["plain_handle_null"] = {[](CStream* s) { s->PutHandle(nullptr); },
                              [](CStream* s) { EXPECT_EQ(s->GetPtr(), nullptr); }};
    // Put writes the bytes of the handle without a length, so the reader has to know that there
    // are 3. The buffer gets no terminator, hence the explicit length in the comparison.
    c["raw_handle"] = {[](CStream* s) {
                           Handle h = MakeHandle("raw");
                           s->Put(h);
                           XDisposeHandle(h);
                       },
                       [](CStream* s) {
                           char buf[3];
                           s->GetStruct(buf, 3);
                           EXPECT_EQ(std::string(buf, 3), "raw");
                       }};
    // Tagged and untagged values may follow one another; a tag that was skipped or read twice
    // would shift the values after it.
    c["mixed"] = {[](CStream* s) {
                      s->SafePutLong(7);
                      s->PutLong(1);
                      s->PutLong(2);
                      s->SafePutShort(3);
                  },
                  [](CStream* s) {
                      EXPECT_EQ(s->SafeGetLong(), 7);
                      EXPECT_EQ(s->GetLong(), 1);
                      EXPECT_EQ(s->GetLong(), 2);
                      EXPECT_EQ(s->SafeGetShort(), 3);
                  }};
    return c;
}

TEST(CStream, ValuesMatchIndependentlyPackedBytesAndReadBack) {
    // The script runs while the test does, so python3 must be found on the machine.
    std::istringstream oracle(tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/stream_vectors.py"));
    std::map<std::string, Case> cases = Cases();
    std::string name, hex;
    size_t seen = 0;
    // Name and bytes are split at white space, so a case that wrote no bytes would make the next
    // name count as its hex.
    while (oracle >> name >> hex) {
        SCOPED_TRACE(name);
        auto it = cases.find(name);
        ASSERT_NE(it, cases.end()) << "no case for " << name;
        ++seen;
        std::string expected = Unhex(hex);
        EXPECT_EQ(Hex(Written(it->second.write)), hex);
        // The reader gets the script's bytes rather than those just written, so a mistake made
        // alike in writing and reading cannot cancel out.
        Reader reader(expected);
        it->second.check(reader.stream);
        // Catches a read that returns the right value but leaves bytes behind.
        EXPECT_TRUE(reader.stream->AtEnd());
    }
    EXPECT_EQ(seen, cases.size());
}

TEST(CStream, WrongTagFailsAfterConsumingTheTag) {
    // The data is one tag byte and the short 00 05. SafeGetLong reads the tag, finds it is not its
    // own and stops at position 1, so GetShort still finds the 5.
    Reader reader(Written([](CStream* s) { s->SafePutShort(5); }));
    EXPECT_XTHROW(reader.stream->SafeGetLong(), 2052);
    EXPECT_EQ(reader.stream->Position(), 1);
    EXPECT_EQ(reader.stream->GetShort(), 5);

    // Tags are compared as signed bytes, so either spelling of a tag works.
    Reader again(Written([](CStream* s) { s->SafePutLong(9); }));
    // As a byte -9 is F7, or 247 without the sign.
    again.stream->CheckStreamTag(-9);
    EXPECT_EQ(again.stream->GetLong(), 9);
}

TEST(CStream, ShortReadsFailWith2049) {
    {
        // F7 is the tag of a long, but two of its four bytes are absent. The failed read leaves
        // the stream at its end, not back where it began.
        Reader reader(Unhex("f70000"));
        EXPECT_XTHROW(reader.stream->SafeGetLong(), 2049);
        EXPECT_TRUE(reader.stream->AtEnd());
    }
    {
        Reader reader("");
        // With no tag to read the error is 2049, for too little data, not the 2052 of a wrong tag.
        EXPECT_XTHROW(reader.stream->SafeGetBoolean(), 2049);
    }
    {
        Reader reader(Unhex("f30561"));  // five characters announced, one there
        Str255 s = {0};
        EXPECT_XTHROW(reader.stream->SafeGetStr255(s), 2049);
    }
}

TEST(CStream, GetStr255KeepsMaxCharactersAndConsumesTheRest) {
    std::string forty(40, 'q');
    // Offset 30 is the 31st character, the last one kept; the B after it is the first to be
    // dropped.
    forty[30] = 'A';
    forty[31] = 'B';
    Reader reader(Written([&](CStream* s) {
        s->SafePutStr255(tqtest::MakeP(forty).data());
        s->PutChar('!');
    }));
    Str255 s;
    reader.stream->SafeGetStr255(s, 31);
    EXPECT_EQ(P(s), forty.substr(0, 31));
    // One tag byte, one length byte and all 40 characters make 42. Had the read stopped after the
    // 31 kept characters, the next GetChar would return B instead of the exclamation mark.
    EXPECT_EQ(reader.stream->Position(), 42);
    EXPECT_EQ(reader.stream->GetChar(), '!');
}

// Lengths come from the data: they are checked against what the stream holds
// before anything is allocated, so a damaged file can neither ask for 2 GB
// nor reach an assertion.
TEST(CStream, HostileBlockLengthsAreStreamErrors) {
    // A positive length beyond the data gives 2049, whether it is near 2 GB or 4 with three bytes
    // there. Lengths with the top bit set are negative, FFFFFFFE being -2, and give 2052.
    struct {
        const char* hex;
        SInt32 code;
    } cases[] = {
        {"7ffffff0616263", 2049},
        {"00000004616263", 2049},
        {"fffffffe616263", 2052},
        {"80000000", 2052},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.hex);
        // Taken before the reads and compared after them: a length error has to arrive as an
        // exception without adding a bug report.
        size_t reports = tqtest::RecordedBugReports().size();
        {
            Reader reader(Unhex(c.hex));
            EXPECT_XTHROW(reader.stream->GetHandle(), c.code);
            EXPECT_EQ(reader.stream->Position(), 4);  // nothing read past the length
        }
        {
            Reader reader(Unhex(c.hex));
            EXPECT_XTHROW(reader.stream->GetPtr(), c.code);
        }
        {
            // FB is the tag that SafeGetHandle expects. The two cases with code 2049 show that it
            // was accepted, as a wrong tag would give 2052.
            Reader reader(tqtest::Cat("\xfb", Unhex(c.hex)));
            EXPECT_XTHROW(reader.stream->SafeGetHandle(), c.code);
        }
        EXPECT_EQ(tqtest::RecordedBugReports().size(), reports);
    }
}

// Neither a length nor a terminator goes out with the text. In the format, %#s takes a Pascal
// string where %s takes a C string, and a %ld without an argument writes nothing.
TEST(CStream, PrintfWritesOnlyTheFormattedText) {
    EXPECT_EQ(Written([](CStream* s) { s->Printf("%ld", 3); }), "3");
    EXPECT_EQ(Written([](CStream* s) { s->Printf("%s=%#s %ld", "a", "b"_p, -12); }), "a=b -12");
    EXPECT_EQ(Written([](CStream* s) { s->Printf("x%ldy"); }), "xy");
}

TEST(CStream, OpenModeDiscipline) {
    // A stream made this way starts out closed, unlike one from OpenOutputStream, which can be
    // written to at once.
    CHandleStream* s = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 16);
    EXPECT_FALSE(s->IsOpen());
    // The stream is closed, so it is the second half of the condition that fails; the Open for
    // reading below fails on the first half, as the stream is then open for writing.
    EXPECT_ASSERTION(s->Open(ClosedStream), "(itsMode == ClosedStream) && (mode > ClosedStream)");
    s->Open(WriteStream);
    EXPECT_TRUE(s->IsOpen());
    EXPECT_ASSERTION(s->Open(ReadStream), "(itsMode == ClosedStream) && (mode > ClosedStream)");
    // Put needs a real handle, while PutHandle accepts null and writes it as a value. The cast
    // picks the version of Put that takes a handle.
    EXPECT_ASSERTION(s->Put(static_cast<Handle>(nullptr)), "h");
    s->Close();
    EXPECT_FALSE(s->IsOpen());
    s->Open(ReadStream);  // a closed stream opens again
    EXPECT_EQ(s->GetMode(), ReadStream);
    CObject::ForgetCObject(&s);
}

}  // namespace
