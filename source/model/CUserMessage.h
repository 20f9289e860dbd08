// One notification event of a device: which event (exactly one bit of the
// table below), which device, when, and how often it has been sent.
//
//     1 "Down"   2 "Up"   4 "Alarm"   8 "Warning"   16 "OK"   32 "ACK"
//     64 "Link Down"   128 "Link Up"   256 "TRAP"
//
// The extra code is, for an OK event, the threshold level the device left
// (1 warning, 2 alarm); for an acknowledgement the device's code; else 0.
//
// A message points at its live device until it is frozen (FreezeDry): then
// it keeps its own copy of every device text a template may ask for and
// forgets the device, so a queued copy outlives a deleted device or a
// closed map. Clone makes such a frozen copy; Refreeze takes the texts of a
// live device again (or copies texts just taken from it, so a device with
// several due entries is read once). Whoever creates a message disposes it.
//
// Templates are filled (ConstructMessage) with ${Name}-style variables,
// names in any case; the values go out raw: each delivery channel makes
// them safe for its own wire. TIME is always month first ("MM/DD
// HH:MM:SS"), whatever the locale.
//
// Frozen record (a value inside the message, never stored or sent): nine
// length-prefixed strings back to back (name, address, probe type,
// condition, map name, SNMP contact, SNMP location, acknowledgement
// message, status) followed by the comment's bytes, the up-time and the
// time of the last outage. It lives in the message itself rather than in
// a handle: a map with thousands of pending entries would otherwise pay
// the handle bookkeeping at every refreeze and every disposal.
#pragma once

#include <string>

#include "CObject.h"
#include "XDateTime.h"

class CRouter;
class CStream;

class CUserMessage : public CObject {
public:
    enum Event : UInt16 {
        kEventDown = 1,
        kEventUp = 2,
        kEventAlarm = 4,
        kEventWarning = 8,
        kEventOK = 16,
        kEventAck = 32,
        kEventLinkDown = 64,
        kEventLinkUp = 128,
        kEventTrap = 256
    };
    enum FrozenItem : SInt32 {
        kFrozenName = 1,
        kFrozenAddress,
        kFrozenProbe,
        kFrozenCondition,
        kFrozenDocument,
        kFrozenSysContact,
        kFrozenSysLocation,
        kFrozenAckMessage,
        kFrozenStatus,
        kFrozenStringCount = kFrozenStatus
    };
    enum : SInt32 { kVariableCount = 20 };

    // device must exist (assertion "router"); the time is now.
    void IUserMessage(UInt16 event, CRouter* device, SInt16 extra);

    // A frozen copy with the same event, extra code and time (the message
    // copied must still have its device).
    CUserMessage* Clone() const;
    // A frozen message takes device's current texts and is frozen again; a
    // message that still has its device is left alone.
    void Refreeze(CRouter* device);
    // Frozen with the texts of source, a frozen message of the same kind
    // (a TRAP or not) that has just been refrozen from the same device:
    // several due entries of one device read the device once. A message
    // that still has its device is left alone.
    void Refreeze(const CUserMessage& source);
    // Copies the device's texts and forgets the device.
    void FreezeDry();

    CRouter* GetDevice() const { return itsDevice; }
    UInt16 GetEvent() const { return itsEvent; }
    SInt16 GetExtra() const { return itsExtra; }
    XDateTime GetTime() const { return itsTime; }
    Boolean IsTrapEvent() const { return (itsEvent & kEventTrap) != 0; }
    Boolean IsFrozen() const { return itsDevice == nullptr; }
    UInt16 GetSendCountValue() const { return itsSendCount; }
    UInt16 GetMaxSendCountValue() const { return itsMaxSendCount; }

    // The texts (at most 255 bytes) of the live device or the frozen copy.
    void GetDeviceName(unsigned char* out) const;
    void GetDeviceAddress(unsigned char* out) const;
    void GetProbeType(unsigned char* out) const;
    void GetCondition(unsigned char* out) const;
    void GetDocumentName(unsigned char* out) const;
    void GetSysContact(unsigned char* out) const;
    void GetSysLocation(unsigned char* out) const;
    void GetAckMessage(unsigned char* out) const;
    void GetDeviceStatus(unsigned char* out) const;
    UInt32 GetSysUpTime() const;
    XDateTime GetLastDown() const;
    // The whole comment, appended to the stream (nothing when none).
    void WriteUserComment(CStream* stream) const;

    void GetEventMessage(unsigned char* out) const;
    static void GetEventName(UInt16 event, unsigned char* out);
    void GetTimestamp(unsigned char* out) const;
    // Devices down, in alarm and in warning over every open map.
    static void GetDownCount(unsigned char* out);
    static void GetAlarmCount(unsigned char* out);
    static void GetWarningCount(unsigned char* out);
    void GetSendCount(unsigned char* out) const;
    // "UNLIMITED" when the maximum is 0.
    void GetMaxSendCount(unsigned char* out) const;
    // sent earlier sendings, remaining repeats still to come (0xFFFF
    // without end).
    void SetSentCount(UInt32 sent, UInt16 remaining);

    // The event bit of the level an OK event left: 8 for 1, 4 for 2, else 0.
    UInt16 GetPrevThreshEvent() const;
    // The event an acknowledgement resolves: 1 for a down device, else 8
    // or 4 by the threshold level, else 0.
    UInt16 GetAckEventCode() const;
    static Boolean MatchEvent(UInt16 event, UInt16 filter, UInt16 ackCode);

    // Fill a template (lines end in CR) into stream; the test form fills
    // placeholder texts and needs no message.
    void ConstructMessage(Handle form, CStream* stream);
    static void ConstructTestMessage(Handle form, CStream* stream);
    // "EVENT,NAME,...,MAXSENDCOUNT," for the settings editors.
    static void GetMessageFormatVariables(unsigned char* out);

protected:
    ~CUserMessage() override = default;

private:
    // The item's text, from the live device or the frozen record.
    void GetText(SInt32 item, unsigned char* out) const;
    static void GetDeviceText(CRouter* device, Boolean trap, SInt32 item, unsigned char* out);

    struct FrozenRecord {
        std::string texts;     // the nine strings, then the comment
        UInt16 commentAt = 0;  // where the comment starts in texts
        UInt32 upTime = 0;
        UInt32 lastDown = 0;
    };

    XDateTime itsTime;
    UInt16 itsEvent = 0;
    SInt16 itsExtra = 0;
    CRouter* itsDevice = nullptr;
    FrozenRecord itsFrozen;
    UInt16 itsSendCount = 0;
    UInt16 itsMaxSendCount = 0;
};
