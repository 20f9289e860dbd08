/*
 * Classifies reply lines one by one; the only state is the count of continuation lines, which
 * returns to zero whenever a reply ends or becomes unreadable.
 */
#include "RReplyCodeReader.h"

#include <cctype>
#include <cstring>

SInt32 RReplyCodeReader::GetServerCode(const char* line, Boolean* continued) {
    *continued = FALSE;
    // Stopping at the first non-digit, which includes the NUL, keeps short lines from being read
    // past their end.
    for (int i = 0; i < 3; ++i)
        if (!isdigit(static_cast<unsigned char>(line[i]))) return 0;
    char fourth = line[3];
    if (fourth != 0 && fourth != ' ' && fourth != '-') return 0;
    *continued = fourth == '-';
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

RReplyCodeReader::Line RReplyCodeReader::Take(const char* line, Boolean cut) {
    Boolean continued = FALSE;
    SInt32 code = GetServerCode(line, &continued);
    if (cut || strnlen(line, size_t(kMaxReplyLine)) >= size_t(kMaxReplyLine)) {
        itsContinuations = 0;
        return {kUnreadable, 0};
    }
    if (!continued) {
        itsContinuations = 0;
        return {kFinal, code};
    }
    // The 100th continuation line still passes; the 101st gives up.
    if (++itsContinuations > kMaxContinuationLines) {
        itsContinuations = 0;
        return {kUnreadable, code};
    }
    return {kContinued, code};
}
