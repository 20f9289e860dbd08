/*
 * Keeps one pointer to the radio that is on and moves it by two routes: broadcasts from the
 * buttons, and a caller naming a station. Both change the pointer before turning the old radio
 * off, since each SetValue can re-enter ProviderChanged.
 */
#include "CRadioGroupPane.h"

#include "CRadioControl.h"
#include "XPlatform.h"

namespace {

enum : SInt32 { kRadioGroupValueChanged = 3 };

}  // namespace

void CRadioGroupPane::IRadioGroupPane(CView* enclosure, CBureaucrat* supervisor, SInt16 theWidth, SInt16 theHeight,
                                      SInt32 theHEncl, SInt32 theVEncl, SizingOption theHSizing,
                                      SizingOption theVSizing) {
    IGenericDlogBorder(enclosure, supervisor, theWidth, theHeight, theHEncl, theVEncl, theHSizing, theVSizing);
    itsCurrentRadio = nullptr;
}

void CRadioGroupPane::IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData) {
    CGenericDlogBorder::IViewTemp(enclosure, supervisor, viewData);
    itsCurrentRadio = nullptr;
}

void CRadioGroupPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    auto* radio = dynamic_cast<CRadioControl*>(provider);
    // The reason is tested before info is read, because the disposing broadcast carries a null
    // info.
    if (radio && reason == kRadioGroupValueChanged && *static_cast<SInt16*>(info) == 1 && radio != itsCurrentRadio) {
        // Cleared first: turning the old one off broadcasts again.
        CRadioControl* previous = itsCurrentRadio;
        itsCurrentRadio = radio;
        if (previous) previous->SetValue(0);
    } else if (radio && reason == CRadioControl::kRadioDisposing && radio == itsCurrentRadio) {
        itsCurrentRadio = nullptr;
    }
    CGenericDlogBorder::ProviderChanged(provider, reason, info);
}

void CRadioGroupPane::SetStationID(SInt32 id) {
    if (itsCurrentRadio && itsCurrentRadio->GetID() == id) return;
    CRadioControl* previous = itsCurrentRadio;
    // With the pointer already null, the old radio's broadcast matches neither branch of
    // ProviderChanged. It also stays null if the id finds no view or the assertion below fails.
    itsCurrentRadio = nullptr;
    if (previous) previous->SetValue(0);
    CView* view = FindViewByID(id);
    if (!view) return;
    auto* radio = dynamic_cast<CRadioControl*>(view);
    XAssertText(radio, "( radio) && INSTANCEOF( radio, CRadioControl)");
    radio->SetValue(1);
    // ProviderChanged normally has set this during SetValue; setting it here also covers a radio
    // whose SetValue brought no broadcast.
    itsCurrentRadio = radio;
}

SInt32 CRadioGroupPane::GetStationID() { return itsCurrentRadio ? itsCurrentRadio->GetID() : 0; }
