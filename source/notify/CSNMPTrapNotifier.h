// The SNMP trap delivery method of a recipient ("snmptrap", 5): the
// target as typed (an IPv4 address or a host name) and the trap's
// community, "brackenfold" for a new notifier. The community is a secret:
// it is stored, but never logged nor put in debug output or event lines,
// and a copy of the notifier does not take it.
//
// A delivery sends the program's own notification trap (SNMPv1,
// enterprise 1.3.6.1.4.1.7319.2.1, specific 1, four strings: time stamp,
// event, device, condition; a test notification sends "<Timestamp>",
// "<Event>", "<Device Name>", "<Condition>") to UDP port 162 of the
// target from the program's shared UDP socket. A literal address is sent
// to at once. A host name is looked up on a worker thread (the main loop
// never waits on the name service): the trap waits with its notifier and
// goes out when the answer comes (PollLookups, every turn); a name that
// does not resolve drops the waiting traps with a debug line and one
// "ERR!" event line holding the resolver's error. The resolved target is
// kept until the address text changes.
//
// XML: "<snmptrap address='...' community='...'/>".
#pragma once

#include <string>
#include <vector>

#include "CUserNotifier.h"

class XGetAddrInfoIP;

class CSNMPTrapNotifier : public CUserNotifier {
public:
    enum : UInt16 { kTrapPort = 162 };
    // Traps that may wait for one lookup; more are dropped (with the
    // lookup's failure line should it fail).
    static constexpr size_t kMaxWaitingTraps = 64;

    void ISNMPTrapNotifier();
    void Dispose() override;
    SInt16 Notify(const unsigned char* userName, CUserMessage* message) override;
    void SaveXML(CStream* stream) override;
    Boolean LoadXML(RXMLAttrList* attrs);
    // The address only.
    void CopyNotifier(const CSNMPTrapNotifier* other);

    void GetAddressStr(unsigned char* out) const;
    // Makes the target invalid (a running lookup is abandoned).
    void SetAddressStr(const unsigned char* address);
    void GetCommunity(unsigned char* out) const;
    void SetCommunity(const unsigned char* community);

    // 0 when sent or waiting for its target's lookup; -1 without an
    // address; the encoder's error.
    SInt16 SendTrap(const unsigned char* event, const unsigned char* device, const unsigned char* timestamp,
                    const unsigned char* condition);
    // The resolved target (0: none yet); true while a lookup runs.
    UInt32 GetTarget() const { return itsTarget; }
    Boolean IsLookingUp() const { return itsLookup != nullptr; }

    // Finishes the lookups that are done; called once per turn.
    static void PollLookups();
    static Boolean HasLookups();

protected:
    ~CSNMPTrapNotifier() override = default;

private:
    struct Trap {
        std::string event, device, timestamp, condition;
    };
    SInt16 SendTo(UInt32 target, const Trap& trap);
    void FinishLookup();
    void AbandonLookup();

    Str255 itsAddress = {0};
    Str255 itsCommunity = {0};
    UInt32 itsTarget = 0;
    XGetAddrInfoIP* itsLookup = nullptr;
    std::vector<Trap> itsWaiting;
};
