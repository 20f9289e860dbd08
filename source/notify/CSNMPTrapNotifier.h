// The SNMP trap delivery method of a recipient ("snmptrap", 5): the
// target as typed (address or host name) and the trap's community,
// "brackenfold" for a new notifier. The community is a secret: it is
// stored, but never logged nor put in debug output or event lines, and a
// copy of the notifier does not take it.
//
// XML: "<snmptrap address='...' community='...'/>". The trap channel is
// not built yet: every delivery answers -1.
#pragma once

#include "CUserNotifier.h"

class CSNMPTrapNotifier : public CUserNotifier {
public:
    void ISNMPTrapNotifier();
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    void SaveXML(CStream* stream) override;
    Boolean LoadXML(RXMLAttrList* attrs);
    // The address only.
    void CopyNotifier(const CSNMPTrapNotifier* other);

    void GetAddressStr(unsigned char* out) const;
    void SetAddressStr(const unsigned char* address);
    void GetCommunity(unsigned char* out) const;
    void SetCommunity(const unsigned char* community);

protected:
    ~CSNMPTrapNotifier() override = default;

private:
    Str255 itsAddress = {0};
    Str255 itsCommunity = {0};
};
