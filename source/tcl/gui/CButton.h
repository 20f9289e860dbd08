// A push button (and the base of check boxes and radio buttons): a
// control that sends its click command (0: none) to its supervisor when
// it is clicked, or when a key stands in for a click (SimulateClick: the
// button shows pressed for 8 ticks first). Its default ring is the
// control record's 'dflt' data.
#pragma once

#include "CControl.h"

class CButton : public CControl {
public:
    void IButton(SInt16 resID, CView* enclosure, CBureaucrat* supervisor);
    void INewButton(SInt16 kind, SInt16 width, SInt16 height, SInt32 hEncl, SInt32 vEncl, const unsigned char* title,
                    Boolean visible, CView* enclosure, CBureaucrat* supervisor);

    virtual void SetClickCmd(SInt32 command) { clickCmd = command; }
    virtual SInt32 GetClickCmd() { return clickCmd; }
    virtual void SetDefault(Boolean isDefault);
    Boolean IsDefault() const { return macControl && macControl->isDefault; }
    // Only an active button: it shows pressed, then the click happens.
    virtual void SimulateClick();

    void DoGoodClick(SInt16 part) override;
    void Activate() override;
    void Deactivate() override;

protected:
    ~CButton() override = default;

    // Sends the click command, when there is one, up the chain.
    void SendClickCmd();

    SInt32 clickCmd = 0;
};
