// The program of a TCP script probe type and its output template, as the
// probe type that owns it holds them.
//
// So far the handle keeps only the output template: the program stays
// empty (no command lines) until the script language's preprocessing and
// the output filling arrive with the script program; until then a device's
// information text gets the template as it stands. The handle owns the
// template it is given.
#pragma once

#include "CObject.h"

class CRouter;
class CStream;

class CTCPScriptHandle : public CObject {
public:
    // An empty program, no output.
    void ITCPScriptHandle();
    void Dispose() override;

    // Replaces the program by the preprocessed form of a raw script
    // section; the caller keeps text.
    void PreprocessScriptHandle(Handle text);
    // Takes text (not a copy) as the output template; once only.
    void SetScriptOutput(Handle text);

    // The script output for router into stream; nothing without output.
    void PrintRouterInfo(CRouter* router, CStream* stream);

    SInt32 GetCommandCount() const { return itsCommandCount; }
    Handle GetScriptOutput() const { return itsOutput; }

protected:
    ~CTCPScriptHandle() override = default;

private:
    SInt32 itsCommandCount = 0;
    Handle itsOutput = nullptr;
};
