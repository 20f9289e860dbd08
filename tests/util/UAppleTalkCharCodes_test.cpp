#include "UAppleTalkCharCodes.h"

#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace {

// The Mac Roman capital of each byte as Python's codecs give it ('-' for
// none), from the character-set fixture of the string tests.
std::vector<int> LoadCapitals() {
    std::ifstream in(TQ_TEST_DATA_DIR "/charsets.txt");
    std::vector<int> capitals;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string field[7];
        for (auto& s : field) f >> s;
        capitals.push_back(field[6] == "-" ? -1 : std::stoi(field[6], nullptr, 16));
    }
    return capitals;
}

TEST(UAppleTalkCharCodes, FoldsThirtyNineLettersToTheirCapitals) {
    std::vector<int> capitals = LoadCapitals();
    ASSERT_EQ(capitals.size(), 256u);
    int folded = 0;
    for (int b = 0; b < 256; ++b) {
        int mapped = UAppleTalkCharCodes::cAppleTalkCharCodes[b];
        if (mapped == b) continue;
        ++folded;
        EXPECT_EQ(mapped, capitals[b]) << std::hex << b;  // only ever a letter to its own capital
    }
    EXPECT_EQ(folded, 39);
}

TEST(UAppleTalkCharCodes, Compare) {
    struct {
        std::string a, b;
        SInt32 want;
    } cases[] = {
        {"Printer", "PRINTER", 0},
        {"caf\x8E", "CAF\x83", 0},  // Mac Roman e-acute folds to E-acute
        {"\x87", "\xE7", -1},       // a-acute is not among the folded letters
        {"ab", "abc", -1},
        {"", "", 0},
        {"\x80", "z", 1},  // unsigned: high bytes order after ASCII
        {"[", "a", 1},     // 'a' compares as 'A'
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> a = tqtest::MakeP(c.a), b = tqtest::MakeP(c.b);
        EXPECT_EQ(UAppleTalkCharCodes::Compare(a.data(), b.data()), c.want) << c.a << " : " << c.b;
        EXPECT_EQ(UAppleTalkCharCodes::Compare(b.data(), a.data()), -c.want) << c.a << " : " << c.b;
    }
}

}  // namespace
