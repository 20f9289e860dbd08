#include "CSNMPTrapNotifier.h"

#include "CStream.h"
#include "RXMLParser.h"
#include "UString.h"

void CSNMPTrapNotifier::ISNMPTrapNotifier() { SetCommunity("brackenfold"_p); }

SInt16 CSNMPTrapNotifier::Notify(const unsigned char*, CUserMessage*) { return -1; }

void CSNMPTrapNotifier::GetAddressStr(unsigned char* out) const { UString::CopyPString(itsAddress, out); }
void CSNMPTrapNotifier::SetAddressStr(const unsigned char* address) { UString::CopyPString(address, itsAddress, 255); }
void CSNMPTrapNotifier::GetCommunity(unsigned char* out) const { UString::CopyPString(itsCommunity, out); }
void CSNMPTrapNotifier::SetCommunity(const unsigned char* community) {
    UString::CopyPString(community, itsCommunity, 255);
}

void CSNMPTrapNotifier::CopyNotifier(const CSNMPTrapNotifier* other) {
    XAssertText(other, "notifier");
    SetAddressStr(other->itsAddress);
}

Boolean CSNMPTrapNotifier::LoadXML(RXMLAttrList* attrs) {
    if (const unsigned char* address = attrs->GetAttrValue("address"_p)) SetAddressStr(address);
    if (const unsigned char* community = attrs->GetAttrValue("community"_p)) SetCommunity(community);
    return TRUE;
}

void CSNMPTrapNotifier::SaveXML(CStream* stream) {
    stream->Printf("<snmptrap address='");
    WriteAttrText(stream, itsAddress);
    stream->Printf("' community='");
    WriteAttrText(stream, itsCommunity);
    stream->Printf("'/>");
}
