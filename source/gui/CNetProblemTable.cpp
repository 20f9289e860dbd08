// The problem list's table (see CNetProblemTable.h).
#include "CNetProblemTable.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "CApplication.h"
#include "CInternet.h"
#include "CMenuBartender.h"
#include "CNetProblem.h"
#include "CNetProblemDragger.h"
#include "CNetProblemList.h"
#include "CRouter.h"
#include "CRouterDefaults.h"
#include "CRouterInfoDialog.h"
#include "CTQApp.h"
#include "CTQDoc.h"
#include "CTQView.h"
#include "CTableLabel.h"
#include "CTableSelection.h"
#include "CUser.h"
#include "RCursor.h"
#include "SKForgetHandle.h"
#include "UCarbon.h"
#include "UCheckbox.h"
#include "UString.h"
#include "UStringGUI.h"
#include "XByteOrder.h"
#include "XDateTime.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "XPrefsReader.h"

// Hooks that ask the user for the new values. While one is null, UpdateMenus leaves its command
// alone and the matching Do method returns without touching a device.
CNetProblemTable::AckMessageChooser CNetProblemTable::cAckMessageChooser = nullptr;
CNetProblemTable::CommunityChooser CNetProblemTable::cCommunityChooser = nullptr;
CNetProblemTable::TimeoutChooser CNetProblemTable::cTimeoutChooser = nullptr;
CNetProblemTable::CommentChooser CNetProblemTable::cCommentChooser = nullptr;

namespace {

constexpr SInt16 kProblemRowExtra = 4;
// Distance from the top of an opened row to the baseline of its second line; it has to stay below
// the first line, which DrawCell limits to the default row height.
constexpr SInt16 kProblemExpandedBaseline = 34;
constexpr SInt16 kProblemExpandedLabelOffset = 90;
// Upper end of the range DoEditTimeout accepts; it fits the SInt16 the timeout is kept in.
constexpr SInt32 kProblemMaxTimeout = 9600;

// The problem list as this table keeps it: while a map's devices are
// added the table stops following the list, then takes it again whole and
// sorts it in the order in force.
class CNetProblemTableList : public CNetProblemList {
public:
    void INetProblemTableList(CNetProblemTable* table) {
        INetProblemList();
        itsTable = table;
    }
    void AddInternet(CInternet* map) override {
        Rebuild([&] { CNetProblemList::AddInternet(map); });
    }
    void SynchInternet(CInternet* map) override {
        Rebuild([&] { CNetProblemList::SynchInternet(map); });
    }

protected:
    ~CNetProblemTableList() override = default;

private:
    // Runs add while the table is not a dependent of the list, then hands the list over again as a
    // whole, so the table has one rebuild to do instead of following the devices one by one.
    // Without a table it only adds.
    template <typename Add>
    void Rebuild(Add add) {
        if (!itsTable) {
            add();
            return;
        }
        itsTable->CancelDependency(this);
        try {
            add();
        } catch (...) {
            // A failed add must still leave the table following the list, with row heights that
            // fit the entries that did get in. Sorting is left out here, and the error goes on to
            // the caller.
            itsTable->SetArray(this);
            itsTable->RestoreRowHeights();
            throw;
        }
        itsTable->SetArray(this);
        // Needed although SortTable restores the heights too: with no sort order in force
        // ResortTable does nothing.
        itsTable->RestoreRowHeights();
        itsTable->ResortTable();
        itsTable->Refresh();
    }

    CNetProblemTable* itsTable = nullptr;
};

// A date of the device's statistics: month/day, or "Unknown" for none.
void ProblemDateText(XDateTime when, unsigned char* text) {
    if (when.IsValid())
        CNetProblem::GetDateText(when, text);
    else
        UString::CopyPString("Unknown"_p, text);
}

void ProblemDrawText(SInt16 h, SInt16 v, const unsigned char* text) {
    if (!gXGraphics || text[0] == 0) return;
    gXGraphics->MoveTo(h, v);
    gXGraphics->DrawString(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// The edit dialogs

CNetProblemTable::AckMessageChooser CNetProblemTable::SetAckMessageChooser(AckMessageChooser chooser) {
    // Answers the chooser that was set before, so a caller can put it back later; the three
    // setters below do the same.
    return std::exchange(cAckMessageChooser, chooser);
}

CNetProblemTable::CommunityChooser CNetProblemTable::SetCommunityChooser(CommunityChooser chooser) {
    return std::exchange(cCommunityChooser, chooser);
}

CNetProblemTable::TimeoutChooser CNetProblemTable::SetTimeoutChooser(TimeoutChooser chooser) {
    return std::exchange(cTimeoutChooser, chooser);
}

CNetProblemTable::CommentChooser CNetProblemTable::SetCommentChooser(CommentChooser chooser) {
    return std::exchange(cCommentChooser, chooser);
}

// ---------------------------------------------------------------------------
// Creation

void CNetProblemTable::IListTableX() {
    SetDefaults(GetDefaultColWidth(), SInt16(GetDefaultRowHeight() + kProblemRowExtra));
    textOrigin.v = SInt16(textOrigin.v + 1);
    textOrigin.h = 1;
    SetColWidth(0, kArrowColumnWidth);
    // Without a graphics object the pattern is filled with 0xAA bytes, every other bit set, so the
    // row borders have a defined pattern in either case.
    Pattern gray;
    if (gXGraphics)
        gXGraphics->GetGrayPat(&gray);
    else
        std::memset(&gray, 0xAA, sizeof gray);
    SetRowBorders(1, patCopy, &gray);
    // The table makes the list and lets go of it in Dispose; the list in turn holds a plain
    // pointer back to the table for its rebuilds.
    itsProblems = New<CNetProblemTableList>(&CNetProblemTableList::INetProblemTableList, this);
    SetArray(itsProblems);
    SetDblClickCmd(cmdJumpToProblem);
    SetCanBeGopher(FALSE);
}

void CNetProblemTable::Dispose() {
    if (itsProblems) {
        // The dependency ends before the list is let go, so nothing the list announces while going
        // away reaches a table that is being disposed.
        CancelDependency(itsProblems);
        CObject::ForgetCObject(&itsProblems);
    }
    CListTable::Dispose();
}

// ---------------------------------------------------------------------------
// Rows and entries

CNetProblem* CNetProblemTable::RowProblem(SInt32 row) {
    // Table rows count from 0 and list entries from 1, so row 0 is NthProblem(1). A row without an
    // entry fails the assertion, so callers that may hold a stale row, such as HiliteArrow, check
    // the range first.
    XAssertText(itsProblems, "itsProblems");
    CNetProblem* problem =
        row >= 0 && row < itsProblems->GetNumItems() ? itsProblems->NthProblem(row + 1) : nullptr;
    XAssertText(problem != nullptr, "problem != NULL");
    return problem;
}

void CNetProblemTable::DoForSelectedProblems1(ProblemFunc1 fn, void* data) {
    XAssertText(itsProblems != nullptr, "itsProblems != NULL");
    // Acting on a device may move its row: the entries are taken first.
    std::vector<CNetProblem*> chosen;
    // Stops at the smaller of the two counts, as the table may show more or fewer rows than the
    // list has entries. Testing column 0 is enough because SelectRect and DeselectRect widen their
    // cells to whole rows.
    for (SInt32 row = 0; row < GetRowCount() && row < itsProblems->GetNumItems(); ++row) {
        LongPt cell = {row, 0};
        if (IsSelected(&cell)) chosen.push_back(itsProblems->NthProblem(row + 1));
    }
    for (CNetProblem* problem : chosen) fn(problem, data);
}

CNetProblem* CNetProblemTable::GetExactlyOneSelectedNetProblem() {
    CNetProblem* only = nullptr;
    SInt32 count = 0;
    // The first pass leaves the last selected entry in only, the second counts them. With rows 2
    // and 5 selected, only holds the entry of row 5 but count is 2, so the answer is null, as it
    // is with nothing selected.
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) { *static_cast<CNetProblem**>(data) = problem; }, &only);
    DoForSelectedProblems1([](CNetProblem*, void* data) { ++*static_cast<SInt32*>(data); }, &count);
    return count == 1 ? only : nullptr;
}

void CNetProblemTable::SelectRouter(CRouter* router) {
    CNetProblem* problem = itsProblems ? itsProblems->FindProblem(router) : nullptr;
    XAssertText(problem, "problem");
    // The index in the list counts from 1, the row from 0: entry 4 is row 3. A device that is not
    // in the list fails the assertion above.
    LongPt cell = {problem->GetIndexInList() - 1, 0};
    SelectCell(&cell, FALSE, TRUE);
}

void CNetProblemTable::JumpToNetProblem() {
    CNetProblem* first = nullptr;
    // With several rows selected, the one nearest the top wins, since the entries come in row
    // order.
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) {
            auto** found = static_cast<CNetProblem**>(data);
            if (*found == nullptr) *found = problem;
        },
        &first);
    if (first == nullptr) return;
    CRouter* router = first->GetRouter();
    XAssertText(router, "itsRouter");
    auto* app = dynamic_cast<CTQApp*>(gApplication);
    // An application of another class gives a null doc as well, so the one assertion below covers
    // both that and a map without a document.
    auto* doc = app ? dynamic_cast<CTQDoc*>(app->FindInternet(first->GetInternet())) : nullptr;
    XAssertText(doc != nullptr, "doc != NULL");
    doc->BringToFront();
    doc->UpdateImmediately();
    doc->GetView()->ScrollToDevice(router);
    router->ForceImmediateAndCompletePoll();
}

void CNetProblemTable::RefreshColumn(SInt16 col) {
    // The sides are top, left, bottom, right, with bottom and right exclusive: column 3 of 10 rows
    // is {0, 3, 10, 4}.
    LongRect cells = {0, col, GetRowCount(), col + 1};
    RefreshCellRect(&cells);
}

void CNetProblemTable::ToggleCellView(SInt32 row) {
    CNetProblem* problem = RowProblem(row);
    const Boolean open = !problem->IsExpanded();
    // Whether a row is open is kept in the entry, not in the table, so it moves with the entry
    // when the list is sorted. The row height only mirrors it and must be changed along with it.
    problem->SetExpanded(open);
    SetRowHeight(row, open ? SInt16(kExpandedRowHeight) : GetDefaultRowHeight());
    LongRect cells = {row, 0, row + 1, GetColCount()};
    RefreshCellRect(&cells);
}

Boolean CNetProblemTable::IsRowExpanded(SInt32 n) {
    // Here n counts from 1, like the list's entries and unlike the rows that RowProblem and
    // ToggleCellView take.
    CNetProblem* problem = itsProblems && n >= 1 && n <= itsProblems->GetNumItems() ? itsProblems->NthProblem(n)
                                                                                     : nullptr;
    XAssertText(problem, "problem");
    return problem->IsExpanded();
}

// Heights belong to row positions but the open state belongs to entries, so after a sort or a new
// SetArray the heights have to be set again from the entries. Otherwise a closed entry could sit
// in a tall row and an open one lose its second line.
void CNetProblemTable::RestoreRowHeights() {
    XAssertText(itsProblems, "itsProblems");
    const SInt32 rows = std::min<SInt32>(GetRowCount(), itsProblems->GetNumItems());
    for (SInt32 n = 1; n <= rows; ++n) {
        CNetProblem* problem = itsProblems->NthProblem(n);
        const SInt32 row = problem->GetIndexInList() - 1;
        XAssertText(row >= 0, "probIndex >= 0");
        if (row >= GetRowCount()) continue;
        SetRowHeightQuick(row, problem->IsExpanded() ? SInt16(kExpandedRowHeight) : GetDefaultRowHeight());
    }
    // Done once after the loop, for all the heights set with SetRowHeightQuick.
    AdjustBounds();
}

// Keeps the rows and replaces the columns by all there are: row 2, column 3 in a table of 9
// columns becomes row 2, columns 0 up to but not including 9. At least one column is covered, so
// the rectangle keeps a width even before columns exist.
LongRect CNetProblemTable::WholeRows(const LongRect* cells) {
    LongRect rows = *cells;
    rows.left = 0;
    rows.right = std::max<SInt32>(GetColCount(), 1);
    return rows;
}

// Widening here and in DeselectRect keeps a row either wholly selected or wholly unselected, which
// DoForSelectedProblems1 relies on when it looks at column 0 alone.
void CNetProblemTable::SelectRect(const LongRect* cells, Boolean extend, Boolean redraw) {
    LongRect rows = WholeRows(cells);
    CListTable::SelectRect(&rows, extend, redraw);
}

void CNetProblemTable::DeselectRect(const LongRect* cells, Boolean redraw) {
    LongRect rows = WholeRows(cells);
    CListTable::DeselectRect(&rows, redraw);
}

// ---------------------------------------------------------------------------
// Order

void CNetProblemTable::DoSort(SInt32 command) {
    // LoadPrefSettings passes the stored number on unchecked; one outside the sort commands leaves
    // the order as it is.
    if (command < cmdSortFirst || command > cmdSortLast) return;
    SortTable(CNetProblem::GetColumnSort(SInt16(command - cmdSortFirst + 1)));
}

// The reverse of DoSort: finds the column whose compare function is the one in force, so column 3
// gives cmdSortFirst + 2. The answer 0 stands for no order, or one that belongs to no column.
SInt32 CNetProblemTable::GetSortCommand() {
    const USort::CompareFunc order = itsProblems ? itsProblems->GetSortOrder() : nullptr;
    if (order == nullptr) return 0;
    for (SInt16 col = 1; col <= CNetProblem::kNumColumns; ++col)
        if (CNetProblem::GetColumnSort(col) == order) return cmdSortFirst + col - 1;
    return 0;
}

void CNetProblemTable::SortTable(USort::CompareFunc sortFunc) {
    XAssertText(sortFunc != nullptr, "sortFunc != NULL");
    RCursor::SetWatchCursor();
    // The label is found through the order in force, so the old underline must go before Sort
    // changes that order, and the new one can only be drawn after it.
    UnderlineSortLabel(FALSE);
    itsProblems->Sort(sortFunc);
    UnderlineSortLabel(TRUE);
    RestoreRowHeights();
    Refresh();
    // The selection is a set of row positions, and after the sort those rows may hold other
    // entries; keeping it could make a command act on devices the user did not choose.
    DeselectAll(TRUE);
    LongPt position;
    GetPosition(&position);
    // Goes back to the top but keeps the horizontal position.
    position.v = 0;
    ScrollTo(&position, TRUE);
}

// Goes through SortTable, so the rebuild after a map's devices are added also clears the selection
// and scrolls to the top. Does nothing while no order is set.
void CNetProblemTable::ResortTable() {
    if (itsProblems && itsProblems->GetSortOrder()) SortTable(itsProblems->GetSortOrder());
}

void CNetProblemTable::UnderlineSortLabel(Boolean on) {
    const USort::CompareFunc order = itsProblems ? itsProblems->GetSortOrder() : nullptr;
    // A table without titles has no label to mark, and sorting works all the same.
    if (order == nullptr || !GetTitles()) return;
    for (SInt16 col = 1; col <= CNetProblem::kNumColumns; ++col) {
        if (CNetProblem::GetColumnSort(col) != order) continue;
        if (CTableLabel* label = GetColumnLabel(col)) label->SetTextFace(on ? underline : 0, TRUE);
    }
}

// ---------------------------------------------------------------------------
// Preferences

void CNetProblemTable::LoadPrefSettings() {
    if (!gPrefsReader) return;
    // A shorter or missing value reads as zeros beyond what is stored; a
    // longer one is cut.
    UInt8 starts[kColumnStartsLength] = {};
    if (Handle stored = gPrefsReader->GetPrefHandle(kPrefColumnStarts)) {
        SKForgetHandle keep(stored);
        std::memcpy(starts, *stored, size_t(std::clamp<SInt32>(XGetHandleSize(stored), 0, kColumnStartsLength)));
        for (SInt16 col = kFirstSavedColumn; col <= kLastSavedColumn; ++col) {
            // Each edge takes two bytes, high byte first, so the stored form does not depend on
            // the processor: 01 2C is 300. The first saved column is at offset 0, the next at 2.
            const SInt16 h = SInt16(GetBE16(starts + 2 * (col - kFirstSavedColumn)));
            // A zero, as left by a short or missing value, and a number that reads as negative
            // leave the column where it is.
            if (h > 0) SetColStart(col, h);
        }
    }
    // Reached without stored column edges too, since the two preferences are independent.
    DoSort(gPrefsReader->GetPrefLong(kPrefSortCommand));
}

void CNetProblemTable::SavePrefSettings() {
    if (!gPrefsReader) return;
    gPrefsReader->SetPrefLong(kPrefSortCommand, GetSortCommand());
    // The bytes after the seven edges are written as zeros.
    UInt8 starts[kColumnStartsLength] = {};
    // The limits keep each edge within what LoadPrefSettings reads as a positive SInt16: 40000 is
    // written as 32767. Unlimited, it would come back negative and be ignored.
    for (SInt16 col = kFirstSavedColumn; col <= kLastSavedColumn; ++col)
        PutBE16(starts + 2 * (col - kFirstSavedColumn), UInt16(std::clamp<SInt32>(GetColStart(col), 0, 0x7FFF)));
    Handle block = XNewHandle(starts, kColumnStartsLength);
    if (!block) XThrow(kErrMemFull);
    SKForgetHandle keep(block);
    gPrefsReader->SetPrefHandle(kPrefColumnStarts, block);
}

// ---------------------------------------------------------------------------
// Commands

void CNetProblemTable::UpdateMenus() {
    CListTable::UpdateMenus();
    // The commands below act on the selected devices, so without a selection none of them is
    // enabled here.
    if (!gBartender || !IsAnythingSelected()) return;
    gBartender->EnableCmd(cmdGetInfo);
    gBartender->EnableCmd(cmdUnacknowledge);
    if (cAckMessageChooser) gBartender->EnableCmd(cmdAcknowledge);
    if (cCommunityChooser) gBartender->EnableCmd(cmdSetCommunity);
    if (cTimeoutChooser) gBartender->EnableCmd(cmdSetTimeout);
    if (cCommentChooser) gBartender->EnableCmd(cmdSetComment);
    // The command over the three settings is enabled as soon as one of them can be edited.
    if (cCommunityChooser || cTimeoutChooser || cCommentChooser) gBartender->EnableCmd(cmdSetInfo);
}

void CNetProblemTable::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        // Also what a double click on a row sends, as set in IListTableX.
        case cmdJumpToProblem: JumpToNetProblem(); return;
        case cmdAcknowledge: DoAcknowledge(); return;
        case cmdUnacknowledge: DoUnacknowledge(); return;
        case cmdGetInfo: DoGetInfo(); return;
        case cmdSetCommunity: DoEditCommunity(); return;
        case cmdSetTimeout: DoEditTimeout(); return;
        case cmdSetComment: DoEditComment(); return;
        default: break;
    }
    // The sort commands are one unbroken range, a command for each column, and DoSort works out
    // the column from the distance to the first.
    if (theCommand >= cmdSortFirst && theCommand <= cmdSortLast) {
        DoSort(theCommand);
        return;
    }
    CListTable::DoCommand(theCommand);
}

namespace {

CRouter* ProblemRouter(CNetProblem* problem) {
    CRouter* r = problem->GetRouter();
    XAssertText(r, "r");
    return r;
}

}  // namespace

void CNetProblemTable::DoGetInfo() {
    Boolean goOn = TRUE;
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) {
            auto* more = static_cast<Boolean*>(data);
            // DoForSelectedProblems1 has no way to stop early, so after a cancel the remaining
            // calls run but return here.
            if (!*more) return;
            CRouterInfoDialog::GetRouterInfo(ProblemRouter(problem));
            // Ctrl+. or Escape stops opening the rest.
            if (UCarbon::CheckEventQueueForUserCancel()) *more = FALSE;
        },
        &goOn);
}

void CNetProblemTable::DoAcknowledge() {
    if (!cAckMessageChooser) return;
    Str255 message = {0};
    SInt32 minutes = 0;
    // Asked once for the whole selection. Cancelling leaves before any device is acknowledged and
    // before a quiet period starts.
    if (!cAckMessageChooser(message, &minutes)) return;
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) { ProblemRouter(problem)->Acknowledge(static_cast<unsigned char*>(data)); },
        message);
    // Zero minutes means no quiet period was asked for; the period belongs to the user, so it is
    // started once and not for each device.
    if (minutes != 0) CUser::StartQuietPeriod(minutes);
}

void CNetProblemTable::DoUnacknowledge() {
    DoForSelectedProblems1([](CNetProblem* problem, void*) { ProblemRouter(problem)->Unacknowledge(); }, nullptr);
}

void CNetProblemTable::DoEditCommunity() {
    if (!cCommunityChooser) return;
    Str255 community = {0};
    // One selected device offers its own community as the starting text. With several selected, or
    // when that one is empty, the text is still empty at the next line and the default takes its
    // place.
    if (CNetProblem* only = GetExactlyOneSelectedNetProblem()) ProblemRouter(only)->GetCommunity(community);
    if (community[0] == 0) CRouterDefaults::GetDefaultCommunity(community);
    if (!cCommunityChooser(community)) return;
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) {
            CRouter* r = ProblemRouter(problem);
            r->SetCommunity(static_cast<unsigned char*>(data));
            r->SetDirtyBit();
        },
        community);
}

void CNetProblemTable::DoEditTimeout() {
    if (!cTimeoutChooser) return;
    SInt16 seconds = kDefaultTimeout;
    // Several selected devices may differ, so the dialog then starts from the default and the
    // answer is given to all of them.
    if (CNetProblem* only = GetExactlyOneSelectedNetProblem()) seconds = ProblemRouter(only)->GetTimeout();
    if (!cTimeoutChooser(&seconds)) return;
    // The dialog's range, whatever a chooser answers.
    seconds = SInt16(std::clamp<SInt32>(seconds, 1, kProblemMaxTimeout));
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) {
            CRouter* r = ProblemRouter(problem);
            r->SetTimeout(*static_cast<SInt16*>(data));
            r->SetDirtyBit();
        },
        &seconds);
}

void CNetProblemTable::DoEditComment() {
    if (!cCommentChooser) return;
    Handle comment = nullptr;
    CNetProblem* only = GetExactlyOneSelectedNetProblem();
    Handle present = only ? ProblemRouter(only)->GetUserComment() : nullptr;
    // The chooser edits a handle of its own, made from the present comment, so cancelling leaves
    // the device as it was. With several devices selected, or no comment yet, it starts with an
    // empty one.
    comment = present ? XNewHandle(present) : XNewHandle(SInt32(0));
    if (!comment) XThrow(kErrMemFull);
    SKForgetHandle keep(comment);
    if (!cCommentChooser(comment)) return;
    DoForSelectedProblems1(
        [](CNetProblem* problem, void* data) {
            CRouter* r = ProblemRouter(problem);
            r->SetUserComment(static_cast<Handle>(data));
            r->SetDirtyBit();
        },
        comment);
}

// ---------------------------------------------------------------------------
// Keys and the mouse

void CNetProblemTable::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    enum : UInt8 { kDownKey = 0x7D, kUpKey = 0x7E };
    enum : char { kUpChar = 0x1E, kDownChar = 0x1F };
    // Either the key code or the character is enough to recognise an arrow key; other keys go on
    // to the list table.
    const Boolean down = keyCode == kDownKey || theChar == kDownChar;
    const Boolean up = keyCode == kUpKey || theChar == kUpChar;
    if (!down && !up) {
        CListTable::DoKeyDown(theChar, keyCode, macEvent);
        return;
    }
    Prepare();
    // With nothing selected, both arrows choose the first row.
    LongPt target = {0, 0};
    if (!itsSelection->IsEmpty()) {
        LongRect bounds;
        itsSelection->GetBounds(&bounds);
        // The bottom of the bounds is exclusive and so already names the next row. With rows 3 to
        // 5 selected the bounds run from 3 to 6: up goes to row 2, down to row 6.
        target = up ? LongPt{bounds.top - 1, bounds.left} : LongPt{bounds.bottom, 0};
    }
    // At either end of the table the key does nothing and the selection stays; this also covers an
    // empty table, where even row 0 is out of range.
    if (target.v < 0 || target.v >= GetRowCount() || target.h < 0 || target.h >= GetColCount()) return;
    const Boolean shift = macEvent && (macEvent->modifiers & shiftKey) != 0;
    SelectCell(&target, shift, TRUE);
    ScrollToSelection();
}

// Each press gets this dragger, which decides from the column pressed whether to track the
// triangle or to select rows.
CMouseTask* CNetProblemTable::MakeMouseTask(SInt16 modifiers) {
    return New<CNetProblemDragger>(&CNetProblemDragger::INetProblemDragger, static_cast<CTable*>(this), modifiers,
                                   GetSelectionFlags());
}

// Shared by DrawExpandIcon and HiliteArrow, so the highlighted triangle falls exactly on the plain
// one.
Point CNetProblemTable::GetArrowPt(const Rect* cellRect) {
    return Point{SInt16(cellRect->top + 1), SInt16(cellRect->left + 4)};
}

void CNetProblemTable::HiliteArrow(SInt32 row, Boolean hilite) {
    // Returns for a row without an entry before RowProblem could fail its assertion.
    if (!gXGraphics || row < 0 || row >= GetRowCount() || row >= itsProblems->GetNumItems()) return;
    Prepare();
    LongPt cell = {row, 0};
    LongRect frame;
    GetCellRect(&cell, &frame);
    Rect r;
    FrameToQDR(&frame, &r);
    UCheckbox::DrawDisclosureTriangle(GetArrowPt(&r), RowProblem(row)->IsExpanded(), hilite);
    // The drawing happens while the mouse is held down, outside a normal update, so it is flushed
    // at once to show without delay.
    UCarbon::QDFlushPortBuffer(gXGraphics, nullptr);
}

// ---------------------------------------------------------------------------
// Drawing

void CNetProblemTable::GetCellText(const LongPt* cell, SInt16 availableWidth, unsigned char* text) {
    text[0] = 0;
    // Columns 0 and 1 past this point differ: 0, the triangle, has no text and leaves the string
    // empty, while 1 and up use the same numbers as the entry's columns.
    if (!itsProblems || cell->h < 1 || cell->h > CNetProblem::kNumColumns) return;
    if (cell->v < 0 || cell->v >= itsProblems->GetNumItems()) return;
    CNetProblem::GetColumnText(SInt16(cell->h), itsProblems->NthProblem(cell->v + 1), text);
    // A width of 0x7FFF asks for the whole text, uncut.
    if (availableWidth < 0x7FFF && gXGraphics) UStringGUI::ChopStringToFit(text, availableWidth);
}

void CNetProblemTable::DrawCell(const LongPt* cell, const Rect* rect) {
    // A row the list no longer covers draws nothing, where RowProblem would assert.
    if (!itsProblems || cell->v < 0 || cell->v >= itsProblems->GetNumItems()) return;
    CNetProblem* problem = itsProblems->NthProblem(cell->v + 1);
    switch (cell->h) {
        case 0: DrawExpandIcon(problem, rect); return;
        case 1: DrawStatusIcon(problem, rect); return;
        default:
            // The first line only; an opened row's second line follows.
            {
                Rect line = *rect;
                // Only an opened row is taller than the default, so a closed row keeps its own
                // bottom. The limit stops the base class from placing the text by the full height
                // of an opened row.
                line.bottom = SInt16(std::min<SInt32>(line.bottom, line.top + GetDefaultRowHeight()));
                CListTable::DrawCell(cell, &line);
            }
            if (problem->IsExpanded()) DrawExpandedCell(cell, rect);
            return;
    }
}

void CNetProblemTable::DrawExpandIcon(CNetProblem* problem, const Rect* rect) {
    UCheckbox::DrawDisclosureTriangle(GetArrowPt(rect), problem->IsExpanded(), FALSE);
}

void CNetProblemTable::DrawStatusIcon(CNetProblem* problem, const Rect* rect) {
    // A box 16 by 16, 1 below the top of the cell and 3 in from its left; it keeps to the first
    // line when the row is open.
    const Rect box = {SInt16(rect->top + 1), SInt16(rect->left + 3), SInt16(rect->top + 17),
                      SInt16(rect->left + 19)};
    UCheckbox::DrawIcon(&box, SInt16(kStatusIconBase + problem->GetStatusIconIndex()), FALSE, FALSE);
}

void CNetProblemTable::DrawExpandedCell(const LongPt* cell, const Rect* rect) {
    CNetProblem* problem = RowProblem(cell->v);
    CRouter* router = ProblemRouter(problem);
    const SInt16 v = SInt16(rect->top + kProblemExpandedBaseline);
    // The value starts in its own column, the label 90 to the left of it, outside the cell. For a
    // cell with left 200 and top 40, the label is at 110, the value at 201, both on baseline 74.
    const SInt16 h = SInt16(rect->left + 1), labelH = SInt16(rect->left - kProblemExpandedLabelOffset);
    Str255 text;
    // Four columns have something on the second line: the date columns draw a label and a date,
    // the time columns just the clock time that goes with it. The others leave it blank.
    switch (cell->h) {
        case CNetProblem::kColumnDate:
            ProblemDrawText(labelH, v, "Time Went Down:"_p);
            ProblemDateText(router->GetStats().itsTimeLastDown, text);
            ProblemDrawText(h, v, text);
            break;
        case CNetProblem::kColumnTime:
            CNetProblem::GetClockText(router->GetStats().itsTimeLastDown, text);
            ProblemDrawText(h, v, text);
            break;
        case CNetProblem::kColumnStartDate:
            ProblemDrawText(labelH, v, "Time Came Up:"_p);
            ProblemDateText(router->GetStats().itsTimeLastUp, text);
            ProblemDrawText(h, v, text);
            break;
        case CNetProblem::kColumnStartTime:
            CNetProblem::GetClockText(router->GetStats().itsTimeLastUp, text);
            ProblemDrawText(h, v, text);
            break;
        default: break;
    }
}
