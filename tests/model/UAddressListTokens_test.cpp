// The tokens of a typed address list: delimiters, quotes, the "Node n"
// word pair and the cut to 255 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UAddressListTokens.h"

namespace {

std::vector<std::string> ListTokensOf(const std::string& text) {
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    SInt32 next = 0, start = 0, end = 0;
    while (UAddressListTokens::NextToken(bytes, SInt32(text.size()), &next, &start, &end)) {
        Str255 token;
        UAddressListTokens::CopyToken(bytes, start, end, token);
        out.push_back(tqtest::P(token));
        if (out.size() > text.size() + 1) {
            ADD_FAILURE() << "the tokens of \"" << text << "\" never end";
            break;
        }
    }
    return out;
}

struct ListTokenCase {
    std::string text;
    std::vector<std::string> tokens;
};

TEST(AddressListTokens, SplitsTheListAsTyped) {
    const ListTokenCase cases[] = {
        {"alpha, beta  gamma", {"alpha", "beta", "gamma"}},
        {" ,\t\r\nalpha,,\v\fbeta, \r", {"alpha", "beta"}},
        {"", {}},
        {" , ", {}},
        {"NODE 12,x", {"NODE 12", "x"}},
        {"node   7", {"node   7"}},
        {"Node 17 host", {"Node 17", "host"}},
        {"Nodes 7", {"Nodes", "7"}},
        {"Node x", {"Node", "x"}},
        {"Node", {"Node"}},
        // The byte after the digits starts the next token: nothing is lost.
        {"Node 12abc", {"Node 12", "abc"}},
        {"\"a b, c\" d", {"a b, c", "d"}},
        {"\"say \\\"hi\\\"\",x", {"say \\\"hi\\\"", "x"}},
        {"\"\"", {""}},
        // An unclosed quote ends the list; the tokens before it stay.
        {"one two \"three four", {"one", "two"}},
        {"a\"b c", {"a\"b", "c"}},
    };
    for (const ListTokenCase& c : cases) EXPECT_EQ(ListTokensOf(c.text), c.tokens) << "\"" << c.text << "\"";
}

TEST(AddressListTokens, ALongTokenIsCutTo255Bytes) {
    const std::string longName(300, 'h');
    const std::vector<std::string> tokens = ListTokensOf(longName + ", next \"" + std::string(260, 'q') + "\"");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], std::string(255, 'h'));
    EXPECT_EQ(tokens[1], "next");
    EXPECT_EQ(tokens[2], std::string(255, 'q'));
}

}  // namespace
