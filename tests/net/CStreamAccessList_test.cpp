// Access lists: patterns, the order of rules, overshadowing, and the stored
// binary, old and XML forms.
#include <gtest/gtest.h>

#include <string>

#include "CHandleStream.h"
#include "CStreamAccessList.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

CStreamAccessList* NewList() { return New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList); }

// Rules are numbered from 1, so n runs from 1 to GetNumItems.
std::string Pattern(const CStreamAccessList* list, SInt32 n) {
    Str255 text;
    list->NthAddress(n, text);
    return P(text);
}

// The load's error code, 0 when it read.
SInt32 Load(const std::string& bytes, CStreamAccessList* into) {
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    CHandleStream* in = CHandleStream::OpenInputStream(h, 64);
    SInt32 code = 0;
    // Catching the exception here lets both outcomes reach the clean-up below, where the stream
    // goes before the handle it reads from.
    try {
        into->Load(in);
    } catch (const XPlatform_Exception& e) {
        code = e.code;
    }
    in->Dispose();
    XDisposeHandle(h);
    return code;
}

std::string Saved(const CStreamAccessList* list) {
    Handle h = XNewHandle(0);
    list->GetAccessListDataNEW(h);
    // The size is passed explicitly because the stored form contains zero bytes, which would end a
    // C string early.
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return bytes;
}

}  // namespace

TEST(CStreamAccessList, PatternsParseAsTheOperatorWroteThem) {
    // Accepted patterns come back in a normal form: 9-2 is turned round to 2-9, 0-255 becomes a
    // star and 7-7 becomes 7. A star has to be the whole of its part, so *5, 5* and *-3 are
    // refused.
    struct Case {
        const char* pattern;
        bool ok;
        const char* text;  // NthAddress of the parsed rule
    } cases[] = {
        {"1 0.1.2.3", true, "10.1.2.3"},  // blanks and other characters are ignored
        {"10.1.2.3.4", true, "10.1.2.3"},  // a fifth part is ignored
        {"10.1.9-2.*", true, "10.1.2-9.*"},
        {"10.1..3", true, "10.1.0.3"},  // an empty part reads as 0
        {"0-255.*.7.7-7", true, "*.*.7.7"},
        {"10.1.2", false, ""},
        {"10.1.*5.0", false, ""},
        {"10.1.5*.0", false, ""},
        {"10.1.256.0", false, ""},
        {"10.1.000000000001.0", true, "10.1.1.0"},
        {"10.1.999999999999.0", false, ""},  // a 12-digit part never wraps into range
        {"10.1-2-3.0.0", false, ""},
        {"10.*-3.0.0", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        CStreamAccessList* list = NewList();
        // Emptying the list first makes the parsed rule number 1 and lets a refused pattern be
        // recognised by a count of 0.
        list->EmptyContents();
        tqtest::CapturingDebug debug;
        EXPECT_EQ(bool(list->AddPermission(kAllow, MakeP(c.pattern).data())), c.ok) << c.pattern;
        // The static check has to agree with AddPermission on each pattern, so that text it
        // accepts can also be added.
        EXPECT_EQ(bool(CStreamAccessList::CheckAddress(MakeP(c.pattern).data())), c.ok) << c.pattern;
        if (c.ok) {
            EXPECT_EQ(Pattern(list, 1), c.text) << c.pattern;
        } else {
            EXPECT_EQ(list->GetNumItems(), 0);
            // The complaint quotes the pattern as it was given, before blanks or other characters
            // are dropped, and ends in a carriage return.
            EXPECT_NE(debug.itsText.find("CStreamAccessList::AddPermission -- can't parse \"" + std::string(c.pattern) +
                                         "\"\r"),
                      std::string::npos);
        }
        list->Dispose();
    }
}

TEST(CStreamAccessList, FirstMatchDecidesAndRulesThatCannotActShow) {
    CStreamAccessList* list = NewList();
    EXPECT_FALSE(list->IsPermitted(0x0A010203));  // a new list denies all
    EXPECT_TRUE(list->IsDenyAll());
    list->EmptyContents();
    // A list without rules also counts as denying all, since an address that matches nothing is
    // refused.
    EXPECT_TRUE(list->IsDenyAll());
    ASSERT_TRUE(list->AddPermission(kAllow, "10.1.*.*"_p));
    ASSERT_TRUE(list->AddPermission(kDeny, "10.1.2.3"_p));
    ASSERT_TRUE(list->AddPermission(kAllow, "10.2.*.*"_p, TRUE, kUser, "ann"_p, TRUE));
    ASSERT_TRUE(list->AddPermission(kDeny, "10.2.3.4"_p));
    // 0x0A010203 is 10.1.2.3. Rule 1 matches it first and allows it, so the deny in rule 2 has no
    // effect on the answer.
    EXPECT_TRUE(list->IsPermitted(0x0A010203));
    EXPECT_TRUE(list->IsDeniedExplicitly(0x0A010203));
    EXPECT_FALSE(list->IsDeniedExplicitly(0x0A010204));
    EXPECT_FALSE(list->IsPermitted(0x0B000001));
    EXPECT_TRUE(list->IsRuleOvershadowed(2));
    // An allow rule that needs a log-in never overshadows.
    EXPECT_FALSE(list->Overshadows(3, 4));
    EXPECT_FALSE(list->IsRuleOvershadowed(4));
    EXPECT_FALSE(list->IsDenyAll());

    // Replacing a rule keeps its place; a bad pattern changes nothing.
    EXPECT_TRUE(list->SetPermission(1, kDeny, "*.*.*.*"_p));
    // Rule 3 still allows 10.2.*.*, but the new first rule matches every address before it, so the
    // list as a whole denies all.
    EXPECT_TRUE(list->IsDenyAll());
    EXPECT_FALSE(list->IsPermitted(0x0A010203));
    tqtest::CapturingDebug debug;
    EXPECT_FALSE(list->SetPermission(1, kAllow, "1.2.3"_p));
    // The refused call asked for kAllow; finding kDeny shows that neither the access nor the
    // pattern was changed.
    EXPECT_EQ(list->NthAccess(1), kDeny);
    EXPECT_NE(debug.itsText.find("CStreamAccessList::SetPermission -- can't parse \"1.2.3\"\r"), std::string::npos);
    // Rule 3 is read back after rule 1 was replaced, so its user and flags must have stayed with
    // it.
    EXPECT_EQ(list->NthUserType(3), kUser);
    Str255 name;
    list->NthUserName(3, name);
    EXPECT_EQ(P(name), "ann");
    EXPECT_TRUE(list->NthRequiresAuth(3));
    EXPECT_TRUE(list->NthReadWrite(3));
    list->Dispose();
}

TEST(CStreamAccessList, FirstMatchingRuleDecides) {
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    EXPECT_FALSE(list->IsPermitted(0x0A010203));
    list->EmptyContents();
    EXPECT_TRUE(list->AddPermission(kAllow, "10.1.*.*"_p));
    EXPECT_TRUE(list->AddPermission(kDeny, "10.1.2.3"_p));
    EXPECT_TRUE(list->AddPermission(kAllow, "192.168.9-2.*"_p));
    EXPECT_TRUE(list->IsPermitted(0x0A010203));
    EXPECT_FALSE(list->IsPermitted(0x0A020203));  // no rule matches
    EXPECT_TRUE(list->IsPermitted(0xC0A80501));
    EXPECT_FALSE(list->IsPermitted(0xC0A80A01));
    Str255 text;
    list->NthAddress(3, text);
    EXPECT_EQ(P(text), "192.168.2-9.*");
    struct Case {
        const char* pattern;
        bool ok;
    } cases[] = {{"10.1.2", false}, {"10.1.2.3.4", true}, {"1 0.1.2.3", true}, {"10.1.*5.0", false}, {"256.1.1.1", false}};
    for (const Case& c : cases) {
        // ParseAddress fills one low and one high byte for each of the four parts; just its result
        // is checked here.
        UInt8 low[4], high[4];
        EXPECT_EQ(bool(CStreamAccessList::ParseAddress(MakeP(c.pattern).data(), low, high)), c.ok) << c.pattern;
    }
    CObject::ForgetCObject(&list);
}

TEST(CStreamAccessList, BinaryFormsReadAndWrite) {
    CStreamAccessList* list = NewList();
    list->EmptyContents();
    list->AddPermission(kAllow, "10.1-9.*.5"_p, TRUE, kGroup, "Administrators"_p, TRUE);
    list->AddPermission(kDeny, "*.*.*.*"_p);
    std::string bytes = Saved(list);
    // After the four letters come two bytes of version and two bytes of rule count, high byte
    // first. The explicit length keeps the zero bytes in the expected string.
    EXPECT_EQ(tqtest::Hex(bytes.substr(0, 8)), tqtest::Hex(std::string("AcLs\x00\x02\x00\x02", 8)));
    EXPECT_EQ(tqtest::Hex(bytes.substr(8, 14)), tqtest::Hex(std::string("\x0A\x01\x00\x05\x0A\x09\xFF\x05\x01\x01\x01\x02\xF3\x0E", 14)));

    CStreamAccessList* copy = NewList();
    Handle h = XNewHandle(bytes.data(), SInt32(bytes.size()));
    copy->SetAccessListDataNEW(h);
    XDisposeHandle(h);
    ASSERT_EQ(copy->GetNumItems(), 2);
    // Saving the copy must give the same bytes, which covers the fields that no getter is asked
    // about here.
    EXPECT_EQ(Saved(copy), bytes);

    // Version 3 has a reserved byte per rule; written again it is version 2.
    std::string rule3 = std::string("\x0A\x00\x00\x00\x0A\xFF\xFF\xFF\x01\x00\x00\x00\x07", 13) + std::string("\xF3\x04" "name", 6);
    std::string v3 = std::string("AcLs\x00\x03\x00\x01", 8) + rule3;
    ASSERT_EQ(Load(v3, copy), 0);
    EXPECT_TRUE(copy->IsPermitted(0x0A123456));
    std::string again = Saved(copy);
    // The expected rule leaves out offset 12, the reserved 0x07, and joins the twelve bytes before
    // it to the name after it.
    EXPECT_EQ(tqtest::Hex(again), tqtest::Hex(std::string("AcLs\x00\x02\x00\x01", 8) + rule3.substr(0, 12) + rule3.substr(13)));

    // Damage of every kind is refused as 2052.
    std::string badMagic = bytes, version4 = bytes, access3 = bytes, user7 = bytes, auth2 = bytes, count = bytes;
    // Each copy gets one changed byte, so a refusal can be put down to that byte. Offsets 16, 17
    // and 19 lie in the first rule, after the 8-byte header and the two 4-byte addresses.
    badMagic[0] = 'X';
    version4[5] = 4;
    access3[16] = 3;
    user7[19] = 7;
    auth2[17] = 2;
    // The header now promises nine rules where the data holds two, so the load runs out of bytes.
    count[7] = 9;
    for (const std::string& b : {badMagic, version4, access3, user7, auth2, count})
        EXPECT_EQ(Load(b, copy), CStreamAccessList::kErrBadAccessList) << tqtest::Hex(b);

    // The handle reader keeps what it read and never throws.
    tqtest::CapturingDebug debug;
    Handle damaged = XNewHandle(user7.data(), SInt32(user7.size()));
    copy->SetAccessListDataNEW(damaged);
    XDisposeHandle(damaged);
    // The bad user type is in the first rule, so no rule was complete before the damage and
    // nothing is kept.
    EXPECT_EQ(copy->GetNumItems(), 0);
    EXPECT_NE(debug.itsText.find("Error loading access list."), std::string::npos);

    // The old form: 10-byte rules, the tenth byte ignored, a short tail too.
    std::string old = std::string("\x0A\x00\x00\x00\x0A\xFF\xFF\xFF\x01\x63", 10) +
                      std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x02\x00", 10) + "xyz";
    Handle oldH = XNewHandle(old.data(), SInt32(old.size()));
    copy->SetAccessListDataOLD(oldH);
    // The 23 bytes make two whole rules, and the three left over are passed by without an error.
    EXPECT_EQ(copy->GetNumItems(), 2);
    EXPECT_TRUE(copy->IsPermitted(0x0A000001));
    EXPECT_FALSE(copy->IsPermitted(0x0B000001));
    // The tenth byte of this rule is 0x63, and it must not be read as a log-in flag.
    EXPECT_FALSE(copy->NthRequiresAuth(1));
    (*oldH)[18] = 3;
    // Offset 18 is the access byte of the second rule, ten bytes for the first rule plus eight of
    // addresses, and 3 is no valid access. Unlike the reader of the new form, this one lets the
    // exception out to its caller.
    SInt32 code = 0;
    try {
        copy->SetAccessListDataOLD(oldH);
    } catch (const XPlatform_Exception& e) {
        code = e.code;
    }
    EXPECT_EQ(code, CStreamAccessList::kErrBadAccessList);
    XDisposeHandle(oldH);
    copy->Dispose();
    list->Dispose();
}

TEST(CStreamAccessList, XMLFormsWithoutAnIdLookupKeepNames) {
    const std::string xml =
        "<accesslist><access allow='true' address='10.*.*.*' user='Bob &amp; Co' usertype='user' "
        "requireauth='true' readwrite='true' autoid='5'/><access allow='no' address='1.2.3.4'/>"
        "<access user='x'/><access address='1.2.3'/></accesslist>";
    Handle h = XNewHandle(xml.data(), SInt32(xml.size()));
    CStreamAccessList* list = NewList();
    tqtest::CapturingDebug debug;
    // One bad element does not fail the document: the load still succeeds, while the access
    // without an address and the one with a three-part address are left out, so two of four
    // remain.
    EXPECT_TRUE(list->LoadXML(h));
    XDisposeHandle(h);
    ASSERT_EQ(list->GetNumItems(), 2);
    Str255 name;
    list->NthUserName(1, name);
    // The entity in the attribute is decoded, so the name holds a plain ampersand.
    EXPECT_EQ(P(name), "Bob & Co");
    EXPECT_TRUE(list->NthRequiresAuth(1));
    EXPECT_TRUE(list->NthReadWrite(1));
    EXPECT_EQ(list->NthUserType(1), kUser);
    // The value 'no' reads as a deny, and a missing usertype reads as kUserNone.
    EXPECT_EQ(list->NthAccess(2), kDeny);
    EXPECT_EQ(list->NthUserType(2), kUserNone);

    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    list->SaveXML(out);
    Handle written = out->GetStreamHandle();
    // Saving does not mirror the input. The first user is written as u0 instead of its name, and
    // usertype, requireauth and autoid do not appear. The bytes are copied out of the handle
    // before the stream is disposed of.
    EXPECT_EQ(std::string(*written, size_t(XGetHandleSize(written))),
              "<accesslist><access allow=\"true\" address=\"10.*.*.*\" user=\"u0\" readwrite=\"true\"/>"
              "<access allow=\"false\" address=\"1.2.3.4\" user=\"\" readwrite=\"false\"/></accesslist>");
    out->Dispose();

    // A broken document: the error goes to the debug output.
    const std::string broken = "<accesslist><access address='1.2.3.4' <</accesslist>";
    Handle b = XNewHandle(broken.data(), SInt32(broken.size()));
    // A parse error is reported by the result and the debug text; LoadXML does not throw here, so
    // the handle can be released straight after.
    EXPECT_FALSE(list->LoadXML(b));
    XDisposeHandle(b);
    EXPECT_NE(debug.itsText.find("Error: "), std::string::npos);
    // Text that stops inside a tag is no whole document either.
    const std::string cut = "<accesslist><access allow='true' address='1.2.3.4'";
    Handle c = XNewHandle(cut.data(), SInt32(cut.size()));
    EXPECT_FALSE(list->LoadXML(c));
    XDisposeHandle(c);
    list->Dispose();
}
