/*
 * Turns a user message into one mail for gMailServer, using an address and two template handles
 * that each notifier owns. Notify fills both templates and passes the results to CustomNotify, the
 * step that calls the mail server. IsConfigured holds checks a caller can make beforehand; Notify
 * does not run them itself. LoadXML restores the address alone, while SaveXML writes address,
 * subject and message.
 */
#include "CSMTPMailNotifier.h"

#include <algorithm>

#include "CMailServer.h"
#include "CStream.h"
#include "SKHandleLock.h"
#include "RXMLParser.h"
#include "UMailText.h"
#include "UString.h"
#include "XMemory.h"

void CSMTPMailNotifier::ISMTPMailNotifier() {
    itsSubject = CopyHandle(nullptr);
    itsMessage = CopyHandle(nullptr);
}

void CSMTPMailNotifier::Dispose() {
    XForgetHandle(&itsSubject);
    XForgetHandle(&itsMessage);
    CUserNotifier::Dispose();
}

SInt16 CSMTPMailNotifier::Notify(const unsigned char* userName, CUserMessage* message) {
    Handle subjectText = FillTemplate(itsSubject, message);
    Str255 subject;
    // A Str255 has room for 255 characters after its length byte, so a filled subject of 300 bytes
    // loses its last 45.
    UString::CopyFromVoidPtr(*subjectText, std::min<SInt32>(XGetHandleSize(subjectText), 255), subject);
    XDisposeHandle(subjectText);
    Handle body = FillTemplate(itsMessage, message);
    SInt16 result;
    {
        // CustomNotify gets a bare pointer into the body, so the handle stays locked during the
        // call. The inner block ends the lock before the handle is disposed of.
        SKHandleLock lock(body);
        result = CustomNotify(userName, subject, *body, XGetHandleSize(body));
    }
    XDisposeHandle(body);
    return result;
}

SInt16 CSMTPMailNotifier::CustomNotify(const unsigned char*, const unsigned char* subject, const void* text,
                                       SInt32 length) {
    if (gMailServer == nullptr) return -1;
    return SInt16(gMailServer->SendMail(itsAddress, subject, static_cast<const char*>(text), length));
}

Boolean CSMTPMailNotifier::IsConfigured(SInt16* messageID) const {
    // The first check that fails decides *messageID; when the result is TRUE it is left untouched.
    if (!IsValidEmailAddress(itsAddress)) {
        *messageID = kMessageNoAddress;
        return FALSE;
    }
    if (gMailServer == nullptr || !gMailServer->IsMailServerConfigured()) {
        *messageID = kMessageNoServer;
        return FALSE;
    }
    if (!gMailServer->IsSenderConfigured()) {
        *messageID = kMessageNoSender;
        return FALSE;
    }
    return TRUE;
}

void CSMTPMailNotifier::GetEmailAddress(unsigned char* out) const { UString::CopyPString(itsAddress, out); }
Boolean CSMTPMailNotifier::SetEmailAddress(const unsigned char* address) {
    if (!UMailText::IsStorableAddress(address)) return FALSE;
    UString::CopyPString(address, itsAddress, 255);
    return TRUE;
}

Boolean CSMTPMailNotifier::IsValidEmailAddress(const unsigned char* address) {
    // One byte other than blank, tab, CR or LF is enough: "a" passes, an empty or all-blank string
    // does not. The form of the address is not examined.
    for (SInt32 i = 1; i <= address[0]; ++i)
        if (address[i] != ' ' && address[i] != '\t' && address[i] != '\r' && address[i] != '\n') return TRUE;
    return FALSE;
}

void CSMTPMailNotifier::CopyNotifier(const CSMTPMailNotifier* other) {
    XAssertText(other, "notifier");
    SetEmailAddress(other->itsAddress);
    // Both templates are duplicated because each notifier disposes of its own handles.
    SetEmailSubject(CopyHandle(other->itsSubject));
    SetEmailMessage(CopyHandle(other->itsMessage));
}

Boolean CSMTPMailNotifier::LoadXML(RXMLAttrList* attrs) {
    const unsigned char* address = attrs->GetAttrValue("address"_p);
    // A refusal is only logged: loading goes on with the old address and still returns TRUE, as it
    // does when the attribute is absent.
    if (address != nullptr && !SetEmailAddress(address))
        gDebug->Printf("CSMTPMailNotifier::LoadXML: address refused: %s\r", UMailText::kNotStorableText);
    return TRUE;
}

void CSMTPMailNotifier::SaveXML(CStream* stream) {
    stream->Printf("<smtpmail address='");
    WriteAttrText(stream, itsAddress);
    stream->Printf("'><message subject='");
    Str255 subject;
    UString::CopyFromVoidPtr(*itsSubject, std::min<SInt32>(XGetHandleSize(itsSubject), 255), subject);
    WriteAttrText(stream, subject);
    stream->Printf("'>");
    WriteElementText(stream, itsMessage);
    stream->Printf("</message></smtpmail>");
}
