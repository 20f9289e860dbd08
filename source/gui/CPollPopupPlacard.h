// The poll-interval placard of a map window: a placard with pop-up menu 506
// (the intervals, each item's seconds in 'MENu' 506) beside the map's
// horizontal scroll bar. Its choice sends the placard's command (7011) to
// the map view, which hands it to the document.
//
// The short intervals: a click with Option held (or Ctrl+Shift, since
// window managers take Alt-clicks) first appends "10 Seconds", "5 Seconds"
// and "1 Second" to the menu when they are not there; a plain click takes
// them away again unless one of them or "30 Seconds" is the selection. The
// menu is the program's one menu 506, so every map window shares what it
// holds. Main thread only.
#pragma once

#include "CPlacard.h"
#include "UCarbon.h"

class CPollPopupPlacard : public CPlacard {
public:
    enum : SInt16 { kPollMenuID = 506 };
    // Items of menu 506: "30 Seconds" and the three the Option-click adds.
    enum : SInt16 { kItem30Seconds = 19, kItem10Seconds = 20, kItem1Second = 22 };

    void DoClick(Point where, SInt16 modifiers, UInt32 when) override;
    // Appends the short intervals when the menu is 506 and its last item
    // is not "1 Second".
    virtual void AddMenuItems();
    // Takes the short intervals away when the last item is "1 Second" and
    // the selection lies before "30 Seconds".
    virtual void RmvMenuItems();

    // Option, or Ctrl+Shift.
    static Boolean WantsShortIntervals(SInt16 modifiers);
    // The program's menu 506; NULL when the menus do not hold it.
    static MenuHandle GetPollMenu();

protected:
    ~CPollPopupPlacard() override = default;

private:
    // The menu's last item reads "1 Second".
    static Boolean HasShortIntervals(MenuHandle menu);
};
