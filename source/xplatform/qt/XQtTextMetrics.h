// The text engine's measures in the GUI: the fonts the port draws with
// (families 0, 1 and 3 DejaVu Sans, 2 DejaVu Serif, 4 DejaVu Sans Mono;
// family 0 and size 0 the port's system font; sizes in pixels; bold and
// italic from the face, which is all of the face that changes a measure),
// each measured once and kept. A byte's width is its Mac Roman
// character's advance; CR and the other control characters are 0 wide
// but tab, which is as wide as a space. Main thread only; Measure needs
// the application's Qt objects to exist.
#pragma once

#include <map>
#include <memory>

#include "XTextEngine.h"

class XQtTextMetrics : public XTextMetrics {
public:
    const XTextFontMeasures* Measure(SInt16 font, SInt16 size, SInt16 face) override;
    // The one instance the panes share.
    static XQtTextMetrics* Shared();

private:
    std::map<UInt32, std::unique_ptr<XTextFontMeasures>> itsCache;
    UInt32 itsLastKey = 0xFFFFFFFF;
    const XTextFontMeasures* itsLast = nullptr;
};
