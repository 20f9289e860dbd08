#include "UStandardAlert.h"

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

std::vector<std::string> gShown;

void Record(SInt16 number, const unsigned char* const texts[4]) {
    std::string line = std::to_string(number);
    for (int i = 0; i < 4; ++i) line += tqtest::Cat("|", tqtest::P(texts[i]));
    gShown.push_back(line);
}

// Nothing is shown in the daemon: the alert answers its default item, and
// only a recorder learns of it, with the texts in force.
TEST(UStandardAlert, AnswersTheDefaultItemWithTheTextsInForce) {
    gShown.clear();
    EXPECT_EQ(UStandardAlert::SetRecorder(Record), nullptr);
    UStandardAlert::SetAlertString1(-49);
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 1038), 1);
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 1020), 1);  // the texts stay
    UStandardAlert::SetAlertStrings("a"_p, nullptr, "c"_p);
    UStandardAlert::MessageAlert(0, 7);
    UStandardAlert::SetAlertStrings("a"_p, "b"_p, "c"_p, "d"_p);
    UStandardAlert::SetAlertString1(2147483647);
    UStandardAlert::MessageAlert(0, 8);
    EXPECT_EQ(gShown, (std::vector<std::string>{"1038|-49|||", "1020|-49|||", "7|a||c|", "8|2147483647|||"}));
    EXPECT_EQ(UStandardAlert::SetRecorder(nullptr), Record);
    EXPECT_EQ(UStandardAlert::MessageAlert(0, 9), 1);
    EXPECT_EQ(gShown.size(), 4u);
}

}  // namespace
