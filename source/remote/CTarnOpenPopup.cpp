/*
 * Keeps one pop-up in step with the device, network or link it shows. ITarnOpenPopup makes it
 * depend on the target, and ProviderChanged turns the target's broadcasts into a change update,
 * with the element written anew by WritePopup, or into a close update. A null itsTarget marks the
 * pop-up as done: it is cleared before the owner is asked to drop the object, and broadcasts that
 * still arrive are ignored.
 */
#include "CTarnOpenPopup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CLink.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CTarnPopupList.h"
#include "CTarnUpdate.h"
#include "RTQMLWriter.h"
#include "RXMLWriter.h"
#include "SKForgetObject.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "UTarnEscape.h"
#include "XMemory.h"

// ---------------------------------------------------------------------------
// Life

void CTarnOpenPopup::ITarnOpenPopup(CTarnPopupList* owner, CNetCollaborator* target, const unsigned char* name) {
    XAssertText(owner, "openMap");
    XAssertText(target, "target");
    ITarnListener();
    // The first byte is the length. A name of 40 bytes is stored as its first 31 with the length
    // 31, which fills the 32 bytes of itsName exactly.
    SInt32 length = std::min<SInt32>(name[0], kMaxNameLength);
    itsName[0] = UInt8(length);
    memcpy(itsName + 1, name + 1, size_t(length));
    itsOwner = owner;
    itsTarget = target;
    DependUpon(target);
}

void CTarnOpenPopup::Dispose() {
    // Cleared before the base class winds up, so IsDone is true and ProviderChanged ignores what
    // may still arrive meanwhile.
    itsTarget = nullptr;
    CTarnListener::Dispose();
}

Boolean CTarnOpenPopup::EqualName(const unsigned char* name) const { return UString::EqualsExactMatch(itsName, name); }

void CTarnOpenPopup::GetName(unsigned char* name) const { UString::CopyPString(itsName, name); }

void CTarnOpenPopup::DisposeMeLater() {
    itsTarget = nullptr;
    itsOwner->ClosePopup(this);
}

// ---------------------------------------------------------------------------
// The element

void CTarnOpenPopup::GetTitle(unsigned char* title) {
    // Stays empty when the target is null or none of the three kinds, since the casts then give
    // null.
    title[0] = 0;
    if (auto* device = dynamic_cast<CRouter*>(itsTarget)) {
        device->GetNickName(title);
    } else if (auto* network = dynamic_cast<CNetwork*>(itsTarget)) {
        network->GetUserDefinedName(title);
    } else if (auto* link = dynamic_cast<CLink*>(itsTarget)) {
        Str255 id;
        link->GetIDString(id);
        // A link without a router leaves the title empty at this point, and it comes out as ": "
        // and the id text.
        if (link->GetRouter() != nullptr) link->GetRouter()->GetNickName(title);
        UString::ConcatPStrings(title, ": "_p);
        UString::ConcatPStrings(title, id);
    }
    UString::ChopStringOneLine(title, FALSE);
}

void CTarnOpenPopup::WritePopup(CStream* stream) {
    Str255 title;
    GetTitle(title);
    stream->Printf("<popup name='%s'><TQML>", UTarnEscape::Escaped(title).c_str());
    if (itsTarget != nullptr) {
        SKForgetObject<CHandleStream> info(CHandleStream::OpenOutputStream(nullptr, 2048));
        itsTarget->PrintLongInfo(info.Get());
        Handle infoH = info->GetStreamHandle();
        XAssertText(infoH, "tempH");
        // Escaped first, then into the transfer form of styled text, which
        // rewrites the escaped bytes as it goes (see RTQMLWriter).
        SKForgetObject<CHandleStream> escaped(CHandleStream::OpenOutputStream(nullptr, 2048));
        RXMLWriter(escaped.Get()).WritePCData(infoH);
        SKForgetObject<CHandleStream> tqml(CHandleStream::OpenOutputStream(nullptr, 2048));
        RTQMLWriter(tqml.Get()).ModifyWrite(escaped->GetStreamHandle());
        Handle h = tqml->GetStreamHandle();
        // The transfer form is Latin-1 above 0x7F; the connection would
        // read those bytes as Mac Roman, so they go as references here.
        std::string text;
        {
            SKHandleLock lock(h);
            const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
            SInt32 size = XGetHandleSize(h);
            text.reserve(size_t(size));
            for (SInt32 i = 0; i < size; i++) {
                // The codes of Latin-1 equal those of Unicode, so the byte's own value is the
                // number of the reference: 0xE9 becomes "&#233;". Lower bytes, the markup among
                // them, pass unchanged. References are longer than the bytes they replace, so the
                // text may outgrow the reserved size.
                if (bytes[i] > 0x7F)
                    text += "&#" + std::to_string(bytes[i]) + ";";
                else
                    text += char(bytes[i]);
            }
        }
        stream->Put(text.data(), SInt32(text.size()));
    }
    stream->Printf("</TQML></popup>");
}

// ---------------------------------------------------------------------------
// Changes of the target

void CTarnOpenPopup::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // After a replacement itsTarget is the successor, so this test then drops what the old device
    // still broadcasts.
    if (IsDone() || provider != itsTarget) return;
    switch (reason) {
        case CRouter::kRouterUpdate:
        case CRouter::kRouterThreshChanged:
        case CLink::kLinkUpdate: SendPopupChange(); break;
        case CRouter::kRouterGoing:
        case CLink::kLinkDisposed:
        case CNetwork::kNetworkDisposed: SendPopupClose(); break;
        case CRouter::kRouterReplaced:
            if (info != nullptr) itsTarget = static_cast<CRouter*>(info);
            break;
        default: break;
    }
}

// Puts the two parameters that both updates share in front. The caller must still send the result:
// a change adds the element first, a close adds nothing.
CTarnUpdate* CTarnOpenPopup::StartPopupUpdate(TarnEventCode code) {
    Str255 id;
    itsOwner->GetGraphID(id);
    CTarnUpdate* update = StartTarnUpdate(code);
    update->AddParam(id);
    update->AddParam(itsName);
    return update;
}

void CTarnOpenPopup::SendPopupChange() {
    CTarnUpdate* update = StartPopupUpdate(KU_popupchange);
    SKForgetObject<CHandleStream> element(CHandleStream::OpenOutputStream(nullptr, 2048));
    WritePopup(element.Get());
    update->AddParamHandle(element->GetStreamHandle());
    SendTarnUpdate();
}

void CTarnOpenPopup::SendPopupClose() {
    StartPopupUpdate(KU_popupclose);
    SendTarnUpdate();
    // The order matters here. The update has to go out while the connections still depend on the
    // pop-up, and the owner is asked to drop it once they have let go.
    CancelAllDependents();
    DisposeMeLater();
}

void CTarnOpenPopup::DoCmdList(CStream* out) {
    out->Printf("+ CTarnOpenPopup %lx\r\n", itsSerial);
    DoCmdListDependents(out, nullptr);
}
