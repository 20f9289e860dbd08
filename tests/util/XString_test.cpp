/*
 * Checks XString, a length-counted, NUL-terminated byte string whose capacity is capped, in two
 * ways. The model test applies thousands of seeded random edits to one XString and to a
 * std::string beside it, predicts the capacity by its own arithmetic, and compares text,
 * terminator and capacity after each step. The edge tests then pin exact limits, the wording of
 * refused preconditions, and cases such as embedded NULs and self-assignment. Within a test the
 * steps share one string, so the order of calls matters.
 */
#include "XString.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "TestSupport.h"
#include "XMemory.h"

namespace {

// The cap counts the terminator, so the longest text is 65534 bytes.
const UInt32 kMax = 65535;

// Built from pointer and length, because the text may hold NUL bytes that would end a C string
// early.
std::string Text(const XString& s) { return std::string(s.GetCStr(), s.GetLength()); }

// The length, the terminator and the bytes agree with the expected text.
void ExpectText(const XString& s, const std::string& text) {
    ASSERT_EQ(s.GetLength(), text.size());
    ASSERT_LT(s.GetLength(), s.GetCapacity());
    ASSERT_EQ(s.GetCStr()[s.GetLength()], '\0');
    ASSERT_EQ(Text(s), text);
}

// The capacity the string must reach to hold `need` bytes: doubling from
// the current one, capped.
UInt32 Grown(UInt32 capacity, UInt32 need) {
    // The capacity passed in must not be 0, or the doubling would never end. For example, 3 with a
    // need of 7 gives 12, and 40000 with a need of 50000 doubles to 80000 and is capped at 65535.
    if (need <= capacity) return capacity;
    while (capacity < need) capacity *= 2;
    return std::min(capacity, kMax);
}

TEST(XStringModel, BehavesLikeStdStringWithinItsCap) {
    std::mt19937 rng(1111);
    // Yields 0 to n - 1, so n must not be 0; callers add 1 or skip the step when the text is
    // empty.
    auto pick = [&](UInt32 n) { return UInt32(rng() % n); };
    auto randomText = [&](UInt32 n, bool withNul) {
        std::string t(n, ' ');
        for (char& c : t) c = char(withNul ? rng() : 'a' + rng() % 26);
        return t;
    };
    XString s(1);
    std::string model;
    UInt32 capacity = 1;
    for (int step = 0; step < 4000; ++step) {
        // Mostly short pieces, now and then long ones that reach the cap.
        UInt32 n = pick(10) == 0 ? 2000 + pick(20000) : pick(24);
        switch (pick(12)) {
            case 0:
            case 1: {
                std::string piece = randomText(n, true);
                // A total of 65534 still fits with its terminator; 65535 is refused and must leave
                // the string as it was.
                if (model.size() + n >= kMax) {
                    EXPECT_ASSERTION(s.Append(piece.data(), n), "itsLength + len < kMaxCapacity");
                } else {
                    s.Append(piece.data(), n);
                    capacity = Grown(capacity, UInt32(model.size()) + n + 1);
                    model += piece;
                }
                break;
            }
            case 2: {  // a piece of its own text, which may move as it grows
                // The piece is at most as long as the text, so a text under half the cap can
                // double without being refused.
                if (model.empty() || model.size() * 2 >= kMax) break;
                UInt32 from = pick(UInt32(model.size()));
                UInt32 len = pick(UInt32(model.size()) - from + 1);
                s.Append(s.GetCStr() + from, len);
                capacity = Grown(capacity, UInt32(model.size()) + len + 1);
                model += model.substr(from, len);
                break;
            }
            case 3: {
                std::string piece = randomText(n, true);
                // No refusal to expect here: n is at most 21999.
                s.SetData(piece.data(), n);
                capacity = Grown(capacity, n + 1);
                model = piece;
                break;
            }
            case 4: {  // grows with undefined bytes, or shrinks
                UInt32 len = pick(3) == 0 ? pick(kMax) : pick(UInt32(model.size()) + 1);
                s.SetLength(len);
                // Growing doubles, but shrinking goes to exactly len + 1, and only when that is at
                // most half the capacity. In between, the capacity stays.
                if (capacity < len + 1)
                    capacity = Grown(capacity, len + 1);
                else if ((len + 1) * 2 <= capacity)
                    capacity = len + 1;
                size_t old = model.size();
                model.resize(len);
                // The added bytes are undefined, so the model copies them from the string; the old
                // bytes are still compared independently.
                if (len > old) model.replace(old, len - old, s.GetCStr() + old, len - old);
                break;
            }
            case 5: {
                UInt32 want = 1 + pick(kMax);
                s.SetCapacity(want);
                // An explicit capacity is taken exactly, without doubling. A smaller one counts
                // only if it is at most half the present one; otherwise the text is left whole,
                // even if it is longer than the request.
                if (want > capacity || want * 2 <= capacity) {
                    capacity = want;
                    if (model.size() >= want) model.resize(want - 1);
                }
                break;
            }
            case 6:
                if (model.empty()) break;
                // Unlike SetLength, Truncate never gives memory back, so the expected capacity is
                // not touched.
                s.Truncate(pick(UInt32(model.size()) + 1));
                model.resize(s.GetLength());
                break;
            case 7: {
                if (model.empty()) break;
                // The index must lie inside the text, while the count may be 0 or reach exactly to
                // the end.
                UInt32 at = pick(UInt32(model.size()));
                UInt32 len = pick(UInt32(model.size()) - at + 1);
                s.Remove(SInt32(at), SInt32(len));
                model.erase(at, len);
                break;
            }
            case 8:
                if (model.size() + 1 >= kMax) {
                    EXPECT_ASSERTION(s.PushChar('x'), "newLen <= kMaxCapacity");
                } else {
                    s.PushChar(char(n));
                    // Room for the new byte and the terminator, hence + 2.
                    capacity = Grown(capacity, UInt32(model.size()) + 2);
                    model += char(n);
                }
                break;
            case 9:
                if (model.empty()) {
                    EXPECT_ASSERTION(s.PopChar(), "itsLength > 0");
                } else {
                    EXPECT_EQ(s.PopChar(), model.back());
                    model.pop_back();
                }
                break;
            case 10: {  // formatting stops at the cap
                // No NULs in the word, since %s would stop at the first one.
                std::string word = randomText(n, false);
                SInt32 number = SInt32(rng());
                std::string piece = word + "=" + std::to_string(number) + ";";
                bool fresh = pick(2) == 0;
                if (fresh) {
                    s.Printf("%s=%ld;", word.c_str(), number);
                    model.clear();
                } else {
                    s.Concatf("%s=%ld;", word.c_str(), number);
                }
                model += piece;
                // The overflow is cut rather than refused, leaving 65534 bytes.
                if (model.size() >= kMax) model.resize(kMax - 1);
                capacity = Grown(capacity, UInt32(model.size()) + 1);
                break;
            }
            case 11: {  // copies, by construction and by assignment
                XString copy(s);
                // A copy is allocated to fit exactly, whereas assignment grows the target's own
                // capacity by doubling: 3 becomes 12 for a text of 6 bytes.
                EXPECT_EQ(copy.GetCapacity(), model.size() + 1);
                ExpectText(copy, model);
                XString other(3);
                other = s;
                EXPECT_EQ(other.GetCapacity(), Grown(3, UInt32(model.size()) + 1));
                ExpectText(other, model);
                break;
            }
        }
        ExpectText(s, model);
        ASSERT_EQ(s.GetCapacity(), capacity) << "step " << step;
        // A failed ASSERT inside ExpectText returns only from that helper, so the loop has to stop
        // itself here.
        if (HasFailure()) FAIL() << "step " << step;
    }
}

TEST(XStringEdges, CapacityLimits) {
    EXPECT_ASSERTION(XString(0), "capacity > 0");
    EXPECT_ASSERTION(XString(65536), "capacity <= kMaxCapacity");
    XString full(65535);
    EXPECT_EQ(full.GetCapacity(), 65535u);

    XString one(1);
    // 101 bytes are needed with the terminator, and doubling from 1 first reaches that at 128.
    one.Append(std::string(100, 'a').data(), 100);
    EXPECT_EQ(one.GetCapacity(), 128u);

    // 65534 bytes is the most text; one more byte is refused, untouched.
    XString most(std::string(65534, 'm').c_str());
    EXPECT_EQ(most.GetCapacity(), 65535u);
    EXPECT_ASSERTION(most.Append("x", 1), "itsLength + len < kMaxCapacity");
    EXPECT_ASSERTION(most.PushEOL(), "newLen <= kMaxCapacity");
    EXPECT_ASSERTION(most.SetLength(65535), "len < kMaxCapacity");
    EXPECT_ASSERTION(most.SetCapacity(65536), "capacity <= kMaxCapacity");
    EXPECT_ASSERTION(most.SetCapacity(0), "capacity > 0");
    // None of the refused calls above changed the text.
    EXPECT_EQ(most.GetLength(), 65534u);
    EXPECT_EQ(most.LastChar(), 'm');

    // A C string too long to hold is refused as an ordinary error.
    EXPECT_XTHROW(XString(std::string(65535, 'x').c_str()), kErrParam);
    EXPECT_XTHROW(XString(std::string(70000, 'x').c_str()), kErrParam);

    // Formatting that would pass the cap stops there.
    XString formatted(16);
    formatted.Printf("%s", std::string(65530, 'f').c_str());
    // The 11 new bytes meet room for only 4, so "abcd" is kept after the last f.
    formatted.Concatf("%s%ld", "abcdef", 12345);
    EXPECT_EQ(formatted.GetLength(), 65534u);
    EXPECT_EQ(Text(formatted).substr(65528), "ffabcd");
}

TEST(XStringEdges, LengthAndCapacity) {
    XString s(256);
    s.SetLength(200);
    EXPECT_EQ(s.GetCapacity(), 256u);
    // 11 * 2 is within 256, so the capacity drops to 11; for length 200, 402 was not.
    s.SetLength(10);
    EXPECT_EQ(s.GetCapacity(), 11u);
    EXPECT_EQ(s.GetLength(), 10u);

    XString t("abcdef");
    // The capacity is checked before the length. Once it is raised to 100, the same call gets past
    // the first check and fails the second.
    EXPECT_ASSERTION(t.Truncate(7), "len < itsCapacity");
    t.SetCapacity(100);
    EXPECT_ASSERTION(t.Truncate(7), "len <= itsLength");
    t.Truncate(2);
    ExpectText(t, "ab");
    t.SetCapacity(60);  // more than half of 100: kept
    EXPECT_EQ(t.GetCapacity(), 100u);
    t.SetCapacity(2);  // cuts the text to fit
    ExpectText(t, "a");
}

TEST(XStringEdges, FormattingAndEditing) {
    XString s("old text");
    // Printf replaces the old text, and %#s takes a length-prefixed Pascal string.
    s.Printf("%ld-%#s", 7, "pq"_p);
    ExpectText(s, "7-pq");
    s.Concatf("%s", "");
    ExpectText(s, "7-pq");
    s.Concatf("+%s", "r");
    ExpectText(s, "7-pq+r");

    EXPECT_EQ(s.FirstChar(), '7');
    s.PushEOL();
    EXPECT_EQ(s.LastChar(), '\n');
    s.PopEOL();
    ExpectText(s, "7-pq+r");
    s.Remove(1, 3);
    ExpectText(s, "7+r");
    // An index equal to the length is refused even when nothing is to be removed.
    EXPECT_ASSERTION(s.Remove(3, 0), "indx >= 0 && indx < itsLength");
    EXPECT_ASSERTION(s.Remove(-1, 1), "indx >= 0 && indx < itsLength");
    // 1 + 3 passes the end of a 3-byte text.
    EXPECT_ASSERTION(s.Remove(1, 3), "itsLength >= pos");
    EXPECT_ASSERTION(s.Remove(1, -1), "len >= 0");
    s.Remove(0, 3);
    ExpectText(s, "");
    EXPECT_ASSERTION(s.PopEOL(), "itsLength > 0");
    EXPECT_ASSERTION(s.FirstChar(), "itsLength > 0");
    EXPECT_ASSERTION(s.LastChar(), "itsLength > 0");

    // Text with NUL bytes of its own; self-assignment changes nothing.
    s.SetData("a\0b", 3);
    const XString& same = s;
    s = same;
    ExpectText(s, std::string("a\0b", 3));
    // The source lies inside the string's own buffer and overlaps the destination.
    s.SetData(s.GetCStr() + 1, 2);
    ExpectText(s, std::string("\0b", 2));

    XString p("abc"_p);
    EXPECT_EQ(p.GetCapacity(), 4u);
    ExpectText(p, "abc");
    Handle h = XNewHandle("xyz", 3);
    p.Append(h);
    ExpectText(p, "abcxyz");
    p.SetData(h);
    ExpectText(p, "xyz");
    // The result is read as the state before this call, so a clear bit shows that neither Append
    // nor SetData left the handle locked.
    EXPECT_EQ(XLockHandle(h) & kHandleLockedMask, 0);  // the lock was given back
    XDisposeHandle(h);
    EXPECT_ASSERTION(p.Append(Handle(nullptr)), "hndl");
    EXPECT_ASSERTION(p.SetData(nullptr, 1), "data");
    // The casts choose between the C string and Pascal string constructors.
    EXPECT_ASSERTION(XString(static_cast<const char*>(nullptr)), "cstr");
    EXPECT_ASSERTION(XString(static_cast<const unsigned char*>(nullptr)), "str");
}

TEST(XStringEdges, AssertionsNameTheStringSource) {
    XString s(4);
    EXPECT_ASSERTION(s.PopChar(), "itsLength > 0");
    const std::string& report = tqtest::RecordedBugReports().back();
    EXPECT_NE(report.find("#source/xplatform/XString#"), std::string::npos) << report;
}

}  // namespace
