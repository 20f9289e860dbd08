// The status window of one link of a map (one interface of a device): the
// link's long or short information, titled with its device's name, then
// ": interface " in the long form or ": " in the short form, then the
// link's identifier. It follows the link: 0x4000 writes the text again;
// 0x4001 (the link disposed) forgets it and hands the window to the next
// server-core poll for disposal.
//
// Anchors: 'Band' asks for the link's speed (CLinkSpeedDialog): a confirmed
// choice sets the preferred speed and the full-duplex flag, marks the map
// changed and updates the link (which writes this text again); a cancel
// changes nothing, nor does a choice made after the link went while the
// dialog was up. Any other key is a statistic, as in a device's window
// (CNodePopupWindow). Assertions (source/gui/CLinkPopupWindow): "link",
// "itsLink", "itsWindow",
// "(itsSupervisor) && INSTANCEOF(itsSupervisor, CDirectorOwner)".
#pragma once

#include "CAnchorDef.h"
#include "CStylishPopupWindow.h"

class CLink;

class CLinkPopupWindow : public CStylishPopupWindow {
public:
    static constexpr OSType kBandwidthAnchor = FourCC("Band");

    void ILinkPopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CLink* link);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void UpdateTitle() override;
    void PrintShortInfo(CStream* stream) override;
    void PrintLongInfo(CStream* stream) override;
    void HandleAnchorClick(UInt32 anchorKey) override;
    virtual void HandleChartAnchorClick(UInt32 anchorKey);
    void ChooseLinkBandwidth();

    Boolean IsLink(CLink* link) const { return link == itsLink; }
    CLink* GetLink() const { return itsLink; }

protected:
    ~CLinkPopupWindow() override = default;

    CLink* itsLink = nullptr;
};

// What a link window's statistic anchor is dragged as ('Stat', as a
// device's).
class CLinkAnchorDef : public CAnchorDef {
public:
    void ILinkAnchorDef(CLinkPopupWindow* window) { itsWindow = window; }
    void GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) override;

protected:
    ~CLinkAnchorDef() override = default;

    CLinkPopupWindow* itsWindow = nullptr;
};
