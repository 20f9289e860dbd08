#include "UCloseTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TimeCase {
    const char* text;
    bool stored, typed;  // read by ReadStored, by ReadTyped
    int hour, minute;
};

}  // namespace

// Each form against both readers: what the stored form takes the typed
// form takes too; the 12-hour clock and blanks only when typed; the day's
// edges and one past them refused by both, outputs untouched.
TEST(CloseTime, BothReadersShareOneRuleForATimeOfDay) {
    const TimeCase cases[] = {
        {"0:00", true, true, 0, 0},
        {"00:00", true, true, 0, 0},
        {"23:59", true, true, 23, 59},
        {"7:5", true, true, 7, 5},
        {"13:30", true, true, 13, 30},
        {"24:00", false, false, 0, 0},
        {"25:00", false, false, 0, 0},
        {"7:60", false, false, 0, 0},
        {"7:75", false, false, 0, 0},
        {"-1:00", false, false, 0, 0},
        {"+7:00", false, false, 0, 0},
        {"7", false, false, 0, 0},
        {"7:", false, false, 0, 0},
        {":30", false, false, 0, 0},
        {"7:30:00", false, false, 0, 0},
        {"", false, false, 0, 0},
        {"12:00 AM", false, true, 0, 0},
        {"12:00 PM", false, true, 12, 0},
        {"11:59 PM", false, true, 23, 59},
        {"1:05 pm", false, true, 13, 5},
        {"9:15am", false, true, 9, 15},
        {"  6:45 Am  ", false, true, 6, 45},
        {" 6:45 ", false, true, 6, 45},
        {"0:30 AM", false, false, 0, 0},
        {"13:00 PM", false, false, 0, 0},
        {"7:75 AM", false, false, 0, 0},
        {"AM", false, false, 0, 0},
        {"7:00 XM", false, false, 0, 0},
        {"7:00 A M", false, false, 0, 0},
    };
    for (const TimeCase& c : cases) {
        for (bool typed : {false, true}) {
            UInt8 hour = 99, minute = 98;
            const bool read = typed ? UCloseTime::ReadTyped(c.text, &hour, &minute)
                                    : UCloseTime::ReadStored(c.text, &hour, &minute);
            const bool expected = typed ? c.typed : c.stored;
            SCOPED_TRACE(std::string("\"") + c.text + (typed ? "\" typed" : "\" stored"));
            EXPECT_EQ(read, expected);
            EXPECT_EQ(hour, expected ? c.hour : 99);
            EXPECT_EQ(minute, expected ? c.minute : 98);
        }
    }
}

// Every minute of the day shows on the 12-hour clock and reads back as
// itself; the edges show as the dialog's examples do.
TEST(CloseTime, TheShownTextOfEveryMinuteReadsBackAsItself) {
    EXPECT_EQ(UCloseTime::Text12(0, 5), "12:05 AM");
    EXPECT_EQ(UCloseTime::Text12(12, 0), "12:00 PM");
    EXPECT_EQ(UCloseTime::Text12(23, 59), "11:59 PM");
    EXPECT_EQ(UCloseTime::Text12(9, 7), "9:07 AM");
    EXPECT_EQ(UCloseTime::Text12(24, 0), "");
    EXPECT_EQ(UCloseTime::Text12(7, 60), "");
    int wrong = 0;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) {
            UInt8 hour = 99, minute = 99;
            if (!UCloseTime::ReadTyped(UCloseTime::Text12(h, m), &hour, &minute) || hour != h || minute != m) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}
