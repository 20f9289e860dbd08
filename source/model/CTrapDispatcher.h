// The one trap dispatcher: SNMPv1 traps received on UDP port 162 and, when
// switched on, on a second port go from here to the open maps.
//
// It holds the shared trap socket (port 162) open while listening there is
// on, and the listener of the second port (socket identifier 7) while that
// switch is on; every map (CInternet) is its dependent. Each trap is
// decoded into the shared SNMP packet and offered by its agent address,
// first to the devices whose main address it is, then, when nobody took
// it, to every device that has it among its addresses. The agent address
// is the one inside the trap, which any sender can write: when it differs
// from the datagram's real source, both go to the debug output.
//
// A trap that does not decode, or that no map takes, becomes an event line
// of kind "trap"; a well-formed message that is not an SNMPv1 trap (an
// SNMPv2 trap included) is dropped without a word. A port that cannot be
// opened is reported by its envelope; the switches stay as set.
//
// The switches come from the preferences at start (1602, stored inverted:
// true means port 162 is NOT used; 1603 and 1604 for the second port); the
// settings code changes them through the static Set... operations, which
// store them back. Made by the first map or the first settings change and
// kept while the program runs; Destroy ends it at shut-down.
#pragma once

#include "CCollaborator.h"

class CInternet;
class CSocket;

class CTrapDispatcher : public CCollaborator {
public:
    static void DependsOnTrapInfo(CInternet* map);
    // Asserts "cDispatcher == NULL".
    static void Initialize();
    static void Destroy();
    static CTrapDispatcher* GetDispatcher() { return cDispatcher; }

    // Asserts "gPrefs".
    void ITrapDispatcher();
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    virtual Boolean GetDefaultTrapListen();
    virtual void SetDefaultTrapListen(Boolean on);
    // The switch of the second port, with the port in *port (161 when none
    // was ever set).
    virtual Boolean GetOtherTrapListen(UInt16* port);
    virtual void SetOtherTrapListen(Boolean on, UInt16 port);

    // For the settings code: these reach the one instance (the setters make
    // it when needed and store the preferences).
    static Boolean GetDefaultListenForTraps();
    static void SetDefaultListenForTraps(Boolean on);
    // False, and *port untouched, when there is no instance.
    static Boolean GetOtherListenForTraps(UInt16* port);
    static void SetOtherListenForTraps(Boolean on, UInt16 port);
    // A listener on that port exists and holds a real socket: whether the
    // second port could be opened.
    static Boolean IsSetOtherTrapListen(UInt16 port);

protected:
    ~CTrapDispatcher() override = default;

private:
    void HandlePacket(CSocket* sock);

    Boolean itsListen162 = FALSE;
    Boolean itsListenOther = FALSE;
    UInt16 itsOtherPort = 0;

    static CTrapDispatcher* cDispatcher;
};
