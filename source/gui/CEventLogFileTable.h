// The table of the event logs on the log files page of the preferences:
// one row per log of gEventLogList (not owned), in the list's order, that
// follows the list's own broadcasts (logs added, removed, moved by a
// rename, changed). One row at a time is selected.
//
// A row, relative to its cell: the log icon (5100) in the 16 x 16 square
// at the left, the log's name from 19 pixels cut to 80, then, 80 pixels
// further, its schedule as the list writes it ("Daily at 07:30"), cut to
// the rest of the cell; font 3 at size 9.
//
// The actions work on the live list at once, whatever becomes of the
// dialog the table sits in:
// - DoAdd offers a new log "Untitled" (made unique when a log of that
//   name exists) in the event log file dialog and adds it on OK; a
//   cancelled one is disposed.
// - DoEdit opens the dialog on the selected log and, on OK, has the list
//   take the change (and the rename, when the name is no longer the same).
// - DoRemove removes the selected log and disposes it, unless it is the
//   default log or a special one (Outages, Debug): those stay.
// Without a selection DoEdit and DoRemove do nothing.
#pragma once

#include "CArrayPane.h"

class CEventLogFile;

class CEventLogFileTable : public CArrayPane {
public:
    enum : SInt16 { kRowHeight = 18, kTextFont = 3, kTextSize = 9, kIconID = 5100 };
    enum : SInt16 { kNameLeft = 19, kNameWidth = 80 };

    void IEventLogFileTable(CView* enclosure, CBureaucrat* supervisor);

    // The log of the first selected row; NULL without one.
    CEventLogFile* GetSelectedLogFile();
    // The log of row (0-based); NULL past the list.
    CEventLogFile* GetRowLogFile(SInt32 row);
    // Selects that log's row alone (nothing for one not listed).
    void SetSelectedLogFile(CEventLogFile* log);

    void DoAdd();
    void DoEdit();
    void DoRemove();

    void DrawCell(const LongPt* cell, const Rect* rect) override;

protected:
    ~CEventLogFileTable() override = default;
    void CreateTextEnvironment() override;
};
