#include "CPagerNotifier.h"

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
    SetID(other->itsID);
    SetMessage(CopyHandle(other->itsMessage));
}

Boolean CPagerNotifier::LoadXML(RXMLAttrList* attrs) {
    unsigned char name[32];
    UString::CopyCStringToP(itsIDAttribute, name, 31);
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
