#include "CEventLogArray.h"

#include <algorithm>
#include <cstring>

#include "CLogFile.h"
#include "UProgress.h"
#include "XMemory.h"

namespace {
constexpr SInt16 kIndexProgressMessage = 9;
constexpr SInt16 kLineBlock = 256;
}  // namespace

void CEventLogArray::IEventLogArray(CLogFile* logFile, const unsigned char* name) {
    IArray(sizeof(SInt32));
    SetBlockSize(kLineBlock);
    XAssert(logFile != nullptr);
    itsLogFile = logFile;
    LoadAllLineStarts(name);
    DependUpon(itsLogFile);
}

void CEventLogArray::Dispose() {
    itsLogFile = nullptr;
    CArray::Dispose();
}

void CEventLogArray::LoadAllLineStarts(const unsigned char* name) {
    EmptyContents();
    SInt32 end = itsLogFile->GetEnd();
    SInt32 start = std::max<SInt32>(CLogFile::kStartIndex, end - kMaxScanBytes);
    itsLineStart = start;
    itsEndedInCR = FALSE;
    if (start == end) return;
    SInt32 pageSize = itsLogFile->GetPageSize();
    UProgress::Start(start, end, kIndexProgressMessage, name);
    Boolean endedInCR = FALSE;
    for (SInt32 pos = start; pos < end;) {
        SInt32 chunkEnd = std::min(pos + pageSize, end);
        const char* pieces[2];
        SInt32 lengths[2];
        itsLogFile->GetData(pos, chunkEnd, pieces, lengths);
        if (lengths[0] + lengths[1] < chunkEnd - pos) break;  // the file changed under the scan
        endedInCR = LoadLineStarts(pieces[0], lengths[0], pos, endedInCR);
        if (lengths[1] > 0) endedInCR = LoadLineStarts(pieces[1], lengths[1], pos + lengths[0], endedInCR);
        UProgress::UpdateDelta(chunkEnd - pos);
        pos = chunkEnd;
    }
    itsEndedInCR = endedInCR;
    UProgress::End();
}

Boolean CEventLogArray::LoadLineStarts(const char* data, SInt32 len, SInt32 offset, Boolean previousEndedInCR) {
    Boolean afterCR = previousEndedInCR;
    if (len <= 0) return afterCR;
    // Only the line ends matter: the bytes between them are passed over a
    // run at a time, each kind of end found once.
    const char* const end = data + len;
    auto next = [end](const char* from, char c) {
        const void* found = memchr(from, c, size_t(end - from));
        return found != nullptr ? static_cast<const char*>(found) : end;
    };
    const char* nextCR = next(data, '\r');
    const char* nextLF = next(data, '\n');
    const char* p = data;
    for (const char* at = std::min(nextCR, nextLF); at != end; at = std::min(nextCR, nextLF)) {
        if (at != p) afterCR = FALSE;
        // The unfinished line moves on before the new line is announced, so
        // that a dependent reading it in the broadcast gets its bytes.
        SInt32 start = itsLineStart;
        itsLineStart = offset + SInt32(at - data) + 1;
        if (*at == '\r') {
            AddLineStart(start);
            afterCR = TRUE;
            nextCR = next(at + 1, '\r');
        } else {
            // A line feed straight after a carriage return ends the same
            // line; the next line starts after it.
            if (!afterCR) AddLineStart(start);
            afterCR = FALSE;
            nextLF = next(at + 1, '\n');
        }
        p = at + 1;
    }
    return p != end ? FALSE : afterCR;
}

void CEventLogArray::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider == itsLogFile && reason == CLogFile::kLogFileAppended) {
        const CLogFile::AppendInfo* appended = static_cast<const CLogFile::AppendInfo*>(info);
        // The bytes are already counted in the file's end.
        SInt32 offset = itsLogFile->GetEnd() - appended->len;
        itsEndedInCR = LoadLineStarts(static_cast<const char*>(appended->data), appended->len, offset, itsEndedInCR);
    } else if (provider == itsLogFile && reason == CLogFile::kLogFileResynced) {
        LoadAllLineStarts(""_p);
        BroadcastChange(kLogArrayRebuilt, nullptr);
    } else {
        CArray::ProviderChanged(provider, reason, info);
    }
}

SInt32 CEventLogArray::NthLineStart(SInt32 n) const {
    XAssert(n >= 1 && n <= numItems);
    SInt32 offset;
    GetArrayItem(&offset, n);
    return offset;
}

SInt32 CEventLogArray::LastLineEnd() const {
    return itsLogFile->GetEnd();
}

SInt32 CEventLogArray::GetByteCount() const {
    return itsLogFile->GetEnd();
}

void CEventLogArray::AddLineStart(SInt32 offset) {
    // A log holds up to millions of lines: grown by a fixed block, the
    // index would be copied whole every few hundred lines.
    if (numItems >= slots) Resize(numItems + std::max<SInt32>(kLineBlock, numItems / 4));
    InsertAtEnd(&offset);
}

void CEventLogArray::GetLogData(SInt32 lineNum, const char* pieces[2], SInt32 lengths[2]) {
    pieces[0] = pieces[1] = nullptr;
    lengths[0] = lengths[1] = 0;
    if (lineNum < 1 || lineNum > numItems) return;
    SInt32 start = NthLineStart(lineNum);
    // The last complete line ends where the unfinished one begins, so that
    // bytes of a line still being written never show as part of it.
    SInt32 end = lineNum < numItems ? NthLineStart(lineNum + 1) : itsLineStart;
    end = std::min({end, start + itsLogFile->GetPageSize(), itsLogFile->GetEnd()});
    if (end < start) return;
    itsLogFile->GetData(start, end, pieces, lengths);
    // One break off the end, also when a CR LF pair straddles the pieces.
    auto lastByte = [&]() -> char {
        if (lengths[1] > 0) return pieces[1][lengths[1] - 1];
        if (lengths[0] > 0) return pieces[0][lengths[0] - 1];
        return 0;
    };
    auto dropLast = [&]() {
        if (lengths[1] > 0)
            --lengths[1];
        else if (lengths[0] > 0)
            --lengths[0];
    };
    char c = lastByte();
    if (c == '\n') {
        dropLast();
        if (lastByte() == '\r') dropLast();
    } else if (c == '\r') {
        dropLast();
    }
    if (lengths[1] == 0) pieces[1] = nullptr;
}

Handle CEventLogArray::CopyEventLogText(SInt32 count, char separator) {
    Handle text = XNewHandle(0);
    XThrowIfNULL(text);
    SInt32 first = std::max<SInt32>(1, numItems - count + 1);
    for (SInt32 n = first; n <= numItems; ++n) {
        const char* pieces[2];
        SInt32 lengths[2];
        GetLogData(n, pieces, lengths);
        SInt32 err = XAppendHandle(text, pieces[0], lengths[0]);
        if (err == 0 && lengths[1] > 0) err = XAppendHandle(text, pieces[1], lengths[1]);
        if (err == 0) err = XAppendHandle(text, &separator, 1);
        if (err != 0) {
            XDisposeHandle(text);
            XThrow(kErrMemFull);
        }
    }
    return text;
}
