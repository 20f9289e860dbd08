// The e-mail delivery method of a recipient ("smtpmail", 1): the address
// (several may be separated by commas) and the subject and message
// templates (lines end in CR), by default TEXT 8996 and 8998.
//
// An address holding a byte outside printable ASCII is never stored: the
// setter refuses it and the loaders leave the address as it was.
//
// XML: "<smtpmail address='...'><message subject='...'>" the message
// template as element text "</message></smtpmail>"; the subject is at
// most 255 bytes of its template. A delivery fills the templates (the
// subject is the first 255 bytes of its result) and hands the message to
// gMailServer: 0 when it was queued, else SendMail's answer (-1 when the
// service is missing or not set up).
#pragma once

#include "CUserNotifier.h"

class CSMTPMailNotifier : public CUserNotifier {
public:
    // Empty address, empty templates (the recipient sets the defaults).
    void ISMTPMailNotifier();
    void Dispose() override;

    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    SInt16 CustomNotify(const unsigned char* userName, const unsigned char* subject, const void* text, SInt32 length);
    void SaveXML(CStream* stream) override;
    Boolean LoadXML(RXMLAttrList* attrs);
    void CopyNotifier(const CSMTPMailNotifier* other);

    void GetEmailAddress(unsigned char* out) const;
    // False, with the address unchanged, for one that is not printable
    // ASCII (UMailText::IsStorableAddress).
    Boolean SetEmailAddress(const unsigned char* address);
    Handle GetEmailMessage() const { return itsMessage; }
    void SetEmailMessage(Handle h) { TakeHandle(&itsMessage, h); }
    void SetDefaultEmailMessage() { SetEmailMessage(NewDefaultText(kDefaultMailMessage)); }
    Handle GetEmailSubject() const { return itsSubject; }
    void SetEmailSubject(Handle h) { TakeHandle(&itsSubject, h); }
    void SetDefaultEmailSubject() { SetEmailSubject(NewDefaultText(kDefaultSubject)); }
    static Boolean IsValidEmailAddress(const unsigned char* address);
    // String lists that tell the user why mail cannot go out.
    enum : SInt16 { kMessageNoAddress = 1011, kMessageNoServer = 1012, kMessageNoSender = 1014 };
    // True when mail can go out; else false and *messageID says why.
    Boolean IsConfigured(SInt16* messageID) const;

protected:
    ~CSMTPMailNotifier() override = default;

private:
    Str255 itsAddress = {0};
    Handle itsSubject = nullptr;
    Handle itsMessage = nullptr;
};
