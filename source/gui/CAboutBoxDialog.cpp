// The About box: its views, links, credits roll and statistics.
#include "CAboutBoxDialog.h"

#include "CApplication.h"
#include "CChartWindowDirector.h"
#include "CGenericHelpText.h"
#include "CHandleStream.h"
#include "CMachineStatistics.h"
#include "CWindow.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "UAboutBoxInfo.h"
#include "UHelpMarkup.h"
#include "USystem7.h"
#include "XDateTime.h"
#include "TCLSystem.h"
#include "XPlatform.h"

// Runs the single About box, registered in this pointer from its creation until Dispose. Whatever
// changes the view sets itsView and then calls UpdateAboutBoxView, which reloads both texts, stops
// a roll and refits the window. Clicks arrive as commands from the two text panes, and DoCommand
// reads the clicked anchor back from the pane concerned. New samples come in through
// ProviderChanged, and Dawdle moves the credits, with itsRollTime serving as both the timer and
// the on/off state.
CAboutBoxDialog* CAboutBoxDialog::cAboutBox = nullptr;

namespace {

enum : SInt16 { kAboutBoxOptionKey = 58 };
constexpr SInt32 kAboutBoxStatsBlock = 2048;

// Packs four characters with the first in the highest byte, so "Abou" gives 0x41626F75, the form
// in which anchors are compared. The UInt8 casts keep a character above 127 from sign-extending
// over the bytes before it.
constexpr OSType AboutBoxCode(const char (&c)[5]) {
    return (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) | (OSType(UInt8(c[2])) << 8) | UInt8(c[3]);
}

// The link line of each view: its own name bold, the others links.
const unsigned char* AboutBoxLinkLine(SInt16 view) {
    // The literals are split after some marks because a hex escape takes in every hex digit that
    // follows: "\xB3" joined to "About" or "Credits" would swallow the A or the C. "Stats" needs
    // no split, since S is not a hex digit.
    const unsigned char* const kAbout =
        "\xB2" "B\xB3" "About\xB2P\xB3   \xB2U#Cred\xB3" "Credits\xB2P\xB3   \xB2U#Stat\xB3Stats\xB2P\xB3"_p;
    const unsigned char* const kCredits =
        "\xB2U#Abou\xB3" "About\xB2P\xB3   \xB2" "B\xB3" "Credits\xB2P\xB3   \xB2U#Stat\xB3Stats\xB2P\xB3"_p;
    const unsigned char* const kStats =
        "\xB2U#Abou\xB3" "About\xB2P\xB3   \xB2U#Cred\xB3" "Credits\xB2P\xB3   \xB2" "B\xB3Stats\xB2P\xB3"_p;
    switch (view) {
        case CAboutBoxDialog::kCreditsView: return kCredits;
        case CAboutBoxDialog::kStatsView: return kStats;
        default: return kAbout;
    }
}

// Gives null both for a missing item and for one of another class, so the callers' single
// assertion covers the two cases.
CGenericHelpText* AboutBoxHelpText(CWindow* window, SInt16 item) {
    return dynamic_cast<CGenericHelpText*>(window->FindViewByID(item));
}

}  // namespace

// ---------------------------------------------------------------------------
// Making it

void CAboutBoxDialog::ShowAboutBox() {
    if (cAboutBox) {
        if (CWindow* window = cAboutBox->GetWindow()) window->Select();
        return;
    }
    CAboutBoxDialog* box = New<CAboutBoxDialog>(&CAboutBoxDialog::IDLOGDirector, SInt16(kAboutDialogID),
                                                static_cast<CDirectorOwner*>(gApplication));
    cAboutBox = box;
    // The box is already registered here, so a failed set-up must go through Dispose, which clears
    // cAboutBox. Otherwise the next request would try to select a half-built box.
    try {
        box->SetUpWindow();
    } catch (...) {
        box->Dispose();
        throw;
    }
    // Without gMachineStats the box still opens, but it gets no sample notices, and the statistics
    // view would fail its assertion.
    if (gMachineStats) box->DependUpon(gMachineStats);
}

// The order matters: UpdateAboutBoxView uses both text panes and itsView, so these are set first,
// and BeginDialog comes last, when the window already has the height of its first view.
void CAboutBoxDialog::SetUpWindow() {
    XAssertText(itsWindow, "myWindow");
    aboutText = AboutBoxHelpText(itsWindow, kAboutTextItem);
    XAssertText(aboutText, "( aboutText) && INSTANCEOF( aboutText, CGenericHelpText)");
    aboutText->Specify(FALSE, TRUE, TRUE);
    aboutText->SetAnchorCmd(cmdAboutTextClicked);
    aboutText->SetAnchorDef(New<CMachineStatAnchorDef>(&CMachineStatAnchorDef::IMachineStatAnchorDef));
    // The text follows the window, whose height follows the text.
    aboutText->SetSizing(sizingElastic, sizingElastic);
    itsView = kAboutView;
    itsRollTime = 0;
    linkText = AboutBoxHelpText(itsWindow, kLinkTextItem);
    XAssertText(linkText, "( linkText) && INSTANCEOF( linkText, CGenericHelpText)");
    linkText->SetAlignCmd(CAbstractText::cmdAlignLeft);
    linkText->SetAnchorCmd(cmdLinkClicked);
    // Title-bar proxy icons do not exist on this window system, and every
    // dialog already stands on the theme's background.
    UpdateAboutBoxView();
    BeginDialog(0);
}

// The comparison keeps a box that is not the registered one from clearing the pointer. The text
// pointers are cleared before the base class disposes, and a null aboutText also stops Dawdle from
// scrolling.
void CAboutBoxDialog::Dispose() {
    if (cAboutBox == this) cAboutBox = nullptr;
    aboutText = linkText = nullptr;
    CGenericDLOGDirector::Dispose();
}

// ---------------------------------------------------------------------------
// Views

void CAboutBoxDialog::UpdateAboutBoxView() {
    linkText->ClearText();
    switch (itsView) {
        case kCreditsView: UpdateAboutText(kCreditsTextID); break;
        case kStatsView: UpdateMachineStats(gMachineStats); break;
        default: UpdateAboutText(kAboutTextID); break;
    }
    linkText->LoadTextFromStr255(AboutBoxLinkLine(itsView), TRUE);
    itsRollTime = 0;

    // The measuring must follow the loading of the new text. The width stays as it is; with the
    // text's top at 60 and a height of 240, the window becomes 310 high.
    LongRect content, frame;
    itsWindow->GetInterior(&content);
    aboutText->GetFrame(&frame);
    Rect inWindow;
    aboutText->FrameToWindR(&frame, &inWindow);
    SInt16 textWidth = 0, textHeight = 0;
    aboutText->CalculateSize(&textWidth, &textHeight);
    itsWindow->ChangeSize(SInt16(content.right - content.left), SInt16(inWindow.top + textHeight + 10), FALSE);
}

void CAboutBoxDialog::UpdateAboutText(SInt16 textID) {
    SKForgetHandle text(UAboutBoxInfo::GetAboutBoxText(textID));
    aboutText->LoadTextFromHandle(text.Get(), TRUE);
}

void CAboutBoxDialog::UpdateMachineStats(CMachineStatistics* stats) {
    XAssertText(stats, "stats");
    SKForgetHandle block(XNewHandle(kAboutBoxStatsBlock));
    XThrowIfNULL(block.Get());
    {
        SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(block.Get(), kAboutBoxStatsBlock));
        stats->PrintLongInfo(out.Get());
        out->GetStreamHandle();
    }
    // With Option held the marks are taken out here, anchors and all, so
    // the text shows in the plain style markup starts with and nothing in
    // it is a link (loading it unstyled would keep both).
    if (TCLKeyIsDown(kAboutBoxOptionKey)) UHelpMarkup::StripStyleRuns(block.Get(), nullptr, aboutText->GetTextMetrics());
    aboutText->LoadTextFromHandle(block.Get(), TRUE);
}

// ---------------------------------------------------------------------------
// Commands and clicks

void CAboutBoxDialog::DoCommand(SInt32 theCommand) {
    switch (theCommand) {
        case cmdRollCredits: RollCredits(); break;
        case cmdLinkClicked: {
            // An unknown anchor leaves the switch without a redraw. A known one redraws even when
            // its view is already showing, which also stops a roll.
            const UInt32 anchor = linkText->GetLastAnchor();
            if (anchor == AboutBoxCode("Abou"))
                itsView = kAboutView;
            else if (anchor == AboutBoxCode("Cred"))
                itsView = kCreditsView;
            else if (anchor == AboutBoxCode("Stat"))
                itsView = kStatsView;
            else
                break;
            UpdateAboutBoxView();
            break;
        }
        case cmdAboutTextClicked: {
            const UInt32 anchor = aboutText->GetLastAnchor();
            if (anchor == AboutBoxCode("Samp")) {
                itsSupervisor->DoCommand(cmdSampleProcess);
            } else if (anchor == AboutBoxCode("Vmmp")) {
                itsSupervisor->DoCommand(cmdVMMapProcess);
            } else {
                // ChartMachineStats takes no argument and reads the statistic from this field, so
                // it must be set before the call. An anchor of 0 opens nothing.
                itsClickedStat = anchor;
                ChartMachineStats();
            }
            break;
        }
        default: CGenericDLOGDirector::DoCommand(theCommand); break;
    }
}

// The closing keys return at once after Close, so the base class does not see them. The event may
// be null, in which case just the character and key code are tested.
void CAboutBoxDialog::DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) {
    enum : char { kReturnChar = 13, kEnterChar = 3 };
    if (theChar == kReturnChar || theChar == kEnterChar || keyCode == kVKEscape ||
        (macEvent && USystem7::IsCancelEvent(macEvent))) {
        Close(FALSE);
        return;
    }
    CGenericDLOGDirector::DoKeyDown(theChar, keyCode, macEvent);
}

void CAboutBoxDialog::ChartMachineStats() {
    if (!gMachineStats || itsClickedStat == 0) return;
    // The data set records from now on; its chart belongs to no map, so
    // its window is the box's supervisor's and outlives the box.
    CStripChartData* data = gMachineStats->GetChartDataSet(itsClickedStat);
    // The data set is asked for before the supervisor is checked, so recording can start even when
    // no chart window can be opened.
    auto* owner = dynamic_cast<CDirectorOwner*>(itsSupervisor);
    if (data && owner) CChartWindowDirector::OpenOwnChart(owner, data);
}

void CAboutBoxDialog::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == kMachineStatsSampled) {
        // Just the text is reloaded, not the whole view, so a sample does not itself refit the
        // window or reset the roll. The notice ends here whether or not it was used.
        if (itsView == kStatsView && itsWindow && itsWindow->IsVisible() && gMachineStats)
            UpdateMachineStats(gMachineStats);
        return;
    }
    CGenericDLOGDirector::ProviderChanged(provider, reason, info);
}

// ---------------------------------------------------------------------------
// The credits roll

void CAboutBoxDialog::RollCredits() { itsRollTime = RTickCount::GetCurrentTickCount() | 1; }

void CAboutBoxDialog::Dawdle(SInt32* maxSleep) {
    CGenericDLOGDirector::Dawdle(maxSleep);
    // While a roll is on, maxSleep is set to 1 even when the next step is not yet due, replacing
    // what the base class left there.
    if (itsRollTime == 0 || !aboutText) return;
    *maxSleep = 1;
    if (!RTickCount::IsPast(itsRollTime - 1)) return;
    LongPt position;
    aboutText->GetPosition(&position);
    SInt16 width = 0, height = 0;
    aboutText->CalculateSize(&width, &height);
    // The text has to scroll fully out first: at a height of 300 the roll ends once the position
    // is 301 or more. Clearing itsRollTime then keeps later passes from starting it again.
    if (position.v > height) {
        LongPt home;
        aboutText->GetHomePosition(&home);
        aboutText->ScrollTo(&home, TRUE);
        itsRollTime = 0;
        return;
    }
    const Boolean fast = TCLKeyIsDown(kAboutBoxOptionKey);
    aboutText->Scroll(0, fast ? 2 : 1, TRUE);
    // The low bit is forced on because 0 means no roll, so a sum that wraps to 0 is stored as 1. A
    // slow step at tick 1000 stores 1005, and the test above takes 1 off and checks 1004.
    itsRollTime = (RTickCount::GetCurrentTickCount() + (fast ? kFastRollTicks : kRollTicks)) | 1;
}

// ---------------------------------------------------------------------------
// Dragged statistics

void CMachineStatAnchorDef::GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) {
    *flavor = kStatFlavor;
    *value = anchorKey;
    // The returned data set is dropped, as the call is made for its effect. Without gMachineStats
    // the drag still carries its flavour and code.
    if (gMachineStats) gMachineStats->GetChartDataSet(anchorKey);
}
