// SLP messages: the service reply this system sends, the validity
// threshold of received messages, and reading lists and URL entries that
// run past the end; the service-location registration's contract here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNSLRegisterURL.h"
#include "SLPMessage.h"
#include "TestSupport.h"
#include "XPlatform.h"

using tqtest::MakeP;
using tqtest::P;

namespace {
typedef std::vector<unsigned char> Bytes;
}  // namespace

// A new message is already a complete header: the length field holds 16, the tag length at bytes
// 12 and 13 holds 2, and the cursor stands behind "en", where the body begins.
TEST(SLPMessage, NewMessageHeader) {
    SLPMessage m;
    const unsigned char* b = m.GetBuffer();
    EXPECT_EQ(Bytes(b, b + 16), (Bytes{2, 1, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'e', 'n'}));
    Str255 lang;
    m.GetLangTag(lang);
    EXPECT_EQ(P(lang), "en");
    EXPECT_EQ(m.GetCursor(), 16);
}

TEST(SLPMessage, ServiceReplyForTwentyCharacterURL) {
    const std::string url = "service:tq://1.2.3.4";
    ASSERT_EQ(url.size(), 20u);
    SLPMessage m;
    m.MakeServiceReply(0xBEEF, MakeP(url).data());
    // 16 bytes of header, 2 of error code, 2 of URL count and a 26-byte URL entry: 1 reserved, 2
    // of lifetime, 2 of URL length, 20 of URL and 1 of authentication count.
    EXPECT_EQ(m.GetLength(), 46u);
    EXPECT_EQ(m.GetCursor(), 46);
    SLPMessage r(m.GetBuffer(), SInt32(m.GetLength()));
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.GetFuncID(), SLPMessage::kSrvRply);
    EXPECT_EQ(r.GetReserved(), 255);
    EXPECT_EQ(r.GetXID(), 0xBEEF);
    EXPECT_EQ(r.GetReplyError(), 0);
    EXPECT_EQ(r.GetReplyCount(), 1);
    UInt16 skip;
    // GetReplyError and GetReplyCount leave the cursor at the start of the body, so both fields
    // must be read past before ReadURL finds the entry.
    ASSERT_TRUE(r.Read2Bytes(&skip));  // error code
    ASSERT_TRUE(r.Read2Bytes(&skip));  // URL count
    Str255 got;
    UInt16 lifetime = 0;
    ASSERT_TRUE(r.ReadURL(got, &lifetime));
    EXPECT_EQ(P(got), url);
    EXPECT_EQ(lifetime, 10);
    // The one entry is used up, so a second read meets the end of the message and fails.
    EXPECT_FALSE(r.ReadURL(got, &lifetime));
}

// Function 2 is a reply, whose error code and URL count take the 4 bytes behind the header: the
// cursor goes from 16 to 20. Once an entry is written, setting the function again must not move
// it, or later writes would land in the wrong place.
TEST(SLPMessage, SetFuncIDMovesTheCursorOnlyOnAnEmptyBody) {
    SLPMessage fresh;
    fresh.SetFuncID(2);
    EXPECT_EQ(fresh.GetCursor(), 20);
    SLPMessage written;
    written.SetFuncID(2);
    written.WriteURL(MakeP("service:x").data(), 5);
    SInt32 at = written.GetCursor();
    written.SetFuncID(2);
    EXPECT_EQ(written.GetCursor(), at);
}

// The tag starts at byte 14, so a tag of 3 ends exactly at 17 and is whole, while a tag length of
// 4 in the same 17 bytes needs 18 and makes the message invalid. An invalid message gives an empty
// tag.
TEST(SLPMessage, ValidFromSeventeenBytesWithTheWholeLanguageTag) {
    struct Case {
        Bytes bytes;
        bool valid;
        std::string lang;
    } cases[] = {
        {Bytes(16, 0), false, ""},
        {{2, 1, 0, 0, 17, 0, 0, 0, 0, 0, 0, 1, 0, 3, 'd', 'e', '-'}, true, "de-"},
        {{2, 1, 0, 0, 17, 0, 0, 0, 0, 0, 0, 1, 0, 4, 'd', 'e', '-'}, false, ""},
        {Bytes(17, 0xFF), false, ""},
        {{2, 1, 0, 0, 19, 0, 0, 0, 0, 0, 0, 1, 0, 5, 'e', 'n', '-', 'U', 'S'}, true, "en-US"},
    };
    for (const Case& c : cases) {
        SLPMessage m(c.bytes.data(), SInt32(c.bytes.size()));
        EXPECT_EQ(bool(m.IsValid()), c.valid) << c.lang << " of " << c.bytes.size();
        Str255 lang;
        m.GetLangTag(lang);
        EXPECT_EQ(P(lang), c.lang);
        // The reply fields lie past these messages: read as 0, not past.
        EXPECT_EQ(m.GetReplyError(), 0);
        EXPECT_EQ(m.GetReplyCount(), 0);
    }
}

TEST(SLPMessage, TheBodyStartsBehindALanguageTagOfAnyLength) {
    // A request for "service:tq" in scope DEFAULT, tagged "en-US".
    Bytes request = {2, 1, 0, 0, 46, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 5, 'e', 'n', '-', 'U', 'S'};
    for (std::string list : {"", "service:tq", "DEFAULT", "", ""}) {
        // Each list is a two-byte length and its text. The high byte can be a constant 0 because
        // these texts are shorter than 256 bytes.
        request.insert(request.end(), {0, UInt8(list.size())});
        request.insert(request.end(), list.begin(), list.end());
    }
    // 19 bytes of header, five lengths of 2 bytes, and 10 and 7 bytes of text.
    ASSERT_EQ(request.size(), 46u);
    SLPMessage m(request.data(), SInt32(request.size()));
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m.GetCursor(), 19);
    std::vector<std::string> lists;
    Str255 text;
    while (m.ReadList(text)) lists.push_back(P(text));
    EXPECT_EQ(lists, (std::vector<std::string>{"", "service:tq", "DEFAULT", "", ""}));

    // A reply tagged "fr-CA": error 3, one URL entry.
    Bytes reply = {2, 2, 0, 0, 33, 0, 0, 0, 0, 0, 0, 9, 0, 5, 'f', 'r', '-', 'C', 'A', 0, 3, 0, 1,
                   0, 0, 60, 0, 3, 'u', ':', 'x', 0};
    // The length byte follows the array: 19 bytes of header, 4 of error and count, and 9 of URL
    // entry make 32.
    reply[4] = UInt8(reply.size());
    SLPMessage r(reply.data(), SInt32(reply.size()));
    EXPECT_EQ(r.GetReplyError(), 3);
    EXPECT_EQ(r.GetReplyCount(), 1);
    UInt16 skip, lifetime = 0;
    ASSERT_TRUE(r.Read2Bytes(&skip));
    ASSERT_TRUE(r.Read2Bytes(&skip));
    ASSERT_TRUE(r.ReadURL(text, &lifetime));
    EXPECT_EQ(P(text), "u:x");
    EXPECT_EQ(lifetime, 60);
}

// The length field in these headers stays 0, so the readers have to take their limit from the size
// given to the constructor.
TEST(SLPMessage, ReadersStopAtTheEnd) {
    // Each case: the body behind a request header, and what ReadList
    // gives until it says false.
    struct Case {
        const char* name;
        Bytes body;
        std::vector<std::string> lists;
    } cases[] = {
        {"two lists", {0, 2, 'a', 'b', 0, 0}, {"ab", ""}},
        {"length past the end", {0, 5, 'a', 'b'}, {}},
        {"half a length", {0}, {}},
    };
    for (const Case& c : cases) {
        Bytes p = {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 2, 'e', 'n'};
        p.insert(p.end(), c.body.begin(), c.body.end());
        SLPMessage m(p.data(), SInt32(p.size()));
        std::vector<std::string> got;
        Str255 text;
        while (m.ReadList(text)) got.push_back(P(text));
        EXPECT_EQ(got, c.lists) << c.name;
    }

    // A list of 300 bytes keeps 255 and moves past all 300.
    Bytes p = {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 2, 'e', 'n', 0x01, 0x2C};
    p.resize(p.size() + 300, 'x');
    p.insert(p.end(), {0, 1, 'y'});
    SLPMessage m(p.data(), SInt32(p.size()));
    Str255 text;
    ASSERT_TRUE(m.ReadList(text));
    // The length 0x012C is 300, more than the length byte of a Str255 can say. The next read gives
    // "y" only if the cursor skipped the 45 dropped bytes too.
    EXPECT_EQ(text[0], 255);
    ASSERT_TRUE(m.ReadList(text));
    EXPECT_EQ(P(text), "y");

    // URL entries from the network: authentication blocks, an URL over
    // 255 and one past the end are refused without an assertion.
    struct UrlCase {
        const char* name;
        Bytes entry;
    } urls[] = {
        {"authentication block", {0, 0, 10, 0, 1, 'u', 1}},
        {"URL over 255", {0, 0, 10, 0x01, 0x00}},
        {"past the end", {0, 0, 10, 0, 9, 'u'}},
        {"no auth count", {0, 0, 10, 0, 1, 'u'}},
    };
    for (const UrlCase& c : urls) {
        Bytes q = {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 2, 'e', 'n', 0, 0, 0, 1};
        q.insert(q.end(), c.entry.begin(), c.entry.end());
        // Only the entry with URL length 0x0100 is filled up: 256 bytes of URL and one in the
        // place of the authentication count. It is thus refused for its length, not for running
        // past the end.
        if (c.entry.size() > 4 && c.entry[3] == 1) q.resize(q.size() + 257, 'u');
        SLPMessage r(q.data(), SInt32(q.size()));
        UInt16 skip;
        r.Read2Bytes(&skip);
        r.Read2Bytes(&skip);
        Str255 url;
        UInt16 lifetime;
        EXPECT_FALSE(r.ReadURL(url, &lifetime)) << c.name;
    }
}

TEST(SLPMessage, WritingPastTheBufferThrows) {
    SLPMessage m;
    Str255 url;
    url[0] = 255;
    std::fill(url + 1, url + 256, 'u');
    // An entry for 255 characters takes 1 + 2 + 2 + 255 + 1 = 261 bytes. The buffer has room for
    // one behind the header but not for two.
    m.WriteURL(url, 10);  // 16 + 261
    EXPECT_XTHROW(m.WriteURL(url, 10), kErrParam);
    // The refused write leaves the cursor behind the first entry, so the message is still usable
    // as it was.
    EXPECT_EQ(m.GetCursor(), 16 + 261);
}

TEST(SLPMessage, DebugPrintOfARequest) {
    Bytes p = {2, 1, 0, 0, 30, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 2, 'e', 'n', 0, 0, 0, 3, 's', ':', 't', 0, 0, 0, 0, 0, 0};
    SLPMessage m(p.data(), SInt32(p.size()));
    tqtest::CapturingDebug debug;
    m.DebugPrint();
    // The XID 0x1234 prints in decimal as 4660, the length is the one the header states, and each
    // line ends in a carriage return alone.
    EXPECT_EQ(debug.itsText,
              "FundID: 1\rXID:    4660\rLength: 30\rLangTag: en\rPRList: ''\rServiceType: \"s:t\"\r"
              "ScopeList: \"\"\rPredicate: \"\"\rSLP SPI: \"\"\r");
}

TEST(CNSLRegisterURL, NothingToRegisterWithOnThisPlatform) {
    EXPECT_FALSE(CNSLRegisterURL::IsNSLAvailable());
    CNSLRegisterURL* reg = New<CNSLRegisterURL>(&CNSLRegisterURL::INSLRegisterURL, MakeP("http://h:80/").data());
    // The URL given at construction is not kept: GetURL has nothing until RegisterURL is called.
    EXPECT_EQ(reg->GetURL(), nullptr);
    EXPECT_FALSE(reg->IsRegistered());
    reg->RegisterURL(MakeP("http://h:80/").data());
    EXPECT_STREQ(reg->GetURL(), "http://h:80/");
    // A second URL is refused while one is held; UnregisterURL has to come first.
    EXPECT_ASSERTION(reg->RegisterURL(MakeP("x").data()), "itsURL == NULL");
    reg->UnregisterURL();
    EXPECT_EQ(reg->GetURL(), nullptr);
    CObject::ForgetCObject(&reg);
    EXPECT_ASSERTION(New<CNSLRegisterURL>(&CNSLRegisterURL::INSLRegisterURL, MakeP("").data()), "urlStr[0] > 0");
}
