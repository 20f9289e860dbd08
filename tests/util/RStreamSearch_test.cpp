// The piecewise search against a plain search of the whole data: random
// texts over a small alphabet (so heads and matches are frequent), cut in
// random pieces down to single bytes, with patterns longer and shorter
// than the 64 bytes that are looked for.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "RStreamSearch.h"

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Whether the first 64 bytes of the pattern occur in the text.
bool PlainFind(std::string text, std::string pattern, bool ignoreCase) {
    if (pattern.size() > 64) pattern.resize(64);
    if (ignoreCase) {
        for (char& c : text) c = Fold(c);
        for (char& c : pattern) c = Fold(c);
    }
    return text.find(pattern) != std::string::npos;
}

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(RStreamSearch, FindsExactlyWhatAWholeSearchFindsWhateverThePieces) {
    std::mt19937 rng(60);
    const std::string alphabet = "abAB";
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        const bool ignoreCase = round % 2 == 0;
        std::string pattern, text;
        const size_t m = 1 + rng() % (round % 50 == 0 ? 90 : 6);
        for (size_t i = 0; i < m; ++i) pattern += alphabet[rng() % alphabet.size()];
        const size_t n = rng() % 120;
        for (size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
        // Long patterns are planted now and then, whole or past byte 64.
        if (m > 64 && rng() % 2) text.insert(rng() % (text.size() + 1), pattern.substr(0, 64 + rng() % (m - 63)));
        RStreamSearch search;
        bool hit = false;
        for (size_t at = 0; at < text.size() && !hit;) {
            const size_t piece = 1 + rng() % (rng() % 3 == 0 ? 1 : 20);
            const std::string part = text.substr(at, piece);
            hit = search.Search(U(pattern), SInt32(pattern.size()), ignoreCase, U(part), SInt32(part.size()));
            at += part.size();
        }
        ASSERT_EQ(hit, PlainFind(text, pattern, ignoreCase))
            << "pattern " << pattern << " text " << text << (ignoreCase ? " (case folded)" : "");
        found += hit;
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(found, 400);
    EXPECT_LT(found, 3600);
}

TEST(RStreamSearch, AMatchForgetsTheHeadsOfEarlierPieces) {
    RStreamSearch search;
    const std::string pattern = "abc";
    EXPECT_FALSE(search.Search(U(pattern), 3, FALSE, U(std::string("xab")), 3));
    EXPECT_TRUE(search.Search(U(pattern), 3, FALSE, U(std::string("c")), 1));
    // "ab" was used up by the match: a lone "c" is no match again.
    EXPECT_FALSE(search.Search(U(pattern), 3, FALSE, U(std::string("c")), 1));
}

}  // namespace
