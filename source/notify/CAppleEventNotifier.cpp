/*
 * Owns one alias handle: loading and copying both end in SetAlias, which frees the old handle
 * before it keeps the new one, and Dispose frees the last. Saving merely lends the handle to a
 * descriptor.
 */
#include "CAppleEventNotifier.h"

#include "CStream.h"
#include "XMemory.h"

void CAppleEventNotifier::Dispose() {
    XForgetHandle(&itsAlias);
    CUserNotifier::Dispose();
}

SInt16 CAppleEventNotifier::Notify(const unsigned char*, CUserMessage*) { return -1; }

void CAppleEventNotifier::SetAlias(Handle alias) {
    // Setting the handle already held must not free it.
    if (alias == itsAlias) return;
    XForgetHandle(&itsAlias);
    itsAlias = alias;
}

void CAppleEventNotifier::CopyNotifier(const CAppleEventNotifier* other) {
    XAssertText(other, "notifier");
    // Duplicated, so both notifiers can free their own.
    SetAlias(other->itsAlias ? CopyHandle(other->itsAlias) : nullptr);
}

void CAppleEventNotifier::LoadXMLHandle(Handle text) {
    RAEDescText desc = TakeAEDescXML(text);
    if (desc.type == kTypeAlias)
        SetAlias(desc.data ? desc.data : CopyHandle(nullptr));
    else
        XForgetHandle(&desc.data);
}

void CAppleEventNotifier::SaveXML(CStream* stream) {
    stream->Printf("<applescript><script>");
    RAEDescText desc;
    if (itsAlias) {
        desc.type = kTypeAlias;
        desc.data = itsAlias;
    }
    SaveAEDescXML(stream, desc);
    stream->Printf("</script></applescript>");
}
