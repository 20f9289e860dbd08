// The strip along the top of a map window that counts the map's devices,
// those down, and those in alarm and in warning, each count a device
// pop-up button whose menu lists the devices of its category by name:
//
//   icon  title        menu                                 command
//   1000  " Devices"   every device                         0x11110001
//   1003  " Down"      devices whose state is down          0x11110002
//   1002  " Alarms"    threshold level alarm, ": " reason   0x11110003
//   1001  " Warnings"  threshold level warning, ": " reason 0x11110004
//
// An acknowledged device's item carries the mark 0xC3. Choosing the n-th
// item finds the n-th device of the category in name order and hands it
// to the supervisor, which must be a DeviceScroller (the map view scrolls
// the map to it).
//
// The pane depends on one map model (DependUpon) and follows its change
// codes; codes from any other provider are ignored:
//   0x2000 added        devices count, the device joins the node list
//   0x2003 going away   devices count less one (the model still holds
//                       it), down, warnings, alarms; it leaves the list
//   0x2007 replaced     the successor takes its place; warnings, alarms
//   0x2008-0x200A       down, warnings, alarms recounted
//   0x200B              warnings, alarms recounted
//   0x200C renamed      the device moves to its new place in the list
//   0x2010 synchronised devices and down counted, the list made again
//   0x2006 the map goes the pane forgets it and empties its list
// Alarms and warnings are not counted when the model is taken on: they
// show 0 until the first status or threshold change.
//
// The node list (the map's devices, not owned) is sorted by nickname,
// ignoring case and the accents of Mac Roman's letters; a new device goes
// after the devices whose names compare equal to its own.
//
// Layout: the buttons sit from 10 pixels in, 4 apart, spread over the
// width when it is wider than they need; below the minimum width (the
// buttons' widths + 4 each + 23) they show only their numbers. The pane's
// height follows the tallest button, plus 4.
//
// Assertions (source/gui/CSummaryPane): "itsInternet", "itsNodeList",
// "itsSubviews", "r1 && r2", "index",
// "(btn) && INSTANCEOF(btn, CPopupButton)",
// "(super) && INSTANCEOF(super, DeviceScroller)".
#pragma once

#include "CDevicePopupButton.h"
#include "CPane.h"

class CInternet;
class CList;
class CRouter;

class CSummaryPane : public CPane, public CDevicePopupButton::NodeListSource {
public:
    // What the pane's supervisor does with a device chosen from a menu.
    class DeviceScroller {
    public:
        virtual void ScrollToDevice(CRouter* device) = 0;

    protected:
        virtual ~DeviceScroller() = default;
    };

    enum : SInt32 {
        kDevicesCommand = 0x11110001,
        kDownCommand = 0x11110002,
        kAlarmsCommand = 0x11110003,
        kWarningsCommand = 0x11110004
    };
    enum : SInt16 { kDevicesIcon = 1000, kWarningsIcon = 1001, kAlarmsIcon = 1002, kDownIcon = 1003 };
    // The buttons, 1-based, in the order they are made.
    enum : SInt16 { kDevicesButton = 1, kDownButton = 2, kAlarmsButton = 3, kWarningsButton = 4 };
    // The mark of an acknowledged device's item.
    enum : UInt8 { kAckMark = 0xC3 };

    virtual void ISummaryPane(CView* enclosure, CBureaucrat* supervisor);
    void Dispose() override;

    // Takes a map model (CInternet) as the pane's and counts it.
    void DependUpon(CCollaborator* provider) override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // 0x1111xxxx: a menu choice; the rest up the chain.
    void DoCommand(SInt32 command) override;
    void AdjustToEnclosure(const Rect* delta) override;
    void Draw(Rect* area) override;

    // Devices and down counted, and the node list made when it was not
    // made for this model: it follows the model's change codes, and a
    // synchronisation makes it again (nothing without a model).
    virtual void UpdateSummaryCounts();
    virtual void SetRouterCount(SInt32 n);
    virtual void SetDownCount(SInt32 n);
    virtual void SetAlarmCount(SInt32 n);
    virtual void SetWarningCount(SInt32 n);
    virtual void ScrollToPopupSelection(SInt32 command);
    // The item-th device (1-based) of the list that the finder accepts.
    virtual CRouter* FindSelection(SInt16 item, CObjectTest1 finder);
    virtual CInternet* GetInternet();
    CList* GetNodeList() override;

    virtual void InitPanes();
    virtual void AdjustPanes();
    virtual CDevicePopupButton* AddPopupButton(SInt16 menuID, const unsigned char* title,
                                               CDevicePopupButton::AddItemProc adder, SInt32 command);
    virtual void BuildNodeList();
    virtual void SortNodeList();
    virtual void AddNode(CRouter* device);
    virtual void RmvNode(CRouter* device);
    virtual void UpdateNode(CRouter* device);
    // The shown buttons' summed width and greatest height.
    virtual void GetSubpaneInfo(SInt16* totalWidth, SInt16* maxHeight);
    virtual SInt32 CalcVPos(CPane* pane);
    virtual void MakeSubpanesSmaller(Boolean smaller);

    // The button of that number (kDevicesButton...).
    CDevicePopupButton* GetButton(SInt16 n) const;
    SInt16 GetMinWidth() const { return itsMinWidth; }

    // Menu adders and finders.
    static void NodePopupAdd1(CObject* device, MenuHandle menu);
    static void DownPopupAdd1(CObject* device, MenuHandle menu);
    static void AlarmPopupAdd1(CObject* device, MenuHandle menu);
    static void WarningPopupAdd1(CObject* device, MenuHandle menu);
    static Boolean NodeFind(CObject* device, void* index);
    static Boolean DownFind(CObject* device, void* index);
    static Boolean AlarmFind(CObject* device, void* index);
    static Boolean WarningFind(CObject* device, void* index);

    // The order of the node list: by nickname, case and accents aside.
    static SInt32 CompareNames(CRouter* r1, CRouter* r2);

protected:
    ~CSummaryPane() override = default;

private:
    void RecountAlarmsAndWarnings();
    void SetCount(SInt16 button, SInt32 n);

    CInternet* itsInternet = nullptr;
    CList* itsNodeList = nullptr;
    // The model the node list was made for (it follows its change codes
    // from then on).
    CInternet* itsNodeListOf = nullptr;
    CDevicePopupButton* itsButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    SInt16 itsMinWidth = 0;
};
