/*
 * Builds one log's window and keeps it in step with the log. The scroll pane is made first because
 * the check box, placard, button and table are installed in it. Notices from the log arrive in
 * ProviderChanged, which picks UpdateWindow or UpdateWindowNoLogFile by whether the log has an
 * array of lines; clicks arrive as commands in DoCommand. The table holds the sort order and the
 * button only mirrors it. Closing merely hides the window, and Close(TRUE) has to run before Save,
 * which stores the flag set there.
 */
#include "CEventLogWindowNew.h"

#include <algorithm>
#include <cstring>

#include "CBevelButton.h"
#include "CCheckboxPlacard.h"
#include "CDesktop.h"
#include "CEventLogFile.h"
#include "CEventLogPlacard.h"
#include "CEventLogTable.h"
#include "CEventLogTableFormatter.h"
#include "CScrollPane.h"
#include "CWindow.h"
#include "UCheckbox.h"
#include "UCarbon.h"
#include "XPlatform.h"

namespace {
constexpr SInt16 kAutoScrollWidth = 80, kAutoScrollHeight = 16, kAutoScrollFont = 3, kAutoScrollSize = 9;
constexpr SInt16 kSortButtonSize = 16, kMinRows = 5, kMinRowsExtra = 15;
}  // namespace

// The log must be set before BuildWindow, which reads it without a null check to choose the
// formatter and the first contents.
void CEventLogWindowNew::IEventLogWindowNew(CDirectorOwner* owner, CEventLogFile* log) {
    XAssertText(log, "log");
    IDirector(owner);
    itsLogFile = log;
    itsWasOpen = FALSE;
    DependUpon(log);
    BuildWindow();
}

// The dependency is cancelled while the pointer is still set. After kLogGoingAway the pointer is
// already null and the cancel is skipped, so a log that has ended is not touched.
void CEventLogWindowNew::Dispose() {
    if (itsLogFile && IsProvider(itsLogFile)) CancelDependency(itsLogFile);
    itsLogFile = nullptr;
    CDirector::Dispose();
}

void CEventLogWindowNew::BuildWindow() {
    itsWindow = New<CWindow>(&CWindow::IWindow, SInt16(kEventLogWindowID), Boolean(FALSE), gDesktop,
                             static_cast<CDirectorOwner*>(this));
    itsScrollPane = New<CScrollPane>([&](CScrollPane* p) {
        p->IScrollPane(itsWindow, this, 1, 1, 0, 0, sizingElastic, sizingElastic, TRUE, TRUE, TRUE);
    });
    itsScrollPane->FitToEnclFrame(TRUE, TRUE);

    auto* box = New<CCheckboxPlacard>([&](CCheckboxPlacard* b) {
        b->INewCheckBox(kAutoScrollWidth, kAutoScrollHeight, 0, 0, "Auto-scroll"_p, TRUE, itsScrollPane, this);
    });
    const ControlFontStyleRec style = {SInt16(kControlUseFontMask | kControlUseSizeMask), kAutoScrollFont,
                                       kAutoScrollSize, 0};
    box->SetControlFontStyle(&style);
    box->SetValue(1);
    box->SetClickCmd(cmdAutoScroll);
    itsScrollPane->InstallHorizSubpaneRight(box, 0);
    itsAutoScrollBox = box;

    itsPlacard = New<CEventLogPlacard>(
        [&](CEventLogPlacard* p) { p->IEventLogPlacard(itsScrollPane, this); });
    itsScrollPane->InstallHorizSubpaneLeft(itsPlacard, 0);

    itsSortOrderBtn = New<CBevelButton>([&](CBevelButton* b) {
        b->IBevelButton(itsScrollPane, this, kSortButtonSize, kSortButtonSize, 0, 0, sizingFollowRight,
                        sizingFollowTop);
    });
    itsSortOrderBtn->SetClickCmd(cmdSortOrder);
    itsScrollPane->InstallVertSubpaneTop(itsSortOrderBtn, 0);

    itsLogTable = New<CEventLogTable>(
        [&](CEventLogTable* t) { t->IEventLogTable(itsScrollPane, this, nullptr); });
    itsLogTable->FitToEnclosure(TRUE, TRUE);
    itsScrollPane->InstallPanorama(itsLogTable);
    // The formatter and font go in before UpdateWindowSizing below, which derives the minimum
    // height and the resize step from the table's row height.
    if (itsLogFile->IsOutagesLogFile()) {
        itsLogTable->SetEventLogFormatter(
            New<COutageLogTableFormatter>(&COutageLogTableFormatter::IEventLogTableFormatter));
        itsLogTable->SetEventLogFont(kOutagesFont, kOutagesSize);
    }
    itsGopher = itsLogTable;
    // Needs both the button and the table, since the icon is chosen from the table's current
    // order.
    UpdateSortOrderBtn();
    UpdateWindowSizing();
    if (itsLogFile->GetEventLogArray())
        UpdateWindow();
    else
        UpdateWindowNoLogFile();
}

// Requires a log with its lines loaded; both callers test GetEventLogArray first. Table and
// placard are given the same array, so the count shown matches the rows.
void CEventLogWindowNew::UpdateWindow() {
    Str255 name;
    GetName(name);
    itsWindow->SetTitle(name);
    itsLogTable->SetEventLogArray(itsLogFile->GetEventLogArray());
    itsPlacard->UpdateEventLog(itsLogFile->GetEventLogArray());
    // Has to follow SetEventLogArray: the last row is that of the new lines.
    itsLogTable->ScrollToLastRow();
    itsLogTable->Refresh();
}

void CEventLogWindowNew::UpdateWindowNoLogFile() {
    Str255 name;
    GetName(name);
    static const char kCantOpen[] = " (CAN'T OPEN FILE)";
    // The suffix is 18 characters and is cut so that the Pascal string stays within its 255 bytes:
    // a name of 10 gives a title of 28, a name of 250 takes only 5 more characters.
    const size_t add = std::min<size_t>(sizeof kCantOpen - 1, size_t(255 - name[0]));
    std::memcpy(name + 1 + name[0], kCantOpen, add);
    name[0] = UInt8(name[0] + add);
    itsWindow->SetTitle(name);
    // The table lets go of the old lines here, so it does not go on drawing an array that the log
    // no longer offers.
    itsLogTable->SetEventLogArray(nullptr);
    itsPlacard->ClearEventLog();
}

// Whole rows in both directions, at least 200 pixels wide and five rows
// (and the scroll bar) high; the window's first size is snapped to them.
void CEventLogWindowNew::UpdateWindowSizing() {
    // At least 1, so that the resize step is never zero. With rows of 12 pixels the minimum height
    // is 5 * 12 + 15 = 75.
    const SInt16 row = std::max<SInt16>(1, itsLogTable->GetDefaultRowHeight());
    itsWindow->SetMinWindowSize(kMinWindowWidth, SInt16(kMinRows * row + kMinRowsExtra));
    itsWindow->SetDeltaWindowSize(row, row);
    LongRect frame;
    itsWindow->GetInterior(&frame);
    // Asks for the size the window already has, so that the new minimum and step are applied to it
    // now and not only at the user's next resize.
    itsWindow->ChangeSize(SInt16(frame.right - frame.left), SInt16(frame.bottom - frame.top), FALSE);
}

// Reads the order back from the table, so it must be called after SetReverseOrder, not before.
void CEventLogWindowNew::UpdateSortOrderBtn() {
    itsSortOrderBtn->SetIcon(itsLogTable->IsReverseOrder() ? UCheckbox::kDescendingBevelIcon
                                                           : UCheckbox::kAscendingBevelIcon);
    itsSortOrderBtn->Refresh();
}

// Gives an empty name once the log is gone, so callers can use the buffer without a check of their
// own.
void CEventLogWindowNew::GetName(unsigned char* name) {
    if (itsLogFile)
        itsLogFile->GetName(name);
    else
        name[0] = 0;
}

Boolean CEventLogWindowNew::EqualName(const unsigned char* name) {
    return itsLogFile != nullptr && itsLogFile->EqualName(name);
}

Boolean CEventLogWindowNew::IsDebugLogWindow() { return itsLogFile != nullptr && itsLogFile->IsDebugLogFile(); }

void CEventLogWindowNew::Load(const REventLogWindowPref& pref) {
    // Placed before it is shown, so the window does not appear first at its old position and then
    // jump.
    itsWindow->SetContentRect(&pref.place);
    if (pref.open) ShowWindow();
}

// The open flag is the one recorded by Close(TRUE), not the present visibility: by then the window
// is hidden. Without that call the flag is still FALSE from the initialiser.
REventLogWindowPref CEventLogWindowNew::Save() {
    REventLogWindowPref pref;
    GetName(pref.name);
    itsWindow->GetContentRect(&pref.place);
    pref.open = itsWasOpen;
    return pref;
}

Boolean CEventLogWindowNew::Close(Boolean quitting) {
    // Read before HideWindow, which would make the answer FALSE. An ordinary close leaves the flag
    // alone.
    if (quitting) itsWasOpen = IsVisible();
    HideWindow();
    return TRUE;
}

void CEventLogWindowNew::CloseWind(CWindow*) { Close(FALSE); }

void CEventLogWindowNew::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        // The table takes over the box's state instead of toggling its own, so the two cannot
        // drift apart.
        case cmdAutoScroll: itsLogTable->SetAutoScroll(itsAutoScrollBox->IsChecked()); break;
        case cmdSortOrder:
            itsLogTable->SetReverseOrder(!itsLogTable->IsReverseOrder());
            UpdateSortOrderBtn();
            break;
        default: CDirector::DoCommand(theCommand); break;
    }
}

void CEventLogWindowNew::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    // The second test matters once the log is gone: a null provider would equal the null pointer,
    // and the cases below use the log.
    if (provider == itsLogFile && itsLogFile) {
        switch (reason) {
            case CEventLogFile::kLogFileChanged:
                if (itsLogFile->GetEventLogArray())
                    UpdateWindow();
                else
                    UpdateWindowNoLogFile();
                return;
            case CEventLogFile::kLogNewDay: itsLogTable->Refresh(); return;
            case CEventLogFile::kLogGoingAway:
                // The log ends without its list telling: the window
                // shows nothing from here and keeps no pointer to it.
                UpdateWindowNoLogFile();
                // Cleared only after UpdateWindowNoLogFile, which still asks the log for its name
                // to build the title.
                itsLogFile = nullptr;
                return;
            default: break;
        }
    }
    CDirector::ProviderChanged(provider, reason, info);
}
