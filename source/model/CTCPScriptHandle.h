// The program of a TCP script probe type and its script output, as the
// probe type that owns it holds them.
//
// The program is the probe file's script section after preprocessing: a
// numbered list of command lines (from 1) with comments and label lines
// dropped and label references turned into line numbers. Its block:
//     0   16-bit word, always 0
//     2   number of command lines, 16-bit signed, high byte first
//     4   the lines, each a length byte (1 to 255) and its bytes
// Asking for a line beyond the count gives "DONE OKAY".
//
// Preprocessing, line by line (a line ends at a CR or an LF; text is cut
// at 255 bytes per line):
//   - an empty line is dropped;
//   - a line that is only a label ("@NAME" or "@NAME:", letters, digits
//     and "_" in either case) defines it as the number of the next command
//     line, and is dropped;
//   - a line starting with punctuation or white space is a comment
//     (so are "--", "#", "(" and a label followed by text);
//   - any other line is a command line: up to two label references
//     ("@NAME", compared exactly with the defined names) become
//     "#number", and the first "@+n" or "@-n" becomes "#+n" or "#-n".
// Two passes, so forward references resolve; a reference to a label never
// defined stays as written.
//
// The script output (the probe file's script-output section) is filled
// into a device's information text with the variables its last script run
// left (the pairs after the marker in its TCP probe record's parameter
// list): ${devicename}, ${deviceaddress}, and any other name as a
// chartable value; a name that starts with "^" prints its value filled
// the same way (at most kMaxOutputDepth levels and kMaxOutputFills such
// fills per printout, then as it stands: values come from peers). Every
// value and device name goes out with its bracket bytes neutralised, so
// nothing a peer sent can open a style section.
//
// The handle owns its program and output blocks.
#pragma once

#include <vector>

#include "CObject.h"

class CRouter;
class CStream;
class XDateTime;

class CTCPScriptHandle : public CObject {
public:
    enum : SInt32 { kMaxOutputDepth = 8, kMaxOutputFills = 64 };

    // An empty program, no output.
    void ITCPScriptHandle();
    void Dispose() override;

    SInt32 GetCommandCount() const;
    // n from 1; beyond the count, "DONE OKAY". Takes the same time for
    // any n.
    void GetCommandLine(SInt32 n, unsigned char* line) const;
    // Setting 0 also shrinks the block to its header.
    void SetCommandCount(SInt32 n);
    // Appends a non-empty line (an empty one is ignored).
    void AddCommandLine(const unsigned char* line);

    // Replaces the program by the preprocessed form of a raw script
    // section; the caller keeps text.
    void PreprocessScriptHandle(Handle text);
    // Takes text (not a copy) as the output template; once only.
    void SetScriptOutput(Handle text);
    Handle GetScriptOutput() const { return itsScriptOutput; }

    // The script output for device into stream, filled with the values of
    // its last run: nothing without output or before the device's first
    // run, and no line that names a value the run did not store.
    void PrintRouterInfo(CRouter* device, CStream* stream);
    // One variable of the device's last run, as the output prints it.
    void PrintRouterVariable(CRouter* device, const unsigned char* name, CStream* stream);

    // Chart codes "s" and three digits: pair number k of the device's
    // parameter list. The title names the pair and the device (empty when
    // the device has no such pair); the value is the pair's value as a
    // decimal number, at the current time (FALSE when there is no pair).
    static void GetRouterDataTitle(OSType code, CRouter* device, unsigned char* title);
    static Boolean GetRouterDataValue(OSType code, CRouter* device, SInt32* value, XDateTime* when);

    // One line of a raw script: whether it is a command line, and then the
    // line with its label references resolved. Label lines define
    // themselves in labels (a parameter list block) as number.
    static Boolean PreprocessLine(unsigned char* line, SInt32 number, Handle labels);

    // The output filler's state, and one variable printed within it.
    struct PrintContext;
    void PrintVariable(PrintContext* context, const unsigned char* name, CStream* stream);

protected:
    ~CTCPScriptHandle() override = default;

private:

    Handle itsScriptHandle = nullptr;
    Handle itsScriptOutput = nullptr;
    // Where each line stored in the block starts (from the block's start),
    // in order; the block only grows by whole lines and only shrinks to
    // its header, so an entry stays right until then.
    std::vector<SInt32> itsLineOffsets;
};
