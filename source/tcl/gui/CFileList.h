// A list of file references that owns them: each item is an XFile made on
// the heap, and disposing the list deletes every one. What a chooser of
// several files hands its caller, who disposes it.
//
// An XFile holds its path out of line, so it cannot live in the array's
// block itself; the block holds the pointers. Positions are 1-based.
#pragma once

#include "CArray.h"
#include "XFile.h"

class CFileList : public CArray {
public:
    void IFileList();
    void Dispose() override;

    // Appends a copy of the reference.
    void AddFile(const XFile& file);
    // NULL when n is out of range; the list keeps it.
    XFile* NthFile(SInt32 n) const;

protected:
    ~CFileList() override = default;
};
