// A group of radio buttons under a group border: it keeps at most one of
// them on. The buttons are its subviews and it is their supervisor, so it
// hears every change they broadcast: one turned on (change 3 with value
// 1) turns the current one off and becomes current; the current one going
// away (change 5) leaves no current radio. A station id is a radio's view
// id. Asking for a station that is a view but not a radio button is an
// assertion failure.
#pragma once

#include "CGenericDlogBorder.h"

class CRadioControl;

class CRadioGroupPane : public CGenericDlogBorder {
public:
    void IRadioGroupPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                         SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    // From a pane template (the group border's), with no current radio.
    void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) override;
    // Turns on the radio with that view id and every other off; an id no
    // subview has leaves none on. The current one's id does nothing.
    virtual void SetStationID(SInt32 id);
    // The current radio's view id, 0 when none.
    virtual SInt32 GetStationID();
    CRadioControl* GetCurrentRadio() const { return itsCurrentRadio; }

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

protected:
    ~CRadioGroupPane() override = default;

    CRadioControl* itsCurrentRadio = nullptr;
};
