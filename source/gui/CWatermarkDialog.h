// The traffic thresholds dialog (template 517) of a map's links: "Some
// traffic" (item 1) and "High traffic" (2) rates, "Large frames" (3,
// average bytes per frame) and "Trouble" (4, errors per minute), each 1 to
// 999999; the pop-up (24) says whether the two rates count frames (1) or
// bytes (2) per second.
//
// The pane's thresholds record (CGraphPane::GetLinkThresholds): [0] some
// traffic, [1] large frames, [2] bits 0-23 trouble and bits 24-31 the
// unit (0 frames, non-zero bytes; written as 1), [3] high traffic.
// "Apply Now" (item 23, command 102) and OK give the items to the pane as
// a new record once every field is valid, which redraws the links and
// marks the map changed; the dialog stays up after Apply Now, and a
// Cancel then keeps what was applied (the answer is FALSE). Assertion:
// "pane".
#pragma once

#include "CGenericDLOGDirector.h"

class CInterPaneUtil;

class CWatermarkDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 517,
        kSomeTrafficItem = 1,
        kHighTrafficItem = 2,
        kLargeFramesItem = 3,
        kTroubleItem = 4,
        kApplyNowItem = 23,
        kUnitItem = 24
    };
    enum : SInt16 { kFramesPerSecond = 1, kBytesPerSecond = 2 };
    enum : SInt32 { cmdApplyNow = 102 };

    static Boolean ChooseWatermarks(CInterPaneUtil* pane);
    virtual Boolean TalkToUser(CInterPaneUtil* pane);
    void DoCommand(SInt32 theCommand) override;

protected:
    ~CWatermarkDialog() override = default;
    virtual void ApplyThresholds();

    CInterPaneUtil* itsInterPane = nullptr;
};
