// What a help text's anchor is dragged as: the window that shows the text
// (a device's status window, say) maps an anchor's key to a drag flavour
// and a 32-bit value, which the drag carries as its one item. The help
// text owns it (CGenericHelpText::SetAnchorDef).
#pragma once

#include "CObject.h"

class CAnchorDef : public CObject {
public:
    virtual void GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) = 0;

protected:
    ~CAnchorDef() override = default;
};
