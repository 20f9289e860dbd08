// DNS messages: the wire form of names (labels, compression pointers,
// limits), records and the answer searches, reverse-lookup names, and the
// server list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CDNSServerList.h"
#include "DNSMessage.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"

using tqtest::MakeP;
using tqtest::P;

namespace {

typedef std::vector<unsigned char> Bytes;

// A wire name from its labels: "\3www\7example\0".
Bytes Labels(std::initializer_list<std::string> labels) {
    Bytes b;
    for (const std::string& l : labels) {
        // The length goes into one byte without a check, so callers keep labels to 255 characters
        // or fewer; the over-long 64-character labels below are built by hand instead.
        b.push_back(static_cast<unsigned char>(l.size()));
        b.insert(b.end(), l.begin(), l.end());
    }
    // The zero is written even for an empty list, so Labels({}) is one zero byte, the root name,
    // and never an empty vector.
    b.push_back(0);
    return b;
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void Append16(Bytes& b, UInt16 v) {
    // High byte first, the order DNS uses on the wire: 0xBEEF becomes BE EF. Append32 builds on
    // this by sending its upper half first.
    b.push_back(UInt8(v >> 8));
    b.push_back(UInt8(v));
}
void Append32(Bytes& b, UInt32 v) {
    Append16(b, UInt16(v >> 16));
    Append16(b, UInt16(v));
}

// A reply header with the given counts.
Bytes Header(UInt16 id, UInt16 flags, UInt16 qd, UInt16 an, UInt16 ns = 0, UInt16 ar = 0) {
    Bytes b;
    // Six 16-bit fields make 12 bytes, so whatever is appended next starts at offset 12. The
    // pointer offsets in the tests count on that.
    for (UInt16 v : {id, flags, qd, an, ns, ar}) Append16(b, v);
    return b;
}

// An answer: owner name bytes, type, class IN, TTL, data.
void AppendRR(Bytes& b, const Bytes& owner, UInt16 type, UInt32 ttl, const Bytes& data, UInt16 rrClass = 1) {
    Append(b, owner);
    Append16(b, type);
    Append16(b, rrClass);
    Append32(b, ttl);
    // The length field is taken from the data itself, so a record with an odd size, such as a
    // 5-byte address, is still well framed and the reader can step over it.
    Append16(b, UInt16(data.size()));
    Append(b, data);
}

// The two top bits set mark a compression pointer and the other 14 hold an offset from the start
// of the message, so the offset must stay below 0x4000. Pointer(33) gives C0 21, and 0x3FFF gives
// FF FF.
Bytes Pointer(UInt16 offset) { return {UInt8(0xC0 | offset >> 8), UInt8(offset)}; }

// Reads one name at the message's cursor and moves past it. A malformed name throws out of here,
// which the tests rely on.
std::string PopName(DNSMessage& m) {
    Str255 name;
    m.PopDomainName(name);
    return P(name);
}

// The bytes a built message holds behind its header.
Bytes Body(const DNSMessage& m) {
    return Bytes(m.GetBuffer() + DNSMessage::kHeaderSize, m.GetBuffer() + m.GetLength());
}

}  // namespace

TEST(DNSMessage, WrittenNamesAreLabelsEndingInZero) {
    struct Case {
        std::string name;
        Bytes wire;  // empty: throws 15000
    } cases[] = {
        {"www.example.com", Labels({"www", "example", "com"})},
        {"www.example.com.", Labels({"www", "example", "com"})},
        {"a..b", Labels({"a"})},         // an empty label ends the name
        {".a", Labels({})},
        {"", Labels({})},
        {std::string(63, 'x') + ".y", Labels({std::string(63, 'x'), "y"})},
        {std::string(64, 'x') + ".y", {}},
        {"y." + std::string(64, 'x'), {}},
    };
    for (const Case& c : cases) {
        DNSMessage m;
        Bytes name = MakeP(c.name);
        // An empty vector can stand for a throw because a valid name has at least its closing zero
        // byte.
        if (c.wire.empty()) {
            EXPECT_XTHROW(m.PushDomainName(name.data()), kDNSErrBadFormat);
            continue;
        }
        m.PushDomainName(name.data());
        EXPECT_EQ(Body(m), c.wire) << c.name;
    }
}

// The writer is checked against bytes put together by hand, and the reader is then fed those same
// bytes, so an error made alike in both directions would still show.
TEST(DNSMessage, QueryHeaderQuestionAndRecordRoundTrip) {
    DNSMessage q;
    q.SetID(0xBEEF);
    q.SetFlags(kDNSFlagRD);
    q.PushQuestion(MakeP("host.test").data(), kDNSTypeA, kDNSClassIN);
    DNSRecord r;
    UString::CopyPString(MakeP("host.test").data(), r.name);
    r.type = kDNSTypeA;
    r.rrClass = kDNSClassIN;
    r.ttl = 3600;
    r.dataLength = 4;
    std::memcpy(r.data, "\x0A\x01\x02\x03", 4);
    q.PushAnswer(r);
    // The buffer is compared only after this call, when the header must show the ID, the flags and
    // the counts of one question and one answer.
    q.FixQueryHeader();

    Bytes expect = Header(0xBEEF, 0x0100, 1, 1);
    Append(expect, Labels({"host", "test"}));
    Append16(expect, 1);
    Append16(expect, 1);
    AppendRR(expect, Labels({"host", "test"}), 1, 3600, {10, 1, 2, 3});
    EXPECT_EQ(Bytes(q.GetBuffer(), q.GetBuffer() + q.GetLength()), expect);

    DNSMessage m(expect.data(), SInt32(expect.size()));
    EXPECT_EQ(m.GetID(), 0xBEEF);
    // The response bit is the top bit of the flags, 0x8000, and it is clear in 0x0100.
    EXPECT_FALSE(m.IsResponse());
    Str255 name;
    UInt16 type, rrClass;
    ASSERT_TRUE(m.PopQuestion(name, &type, &rrClass));
    // Names come back with a final dot although they were written without one. Code that compares
    // a read name with a typed one has to allow for that.
    EXPECT_EQ(P(name), "host.test.");
    EXPECT_EQ(type, 1);
    // The header counts one question, so a second pop returns false and leaves the answer's bytes
    // for PopAnswer below.
    EXPECT_FALSE(m.PopQuestion(name, &type, &rrClass));
    DNSRecord back;
    ASSERT_TRUE(m.PopAnswer(&back));
    EXPECT_EQ(P(back.name), "host.test.");
    EXPECT_EQ(back.ttl, 3600u);
    UInt32 address = 0;
    EXPECT_TRUE(back.Get_IN_A_Rec(&address));
    // The four data bytes 10, 1, 2, 3 come back as one number with the first byte highest.
    EXPECT_EQ(address, 0x0A010203u);
    // A section whose count is used up, or was zero from the start, ends with false and not with
    // an exception.
    EXPECT_FALSE(m.PopAnswer(&back));
    EXPECT_FALSE(m.PopAuthority(&back));
}

TEST(DNSMessage, ReadNamesFollowPointersAndRefuseBadForms) {
    // The question name "www.example.com" stands at offset 12; "example"
    // at 16.
    struct Case {
        const char* what;
        Bytes tail;  // bytes behind the question, read as one name
        std::string name;  // "!" for 15000
    } cases[] = {
        {"plain", Labels({"a", "b"}), "a.b."},
        {"root", Labels({}), ""},
        {"pointer to the question", Pointer(12), "www.example.com."},
        {"label then pointer", [] { Bytes b = {3, 'f', 't', 'p'}; Append(b, Pointer(16)); return b; }(),
         "ftp.example.com."},
        {"pointer to itself", Pointer(33), "!"},
        {"pointer beyond the message", Pointer(0x3FFF), "!"},
        {"two pointers at each other", [] { Bytes b = Pointer(35); Append(b, Pointer(33)); return b; }(), "!"},
        {"label of 64", [] { Bytes b = {64}; b.resize(65, 'x'); b.push_back(0); return b; }(), "!"},
        {"label of 63", [] { Bytes b = {63}; b.resize(64, 'x'); b.push_back(0); return b; }(),
         std::string(63, 'x') + "."},
        {"0x40 label type", {0x41, 'x', 0}, "!"},
        {"label past the end", {5, 'a', 'b'}, "!"},
        {"no terminating zero", {1, 'a'}, "!"},
        {"pointer cut in half", {0xC0}, "!"},
    };
    for (const Case& c : cases) {
        Bytes msg = Header(1, 0x8180, 1, 0);
        Append(msg, Labels({"www", "example", "com"}));  // 12..28
        Append16(msg, 1);
        Append16(msg, 1);  // the question ends at 33
        // The pointer cases in the table are written for a tail at exactly 33: Pointer(33) refers
        // to itself, and the pair at 33 and 35 refer to each other. A change to the question must
        // change those offsets too.
        ASSERT_EQ(msg.size(), 33u);
        Append(msg, c.tail);
        DNSMessage m(msg.data(), SInt32(msg.size()));
        Str255 q;
        UInt16 type, rrClass;
        // Popping the question moves the cursor to 33, where the tail begins.
        ASSERT_TRUE(m.PopQuestion(q, &type, &rrClass));
        // A name that is read well is empty or ends in a dot, so "!" cannot be mistaken for one.
        if (c.name == "!")
            EXPECT_XTHROW(PopName(m), kDNSErrBadFormat);
        else
            EXPECT_EQ(PopName(m), c.name) << c.what;
    }
}

TEST(DNSMessage, NameLengthLimits) {
    // Four labels of 63 read 256 characters with their dots: too long. The
    // same through a pointer chain too.
    Bytes msg = Header(1, 0x8180, 0, 0);
    for (int i = 0; i < 4; ++i) {
        msg.push_back(63);
        // The vector grows by 63 copies of one letter, the text of the label whose length byte was
        // just pushed.
        msg.resize(msg.size() + 63, 'a' + i);
    }
    msg.push_back(0);
    DNSMessage m(msg.data(), SInt32(msg.size()));
    EXPECT_XTHROW(PopName(m), kDNSErrBadFormat);

    // 253 characters with the final dot are the longest name read at the
    // cursor.
    for (int last : {60, 61}) {
        Bytes ok = Header(1, 0x8180, 0, 0);
        for (int i = 0; i < 3; ++i) {
            ok.push_back(63);
            ok.resize(ok.size() + 63, 'a');
        }
        ok.push_back(UInt8(last));
        ok.resize(ok.size() + last, 'b');
        ok.push_back(0);
        DNSMessage m2(ok.data(), SInt32(ok.size()));
        if (last == 60)
            EXPECT_EQ(PopName(m2).size(), 253u);
        else
            EXPECT_XTHROW(PopName(m2), kDNSErrBadFormat);
    }

    // A message shorter than its header holds nothing to read.
    Bytes shortMsg = {0, 1, 0x81};
    // The constructor itself refuses the 3 bytes, before any pop is tried.
    EXPECT_XTHROW(DNSMessage(shortMsg.data(), 3), kDNSErrBadFormat);
}

TEST(DNSMessage, RecordsSearchesAndPointerTargets) {
    // A reply to a PTR question: a CNAME, then PTR records whose targets
    // end in pointers into the question.
    Bytes msg = Header(7, 0x8580, 1, 4);
    // The labels start at 12, 14, 16, 18, 21 and 29, so offset 18 is where "10" begins.
    Append(msg, Labels({"3", "2", "1", "10", "in-addr", "arpa"}));  // 12..
    Append16(msg, kDNSTypePTR);
    Append16(msg, 1);
    Bytes target = {4, 'h', 'o', 's', 't'};
    Append(target, Pointer(18));  // "10.in-addr.arpa."
    AppendRR(msg, Pointer(12), 5, 50, Labels({"alias"}));
    AppendRR(msg, Pointer(12), kDNSTypePTR, 60, target, 3);  // class CH: not IN
    AppendRR(msg, Pointer(12), kDNSTypePTR, 70, target);
    AppendRR(msg, Pointer(12), kDNSTypePTR, 80, Labels({"second"}));

    DNSMessage m(msg.data(), SInt32(msg.size()));
    Str255 name;
    UInt16 type, rrClass;
    ASSERT_TRUE(m.PopQuestion(name, &type, &rrClass));
    EXPECT_EQ(P(name), "3.2.1.10.in-addr.arpa.");
    UInt32 ttl = 0;
    // The search passes over the CNAME answer and the PTR record of class 3 and takes the third
    // record's target. The TTL of 70 tells which record was used.
    ASSERT_TRUE(m.FindCNAME(name, &ttl));
    EXPECT_EQ(P(name), "host.10.in-addr.arpa.");
    EXPECT_EQ(ttl, 70u);
    DNSRecord rest;
    // The search stopped right behind the record it took, so the fourth answer can still be
    // popped. After that no answer is left, and the next search fails.
    ASSERT_TRUE(m.PopAnswer(&rest));
    EXPECT_EQ(P(rest.name), "3.2.1.10.in-addr.arpa.");
    EXPECT_FALSE(m.FindCNAME(name, &ttl));

    // A PTR target running past its record's data is malformed.
    DNSRecord cut;
    cut.type = kDNSTypePTR;
    cut.rrClass = kDNSClassIN;
    // The label claims 4 characters, but 3 bytes of data hold its length byte and just two of
    // them. The third character lies in the array beyond dataLength, so the record's length must
    // be the limit.
    cut.dataLength = 3;
    std::memcpy(cut.data, "\004hos", 4);
    // The message is passed along because pointers inside record data are offsets into the whole
    // message.
    EXPECT_XTHROW(cut.Get_IN_PTR_Rec(name, &m), kDNSErrBadFormat);
    cut.dataLength = 1;
    // This is the first half of a pointer, with its second byte outside the data.
    cut.data[0] = 0xC0;
    EXPECT_XTHROW(cut.Get_IN_PTR_Rec(name, &m), kDNSErrBadFormat);

    // Record data longer than 256 bytes is refused on both sides.
    Bytes big = Header(1, 0x8180, 0, 1);
    AppendRR(big, Labels({}), 99, 1, Bytes(257, 0));
    DNSMessage mb(big.data(), SInt32(big.size()));
    DNSRecord r;
    EXPECT_XTHROW(mb.PopAnswer(&r), kDNSErrBadFormat);
    // The name is made empty so that the data length alone is the reason for the refusal.
    r.name[0] = 0;
    r.dataLength = 257;
    DNSMessage out;
    EXPECT_XTHROW(out.PushAnswer(r), kDNSErrBadFormat);
}

// A caller passes in the address it already knows. If an answer confirms it, that one is kept;
// otherwise the last valid IN A answer wins.
TEST(DNSMessage, FindADDRKeepsTheKnownAddressOrTakesTheLast) {
    auto reply = [] {
        Bytes msg = Header(9, 0x8180, 0, 5);
        AppendRR(msg, Labels({"h"}), kDNSTypeA, 10, {10, 0, 0, 1});
        AppendRR(msg, Labels({"h"}), kDNSTypeA, 20, {10, 0, 0, 2});
        AppendRR(msg, Labels({"h"}), kDNSTypeA, 30, {10, 0, 0, 3, 4});  // not 4 bytes
        AppendRR(msg, Labels({"h"}), kDNSTypeA, 40, {10, 0, 0, 4});
        AppendRR(msg, Labels({"h"}), 28, 50, Bytes(16, 0));  // AAAA
        return msg;
    }();
    struct Case {
        UInt32 known, found, ttl;
    } cases[] = {
        {0x0A000002, 0x0A000002, 20},  // confirmed: the search stops there
        {0x0A000009, 0x0A000004, 50},
        {0, 0x0A000004, 50},
        {0x0A000003, 0x0A000004, 50},  // the 5-byte record is no address
    };
    for (const Case& c : cases) {
        // Searching uses up the answers, so a fresh message is made from the shared bytes for each
        // case.
        DNSMessage m(reply.data(), SInt32(reply.size()));
        UInt32 address = c.known, ttl = 0;
        EXPECT_TRUE(m.FindADDR(&address, &ttl));
        EXPECT_EQ(address, c.found);
        // The TTL is that of the last record read, not of the address found. With 0x0A000009
        // known, the address comes from the fourth record, but the TTL of 50 comes from the AAAA
        // record behind it.
        EXPECT_EQ(ttl, c.ttl);
    }
    // Without IN A answers the address is left as it was.
    Bytes none = Header(9, 0x8180, 0, 1);
    AppendRR(none, Labels({"h"}), kDNSTypeA, 10, {10, 0, 0, 1}, 3);
    DNSMessage m(none.data(), SInt32(none.size()));
    UInt32 address = 0x01020304, ttl = 0;
    EXPECT_FALSE(m.FindADDR(&address, &ttl));
    EXPECT_EQ(address, 0x01020304u);
    // The TTL is written even though the search failed, so callers must look at the result before
    // using it.
    EXPECT_EQ(ttl, 10u);
}

TEST(DNSMessage, ReverseLookupNames) {
    Str255 name;
    // The lowest byte of the address comes first in the name. The name is built without a final
    // dot, while the reading direction below demands one, as names popped from a message have it.
    DNSMessage::ConvertToInAddrDotArpa(0x0A010203, name);
    EXPECT_EQ(P(name), "3.2.1.10.in-addr.arpa");
    struct Case {
        std::string text;
        bool ok;
        UInt32 address;
    } cases[] = {
        {"3.2.1.10.in-addr.arpa.", true, 0x0A010203},
        {"3.2.1.10.IN-ADDR.Arpa.", true, 0x0A010203},
        {"3.2.1.10.in-addr.arpa", false, 0},
        {"3.2.1.in-addr.arpa.", false, 0},
        {"259.2.1.10.in-addr.arpa.", true, 0x0A010203},  // each number cut to 8 bits
        {"in-addr.arpa.", false, 0},
        {"x.3.2.1.10.in-addr.arpa.", false, 0},
    };
    for (const Case& c : cases) {
        UInt32 address = 0;
        // Exactly four numbers must precede the suffix, whose letter case does not matter. A
        // number is reduced to its low 8 bits, so 259 reads as 3.
        EXPECT_EQ(DNSMessage::ConvertFromInAddrDotArpa(MakeP(c.text).data(), &address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

TEST(CDNSServerList, SlotsSpecialAddressesAndRotation) {
    CDNSServerList* list = New<CDNSServerList>(&CDNSServerList::IDNSServerList);
    // Zero, the broadcast address and addresses in 127.x.x.x are dropped silently: the add reports
    // nothing and the list stays empty.
    for (UInt32 special : {0u, 0xFFFFFFFFu, 0x7F000001u, 0x7F123456u}) {
        list->AddDNSServer(special);
        EXPECT_FALSE(list->IsDNSServer(special));
    }
    EXPECT_EQ(list->GetFirstDNSServer(), 0u);
    // The first five servers fill slots 0 to 4.
    for (UInt32 s = 1; s <= 6; ++s) list->AddDNSServer(0x0A000000 + s);
    list->AddDNSServer(0x0A000001);  // already there
    EXPECT_TRUE(list->IsDNSServer(0x0A000005));
    EXPECT_FALSE(list->IsDNSServer(0x0A000006));  // the sixth finds no slot

    // Servers in slots 0 and 3 with slot 3 current: the next is slot 0's.
    list->RemoveDNSServer(0x0A000002);
    // Removing a server empties its slot and does not move the others up, which is how gaps arise
    // between slots 0 and 3.
    list->RemoveDNSServer(0x0A000003);
    list->RemoveDNSServer(0x0A000005);
    EXPECT_EQ(list->GetFirstDNSServer(), 0x0A000001u);
    // Asking for the next server also makes it the current one, as the line after shows.
    EXPECT_EQ(list->GetNextDNSServer(), 0x0A000004u);
    EXPECT_EQ(list->GetCurrentServer(), 0x0A000004u);
    // From slot 3 the search passes the empty slot 4 and wraps round to slot 0.
    EXPECT_EQ(list->GetNextDNSServer(), 0x0A000001u);
    list->SkipCurrentServer();
    EXPECT_EQ(list->GetCurrentServer(), 0x0A000004u);
    // The current slot emptied: the next server takes over.
    list->RemoveDNSServer(0x0A000004);
    EXPECT_EQ(list->GetCurrentServer(), 0x0A000001u);

    // The separator follows the last address too, and the caller owns the returned handle and
    // disposes of it.
    Handle text = list->GetDNSServerHandle('\r');
    EXPECT_EQ(std::string(*text, size_t(XGetHandleSize(text))), "10.0.0.1\r");
    XDisposeHandle(text);

    {
        // An empty list says so once, with what to set, however often it
        // is asked; once more after it held a server again.
        tqtest::CapturingDebug debug;
        // Counts the debug lines captured so far, so the checks below compare running totals.
        auto said = [&] { return tqtest::SplitLines(debug.itsText).size(); };
        list->RemoveAllDNSServers();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetCurrentServer(), 0u);
        EXPECT_EQ(said(), 1u) << debug.itsText;
        EXPECT_EQ(debug.itsText.rfind("Current DNS Server is ZERO: ", 0), 0u) << debug.itsText;
        EXPECT_NE(debug.itsText.find("/etc/resolv.conf"), std::string::npos);
        // Holding a server again rearms the notice, so the next time the list is empty one more
        // line is due.
        list->AddDNSServer(0x0A000009);
        list->RemoveAllDNSServers();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetCurrentServer(), 0u);
        EXPECT_EQ(said(), 2u) << debug.itsText;
    }

    const char setting[] = "127.0.0.1\r10.0.0.1\rjunk\r10.0.0.1\r";
    // The size leaves out the literal's closing zero, which is not part of the setting.
    Handle in = XNewHandle(setting, SInt32(sizeof setting - 1));
    list->SetDNSServerHandle(in, '\r');
    text = list->GetDNSServerHandle(' ');
    EXPECT_EQ(std::string(*text, size_t(XGetHandleSize(text))), "10.0.0.1 ");
    XDisposeHandle(text);
    const char spaced[] = " 10.9.9.9\t10.8.8.8\n";
    XSetHandleContents(in, spaced, SInt32(sizeof spaced - 1));
    list->SetDNSServerHandle(in, -1);
    EXPECT_TRUE(list->IsDNSServer(0x0A090909));
    EXPECT_TRUE(list->IsDNSServer(0x0A080808));
    EXPECT_FALSE(list->IsDNSServer(0x0A000001));
    // The list does not take over the handle passed in: it was refilled after the first call, and
    // it is disposed of here.
    XDisposeHandle(in);
    EXPECT_ASSERTION(list->SetDNSServerHandle(nullptr, '\r'), "textH");
    CObject::ForgetCObject(&list);
}
