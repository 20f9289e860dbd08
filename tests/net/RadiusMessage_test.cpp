// RADIUS messages: the header of a new request, the hidden password and the
// response check against the worked example of RFC 2865 section 7.1, and
// reading attributes of received packets that lie about their lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RMesgDigest5.h"
#include "RadiusMessage.h"
#include "TestSupport.h"
#include "XPlatform.h"

using tqtest::MakeP;

namespace {

typedef std::vector<unsigned char> Bytes;

// Takes two digits a byte, so "01066e" gives 01 06 6e; an odd digit at the end is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(UInt8(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

// RFC 2865 section 7.1: user "nemo", password "arctangent", secret
// "xyzzy5461", and the request and reply the RFC prints.
const char* const kRfcRequestAuth = "0f403f9473978057bd83d5cb98f4227a";
// Sixteen bytes for a password of ten: it is padded to a whole 16-byte block before it is hidden.
const char* const kRfcHiddenPassword = "0d2439d2f58f442139404b0398571600";
// 38 bytes, 0x26 in the length field: a 20-byte header and three attributes of six. The literals
// join into one string, so the break in the middle of a byte does no harm.
const char* const kRfcAccept =
    "0200002686fe220e7624ba2a1005f6bf9b55e0b2"
    "06060000000" "10f06000000000e06c0a80103";

}  // namespace

TEST(RadiusMessage, NewRequestIsABareHeader) {
    RadiusMessage m;
    EXPECT_EQ(m.GetSize(), 20);
    EXPECT_EQ(m.GetCode(), kRadiusAccessRequest);
    EXPECT_EQ(m.GetID(), 0);
    UInt8 auth[16];
    m.GetAuth(auth);
    EXPECT_EQ(Bytes(auth, auth + 16), Bytes(16, 0));
    UInt8 type;
    // A second message built over the same bytes acts as the reader; with nothing behind the
    // header it finds no attribute.
    EXPECT_FALSE(RadiusMessage(m.GetBuffer(), m.GetSize()).ReadAttributeType(&type));
}

TEST(RadiusMessage, RfcExampleRequestIsReproduced) {
    RadiusMessage m;
    m.SetID(0);
    Bytes auth = FromHex(kRfcRequestAuth);
    // Must come before the password is added: the mask that hides it is made from the secret and
    // this authenticator, which is all zeros in a new message.
    m.SetAuth(auth.data());
    m.AddAttributeString(kRadiusAttrUserName, MakeP("nemo").data());
    m.AddAttributePassword(kRadiusAttrUserPassword, MakeP("arctangent").data(), MakeP("xyzzy5461").data());
    // Header 20 + User-Name 6 + User-Password 18.
    ASSERT_EQ(m.GetSize(), 44);
    Bytes wire(m.GetBuffer(), m.GetBuffer() + m.GetSize());
    // Type 1, then length 6, which counts the type and length bytes as well as the four of "nemo".
    EXPECT_EQ(Bytes(wire.begin() + 20, wire.begin() + 26), FromHex("01066e656d6f"));
    // Type 2 and length 0x12, that is 18: two bytes in front of the 16 hidden ones.
    EXPECT_EQ(Bytes(wire.begin() + 26, wire.end()), FromHex(std::string("0212") + kRfcHiddenPassword));
}

TEST(RadiusMessage, ShortPasswordUnhidesToZeroPadding) {
    RadiusMessage m;
    // The hidden bytes differ from run to run, so the test can't compare them with a fixed value
    // and undoes the hiding instead.
    m.SetAuthRandom();
    Bytes secret = MakeP("s3cret");
    m.AddAttributePassword(kRadiusAttrUserPassword, MakeP("abcde").data(), secret.data());
    RadiusMessage r(m.GetBuffer(), m.GetSize());
    UInt8 type = 0;
    ASSERT_TRUE(r.ReadAttributeType(&type));
    EXPECT_EQ(type, kRadiusAttrUserPassword);
    UInt8 value[32];
    // Goes in as the room in the buffer and comes back as the length of the value.
    SInt32 len = sizeof(value);
    ASSERT_TRUE(r.ReadAttributeData(value, &len));
    ASSERT_EQ(len, 16);
    EXPECT_EQ(m.GetBuffer()[21], 18);  // the attribute's own length byte
    UInt8 auth[16], mask[16];
    m.GetAuth(auth);
    RadiusMessage::MD5Hash(secret.data(), auth, mask);
    // XOR is its own inverse: applying the mask that hid the block gives back the padded password,
    // five letters and eleven zeros.
    RadiusMessage::Xor16Bytes(value, mask);
    Bytes expect = {'a', 'b', 'c', 'd', 'e'};
    expect.resize(16, 0);
    EXPECT_EQ(Bytes(value, value + 16), expect);
}

TEST(RadiusMessage, RandomAuthenticatorsDiffer) {
    RadiusMessage a, b;
    a.SetAuthRandom();
    b.SetAuthRandom();
    UInt8 x[16], y[16];
    a.GetAuth(x);
    b.GetAuth(y);
    EXPECT_NE(std::memcmp(x, y, 16), 0);
}

TEST(RadiusMessage, ResponseAuthenticatorCheck) {
    Bytes reqAuth = FromHex(kRfcRequestAuth);
    Bytes accept = FromHex(kRfcAccept);
    RadiusMessage good(accept.data(), SInt32(accept.size()));
    EXPECT_EQ(good.GetCode(), kRadiusAccessAccept);
    // The reply carries its own authenticator, not the request's, so the caller has to keep the
    // one it sent and pass it in with the secret.
    EXPECT_TRUE(good.IsResponseAuthentic(reqAuth.data(), MakeP("xyzzy5461").data()));
    EXPECT_FALSE(good.IsResponseAuthentic(reqAuth.data(), MakeP("xyzzy5462").data()));
    Bytes otherAuth = reqAuth;
    // A single changed bit in the request's authenticator is enough to make the reply fail.
    otherAuth[0] ^= 1;
    EXPECT_FALSE(good.IsResponseAuthentic(otherAuth.data(), MakeP("xyzzy5461").data()));

    // Length fields that do not match the datagram: never read past it.
    struct Case {
        const char* name;
        SInt32 received;
        UInt16 lengthField;
    } cases[] = {
        {"claims more than received", 30, 38},
        {"claims less than a header", 38, 19},
        {"shorter than a header", 10, 38},
    };
    for (const Case& c : cases) {
        // Holds exactly the bytes received, so in the first case trusting the length field would
        // read eight bytes past the end of the vector.
        Bytes bytes(accept.begin(), accept.begin() + c.received);
        if (bytes.size() >= 4) {
            // The length field is bytes 2 and 3, high byte first.
            bytes[2] = UInt8(c.lengthField >> 8);
            bytes[3] = UInt8(c.lengthField);
        }
        RadiusMessage r(bytes.data(), SInt32(bytes.size()));
        // Secret and authenticator are the right ones, so these replies differ from the accepted
        // one only in their length field and the bytes cut off.
        EXPECT_FALSE(r.IsResponseAuthentic(reqAuth.data(), MakeP("xyzzy5461").data())) << c.name;
    }
}

TEST(RadiusMessage, ReadingStopsAtTheEnd) {
    // Each case: the bytes behind a 20-byte header, and the values read
    // until the readers say false.
    struct Case {
        const char* name;
        Bytes attrs;
        // Holds only what was read before the failure. The pair 2, 2 is a valid attribute with an
        // empty value, because the length counts its own two leading bytes.
        std::vector<Bytes> values;
    } cases[] = {
        {"two attributes", {1, 4, 'a', 'b', 2, 2}, {{'a', 'b'}, {}}},
        {"length past the end", {1, 9, 'a', 'b'}, {}},
        {"length below two", {1, 1, 'a'}, {}},
        {"type without length", {1}, {}},
        {"good then truncated", {1, 3, 'x', 2, 200}, {{'x'}}},
    };
    for (const Case& c : cases) {
        Bytes p(20, 0);
        p.insert(p.end(), c.attrs.begin(), c.attrs.end());
        // The low byte is enough, as each case stays under 256 bytes: the first one gives 20 + 6 =
        // 26.
        p[3] = UInt8(p.size());
        RadiusMessage r(p.data(), SInt32(p.size()));
        std::vector<Bytes> got;
        UInt8 type;
        while (r.ReadAttributeType(&type)) {
            UInt8 buf[253];
            // Set anew on each turn, since the call overwrites it: left at 2 after "ab", it would
            // leave room for only two bytes of the next value.
            SInt32 len = sizeof(buf);
            if (!r.ReadAttributeData(buf, &len)) break;
            got.emplace_back(buf, buf + len);
        }
        EXPECT_EQ(got, c.values) << c.name;
    }

    // Bytes behind the length field are padding, not attributes; a value
    // longer than the caller's buffer is cut and skipped whole.
    Bytes p(20, 0);
    // 20 + 5: the message ends behind the attribute holding "abc", and the one holding "z" lies
    // outside it.
    p[3] = 25;
    for (UInt8 b : {UInt8(1), UInt8(5), UInt8('a'), UInt8('b'), UInt8('c'), UInt8(1), UInt8(3), UInt8('z')}) p.push_back(b);
    RadiusMessage r(p.data(), SInt32(p.size()));
    UInt8 type, two[2];
    SInt32 len = 2;
    ASSERT_TRUE(r.ReadAttributeType(&type));
    ASSERT_TRUE(r.ReadAttributeData(two, &len));
    EXPECT_EQ(len, 2);
    // All five bytes of the attribute are used up though only two were copied, so reading stands
    // at 25, the end of the message.
    EXPECT_FALSE(r.ReadAttributeType(&type));
}

TEST(RadiusMessage, BuildingPastTheBufferThrows) {
    RadiusMessage m;
    Bytes value(253, 'v');
    // The 4076 bytes behind the header hold 15 attributes of 255 bytes.
    for (int i = 0; i < 15; ++i) m.AddAttribute(26, value.data(), 253);
    EXPECT_EQ(m.GetSize(), 20 + 15 * 255);
    // 3845 bytes are used, and another 255 would make 4100, past the 4096 of the buffer.
    EXPECT_XTHROW(m.AddAttribute(26, value.data(), 253), kRadiusErrBadFormat);
    // A refused attribute leaves the size as it was, so no part of it counts as message.
    EXPECT_EQ(m.GetSize(), 20 + 15 * 255);
}

TEST(RadiusMessage, ValuesLongerThanTheirAttributeAreRefused) {
    RadiusMessage m;
    Bytes value(254, 'v');
    // The length byte holds at most 255 and counts two bytes besides the value, which leaves 253.
    EXPECT_XTHROW(m.AddAttribute(26, value.data(), 254), kRadiusErrBadFormat);
    EXPECT_XTHROW(m.AddAttribute(26, value.data(), -1), kRadiusErrBadFormat);
    EXPECT_XTHROW(m.AddAttributeString(1, MakeP(std::string(254, 'n')).data()), kRadiusErrBadFormat);
    // A password has a lower limit than other values: 128 bytes, eight blocks of 16.
    EXPECT_XTHROW(m.AddAttributePassword(2, MakeP(std::string(129, 'p')).data(), MakeP("s").data()),
                  kRadiusErrBadFormat);
    // None of the four refused calls may have added anything, not even a type and length.
    EXPECT_EQ(m.GetSize(), 20);
    m.AddAttributeString(1, MakeP(std::string(253, 'n')).data());
    m.AddAttributePassword(2, MakeP(std::string(128, 'p')).data(), MakeP("s").data());
    // The longest values allowed: 253 + 2 for the string and 128 + 2 for the password, which fills
    // its blocks and needs no padding.
    EXPECT_EQ(m.GetSize(), 20 + 255 + 130);
}
