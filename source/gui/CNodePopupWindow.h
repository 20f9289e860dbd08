// The status window of one device of a map: a styled status window
// (CStylishPopupWindow) showing the device's long or short information,
// titled with its name, following its changes:
//
//   0x3000-0x3003, 0x3009, 0x300F   the text written again
//   0x3006 renamed                  the title
//   0x300A replaced (info: the new device object, its probe kind
//          changed)                 follows the new one, still open
//   0x3005 going away               forgets it; the window is disposed at
//                                   the next server-core poll, never
//                                   inside the broadcast
//
// Anchors: 'Rset' resets the device's statistics and writes the text
// again. Any other key names a statistic: its chart data set (made on
// first use) opens in a new chart window owned by the status window's
// supervisor, each click another (UChartWindowOpener). Dragging a
// statistic anchor carries flavour 'Stat' with the data set's registry
// number, never an address (the drag keeps its flavours inside this
// process).
//
// The map document makes the windows (at most one per object) and owns
// them. Assertions (source/gui/CNodePopupWindow): "router", "itsRouter",
// "itsWindow".
#pragma once

#include "CAnchorDef.h"
#include "CStylishPopupWindow.h"

class CRouter;
class CStripChartData;

class CNodePopupWindow : public CStylishPopupWindow {
public:
    static constexpr OSType kResetAnchor = FourCC("Rset");

    void INodePopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CRouter* router);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void UpdateTitle() override;
    void PrintShortInfo(CStream* stream) override;
    void PrintLongInfo(CStream* stream) override;
    void HandleAnchorClick(UInt32 anchorKey) override;
    virtual void HandleChartAnchorClick(UInt32 anchorKey);
    virtual void ResetNodeStats();

    Boolean IsRouter(CRouter* router) const { return router == itsRouter; }
    CRouter* GetRouter() const { return itsRouter; }

protected:
    ~CNodePopupWindow() override = default;

    CRouter* itsRouter = nullptr;
};

// What a status window's statistic anchor is dragged as.
class CNodeAnchorDef : public CAnchorDef {
public:
    static constexpr OSType kStatFlavor = FourCC("Stat");

    void INodeAnchorDef(CNodePopupWindow* window) { itsWindow = window; }
    void GetAnchorDragData(UInt32 anchorKey, OSType* flavor, UInt32* value) override;

protected:
    ~CNodeAnchorDef() override = default;

    CNodePopupWindow* itsWindow = nullptr;
};

