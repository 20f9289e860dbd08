// The vertex of one device on a map view (CInternetPane). It depends upon
// its device and turns the device's change codes into the status colour
// (its back colour), flashing, its label and the broadcasts remote clients
// follow:
//
//   0x3000 poll result        RouterUpdate, label refilled (announced)
//   0x3001 down               RouterCrash, status change 5
//   0x3002 up                 RouterRevive, status change 6
//   0x3003 unknown            RouterStatusUnknown, status change 8
//   0x3004 known up           RouterStatusKnownUp, status change 7
//   0x3007, 0x3010            label refilled (announced)
//   0x3009 threshold level    RouterUpdate, status change 1 (resolved)
//   0x300A replaced           the map view maps the successor to this vertex
//   0x300B, 0x300C            acknowledged, acknowledgement cleared
//   0x300D, 0x300E            discovery begins (colour 14), ends (12)
//   0x300F community changed  the graph's supervisor hears of a change
//   0x3013 trap received      0xDFEF0003
//   0x3015 notification       blocked when the reference point cannot
//                             reach the vertex ("ntfy" event line)
// Any other code is ignored. Removal is the map view's business (0x2003).
//
// Colours: 9 warning, 10 alarm, 11 down (flashing), 12 up, 13
// acknowledged, 14 discovering, 20 unknown. Priority, highest first:
// acknowledged, unknown, discovering, down, threshold level, up. A device
// in warning or alarm moves to the top of the drawing order.
//
// Status broadcasts (0xDFEF0001, info the vertex) carry the status change
// in GetStatusChange while they run; it is 0 at any other time.
#pragma once

#include "CAnimVertex.h"

class CInternetPane;

class CRouterPane : public CAnimVertex {
public:
    enum RouterChange : SInt16 {
        kChangeNone = 0,
        kChangeThreshold = 1,
        kChangeOkay = 2,
        kChangeWarning = 3,
        kChangeAlarm = 4,
        kChangeDown = 5,
        kChangeUp = 6,
        kChangeKnownUp = 7,
        kChangeUnknown = 8
    };
    enum : SInt32 { kStatusBroadcast = SInt32(0xDFEF0001), kLabelBroadcast = SInt32(0xDFEF0002), kTrapBroadcast = SInt32(0xDFEF0003) };
    enum : SInt32 { kRouterInfoChanged = 0x3010, kBeginDiscovery = 0x300D, kEndDiscovery = 0x300E };

    // The device defaults (CRouterPaneDefaults) and back colour 20.
    void IRouterPane(CGraphPane* graph, CRouter* router);
    // CalcVertexHeight for the default device shape and label text.
    static SInt16 CalcDefaultVertexHeight();

    // The vertex's device; an assertion when it has none.
    CRouter* GetDevice() const;
    CInternetPane* GetInternetPane() const;
    RouterChange GetStatusChange() const { return itsStatusChange; }

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // A double click without Option (or Ctrl+Shift, which answers for it)
    // opens the device's info window through its map document (nothing
    // where the map has none); any other click is the vertex's own.
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;

    // The colour for the device's present state (see the class comment).
    void RouterUpdate();
    void RouterCrash();
    void RouterRevive();
    void RouterStatusUnknown();
    void RouterStatusKnownUp();
    void RouterAcknowledge();
    void RouterUnacknowledge();
    void RouterBeginDiscovery();
    void RouterEndDiscovery();
    void RouterStatusChange(RouterChange kind);
    void RouterLabelChange();
    void RouterTrapReceived();
    // Sets *blocked when the map has a reference point that cannot reach
    // this vertex (writing the "ntfy" line), clears it when it can.
    void RouterNotificationBlocked(UInt8* blocked);
    void UpdateReachableFromRP();

    // A down device cannot be the reference point.
    Boolean DenyReferencePoint() override;
    // Dimming stops the flashing; undimming a down vertex starts it again.
    void SetDimmed(Boolean on) override;

    // The remote clients' texts.
    const char* GetVertexStatus() const;
    const char* GetVertexAcked() const;
    // Notification event bits of the status change being announced: 16
    // okay, 8 warning, 4 alarm, 1 down, 2 up, 0 otherwise.
    UInt16 GetStatusEventBits() const;
    // The device's sound rules for those bits (none outside a status
    // broadcast), its pending ones, and those of a trap (bit 256); empty
    // without a device.
    void GetVertexSoundRules(unsigned char* sound, unsigned char* rules) const override;
    void GetVertexPendingSoundRules(unsigned char* sound, unsigned char* rules) const override;
    void GetVertexTrapSound(unsigned char* sound, unsigned char* rules) const override;

    // "NICKNAME,SHORTNICKNAME,...,TCPPORT," (each name ends with a comma).
    static void GetLabelFormatVariables(unsigned char* text);

protected:
    ~CRouterPane() override = default;

private:
    void SetStatusColor(SInt16 color);

    RouterChange itsStatusChange = kChangeNone;
};
