// The table of the "Device List" window (CNetProblemWindow): one row per
// entry of the problem list it owns (CNetProblemList), row r showing entry
// r + 1, in the list's order. Column 0 holds each row's disclosure
// triangle, column 1 the status icon (1000 + the entry's status icon
// index), columns 2 to 10 the entry's texts; a click on a column's title
// sorts by that column (11000 + n), the labels of the order in force
// underlined. An opened row is 37 pixels high and shows, on a second line,
// when its device last went down and last came back up; whether a row is
// open belongs to its entry, so it follows the entry through every sort.
// Selection is always by whole rows; every sort of the table empties it.
//
// Commands on the selected rows: Get Info (7023), Acknowledge (7004),
// Un-Acknowledge (7005), Set Community (7024), Set Timeout (7028), Set
// Comment (7033); a double click (4102) jumps to the first selected
// device on its map. The devices are collected before any is acted on,
// since acting re-sorts the rows. The four edit dialogs are reached
// through their choosers (Set...Chooser); a command whose chooser is not
// installed stays disabled.
//
// The sort command and the left edges of columns 2 to 8 are preferences
// 1004 and 1005 (20 bytes: seven 16-bit values, then six bytes of zeros).
//
// Assertions (source/gui/CNetProblemTable): "itsProblems", "itsProblems !=
// NULL", "problem", "problem != NULL", "probIndex >= 0", "sortFunc !=
// NULL", "columnFuncs[col] != NULL", "r". Main thread only.
#pragma once

#include "CListTable.h"
#include "USort.h"

class CNetProblem;
class CNetProblemList;
class CRouter;

class CNetProblemTable : public CListTable {
public:
    enum : SInt32 {
        cmdJumpToProblem = 4102,
        cmdAcknowledge = 7004,
        cmdUnacknowledge = 7005,
        cmdGetInfo = 7023,
        cmdSetCommunity = 7024,
        cmdSetInfo = 7027,
        cmdSetTimeout = 7028,
        cmdSetComment = 7033,
        cmdSortFirst = 11001,
        cmdSortLast = 11010
    };
    enum : SInt16 { kExpandedRowHeight = 37, kArrowColumnWidth = 20, kStatusIconBase = 1000, kDefaultTimeout = 3 };
    enum : SInt16 { kPrefSortCommand = 1004, kPrefColumnStarts = 1005 };
    enum : SInt16 { kFirstSavedColumn = 2, kLastSavedColumn = 8, kColumnStartsLength = 20 };

    // The edit dialogs: each edits the value it is given (FALSE when
    // cancelled). The acknowledgement's message and quiet period in
    // minutes; the community; the time-out in seconds (1 to 9600); the
    // comment's text, in the handle it is given.
    typedef Boolean (*AckMessageChooser)(unsigned char* message, SInt32* minutes);
    typedef Boolean (*CommunityChooser)(unsigned char* community);
    typedef Boolean (*TimeoutChooser)(SInt16* seconds);
    typedef Boolean (*CommentChooser)(Handle comment);
    // Each returns the chooser it replaces; NULL: none (disabled).
    static AckMessageChooser SetAckMessageChooser(AckMessageChooser chooser);
    static CommunityChooser SetCommunityChooser(CommunityChooser chooser);
    static TimeoutChooser SetTimeoutChooser(TimeoutChooser chooser);
    static CommentChooser SetCommentChooser(CommentChooser chooser);

    typedef void (*ProblemFunc1)(CNetProblem* problem, void* data);

    void Dispose() override;

    CNetProblemList* GetProblemList() const { return itsProblems; }
    // Calls fn for every selected row's entry, top to bottom, the entries
    // collected first.
    virtual void DoForSelectedProblems1(ProblemFunc1 fn, void* data);
    // The entry of the only selected row, or NULL.
    virtual CNetProblem* GetExactlyOneSelectedNetProblem();
    // The device's row alone is selected.
    virtual void SelectRouter(CRouter* router);
    virtual void JumpToNetProblem();
    virtual void RefreshColumn(SInt16 col);

    // Row (0-based) opens or closes.
    virtual void ToggleCellView(SInt32 row);
    // Entry n (1-based) shows its second line.
    virtual Boolean IsRowExpanded(SInt32 n);
    virtual void RestoreRowHeights();

    // 11001 to 11010 sort by their column; anything else is ignored.
    virtual void DoSort(SInt32 command);
    // The command of the order in force (the first column that has its
    // comparison), 0 for none.
    virtual SInt32 GetSortCommand();
    virtual void SortTable(USort::CompareFunc sortFunc);
    // Sorts again in the order in force, if any.
    virtual void ResortTable();
    virtual void UnderlineSortLabel(Boolean on);

    virtual void LoadPrefSettings();
    virtual void SavePrefSettings();

    virtual void DoGetInfo();
    virtual void DoAcknowledge();
    virtual void DoUnacknowledge();
    virtual void DoEditCommunity();
    virtual void DoEditTimeout();
    virtual void DoEditComment();

    // Where the triangle of a cell's rectangle has its corner; the
    // triangle of row (0-based) drawn plain or highlighted.
    static Point GetArrowPt(const Rect* cellRect);
    virtual void HiliteArrow(SInt32 row, Boolean hilite);

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void DoCommand(SInt32 theCommand) override;
    void UpdateMenus() override;
    void SelectRect(const LongRect* cells, Boolean extend, Boolean redraw) override;
    void DeselectRect(const LongRect* cells, Boolean redraw) override;
    CMouseTask* MakeMouseTask(SInt16 modifiers) override;
    void DrawCell(const LongPt* cell, const Rect* rect) override;
    void GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) override;

protected:
    ~CNetProblemTable() override = default;

    void IListTableX() override;
    virtual void DrawExpandedCell(const LongPt* cell, const Rect* rect);
    virtual void DrawStatusIcon(CNetProblem* problem, const Rect* rect);
    virtual void DrawExpandIcon(CNetProblem* problem, const Rect* rect);
    // The entry of row (0-based); asserts it is there.
    CNetProblem* RowProblem(SInt32 row);
    // The whole rows of the cells.
    LongRect WholeRows(const LongRect* cells);

    CNetProblemList* itsProblems = nullptr;

private:
    static AckMessageChooser cAckMessageChooser;
    static CommunityChooser cCommunityChooser;
    static TimeoutChooser cTimeoutChooser;
    static CommentChooser cCommentChooser;
};
