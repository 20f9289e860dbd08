// The tab control of paged dialogs: a strip of tabs along the top of its
// rectangle and the theme's tab pane frame below it, around the pages
// (its subpanes). The template's definition id is 128 (the large tab
// control) and its value names the tab list ('tab#') whose titles the
// tabs show; the control's value is then the tab chosen (1 to the tab
// count). A click released on another tab chooses it and sends command
// 102 up the chain of command, so the dialog shows that page; a click on
// the tab already chosen sends nothing. A missing tab list is
// kErrResNotFound, a malformed one kErrParam.
//
// Tabs are laid out from the left, each as wide as its title in the
// system font plus 24 pixels, kTabStripHeight high.
#pragma once

#include <string>
#include <vector>

#include "CControl.h"

class CTabControl : public CControl {
public:
    enum : SInt32 { kPageChangedCmd = 102 };
    enum : SInt16 { kTabStripHeight = 24, kLargeTabKind = 128 };

    void ITabControl(SInt16 cntlID, CView* enclosure, CBureaucrat* supervisor);
    // Appends each title of tab list id and a carriage return to titles
    // (cut at 255 bytes); the number of tabs.
    SInt16 ParseTabResource(SInt16 id, unsigned char* titles);
    // The control's rectangle, cut to the tab height when one is set.
    void GetControlBounds(Rect* bounds) override;
    SInt16 GetTabCount() const { return SInt16(itsTabTitles.size()); }
    // The tab's rectangle (window coordinates); empty past the last.
    Rect GetTabRect(SInt16 tab);

    void DrawAll(Rect* area) override;
    SInt16 FindPart(Point where) override;
    void DoGoodClick(SInt16 part) override;

protected:
    ~CTabControl() override = default;

    void InitControlResource(SInt16 resID, Boolean* visible) override;
    void DrawControl() override;

    SInt16 itsTabHeight = 0;
    std::vector<std::string> itsTabTitles;
};
