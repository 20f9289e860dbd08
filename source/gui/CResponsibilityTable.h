// The table of the responsibility window: one row per device of the open
// maps (all of them, or one map's), showing and changing one recipient's
// subscription on each device: the transposed view of the device
// notification window, with the same check boxes and pop-ups
// (CCheckboxTable).
//
// A row: an icon by the kind of the device's address (AppleTalk 8001, IP
// 8002, any other 9000), the device's name and " (probe)" with its
// probe's short name, cut to fit, then the boxes and pop-ups. Every value
// is the recipient's item in that device's CDeviceUserList (an empty one
// when the recipient has none). A change reads the item, changes it and
// writes it back (CDeviceUserList::SetUserFilter: a new item is appended;
// an item left all zero is removed unless a device window keeps that list
// synchronized), then marks the device changed and redraws the row.
//
// The device list is gDeviceList (not owned) or a list of one map's
// devices, which the table owns; either is sorted by name and followed as
// devices go (the table is an array pane over it). The recipient is not
// owned and must not be NULL.
//
// Assertions (source/gui/CResponsibilityTable): "user", "gDeviceList",
// "doc".
#pragma once

#include "CCheckboxTable.h"

class CDeviceList;
class CRouter;
class CTQDoc;
class CUser;
struct RUserFilter;

class CResponsibilityTable : public CCheckboxTable {
public:
    enum : SInt16 { kAppleTalkIcon = 8001, kIPIcon = 8002, kOtherIcon = 9000 };

    // Shows every device of the open maps.
    void IResponsibilityTable(CView* enclosure, CBureaucrat* supervisor, CUser* user);

    // Every device of the open maps (gDeviceList), sorted by name.
    void ViewAllDevices();
    // Only the devices of that map's model, sorted by name.
    void ViewDevicesByDoc(CTQDoc* doc);
    // Another recipient's subscriptions, redrawn.
    void ChangeUser(CUser* user);
    CUser* GetUser() const { return itsUser; }
    // The device of the row (0-based); NULL past the list.
    CRouter* GetRowDevice(SInt32 row) const;
    void RefreshCellCoord(SInt32 column, SInt32 row);
    static SInt16 DeviceIconID(CRouter* device);

    Boolean GetCheckbox(SInt32 row, SInt16 column) override;
    void SetCheckbox(SInt32 row, SInt16 column, Boolean checked) override;
    UInt32 GetDelaySeconds(SInt32 row) override;
    void SetDelaySeconds(SInt32 row, UInt32 seconds) override;
    UInt16 GetRetrySeconds(SInt32 row) override;
    void SetRetrySeconds(SInt32 row, UInt16 seconds) override;
    UInt16 GetRetryCount(SInt32 row) override;
    void SetRetryCount(SInt32 row, UInt16 count) override;

    void DrawCell(const LongPt* cell, const Rect* rect) override;

protected:
    ~CResponsibilityTable() override = default;

private:
    // The recipient's item on the row's device (all zero when none);
    // FALSE for a row without a device.
    Boolean ReadEntry(SInt32 row, RUserFilter* filter) const;
    // Writes the item back, marks the device changed, redraws the row.
    template <class Change>
    void ChangeEntry(SInt32 row, Change change);

    CUser* itsUser = nullptr;
};
