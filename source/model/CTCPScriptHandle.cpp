#include "CTCPScriptHandle.h"

#include "CStream.h"
#include "XMemory.h"

void CTCPScriptHandle::ITCPScriptHandle() {
    itsCommandCount = 0;
    itsOutput = nullptr;
}

void CTCPScriptHandle::Dispose() {
    XForgetHandle(&itsOutput);
    CObject::Dispose();
}

// The script language's preprocessing comes with the script program; the
// program stays empty until then.
void CTCPScriptHandle::PreprocessScriptHandle(Handle text) { XAssertText(text, "text"); }

void CTCPScriptHandle::SetScriptOutput(Handle text) {
    XAssertText(text, "text");
    XAssertText(itsOutput == nullptr, "itsOutput == NULL");
    itsOutput = text;
}

// The fillers of the script output come with the script program; until
// then the template goes out unfilled.
void CTCPScriptHandle::PrintRouterInfo(CRouter* router, CStream* stream) {
    XAssertText(router, "router");
    XAssertText(stream, "stream");
    if (itsOutput) stream->Put(*itsOutput, XGetHandleSize(itsOutput));
}
