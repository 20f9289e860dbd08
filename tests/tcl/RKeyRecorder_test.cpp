#include "RKeyRecorder.h"

#include <string>

#include "TestSupport.h"
#include "XDateTime.h"

namespace {

// The tick clock, moved by the test: nanoseconds of the tick clock's source.
UInt64 gKeyRecorderNanoseconds = 0;
UInt64 KeyRecorderClock() { return gKeyRecorderNanoseconds; }

// Replaces the tick clock for one test; the first read is tick 0.
class KeyRecorderTicks {
public:
    KeyRecorderTicks() {
        gKeyRecorderNanoseconds = 1000000000000ull;
        itsPrevious = XSetTickClock(KeyRecorderClock);
        XTickCount();
    }
    ~KeyRecorderTicks() { XSetTickClock(itsPrevious); }
    // To `tick` ticks after the start.
    void At(UInt32 tick) { gKeyRecorderNanoseconds = 1000000000000ull + (UInt64(tick) * 1000000000ull + 59) / 60; }

private:
    XTickClock itsPrevious = nullptr;
};

struct KeyStep {
    UInt32 tick;
    unsigned char key;
    bool taken;
    std::string text;  // what the caller gets back
};

void TypeKeys(const std::vector<KeyStep>& steps) {
    KeyRecorderTicks ticks;
    RKeyRecorder recorder;
    for (const KeyStep& step : steps) {
        ticks.At(step.tick);
        Str255 text;
        memset(text, 0xEE, sizeof text);
        const Boolean taken = recorder.HandleKeyPress(step.key, text);
        EXPECT_EQ(bool(taken), step.taken) << "key " << int(step.key) << " at " << step.tick;
        EXPECT_EQ(tqtest::P(text), step.text) << "key " << int(step.key) << " at " << step.tick;
    }
}

TEST(RKeyRecorder, QuickKeysGrowTheStringAndAPauseStartsAgain) {
    TypeKeys({{0, 'a', true, "a"},
              {20, 'b', true, "ab"},
              {25, ' ', false, ""},  // refused, and the string stays
              {40, 'c', true, "abc"},
              {71, 'd', true, "d"},    // 31 ticks after c: a new string
              {101, 'e', true, "de"},  // exactly 30 ticks: still the same
              {131, '!', false, ""},
              {161, 'f', true, "def"}});  // the refused key restarted the wait
}

TEST(RKeyRecorder, TakesMacRomanLettersDigitsHyphenAndPoint) {
    // 0x8E e acute, 0xAF O slash, 0xDE the fi ligature: letters of Mac
    // Roman; 0xA5 the bullet and 0xCA the no-break space are not.
    TypeKeys({{0, 0x8E, true, "\x8E"},
              {1, 0xAF, true, "\x8E\xAF"},
              {2, 0xDE, true, "\x8E\xAF\xDE"},
              {3, '7', true, "\x8E\xAF\xDE" "7"},
              {4, '-', true, "\x8E\xAF\xDE" "7-"},
              {5, '.', true, "\x8E\xAF\xDE" "7-."},
              {6, 0xA5, false, ""},
              {7, 0xCA, false, ""},
              {8, '\t', false, ""},
              {9, '_', false, ""},
              {10, 'Z', true, "\x8E\xAF\xDE" "7-.Z"}});
}

TEST(RKeyRecorder, TheStringStopsAtThirtyOneCharacters) {
    std::vector<KeyStep> steps;
    std::string expected;
    for (UInt32 i = 0; i < 33; ++i) {
        const unsigned char key = (unsigned char)('a' + i % 26);
        if (expected.size() < 31) expected += char(key);
        steps.push_back({i, key, true, expected});
    }
    TypeKeys(steps);
}

}  // namespace
