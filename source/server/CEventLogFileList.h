// The event logs as the stream servers see them, until the event-log
// subsystem brings the list itself: the one list gEventLogList (NULL while
// there is none) and, for a server's settings, the first log that records
// a given kind. A log's identifying number is the one by which the
// remote-access protocol names it ("L%x").
#pragma once

#include "XTypes.h"

class CEventLogFile {
public:
    virtual UInt32 GetLogID() const = 0;

protected:
    virtual ~CEventLogFile() = default;
};

class CEventLogFileList {
public:
    // The first log whose flags contain any of these bits, or NULL.
    virtual CEventLogFile* FindEventLogFlags(UInt32 flags) = 0;

protected:
    virtual ~CEventLogFileList() = default;
};

extern CEventLogFileList* gEventLogList;
