/*
 * Gates the broadcasts of map objects by a flag, hands an object's dependents to its replacement,
 * and supplies placeholder texts and web page helpers. The pop-up helper prints through the
 * virtual PrintLongInfo, so a derived class changes its pop-up by overriding that method alone.
 */
#include "CNetCollaborator.h"

#include <strings.h>

#include "CHandleStream.h"
#include "CStream.h"
#include "CWebStream.h"
#include "SKForgetObject.h"

void CNetCollaborator::INetCollaborator() {
    ICollaborator();
    itsNetFlags = kBroadcastOn;
}

void CNetCollaborator::BroadcastChange(SInt32 reason, void* info) {
    if (IsBroadcastOn()) CCollaborator::BroadcastChange(reason, info);
}

void CNetCollaborator::PrintShortInfo(CStream* stream) { stream->Printf("**** Empty ****\r"); }

void CNetCollaborator::PrintLongInfo(CStream* stream) { stream->Printf("**** Empty ****\r"); }

Boolean CNetCollaborator::IsPopupTextMethod(const unsigned char* method) {
    static const char kPopup[] = "*popuptext.html";
    // The method is a Pascal string: its first byte is the length and must be 15, the array size
    // without the closing zero. Comparing lengths first keeps longer names with the same beginning
    // from matching.
    return method[0] == sizeof kPopup - 1 &&
           strncasecmp(reinterpret_cast<const char*>(method + 1), kPopup, sizeof kPopup - 1) == 0;
}

Boolean CNetCollaborator::InsertPopupText(CWebStream* stream, Boolean pre) {
    SKForgetObject<CHandleStream> text(CHandleStream::OpenOutputStream(nullptr, 2048));
    PrintLongInfo(text.Get());
    stream->InsertMarkedText(text.Get()->GetStreamHandle(), pre);
    return TRUE;
}

Boolean CNetCollaborator::WriteMapPage(CWebStream* stream, const unsigned char* method, const unsigned char* title) {
    stream->SetTitle(title);
    stream->WriteMapResource(method);
    return TRUE;
}

void CNetCollaborator::CopyDependents(CNetCollaborator* aCollab) {
    XAssertText(aCollab && CObject::IsCObject(aCollab), "aCollab && CObject::IsCObject( aCollab)");
    // Only dependents are moved, so a provider of aCollab would be left behind unnoticed.
    XAssertText(aCollab->GetProviderCount() == 0, "aCollab->GetProviderCount() == 0");
    // Last to first: each step takes one entry off the end of the list
    // still to be walked, so the indices below stay valid.
    for (SInt32 n = aCollab->GetDependentCount(); n >= 1; --n) {
        CCollaborator* dependent = aCollab->GetNthDependent(n);
        dependent->CancelDependency(aCollab);
        dependent->DependUpon(this);
    }
}
