/*
 * Keeps a destination id and a message template, and turns each notification into a filled text
 * for a paging service. Each Notify owns the filled handle and disposes it once the service call
 * returns. IPagerNotifier must run first, since loading and saving use the names and the length it
 * sets. The service pointers may be null; deliveries then answer -1, and the queries false, zero
 * or an empty list.
 */
#include "CPagerNotifier.h"

#include "CModemPageServer.h"
#include "CSNPPPageServer.h"
#include "CStream.h"
#include "RXMLParser.h"
#include "UString.h"
#include "XMemory.h"

void CPagerNotifier::IPagerNotifier(const char* element, const char* idAttribute, SInt32 maxIDLength) {
    itsElement = element;
    itsIDAttribute = idAttribute;
    itsMaxIDLength = maxIDLength;
    itsMessage = CopyHandle(nullptr);
}

void CPagerNotifier::Dispose() {
    XForgetHandle(&itsMessage);
    CUserNotifier::Dispose();
}

SInt16 CPagerNotifier::Notify(const unsigned char*, CUserMessage* message) {
    XDisposeHandle(FillTemplate(itsMessage, message));
    return -1;
}

SInt16 CPagerNotifier::CustomNotify(const unsigned char*, const void*, SInt32) { return -1; }

void CPagerNotifier::GetID(unsigned char* out) const { UString::CopyPString(itsID, out); }
void CPagerNotifier::SetID(const unsigned char* id) { UString::CopyPString(id, itsID, itsMaxIDLength); }

void CPagerNotifier::CopyNotifier(const CPagerNotifier* other) {
    XAssertText(other, "notifier");
    // The id is cut to this object's limit, not the source's: 100 bytes copied into a 63-byte
    // method keep the first 63.
    SetID(other->itsID);
    // SetMessage takes ownership, so it needs a duplicate; with a shared handle both objects would
    // dispose it.
    SetMessage(CopyHandle(other->itsMessage));
}

Boolean CPagerNotifier::LoadXML(RXMLAttrList* attrs) {
    unsigned char name[32];
    UString::CopyCStringToP(itsIDAttribute, name, 31);
    // A missing attribute leaves the current id in place.
    if (const unsigned char* id = attrs->GetAttrValue(name)) SetID(id);
    return TRUE;
}

void CPagerNotifier::SaveXML(CStream* stream) {
    stream->Printf("<%s %s='", itsElement, itsIDAttribute);
    WriteAttrText(stream, itsID);
    stream->Printf("'><message>");
    WriteElementText(stream, itsMessage);
    stream->Printf("</message></%s>", itsElement);
}

// ---------------------------------------------------------------------------
// SNPP

SInt16 CNetworkPagerNotifier::Notify(const unsigned char*, CUserMessage* message) {
    Handle text = FillTemplate(GetMessage(), message);
    Str255 id;
    GetPagerID(id);
    SInt16 result = -1;
    if (gSNPPServer != nullptr) result = gSNPPServer->SendPage(id, *text, XGetHandleSize(text));
    XDisposeHandle(text);
    return result;
}

Boolean CNetworkPagerNotifier::HasPageServer() const {
    Str255 id;
    GetPagerID(id);
    // The loop stops before the last byte, so an "@" at the end does not count: "joe@" checks
    // bytes 1 to 3 and fails, "joe@h" finds it at byte 4.
    for (SInt32 i = 1; i < id[0]; ++i)
        if (id[i] == '@') return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Modem

SInt16 CModemPagerNotifier::Notify(const unsigned char*, CUserMessage* message) {
    Handle text = FillTemplate(GetMessage(), message);
    Str255 id;
    GetPagerID(id);
    SInt16 result = -1;
    if (gModemPageServer != nullptr)
        result = gModemPageServer->SendPage(id, *text, XGetHandleSize(text), message == nullptr);
    XDisposeHandle(text);
    return result;
}

Boolean CModemPagerNotifier::GetServiceName(unsigned char* name) const {
    // Emptied first, so the caller gets a valid empty string even when no server is installed.
    name[0] = 0;
    Str255 id;
    GetPagerID(id);
    return gModemPageServer != nullptr && gModemPageServer->LookupServiceName(id, name);
}

Boolean CModemPagerNotifier::IsConfigured(unsigned char* message) const {
    message[0] = 0;
    Str255 id;
    GetPagerID(id);
    return gModemPageServer != nullptr && gModemPageServer->ValidatePagerID(id, message);
}

SInt32 CModemPagerNotifier::GetPagerUserCount() {
    return gModemPageServer ? gModemPageServer->GetPageUserCount() : 0;
}

Handle CModemPagerNotifier::GetPagerUserNames() {
    std::string names;
    // The last id gets its CR too: "ann" and "bob" give "ann" CR "bob" CR, 8 bytes.
    if (gModemPageServer)
        for (const unsigned char* id : gModemPageServer->GetPageUserIDs())
            names += UString::PToStd(id) + "\r";
    return XNewHandle(names.data(), SInt32(names.size()));
}
