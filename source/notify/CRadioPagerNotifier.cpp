/*
 * Holds the settings of a pager delivery and carries them through XML and copying, while a
 * delivery only fills the template, discards the text and reports -1. The server descriptor is a
 * type and an owned handle that change together in SetServerAddress, which loading and copying
 * both use. LoadXML covers just the two attributes; the descriptor text comes separately through
 * LoadXMLHandle, while SaveXML writes the whole element.
 */
#include "CRadioPagerNotifier.h"

#include "CStream.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XByteOrder.h"
#include "XMemory.h"

void CRadioPagerNotifier::IRadioPagerNotifier() { itsMessage = CopyHandle(nullptr); }

void CRadioPagerNotifier::Dispose() {
    XForgetHandle(&itsMessage);
    XForgetHandle(&itsServer.data);
    CUserNotifier::Dispose();
}

SInt16 CRadioPagerNotifier::Notify(const unsigned char*, CUserMessage* message) {
    XDisposeHandle(FillTemplate(itsMessage, message));
    return -1;
}

SInt16 CRadioPagerNotifier::CustomNotify(const unsigned char*, const void*, SInt32) { return -1; }

void CRadioPagerNotifier::GetSubscriber(unsigned char* out) const { UString::CopyPString(itsSubscriber, out); }
void CRadioPagerNotifier::SetSubscriber(const unsigned char* subscriber) {
    UString::CopyPString(subscriber, itsSubscriber, 255);
}

void CRadioPagerNotifier::SetServerAddress(UInt32 type, Handle data) {
    // Passing the handle already held must not dispose it; then just the type changes.
    if (data != itsServer.data) XForgetHandle(&itsServer.data);
    itsServer.type = type;
    itsServer.data = data;
}

void CRadioPagerNotifier::CopyNotifier(const CRadioPagerNotifier* other) {
    XAssertText(other, "notifier");
    SetSubscriber(other->itsSubscriber);
    // SetServerAddress takes the handle it is given, so the source's data is duplicated, and a
    // missing one stays null.
    SetServerAddress(other->itsServer.type, other->itsServer.data ? CopyHandle(other->itsServer.data) : nullptr);
    itsSignature = other->itsSignature;
    SetMessage(CopyHandle(other->itsMessage));
}

Boolean CRadioPagerNotifier::LoadXML(RXMLAttrList* attrs) {
    if (const unsigned char* subscriber = attrs->GetAttrValue("subscriber"_p)) SetSubscriber(subscriber);
    const unsigned char* signature = attrs->GetAttrValue("signature"_p);
    // Byte 0 is the length and the four characters follow, the first one highest: "XMac" becomes
    // 0x584D6163.
    if (signature && signature[0] == 4) itsSignature = GetBE32(signature + 1);
    return TRUE;
}

void CRadioPagerNotifier::LoadXMLHandle(Handle text) {
    RAEDescText desc = TakeAEDescXML(text);
    // A null descriptor's data is released here; otherwise ownership of the data passes to
    // itsServer.
    if (desc.type == kTypeNull)
        XForgetHandle(&desc.data);
    else
        SetServerAddress(desc.type, desc.data);
}

void CRadioPagerNotifier::SaveXML(CStream* stream) {
    stream->Printf("<macpager subscriber='");
    WriteAttrText(stream, itsSubscriber);
    stream->Printf("' signature='");
    // A signature of 0 would put NUL characters into the document.
    if (itsSignature != 0) {
        Str255 text;
        FourCharText(itsSignature, text);
        WriteAttrText(stream, text);
    }
    stream->Printf("'><server>");
    SaveAEDescXML(stream, itsServer);
    stream->Printf("</server><message>");
    WriteElementText(stream, itsMessage);
    stream->Printf("</message></macpager>");
}
