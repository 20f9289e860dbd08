// The SNMP device's poll script: a small built-in program (cSNMPScript, 96
// words) that orders the SNMP queries of a device and the decisions between
// them, and the interpreter every SNMP device holds as a plain value.
//
// The life it gives a device: from position 0 (at creation, and when a
// loop word is passed 12 hours after the last reset) a full reading of the
// system group, addresses, interfaces and the tables of the device's kind;
// then one burst per poll interval in the steady-state loop of its kind
// (counters, per-kind values, the custom probe's variables). The device
// asks GetQueryType what to send and parse and calls NextQueryType when a
// query is finished. A query that walks a table stays current while its
// parse step says so: the row advances by index (UpdateCurrentRowIndex) or
// by a byte string such as an Ethernet address (UpdateCurrentRowBytes).
//
// Words (upper 16 bits): 0x0002 if condition n, the next word is the
// then-word (an else marker 0x00F2 may follow it, with the else-word);
// 0x0003 action n; 0x0004 label n; 0x1A00 goto label n; 0x1B00 loop back
// to label n, ending the burst; 0x1F00 return to where a sub-query began;
// anything else a query code (RSNMPQueryType).
//
// Table walks are guarded against agents: the next row must lie strictly
// beyond the last (a repeat or a step back ends the walk with one
// " SNMP traversal appears to loop" debug line, a wrap to 0 silently), and
// a walk takes at most 5001 further rows (50001 for the route table). This
// holds for walks by bytes too. A missing label writes a debug line and
// never stops the script; a loop word whose label is missing ends the
// burst as a loop word does. Positions and query codes are the program's
// own: a broken one is an assertion. Main thread only.
#pragma once

#include "XTypes.h"

class CSNMPRouter;

enum RSNMPQueryType : SInt32 {
    QUERY_SysInfo1 = 0,
    QUERY_SysInfo2 = 1,
    QUERY_IPAddr = 2,
    QUERY_IfInfo = 3,
    QUERY_IfInfoV2c = 4,
    QUERY_IfCounts = 5,
    QUERY_IfCountsV2c = 6,
    QUERY_RouteInfo = 7,
    QUERY_ATPort = 8,
    QUERY_ATPort_Bay = 9,
    QUERY_bridgeInfo = 10,
    QUERY_bridgePortInfo = 11,
    QUERY_FdbTableEntry = 12,
    QUERY_ipNetToMediaEntry = 13,
    QUERY_rptrInfo = 14,
    QUERY_rptrInfoAsante = 15,
    QUERY_upsPowerNetInfo = 16,
    QUERY_airportSetRequest = 17,
    QUERY_airportGetStats = 18,
    QUERY_airportSetTestTimeout = 19,
    QUERY_airportStationTable = 20,
    QUERY_ciscoWirelessStats = 21,
    QUERY_ciscoWirelessStationTable = 22,
    QUERY_ciscoWirelessStationInfo = 23,
    QUERY_customDevice = 24,
    QUERY_ppingOnly = 25,
    QUERY_LAST = 26
};

class RSNMPScript {
public:
    enum : UInt32 { kResetTicks = 2592000 };  // 12 hours
    enum : SInt32 { kMaxRows = 5000, kMaxRouteRows = 50000 };
    static constexpr SInt32 kScriptLength = 96;
    static const UInt32 cSNMPScript[kScriptLength];

    // At position 0, the next reset 12 hours from now.
    RSNMPScript();
    // A script of the caller's (static storage) instead of the built-in
    // one, for tests of the interpreter.
    RSNMPScript(const UInt32* table, SInt32 length);

    void ResetScript();
    // The query at the present position.
    RSNMPQueryType GetQueryType() const;
    // "[query = n]" with the position.
    void GetQueryTypeName(unsigned char* out) const;
    // The query's name ("SysInfo2", "IfCounts" ...); "" for none.
    static const char* GetQueryName(SInt32 code);
    SInt32 GetPosition() const { return itsCurrPos; }

    // Moves to the next query; see the file comment.
    void NextQueryType(CSNMPRouter* router);
    // Saves the position; the route table (7) is read from its label 10
    // routine, which returns here (the query then starts from its first
    // row); other types only move on. The next query goes out at once.
    void StartSubQuery(CSNMPRouter* router, RSNMPQueryType type);
    // Moves on when the present query is of that type.
    void AbortSubQuery(CSNMPRouter* router, RSNMPQueryType type);
    // True, past the query, for a custom-variables query (24) of a device
    // whose probe type has none.
    Boolean SkipQuery(SInt32 code, CSNMPRouter* router);

    // --- The current row of a table walk
    void ResetCurrentRow();
    UInt32 GetCurrentRowIndex() const { return itsRow.index; }
    const UInt8* GetCurrentRowBytes() const { return itsRow.bytes; }
    SInt32 GetRowCount() const { return itsRowCount; }
    static void IncrementRowIndex(UInt32* index) { *index += 1; }
    // Stores next; true while the walk goes on.
    Boolean UpdateCurrentRowIndex(UInt32 next);
    // Adds 1 to the big-endian number of len bytes.
    static void IncrementRowBytes(UInt8* bytes, SInt32 len);
    // Stores the bytes (len at most 8); true while the walk goes on: the
    // bytes are not all zero and lie beyond the last row's.
    Boolean UpdateCurrentRowBytes(const UInt8* bytes, SInt32 len);
    UInt32 GetRowContextIndex() const { return itsRowContext; }
    void SetRowContextIndex(UInt32 context) { itsRowContext = context; }

    // --- The probe-kind tests of the conditions
    static Boolean HasCustomRouterQuery(CSNMPRouter* router);
    static Boolean HasAPCPowerNetUPS(CSNMPRouter* router);
    static Boolean IsAppleAirportProbe(CSNMPRouter* router);
    static Boolean IsCiscoWirelessProbe(CSNMPRouter* router);
    static Boolean IsKarlnetProbe(CSNMPRouter* router);
    static Boolean HasAirportNoStations(CSNMPRouter* router);

private:
    union RowHolder {
        UInt32 index;
        UInt8 bytes[8];
    };

    UInt32 Word(SInt32 pos) const;
    Boolean HandleIf(UInt32 condition, CSNMPRouter* router);
    // True for the actions that schedule the next send themselves.
    Boolean HandleAction(UInt32 action, CSNMPRouter* router);
    // The position of the label word, searching from `from` upward or
    // downward; -1 when there is none.
    SInt32 FindLabel(UInt32 label, SInt32 from, SInt32 step) const;
    // Ends a walk that does not advance; next is its text for the line.
    Boolean EndWalk(Boolean silently);

    const UInt32* itsTable;
    SInt32 itsLength;
    UInt8 itsCurrPos = 0;
    UInt8 itsReturnPos = 0;
    RowHolder itsRow = {};
    SInt32 itsRowCount = 0;
    UInt32 itsResetTime = 0;
    UInt32 itsRowContext = 0;
};
