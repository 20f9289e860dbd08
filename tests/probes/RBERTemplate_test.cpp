// BER templates of TCP scripts: the exact bytes BSND writes, what BRCV
// stores and when it fails.
#include <gtest/gtest.h>

#include <string>

#include "CTCPStringMap.h"
#include "RBERBuf.h"
#include "RBERTemplate.h"
#include "TestSupport.h"

namespace {

using tqtest::Hex;
using tqtest::MakeP;
using tqtest::P;

std::string Encoded(const std::string& text) {
    RBERBuf out(RBERTemplate::kMessageSize);
    RBERTemplate::Encode(reinterpret_cast<const unsigned char*>(text.data()), SInt32(text.size()), out);
    return std::string(reinterpret_cast<const char*>(out.GetStart()), size_t(out.GetWritten()));
}

TEST(RBERTemplate, EncodesTemplatesToTheirBytes) {
    const std::string dn = "cn=admin,dc=example,dc=org";
    const std::string bind = std::string("\x02\x01\x03\x04", 4) + char(dn.size()) + dn + std::string("\x80\x00", 2);
    const std::string request = std::string("\x02\x01\x01\x60", 4) + char(bind.size()) + bind;
    struct Case {
        std::string text;
        std::string bytes;
    } const cases[] = {
        {"BSND {#1 [60{#3 \"" + dn + "\" [80\"\"}}", "\x30" + std::string(1, char(request.size())) + request},
        {"#-1 #128 #0 #", std::string("\x02\x01\xFF\x02\x02\x00\x80\x02\x01\x00\x02\x01\x00", 13)},
        {"[0A#5 [a#5 x#5", std::string("\x0A\x01\x05\x0A\x01\x05\x02\x01\x05", 9)},  // other bytes drop the tag
        {"[41 , ]\"ab\"", "\x41\x02" "ab"},                                          // separators keep it
        {"{\"\\x41\"} {{\"\\\\x41\"}}", std::string("\x30\x03\x04\x01" "A" "\x30\x05\x30\x03\x04\x01" "A", 12)},
        {"\"a\"#1 #2", std::string("\x04\x01" "a" "\x02\x01\x02", 6)},  // the byte after a quote is skipped
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Encoded(c.text)), Hex(c.bytes)) << c.text;

    // More than 512 bytes (each "#" is 3) is the buffer's error.
    try {
        Encoded("BSND " + std::string(250, '#'));
        ADD_FAILURE() << "no error";
    } catch (const RBERError& e) {
        EXPECT_EQ(e.code, kBERErrNoRoom);
    }
}

class Decoding : public testing::Test {
protected:
    void SetUp() override { itsVars = New<CTCPStringMap>(&CTCPStringMap::ITCPStringMap, nullptr, FALSE); }
    void TearDown() override { CObject::ForgetCObject(&itsVars); }
    // 1 decoded, 0 a fixed value differed, else the error code.
    SInt32 Decode(const std::string& text, const std::string& data) {
        try {
            return RBERTemplate::Decode(reinterpret_cast<const unsigned char*>(text.data()), SInt32(text.size()),
                                        reinterpret_cast<const unsigned char*>(data.data()), SInt32(data.size()),
                                        itsVars)
                       ? 1
                       : 0;
        } catch (const RBERError& e) {
            return e.code;
        }
    }
    std::string Var(const char* name) {
        Str255 value;
        return itsVars->Find(MakeP(name).data(), value) ? P(value) : "(none)";
    }
    CTCPStringMap* itsVars = nullptr;
};

TEST_F(Decoding, StoresValuesAndFailsOnWhatDiffers) {
    const std::string bindResponse("\x30\x0C\x02\x01\x01\x61\x07\x0A\x01\x31\x04\x00\x04\x00", 14);
    // The byte after a closing quote is skipped, so a brace right behind
    // one would not close its level: a blank stands between. The decode
    // ends at the outermost brace, before the failure argument.
    const std::string tmpl = "BRCV {#1 [61{[0A#result \"\" \"\" }} else #5";
    EXPECT_EQ(Decode(tmpl, bindResponse), 1);
    EXPECT_EQ(Var("result"), "49");

    std::string second = bindResponse;
    second[4] = 2;  // message ID 2
    EXPECT_EQ(Decode(tmpl, second), 0);

    // Any tag, stored in decimal; "..." ignored and the end at the
    // outermost brace whatever follows.
    EXPECT_EQ(Decode("[\"tag\"]{#1 ... \"name\" }", std::string("\x61\x09\x02\x01\x01\x04\x01" "x" "\x02\x01\x07", 11)),
              1);
    EXPECT_EQ(Var("tag"), "97");
    EXPECT_EQ(Var("name"), "x");

    // A value read before a later failure stays.
    EXPECT_EQ(Decode("{\"early\" #2}", std::string("\x30\x06\x04\x01" "e" "\x02\x01\x01", 8)), 0);
    EXPECT_EQ(Var("early"), "e");

    struct Bad {
        const char* what;
        std::string text;
        std::string data;
        SInt32 code;
    } const bad[] = {
        {"a tag that differs", "{#1}", std::string("\x31\x03\x02\x01\x01", 5), kBERErrUnexpectedTag},
        {"a length past the block", "{#1}", std::string("\x30\x09\x02\x01\x01", 5), kBERErrPastEnd},
        {"a three-byte length", "{\"s\"}", std::string("\x30\x83\x00\x00\x01\x00", 6), kBERErrNoRoom},
        {"nothing left", "{#1 #2}", std::string("\x30\x03\x02\x01\x01", 5), kBERErrPastEnd},
        {"any tag before a string needs 0xFF", "[\"t\"] \"s\"", std::string("\x04\x01" "s", 3), kBERErrUnexpectedTag},
    };
    for (const Bad& b : bad) EXPECT_EQ(Decode(b.text, b.data), b.code) << b.what;
}

}  // namespace
