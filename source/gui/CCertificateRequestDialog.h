// The certificate request dialog (template 538): the server's
// distinguished name for a certificate signing request, made with the
// stored private key or a new one, kept as the pending request
// "Pending.csr" of the settings' "Certificates" folder (CCSRUtils) and
// offered for saving anywhere, to send to a certificate authority.
//
// The six fields start with example texts in angle brackets, or with the
// pending request's subject when one can be read. Without a stored key
// "Make new private key" is checked and disabled. OK checks, after the
// fields' own constraints (each required; at most 255 characters, the
// country 2), in this order, and the first failure is shown as a note
// alert with ^0 the message of string list 7129 and ^1 the field's text,
// the field selected and the dialog kept: an example text ("<e.g." in any
// letter case, message 1), a character outside 32 to 125 (so "~" too,
// message 2), a country that is not two characters (3), a common name
// with white space or punctuation but "-", "." and "_" (4).
//
// On OK the request is made and stored and the save dialog proposes the
// common name without its trailing dots, followed by ".csr". A key or a
// request that cannot be made stores nothing, and the dialog still ends
// as confirmed; a copy that cannot be written is shown with the error
// alert of its code and logged (the pending request stays). Every copy
// of the private key held in memory is zeroed before it is released.
// Assertions: "certReq", "privateKey".
#pragma once

#include "CGenericDLOGDirector.h"

class CCertificateRequestDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 538, kMessagesList = 7129 };
    enum : SInt16 {
        kCommonNameItem = 1,
        kOrganizationItem = 4,
        kUnitItem = 6,
        kCountryItem = 8,
        kStateItem = 10,
        kCityItem = 12,
        kOKItem = 13,
        kCancelItem = 14,
        kNewKeyItem = 21
    };
    // The messages of list 7129.
    enum : SInt16 { kExampleText = 1, kIllegalCharacter = 2, kNotTwoLetters = 3, kNotADomainName = 4 };

    // Runs the dialog; TRUE when it ended with OK.
    static Boolean ChooseCertificateRequest();
    // Makes CCSRUtils show the watch cursor and the status text while it
    // makes a new key (the GUI's form of it).
    static void InstallKeyWait();
    // The status text shown while a key is made.
    static void GetKeyWaitText(unsigned char* text);

    virtual Boolean TalkToUser();
    Boolean Validate() override;

    // The six fields from the request's subject; a request whose subject
    // cannot be read leaves them as they are.
    void InitTextFields(Handle certReq);
    // A request for the key with the six fields, or NULL.
    Handle GenerateCSR(Handle privateKey);
    void SaveCertificateRequest(Handle certReq);
    Boolean CheckLegalChars(SInt16 item);
    Boolean CheckLength(SInt16 item, SInt32 length);
    Boolean CheckDomainName(SInt16 item);
    void ReportError(SInt16 list, SInt16 index, SInt16 item);

protected:
    ~CCertificateRequestDialog() override = default;
};
