// The one trap dispatcher: SNMPv1 traps received on UDP port 162 and, when
// switched on, on a second port go from here to the open maps.
//
// It holds the shared trap socket (port 162) open while listening there is
// on, and the listener of the second port (socket identifier 7) while that
// switch is on; every map (CInternet) is its dependent. Each trap is
// decoded into the shared SNMP packet, and each map looks its agent
// address and its datagram source up once in its index of the devices'
// addresses (CInternet::FindTrapTakers). It is offered to the devices
// whose main address the agent address is, then, when nobody took it, to
// every device that has it among its interfaces' addresses. The agent
// address is the one inside the trap, which any sender can write: when it
// differs from the datagram's real source, the trap's text ends with that
// source ("(via 127.0.0.1)"), in the device's TRAP line as in the "(not on
// map)" line.
//
// A trap that no map takes becomes an event line of kind "trap" with the
// agent address and the trap's text. Trap communities are not checked:
// any host can send a trap naming any agent, so the lines traps may write
// are limited (RTrapRateLimit) before anything of the trap is formatted:
// per source, by the datagram's real source, and for all sources
// together. A trap whose datagram source is a device's address (its own
// or an interface's) on an open map is limited by budgets of the devices'
// own, which traps from elsewhere cannot spend, whatever agent they name.
// A trap over either limit writes no line and formats nothing: the
// devices at its agent address only have their poll hurried as by any
// trap (CRouter::ReceiveMutedTrap), and keep the text, the notification
// and the change of the last trap that had its line. Once the minute is
// over, each source over its own limit gets one line of kind "trap", "N
// traps from A suppressed (more than L a second)", and the traps over the
// limit of all sources one line, "N traps from M sources suppressed (more
// than C a second from all sources)" ("more than 4096 sources" when more
// came than are counted), which ends ", D of them from devices on a map"
// when the devices' budget turned D of them away.
//
// What is not logged is counted: a well-formed message that is not an
// SNMPv1 trap (an SNMPv2 trap included), a datagram that does not decode,
// the datagrams the kernel dropped on a trap socket whose buffer was full,
// and the traps over either limit. The counts of a minute are summed in
// one Debug line when the minute is over, never a line per datagram, so a
// flood cannot fill the logs; nothing is kept per trap. A port that
// cannot be opened is reported by its envelope; the switches stay as set.
//
// The switches come from the preferences at start (1602, stored inverted:
// true means port 162 is NOT used; 1603 and 1604 for the second port;
// 1605 the lines a source may write a second, 0 meaning 100; 1606 the
// lines all sources together may write a second, 0 meaning 1000); the
// settings code changes them through the static Set... operations, which
// store them back. Made by the first map or the first settings change and
// kept while the program runs; Destroy ends it at shut-down.
#pragma once

#include "CCollaborator.h"
#include "RTrapRateLimit.h"

class CInternet;
class CSocket;
class XWaitSet;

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

    // Datagrams of the trap ports since the start, by what became of them.
    struct IntakeCounts {
        UInt32 traps = 0;        // SNMPv1 traps, each given to a map or logged
        UInt32 notV1 = 0;        // well-formed, another PDU (SNMPv2 traps)
        UInt32 undecodable = 0;  // not an SNMP message
        UInt32 kernelDrops = 0;  // lost in a full socket buffer
        UInt32 overLimit = 0;    // traps (counted above too) over their source's limit
        UInt32 overAllLimit = 0; // traps (counted above too) over the limit of all sources
    };
    // All zero when there is no instance.
    static IntakeCounts GetIntakeTotals();
    // Writes the summary line of a minute that is over. Every turn.
    static void Poll();
    // The tick at which a pending summary is due.
    static void AddWaits(XWaitSet& wait);
    enum : UInt32 { kSummaryTicks = 60 * 60 };

protected:
    ~CTrapDispatcher() override = default;

private:
    void HandlePacket(CSocket* sock);
    // Counts into this minute's summary, which starts with its first count.
    void Count(UInt32 IntakeCounts::*which, UInt32 n);
    void WriteSummaryIfDue(Boolean now);

    Boolean itsListen162 = FALSE;
    Boolean itsListenOther = FALSE;
    UInt16 itsOtherPort = 0;
    RTrapRateLimit itsLineLimit;
    IntakeCounts itsTotals;
    IntakeCounts itsMinute;
    // The tick after which the pending summary is written; 0 when nothing
    // is counted.
    UInt32 itsSummaryDue = 0;

    static CTrapDispatcher* cDispatcher;
};
