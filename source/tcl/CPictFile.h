// A picture file: a 512-byte header block followed by the picture data to
// the end of the file.
#pragma once

#include "CDataFile.h"

class CPictFile : public CDataFile {
public:
    // The header starts as 512 zero bytes; -108 when it cannot be had.
    void IPictFile();
    void Dispose() override;

    // The header into the header block, and the picture data into a new
    // handle the caller owns. A file shorter than the header fails with -39.
    Handle ReadAll() override;
    // The header, then the handle's bytes; the file ends behind them.
    void WriteAll(Handle h) override;

    Handle GetHeader() { return itsHeader; }

    // The makers dispose the new object and pass the error on when anything
    // fails.
    static CPictFile* OpenInputFile(XFile* file);
    static CPictFile* OpenOutputFile(XFile* file, OSType creator, OSType type);

    enum : SInt32 { kHeaderSize = 512, kErrEndOfFile = -39 };

protected:
    ~CPictFile() override = default;

    Handle itsHeader = nullptr;
};
