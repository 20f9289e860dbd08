// The reply reader the SMTP and SNPP connections share: codes, the
// continuation mark, and the two bounds that make a reply unreadable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RReplyCodeReader.h"

namespace {

// A code is exactly three digits followed by the end of the line, a blank or a hyphen, and only
// the hyphen marks a continuation. Anything else reads as code 0, not continued: "2500" has a
// fourth digit and "250OK" has no separator.
TEST(RReplyCodeReader, ReplyCodesAndContinuations) {
    struct Case {
        const char* line;
        SInt32 code;
        bool continued;
    } cases[] = {{"250 OK", 250, false}, {"250-AUTH PLAIN", 250, true}, {"354", 354, false},
                 {"25 x", 0, false},     {"2500", 0, false},            {"250OK", 0, false},
                 {"abc def", 0, false},  {"", 0, false},                {"-250 x", 0, false}};
    for (const Case& c : cases) {
        // Starting from TRUE shows that the function itself writes FALSE, even for a line it
        // cannot read.
        Boolean continued = TRUE;
        EXPECT_EQ(RReplyCodeReader::GetServerCode(c.line, &continued), c.code) << c.line;
        EXPECT_EQ(bool(continued), c.continued) << c.line;
    }
}

// Each reply is a run of lines; the last line's reading is what the
// dialogue acts on.
TEST(RReplyCodeReader, HostileRepliesAreUnreadableNotTruncated) {
    const std::string pad(300, 'x');
    auto lines = [](const std::string& first, int repeat, const std::string& last) {
        std::vector<std::string> all(size_t(repeat), first);
        all.push_back(last);
        return all;
    };
    // The two bound cases add the four characters of "550 " to the filler: kMaxReplyLine - 4 gives
    // a line of exactly kMaxReplyLine, which is already unreadable, and one character less still
    // passes.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool lastCut;  // the stream dropped pieces of the last line
        RReplyCodeReader::Kind kind;
        SInt32 code;
    } cases[] = {
        {"a long refusal that ends in 250 is still a refusal", {"550 " + pad + " 250 OK"}, false,
         RReplyCodeReader::kFinal, 550},
        {"the rest of a cut line is not a reply", {"250 OK"}, true, RReplyCodeReader::kUnreadable, 0},
        {"a line at the bound", {"550 " + std::string(RReplyCodeReader::kMaxReplyLine - 4, 'x')}, false,
         RReplyCodeReader::kUnreadable, 0},
        {"a line just under the bound", {"550 " + std::string(RReplyCodeReader::kMaxReplyLine - 5, 'x')}, false,
         RReplyCodeReader::kFinal, 550},
        {"the final line decides", {"250-fine", "550 no"}, false, RReplyCodeReader::kFinal, 550},
        {"100 continuation lines are allowed", lines("250-x", 100, "250 OK"), false, RReplyCodeReader::kFinal, 250},
        {"the 101st is one too many", lines("250-x", 101, "250 OK"), false, RReplyCodeReader::kUnreadable, 250},
        {"a line without a code ends a reply", {"250-x", "hello"}, false, RReplyCodeReader::kFinal, 0},
    };
    for (const Case& c : cases) {
        RReplyCodeReader reader;
        RReplyCodeReader::Line got = {RReplyCodeReader::kContinued, -1};
        // Reading stops at the first unreadable line, as a caller would stop. The cut flag goes
        // only with the last line of a case.
        for (size_t i = 0; i < c.lines.size() && got.kind != RReplyCodeReader::kUnreadable; ++i)
            got = reader.Take(c.lines[i].c_str(), c.lastCut && i + 1 == c.lines.size());
        EXPECT_EQ(got.kind, c.kind) << c.name;
        // An unreadable reply does not always have code 0: one continuation too many still reports
        // 250. So the kind has to be looked at before the code.
        EXPECT_EQ(got.code, c.code) << c.name;
    }
    // The count starts again with each reply.
    RReplyCodeReader reader;
    // One reader takes three full replies in a row. If the final line did not reset the count, the
    // first continuation of the second reply would be the 101st and fail.
    for (int reply = 0; reply < 3; ++reply) {
        for (int i = 0; i < 100; ++i) ASSERT_EQ(reader.Take("250-x", FALSE).kind, RReplyCodeReader::kContinued);
        EXPECT_EQ(reader.Take("250 OK", FALSE).kind, RReplyCodeReader::kFinal);
    }
}

}  // namespace
