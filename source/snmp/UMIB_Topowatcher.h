// The system's own MIB group (1.3.6.1.4.1.7319.2.1), under which its own
// notification trap is sent.
//
// The trap is an SNMPv1 Trap-PDU from this machine's address, enterprise
// the group, generic 6 (enterpriseSpecific), specific 1, with four OCTET
// STRING bindings group.1.0 time stamp, .2.0 message, .3.0 device name and
// .4.0 condition. EncodeNotifyTrap builds it in the shared packet through
// the writer: the caller sets the community before and sends the bytes
// after. GetTrapMesg reads one back (another installation's trap) into the
// event text; it is UMIB_Traps that decides a trap is one of these.
//
// A static class; Initialize is called by UMIB::Initialize. Main thread
// only, like the packet.
#pragma once

#include "RSNMPObjectID.h"
#include "XTypes.h"

class UMIB_Topowatcher {
public:
    enum : UInt32 { kTrapSpecific = 1 };

    UMIB_Topowatcher() = delete;
    static void Initialize() { topowatcherGroup.SetValue("1.3.6.1.4.1.7319.2.1"); }
    static const RSNMPObjectID& GetTopowatcherGroupOID() { return topowatcherGroup; }
    static UInt32 GetTimestampSUBID() { return 1; }
    static UInt32 GetMessageSUBID() { return 2; }
    static UInt32 GetDeviceNameSUBID() { return 3; }
    static UInt32 GetConditionSUBID() { return 4; }

    // The four texts are length-prefixed strings, read only while encoding.
    // length: the buffer's size on entry, the message's length on return.
    // 0, or the writer's error code (RBERBuf.h).
    static SInt32 EncodeNotifyTrap(unsigned char* buffer, SInt32* length, const unsigned char* message,
                                   const unsigned char* deviceName, const unsigned char* timestamp,
                                   const unsigned char* condition);
    // "[Topowatcher] <time> <message>: <device>:: <condition>" from the
    // values of bindings 1 to 4 (empty where one is missing).
    static void GetTrapMesg(unsigned char* pstr);

private:
    static inline RSNMPObjectID topowatcherGroup;
};
