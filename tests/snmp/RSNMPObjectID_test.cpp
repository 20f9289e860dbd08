/*
 * Checks object identifiers in their three views: dotted text, the packed contents bytes and the
 * numbered groups. The first two arcs share one group, 40 times the first plus the second, so an
 * identifier has one group less than it has arcs. Text and single groups are turned into bytes,
 * and the tests compare those bytes as hex and then print them back. Random identifiers tie the
 * views together, and fixed tables cover ordering, malformed contents, the size limit, prefixes
 * and appending.
 */
#include "RSNMPObjectID.h"

#include <random>
#include <string>
#include <vector>

#include "RBERBuf.h"
#include "RIPv4Address.h"
#include "RSNMPObjectIDIterator.h"
#include "SNMPTestHelpers.h"
#include "TestSupport.h"

using namespace snmptest;

namespace {

std::string Hex(const RSNMPObjectID& oid) { return ToHex(oid.GetDataPtr(), size_t(oid.GetDataLen())); }

// The buffer has one byte more than maxlen, for the terminating null. The returned string is a
// copy, made before the vector goes away.
std::string Text(const RSNMPObjectID& oid, SInt32 maxlen = 255) {
    std::vector<char> t(size_t(maxlen) + 1);
    oid.GetValueAsString(t.data(), maxlen);
    return t.data();
}

// A group is written seven bits to a byte, with the top bit set on all but its last byte. 1.3 is
// 43, or 2B; 2.100 is 180 = 1 * 128 + 52, or 81 34.
TEST(SNMPObjectIDTest, TextAndContents) {
    struct Case {
        const char* text;
        const char* hex;
        const char* printed;  // nullptr: the text itself
    } cases[] = {
        {"1.3.6.1.2.1.1.3.0", "2B 06 01 02 01 01 03 00", nullptr},
        {"1.3", "2B", nullptr},
        {"0.0", "00", nullptr},
        {"0.39", "27", nullptr},
        {"1.0", "28", nullptr},
        {"1.39.1", "4F 01", nullptr},
        // First arc 2: the second arc takes the rest of the first group.
        {"2.0", "50", nullptr},
        {"2.100.3", "81 34 03", nullptr},
        {"2.999999", "BD 85 0F", nullptr},
        {"1.3.6.1.4.1.4294967295", "2B 06 01 04 01 8F FF FF FF 7F", nullptr},
        {"1.3.128.16383.16384.2097151.2097152.268435455.268435456",
         "2B 81 00 FF 7F 81 80 00 FF FF 7F 81 80 80 00 FF FF FF 7F 81 80 80 80 00", nullptr},
        // Everything up to the first digit is skipped.
        {" x1.3.6", "2B 06", "1.3.6"},
        {"iso 1.3.6", "2B 06", "1.3.6"},
        // One number alone, no number, a number not followed by a dot.
        {"1", "", "<empty oid>"},
        {"", "", "<empty oid>"},
        {"abc", "", "<empty oid>"},
        {"1-3", "", "<empty oid>"},
        // The parse ends at the first character that is not a dot.
        {"1.3.6 .1", "2B 06", "1.3.6"},
        {"1.3.6.", "2B 06 00", "1.3.6.0"},
        // A four-character code after the first two arcs.
        {"1.3.'abcd'.7", "2B 86 8B 89 C6 64 07", "1.3.1633837924.7"},
        {"1.3.'ab.2", "2B 81 C2 62 02", "1.3.24930.2"},
        // Digits wrap at 32 bits rather than fail.
        {"1.3.4294967296", "2B 00", "1.3.0"},
    };
    for (const Case& c : cases) {
        RSNMPObjectID oid;
        // Quoted characters form one arc, a byte each with the first one highest: 'abcd' is
        // 0x61626364 = 1633837924. Without a closing quote the characters before the dot count, so
        // 'ab gives 0x6162 = 24930.
        oid.SetValue(c.text);
        EXPECT_EQ(Hex(oid), c.hex) << c.text;
        EXPECT_EQ(Text(oid), c.printed ? c.printed : c.text) << c.text;
        // Length-prefixed text parses the same.
        std::vector<unsigned char> p = tqtest::MakeP(c.text);
        RSNMPObjectID fromP;
        fromP.SetValue(p.data());
        EXPECT_EQ(Hex(fromP), c.hex) << c.text;
        // Room for a length byte and the 255 characters it can count at most.
        unsigned char pstr[256];
        oid.GetValueAsPString(pstr);
        EXPECT_EQ(tqtest::P(pstr), c.printed ? c.printed : c.text);
    }
}

// A model: the arcs as numbers, printed with std::to_string.
TEST(SNMPObjectIDTest, RandomIdentifiersMatchTheirArcs) {
    // The fixed seed gives the same identifiers on each run, so a failure can be repeated.
    std::mt19937 random(22);
    // Mixes one-byte arcs, arcs of up to three bytes, full 32-bit values, and values at a size
    // boundary: 0xFFFFFFF is the largest that fits in four bytes, and adding 0x10000000 or more
    // makes it five.
    auto arc = [&]() -> UInt32 {
        switch (random() % 4) {
            case 0: return random() % 128;
            case 1: return random() % 20000;
            case 2: return random();
            default: return UInt32(random() % 5) * 0x10000000u + 0xFFFFFFF;
        }
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<UInt32> arcs;
        arcs.push_back(random() % 3);
        // Below a first arc of 2 the second must stay under 40, or the shared group would read
        // back as other arcs: 1.40 would be 80, which is 2.0.
        arcs.push_back(arcs[0] < 2 ? random() % 40 : random() % 1000);
        // At most 19 more arcs of five bytes each, with two for the first group, make 97 bytes,
        // inside the limit of 128. The text stays under the 255 characters that Text allows.
        size_t more = random() % 20;
        for (size_t i = 0; i < more; ++i) arcs.push_back(arc());
        std::string text = std::to_string(arcs[0]);
        for (size_t i = 1; i < arcs.size(); ++i) text += tqtest::Cat(".", std::to_string(arcs[i]));

        RSNMPObjectID oid(text.c_str());
        RSNMPObjectID built;
        // AddSubid takes a finished group, so the first two arcs have to be combined here, while
        // the text parser does that itself.
        built.AddSubid(arcs[0] * 40 + arcs[1]);
        for (size_t i = 2; i < arcs.size(); ++i) built.AddSubid(arcs[i]);
        ASSERT_EQ(Hex(oid), Hex(built)) << text;
        ASSERT_EQ(Text(oid), text);
        ASSERT_EQ(oid.GetSubidCount(), SInt32(arcs.size() - 1)) << text;
        // Groups count from 1. As the first holds two arcs, group i holds arcs[i] from 2 on.
        ASSERT_EQ(oid.GetNthSubid(1), arcs[0] * 40 + arcs[1]);
        for (size_t i = 2; i < arcs.size(); ++i) ASSERT_EQ(oid.GetNthSubid(SInt32(i)), arcs[i]) << text;
        EXPECT_EQ(oid.GetLastSubid(), arcs.size() > 2 ? arcs.back() : arcs[0] * 40 + arcs[1]);
        RSNMPObjectIDIterator it(&oid);
        UInt32 v;
        std::vector<UInt32> walked;
        while (it.NextSubid(v)) walked.push_back(v);
        std::vector<UInt32> expected{arcs[0] * 40 + arcs[1]};
        expected.insert(expected.end(), arcs.begin() + 2, arcs.end());
        EXPECT_EQ(walked, expected);
        // Removing the last group leaves the identifier of one arc less.
        if (arcs.size() > 2) {
            // Done on a copy, and just for more than two arcs: with two there is a single group,
            // and removing it leaves an empty identifier with no arcs to print.
            RSNMPObjectID shorter = oid;
            shorter.RmvSubid();
            std::string prefix = text.substr(0, text.rfind('.'));
            EXPECT_EQ(Text(shorter), prefix);
            EXPECT_TRUE(oid.Isa(shorter));
            EXPECT_EQ(RSNMPObjectID::Compare(shorter, oid), -1);
        }
    }
}

// The first group that differs decides, whatever the lengths, so 1.3.128 comes after 1.3.127.5.
// Groups compare as unsigned numbers: 4294967295 is above 1, not -1. A prefix sorts before
// anything longer, and the empty identifier before 0.0.
TEST(SNMPObjectIDTest, CompareGroupByGroup) {
    struct Case {
        const char* a;
        const char* b;
        SInt32 result;
    } cases[] = {
        {"1.3.6", "1.3.6.1", -1},   {"1.3.6.1", "1.3.7", -1},        {"1.3.6.1", "1.3.6.1", 0},
        {"1.3.7", "1.3.6.1", 1},    {"1.3.6.200", "1.3.6.5", 1},     {"1.3.6.4294967295", "1.3.6.1", 1},
        {"", "", 0},                {"", "0.0", -1},                 {"1.3.6.1.2", "1.3.6.1.2.0", -1},
        {"1.3.128", "1.3.127.5", 1},
    };
    for (const Case& c : cases) {
        RSNMPObjectID a(c.a), b(c.b);
        EXPECT_EQ(RSNMPObjectID::Compare(a, b), c.result) << c.a << " " << c.b;
        // Swapping the sides must flip the sign, which a sorted order relies on.
        EXPECT_EQ(RSNMPObjectID::Compare(b, a), -c.result) << c.a << " " << c.b;
    }
}

TEST(SNMPObjectIDTest, ContentsFromOutside) {
    struct Case {
        const char* in;
        SInt32 code;
        const char* stored;
    } cases[] = {
        // A 0x80 byte at the start of a group is a leading zero group.
        {"2B 80 06", 0, "2B 06"},
        {"80 80 2B 06", 0, "2B 06"},
        {"2B 8F FF FF FF 7F", 0, "2B 8F FF FF FF 7F"},
        // Contents ending inside a group; a group of six bytes.
        {"2B 06 81", kBERErrBadSubid, ""},
        {"2B 80", kBERErrBadSubid, ""},
        {"2B 81 81 81 81 81 01", kBERErrBadSubid, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        Bytes b = FromHex(c.in);
        // Starts with a value, so the empty case shows that setting contents replaces what was
        // there.
        RSNMPObjectID oid("1.3.6.1");
        // An empty vector may hand out a null pointer, so the case of length 0 passes a real
        // address instead.
        static const unsigned char kNone[1] = {0};
        SInt32 code = CodeOf([&] { oid.SetDataPtr(b.empty() ? kNone : b.data(), SInt32(b.size())); });
        EXPECT_EQ(code, c.code) << c.in;
        if (code == 0) {
            EXPECT_EQ(Hex(oid), c.stored) << c.in;
        }
    }
    // The same through the BER reader, and a failure appends nothing.
    Bytes msg = FromHex("04 2B 06 01 80");
    // The length 4 matches the bytes present, so the error comes from the unfinished last group
    // and not from the end of the buffer.
    RBERBuf in(msg.data(), SInt32(msg.size()));
    RSNMPObjectID oid("1.3");
    EXPECT_EQ(CodeOf([&] { in.DecodeLV(oid); }), kBERErrBadSubid);
    RSNMPObjectID kept("1.3.6");
    Bytes bad = FromHex("01 81");
    // The group 01 is complete and the 81 after it is cut off. Neither is added, so a bad tail
    // does not leave half of the input behind.
    EXPECT_EQ(CodeOf([&] { kept.AddDataPtr(bad.data(), 2); }), kBERErrBadSubid);
    EXPECT_EQ(Text(kept), "1.3.6");
}

TEST(SNMPObjectIDTest, AtMost128ContentBytes) {
    RSNMPObjectID oid("1.3");
    // 1.3 is one byte, and 127 more groups of one byte reach the limit of 128 exactly.
    for (int i = 1; i < 128; ++i) oid.AddSubid(5);
    EXPECT_EQ(oid.GetDataLen(), 128);
    RSNMPObjectID before = oid;
    EXPECT_EQ(CodeOf([&] { oid.AddSubid(5); }), kBERErrOIDTooLong);
    EXPECT_EQ(Hex(oid), Hex(before));
    RSNMPObjectID two("1.3");
    two.AddSubid(200);  // two bytes
    // Three bytes are in use here, and 123 more make 126.
    for (int i = 3; i < 126; ++i) two.AddSubid(1);
    EXPECT_EQ(two.GetDataLen(), 126);
    // 0x10000000 needs five bytes where two are free. The group is refused whole, and the length
    // stays at 126.
    EXPECT_EQ(CodeOf([&] { two.AddSubid(0x10000000); }), kBERErrOIDTooLong);
    EXPECT_EQ(two.GetDataLen(), 126);
    // The limit counts the bytes offered, before leading zero groups drop.
    std::vector<unsigned char> padded(129, 0x80);
    padded.back() = 0x01;
    RSNMPObjectID p;
    EXPECT_EQ(CodeOf([&] { p.SetDataPtr(padded.data(), 129); }), kBERErrOIDTooLong);
    // Leaving out the first byte offers 127 zero groups and the 01, exactly 128. All the zero
    // groups then drop and one byte is stored.
    EXPECT_EQ(CodeOf([&] { p.SetDataPtr(padded.data() + 1, 128); }), 0);
    EXPECT_EQ(Hex(p), "01");
}

TEST(SNMPObjectIDTest, GroupsAndPrefixes) {
    RSNMPObjectID oid("1.3.6.1");
    EXPECT_EQ(oid.GetSubidCount(), 3);
    EXPECT_EQ(oid.GetNthSubid(1), 43u);
    EXPECT_EQ(oid.GetNthSubid(3), 1u);
    // Indexes a reply could name: no group, no assertion.
    EXPECT_EQ(oid.GetNthSubid(4), 0u);
    EXPECT_EQ(oid.GetNthSubid(0), 0u);
    EXPECT_EQ(oid.GetNthSubid(-3), 0u);
    RSNMPObjectID empty;
    // A group that is not there reads as 0, just like a group holding 0, so GetSubidCount or
    // IsEmpty has to tell the two apart.
    EXPECT_EQ(empty.GetLastSubid(), 0u);
    EXPECT_EQ(empty.GetSubidCount(), 0);
    EXPECT_EQ(empty.GetNthSubid(1), 0u);
    UInt32 v;
    RSNMPObjectIDIterator none(&empty);
    EXPECT_FALSE(none.NextSubid(v));

    RSNMPObjectID ifDescr("1.3.6.1.2.1.2.2.1.2"), row("1.3.6.1.2.1.2.2.1.2.7.300");
    // Holds a value beforehand, so that the splits below can be seen to replace it.
    RSNMPObjectID suffix("9.9");
    EXPECT_TRUE(row.Isa(ifDescr));
    EXPECT_TRUE(row.Isa(empty));
    EXPECT_FALSE(ifDescr.Isa(row));
    // The suffix gets the groups after the prefix, 7 and 300, where 300 = 2 * 128 + 44 is 82 2C.
    // It is checked by group because its text would unpack the leading 7 as 0.7.
    EXPECT_TRUE(row.Split(ifDescr, &suffix));
    EXPECT_EQ(Hex(suffix), "07 82 2C");
    EXPECT_EQ(suffix.GetNthSubid(1), 7u);  // an ordinary sub-identifier
    EXPECT_EQ(suffix.GetNthSubid(2), 300u);
    // A failed split empties the suffix, and so does splitting an identifier by itself. The return
    // value is what separates no match from nothing left over.
    EXPECT_FALSE(ifDescr.Split(row, &suffix));
    EXPECT_TRUE(suffix.IsEmpty());
    EXPECT_TRUE(row.Split(row, &suffix));
    EXPECT_TRUE(suffix.IsEmpty());

    RSNMPObjectID one;
    one.AddSubid(43);
    one.RmvSubid();
    EXPECT_TRUE(one.IsEmpty());
    RSNMPObjectID multi("2.100");  // one group of two bytes
    multi.RmvSubid();
    EXPECT_TRUE(multi.IsEmpty());
    RSNMPObjectID x("1.3.6.300");
    // Both bytes of 300 must go. The 06 before them has its top bit clear, which marks the end of
    // the group that stays.
    x.RmvSubid();
    EXPECT_EQ(Text(x), "1.3.6");
}

TEST(SNMPObjectIDTest, Concat) {
    RSNMPObjectID oid("1.3.6.1.2.1.4.20.1.1");
    // An address adds one group for each of its four bytes, so 192 and 168 take two bytes each in
    // the contents.
    oid.Concat(RIPv4Address::FromLong(0xC0A80AFF));
    EXPECT_EQ(Text(oid), "1.3.6.1.2.1.4.20.1.1.192.168.10.255");
    RSNMPObjectID base("1.3.6");
    base.Concat(".1.'Ping'.0");
    EXPECT_EQ(Text(base), "1.3.6.1.1349086823.0");
    // Appended text has to begin with a dot; otherwise the identifier is left as it was and no
    // error is raised.
    base.Concat("no dot");
    EXPECT_EQ(Text(base), "1.3.6.1.1349086823.0");
    base.Concat(tqtest::MakeP(".4").data());
    EXPECT_EQ(Text(base), "1.3.6.1.1349086823.0.4");
    RSNMPObjectID self("1.3.6");
    // Source and target are the same object, so the amount to copy must be fixed before the target
    // grows. The second 2B is then an ordinary group of 43, not 1.3.
    self.Concat(&self);
    EXPECT_EQ(Hex(self), "2B 06 2B 06");
    RSNMPObjectID copy;
    copy.SetValue(&self);
    EXPECT_EQ(Hex(copy), "2B 06 2B 06");
}

TEST(SNMPObjectIDTest, TextLimit) {
    RSNMPObjectID oid("1.3.6.1.4.1.2021.4294967295.4294967295.1");
    EXPECT_EQ(Text(oid), "1.3.6.1.4.1.2021.4294967295.4294967295.1");
    // 1.3.6.1.4.1.2021 is 16 characters; the next group would make 27,
    // the one after 38: it and all after it are left out.
    EXPECT_EQ(Text(oid, 32), "1.3.6.1.4.1.2021.4294967295");
    // The limit counts characters without the terminating null: 16 + 11 + 11 = 38 fits exactly,
    // and the final .1 is dropped.
    EXPECT_EQ(Text(oid, 38), "1.3.6.1.4.1.2021.4294967295.4294967295");
    char text[40];
    // 32 is the smallest limit accepted, as the shortened call above shows; 31 trips the assertion
    // although the array itself is larger.
    EXPECT_ASSERTION(oid.GetValueAsString(text, 31), "maxlen >= 32");
}

}  // namespace
