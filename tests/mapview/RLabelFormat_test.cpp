// Label formats are shared between the vertices that hold the same text:
// equal texts are one entry, which lives as long as one value holds it.
#include <gtest/gtest.h>

#include <string>

#include "RLabelFormat.h"
#include "UString.h"

namespace {

std::string Text(const RLabelFormat& f) {
    const unsigned char* t = f.Get();
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

TEST(RLabelFormat, EqualTextsShareOneEntryThatGoesWithItsLastHolder) {
    const SInt32 before = RLabelFormat::CountSharedTexts();
    {
        RLabelFormat a("^A"_p), b("^A"_p), none;
        EXPECT_EQ(a.Get(), b.Get()) << "one copy of the text";
        EXPECT_EQ(RLabelFormat::CountSharedTexts(), before + 1);
        EXPECT_TRUE(none.IsEmpty());
        EXPECT_EQ(none.Get()[0], 0);

        RLabelFormat c = a;
        c.Set("^N\r^A"_p);
        EXPECT_EQ(Text(a), "^A") << "setting one value leaves the others";
        EXPECT_EQ(Text(c), "^N\r^A");
        EXPECT_EQ(RLabelFormat::CountSharedTexts(), before + 2);

        a.Set("^N\r^A"_p);
        b = c;
        EXPECT_EQ(RLabelFormat::CountSharedTexts(), before + 1) << "the last holder of ^A let go";
        c = c;
        none.Set(""_p);
        EXPECT_TRUE(none.IsEmpty()) << "an empty text holds no entry";
        EXPECT_EQ(Text(b), "^N\r^A");
    }
    EXPECT_EQ(RLabelFormat::CountSharedTexts(), before);
}

}  // namespace
