// The link style table, resource 'Link' 128 of the program: how a link's
// edge is drawn (line thickness and style) and at which utilisation
// percentages it warns and alarms, by interface type and speed; and which
// kinds of interface the SNMP poll leaves out ("undesirable").
//
// Layout, big-endian: the number of rows N (32-bit), then N rows of 16
// bytes: speed (32-bit unsigned, in the unit of CLink::GetSpeed; 0 any),
// interface type (16-bit, SNMP ifType; 0 any), undesirable flag, line
// thickness, line style, warning percent, alarm percent (16-bit each). A
// row matches when its type and speed match (or are 0); the first match
// wins. The row count is bounded by the resource's size: rows beyond the
// bytes present are not read.
//
// The table is read on first use and kept for the program's life. A
// program without resources (tests, tools) has an empty table, in which
// nothing matches; a program with resources but no 'Link' 128 throws -192
// at first use. Tests may install rows of their own (SetTableBytes).
#pragma once

#include <string>

#include "XTypes.h"

class RLinkStyleTable {
public:
    enum : SInt16 { kResourceID = 128 };
    enum : SInt16 { kDefaultWarn = 50, kDefaultAlarm = 90 };
    struct Row {
        UInt32 speed;
        SInt16 type;
        Boolean undesirable;
        SInt16 thickness;
        SInt16 style;
        SInt16 warnPercent;
        SInt16 alarmPercent;
    };

    // The first matching row into *row; FALSE when none matches.
    static Boolean FindRow(SInt16 ifType, UInt32 speed, Row* row);
    // The undesirable flag of the first matching row; FALSE without one.
    static Boolean IsUndesirableLinkType(SInt16 ifType, UInt32 speed);
    // The number of rows read.
    static SInt32 GetRowCount();

    // Replaces the table with these resource bytes (a test's own); an
    // empty string goes back to the program's resource.
    static void SetTableBytes(const std::string& bytes);
};
