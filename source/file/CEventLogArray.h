// The line index of one event log's file: the offset at which each
// complete line starts, in file order (1-based, as every array here).
//
// A line ends at a carriage return, a line feed, or a carriage return
// directly followed by a line feed (one break, also when the pair is split
// between two appends). Opening scans at most the last kMaxScanBytes of the
// file; lines before that are not indexed. After that only appended bytes
// are scanned.
//
// Owned by the event log together with the CLogFile it indexes (not owned
// here), on which it depends. Every new line is announced with the array's
// insert broadcast (kArrayItemInserted with the new index); a file that
// changed on disk rebuilds the whole index, announced as kLogArrayRebuilt.
#pragma once

#include "CArray.h"

class CLogFile;

class CEventLogArray : public CArray {
public:
    enum : SInt32 { kMaxScanBytes = 104857600, kLogArrayRebuilt = 0x8203 };

    void IEventLogArray(CLogFile* logFile, const unsigned char* name);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    // The bytes of line lineNum (1-based) without its line break, cut at a
    // page; nothing for a line number the index does not hold.
    void GetLogData(SInt32 lineNum, const char* pieces[2], SInt32 lengths[2]);
    SInt32 GetByteCount() const;
    SInt32 GetLineCount() const { return numItems; }
    // A new handle the caller owns: the last `count` lines (all when there
    // are fewer), each followed by `separator`. Throws -108.
    Handle CopyEventLogText(SInt32 count, char separator);

    SInt32 NthLineStart(SInt32 n) const;
    SInt32 LastLineEnd() const;
    void AddLineStart(SInt32 offset);

protected:
    ~CEventLogArray() override = default;

private:
    void LoadAllLineStarts(const unsigned char* name);
    // Scans bytes that lie at `offset` onwards; returns whether the last
    // byte was a carriage return.
    Boolean LoadLineStarts(const char* data, SInt32 len, SInt32 offset, Boolean previousEndedInCR);

    CLogFile* itsLogFile = nullptr;
    SInt32 itsLineStart = 0;  // where the line not yet ended begins
    Boolean itsEndedInCR = FALSE;  // the last scanned byte was a carriage return
};
