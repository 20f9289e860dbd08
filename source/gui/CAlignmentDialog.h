// The alignment dialog (template 518): how to line up the selection left
// to right (radio group item 3) and top to bottom (group item 4). Each
// group's choice is an alignment command of the map window, 0 for none:
//
//   left to right            top to bottom
//    5 None             0     9 None                0
//    6 Left edges    5013    10 Top edges        5016
//    7 Centers       5014    11 Centers          5017
//    8 Right edges   5015    12 Bottom edges     5018
//   13 Distribute    5019    14 Distribute       5020
//   13 + 18 checked  5021    14 + 19 checked     5022
//
// "Across range" (18, command 103; 19, command 104) is enabled only while
// its group's Distribute is chosen, and counts only then; the radios send
// command 102, which re-enables them. The dialog opens on the last pair
// confirmed (none at first, for the run of the program; a command not in
// the table shows None). Only OK confirms: both commands go to the caller
// and are remembered. Assertions: "horizCmd", "vertCmd".
#pragma once

#include "CGenericDLOGDirector.h"

class CAlignmentDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 518,
        kHorizGroupItem = 3,
        kVertGroupItem = 4,
        kHorizNoneItem = 5,
        kVertNoneItem = 9,
        kHorizDistributeItem = 13,
        kVertDistributeItem = 14,
        kHorizAcrossItem = 18,
        kVertAcrossItem = 19
    };
    enum : SInt32 { cmdRadio = 102, cmdHorizAcross = 103, cmdVertAcross = 104 };

    static Boolean ChooseAlignment(SInt32* horizCmd, SInt32* vertCmd);
    virtual Boolean TalkToUser(SInt32* horizCmd, SInt32* vertCmd);
    void DoCommand(SInt32 theCommand) override;

    // The table both ways: the command of a group's radio (with its Across
    // range box), and the radio and box of a command (None and unchecked
    // for one not in the group's column).
    static SInt32 CommandOf(Boolean horizontal, SInt16 radio, Boolean across);
    static void ItemsOf(Boolean horizontal, SInt32 command, SInt16* radio, Boolean* across);

    static SInt32 cHorizCmd;
    static SInt32 cVertCmd;

protected:
    ~CAlignmentDialog() override = default;
    virtual void UpdateAcrossRange();
    SInt16 GroupStation(SInt16 groupItem);
};
