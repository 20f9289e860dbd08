// The About box: a modeless dialog (template 800) with three views of its
// text (item 1): About (text 800), Credits (text 801) and the machine's
// statistics (CMachineStatistics::PrintLongInfo); picture 256 (item 2);
// and a line of links (item 3) naming the three views, the one shown in
// bold and the others as links with the anchors 'Abou', 'Cred' and 'Stat'.
// The window's height follows the text: the text's top plus its height
// plus 10.
//
// Clicks: a link of the line (command 111) shows its view; in the text
// (command 112) 'Samp' sends 2015 (a sample of the process) and 'Vmmp'
// 2016 (its memory map) up the chain of command, and any other anchor is
// a machine statistic, whose chart opens in a new chart window under the
// box's supervisor (the data set records from then on). Command 110 rolls the credits: the text scrolls
// up by a pixel every 4 ticks (2 pixels every tick with Option held) while
// the box is the current target, and goes back to its top once it has
// scrolled past its height; showing a view stops the roll.
//
// The box depends on gMachineStats: a new sample (0x9000) redraws the
// statistics view, only while the box is visible and shows it; with Option
// held the text shows plain, without styles or links. An anchor of the
// text is dragged as flavour 'Stat' carrying the statistic's code.
//
// At most one exists: asked again, it comes to the front. Assertions
// (source/gui/CAboutBoxDialog): items 1 and 3 must be help texts
// ("( aboutText) && INSTANCEOF( aboutText, CGenericHelpText)", the same
// with linkText); a missing text resource throws -192.
#pragma once

#include "CAnchorDef.h"
#include "CGenericDLOGDirector.h"

class CGenericHelpText;
class CMachineStatistics;

class CAboutBoxDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kAboutDialogID = 800, kAboutTextItem = 1, kPictureItem = 2, kLinkTextItem = 3 };
    enum : SInt16 { kAboutTextID = 800, kCreditsTextID = 801 };
    enum : SInt16 { kAboutView = 0, kCreditsView = 1, kStatsView = 2 };
    enum : SInt32 {
        cmdRollCredits = 110,
        cmdLinkClicked = 111,
        cmdAboutTextClicked = 112,
        cmdSampleProcess = 2015,
        cmdVMMapProcess = 2016
    };
    enum : SInt32 { kMachineStatsSampled = 0x9000 };
    enum : UInt32 { kRollTicks = 4, kFastRollTicks = 1 };

    static void ShowAboutBox();
    static CAboutBoxDialog* GetAboutBox() { return cAboutBox; }

    virtual void SetUpWindow();
    void DoCommand(SInt32 theCommand) override;
    // Return, Enter, Escape and the cancel gesture close the box, as they
    // would end a dialog with buttons.
    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    void Dawdle(SInt32* maxSleep) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void Dispose() override;

    virtual void UpdateAboutText(SInt16 textID);
    virtual void UpdateMachineStats(CMachineStatistics* stats);
    virtual void RollCredits();
    virtual void UpdateAboutBoxView();
    virtual void ChartMachineStats();

    SInt16 GetView() const { return itsView; }
    Boolean IsRolling() const { return itsRollTime != 0; }
    CGenericHelpText* GetAboutText() const { return aboutText; }
    CGenericHelpText* GetLinkText() const { return linkText; }

protected:
    ~CAboutBoxDialog() override = default;

    CGenericHelpText* aboutText = nullptr;
    CGenericHelpText* linkText = nullptr;
    SInt16 itsView = kAboutView;
    // The tick of the next roll step; 0 while the credits stand still.
    UInt32 itsRollTime = 0;
    // The statistic of the anchor last clicked in the text.
    OSType itsClickedStat = 0;

private:
    static CAboutBoxDialog* cAboutBox;
};

// How an anchor of the About text is dragged: flavour 'Stat', the value
// the statistic's code (drags carry no pointers); its chart data set is
// made first, so that whoever takes the drop finds it through
// gMachineStats.
class CMachineStatAnchorDef : public CAnchorDef {
public:
    static constexpr OSType kStatFlavor = 0x53746174;  // 'Stat'

    void IMachineStatAnchorDef() {}
    void GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) override;

protected:
    ~CMachineStatAnchorDef() override = default;
};
