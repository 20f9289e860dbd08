// The e-mail delivery method of a recipient ("smtpmail", 1): the address
// (several may be separated by commas) and the subject and message
// templates (lines end in CR), by default TEXT 8996 and 8998.
//
// XML: "<smtpmail address='...'><message subject='...'>" the message
// template as element text "</message></smtpmail>"; the subject is at
// most 255 bytes of its template. The mail channel is not built yet:
// every delivery fills the templates and answers -1.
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
    void SetEmailAddress(const unsigned char* address);
    Handle GetEmailMessage() const { return itsMessage; }
    void SetEmailMessage(Handle h) { TakeHandle(&itsMessage, h); }
    void SetDefaultEmailMessage() { SetEmailMessage(NewDefaultText(kDefaultMailMessage)); }
    Handle GetEmailSubject() const { return itsSubject; }
    void SetEmailSubject(Handle h) { TakeHandle(&itsSubject, h); }
    void SetDefaultEmailSubject() { SetEmailSubject(NewDefaultText(kDefaultSubject)); }
    static Boolean IsValidEmailAddress(const unsigned char* address);

protected:
    ~CSMTPMailNotifier() override = default;

private:
    Str255 itsAddress = {0};
    Handle itsSubject = nullptr;
    Handle itsMessage = nullptr;
};
