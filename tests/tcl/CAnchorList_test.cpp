// A help text's anchors: keys and URLs recorded by start offset.
#include <gtest/gtest.h>

#include <string>

#include "CAnchorList.h"
#include "CStringArray.h"
#include "TestSupport.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

constexpr UInt32 kRset = 0x52736574;  // 'Rset'

CAnchorList* MakeAnchors() { return New<CAnchorList>(&CAnchorList::IAnchorList); }

}  // namespace

// URL anchors share one entry per URL whatever its letter case; lookups
// take the first anchor at an offset; help indexes count from 4.
TEST(CAnchorList, KeysAndURLsAreFoundByTheirStartOffsets) {
    CAnchorList* anchors = MakeAnchors();
    anchors->AddAnchor(kRset, 10);
    anchors->AddAnchor(MakeP("http://example.org/a").data(), 20);
    anchors->AddAnchor(MakeP("HTTP://EXAMPLE.ORG/A").data(), 30);
    anchors->AddAnchor(MakeP("mailto:ops@example.org").data(), 40);
    anchors->AddAnchor(0x41424344, 10);  // a second anchor at 10 is never found

    EXPECT_EQ(anchors->GetURLs()->GetNumItems(), 2);
    struct Case {
        SInt32 start;
        UInt32 key;
        Boolean hasURL;
        std::string url;
        SInt32 helpIndex;
    } cases[] = {
        {10, kRset, FALSE, "", 4},
        {20, 0xFF000001, TRUE, "http://example.org/a", 5},
        {30, 0xFF000001, TRUE, "http://example.org/a", 6},
        {40, 0xFF000002, TRUE, "mailto:ops@example.org", 7},
        {15, 0, FALSE, "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anchors->LookupKey(c.start), c.key) << c.start;
        Str255 url = {5, 's', 't', 'a', 'l', 'e'};
        EXPECT_EQ(anchors->LookupURL(c.start, url), c.hasURL) << c.start;
        EXPECT_EQ(P(url), c.url) << c.start;
        EXPECT_EQ(anchors->LookupHelpIndex(c.start), c.helpIndex) << c.start;
    }
    anchors->Dispose();
}

// A URL key whose index the array does not hold names no URL, and the
// array stops at the 65535 URLs a key can name.
TEST(CAnchorList, URLIndexesOutsideTheArrayNameNothing) {
    CAnchorList* anchors = MakeAnchors();
    anchors->AddAnchor(MakeP("http://a.example").data(), 1);
    anchors->AddAnchor(0xFF000000, 2);
    anchors->AddAnchor(0xFF000002, 3);
    anchors->AddAnchor(0xFF010001, 4);  // index 1 in the low 16 bits
    Str255 url;
    EXPECT_FALSE(anchors->LookupURL(2, url));
    EXPECT_FALSE(anchors->LookupURL(3, url));
    EXPECT_TRUE(anchors->LookupURL(4, url));
    EXPECT_EQ(P(url), "http://a.example");

    CStringArray* urls = anchors->GetURLs();
    urls->SetBlockSize(32767);
    Handle none = nullptr;  // an empty string
    while (urls->GetNumItems() < 0xFFFF) urls->InsertAtEnd(&none);
    SInt32 before = anchors->GetNumItems();
    anchors->AddAnchor(MakeP("http://b.example").data(), 5);
    EXPECT_EQ(anchors->GetNumItems(), before);
    EXPECT_EQ(urls->GetNumItems(), 0xFFFF);
    anchors->AddAnchor(MakeP("HTTP://A.example").data(), 6);  // one it holds still counts
    EXPECT_EQ(anchors->LookupKey(6), 0xFF000001u);
    anchors->Dispose();
}
