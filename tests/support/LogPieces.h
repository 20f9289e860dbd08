// The one or two pieces that a paged log file or its line index gives
// back, joined into one string (header-only: the fuzz targets use it too).
#pragma once

#include <string>

#include "XTypes.h"

namespace tqtest {

inline std::string JoinPieces(const char* const pieces[2], const SInt32 lengths[2]) {
    std::string out;
    if (lengths[0] > 0) out.assign(pieces[0], size_t(lengths[0]));
    if (lengths[1] > 0) out.append(pieces[1], size_t(lengths[1]));
    return out;
}

// [start, end) of the log, through its window.
template <class Log>
std::string ReadLogRange(Log* log, SInt32 start, SInt32 end) {
    const char* pieces[2];
    SInt32 lengths[2];
    log->GetData(start, end, pieces, lengths);
    return JoinPieces(pieces, lengths);
}

// Line n of the index, without its break.
template <class Index>
std::string ReadLogLine(Index* index, SInt32 n) {
    const char* pieces[2];
    SInt32 lengths[2];
    index->GetLogData(n, pieces, lengths);
    return JoinPieces(pieces, lengths);
}

}  // namespace tqtest
