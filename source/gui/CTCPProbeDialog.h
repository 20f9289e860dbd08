// The probe parameter dialog (template 533, movable modal and resizable):
// the port and the parameters of a device's probe type, over the type's
// description. Opened when a device's probe type is chosen with
// parameters, from the device info window and the add-devices dialog
// (installed as CRouterInfoDialog's probe parameter editor at start-up).
//
// The dialog works on a copy of the caller's parameter list: the table
// (CTCPStringMapTable) edits a CTCPStringMap over that copy in place, and
// "Default" (command 102) puts the type's default port in and makes a copy
// of its default parameters the map's data. The copy the dialog holds is
// always the map's present data, and it is freed exactly once, when the
// dialog goes, however it ends.
//
// ChooseTCPProbe answers TRUE only for OK. Then an open cell edit is kept,
// the port is the field's, and the caller's list takes the copy's bytes
// (the handle itself stays the caller's) - but only when it held at least
// one string when the dialog opened: an empty list stays empty, defaults
// loaded or not. Cancel leaves both alone. A port of 0 shows as 23.
//
// A probe type without a description shows none, and one without a human
// name is titled with its canonical name: probe definitions come from
// files. No memory for the copy throws -108; a failed copy back throws its
// error. Assertions (source/gui/CTCPProbeDialog): "params", "port",
// "(scp) && INSTANCEOF(scp, CScrollPane)".
#pragma once

#include "CGenericDLOGDirector.h"
#include "RProbeTypeID.h"

class CTCPStringMap;
class CTCPStringMapTable;

class CTCPProbeDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 533 };
    enum : SInt16 {
        kPortItem = 1,
        kDescriptionItem = 2,
        kTableItem = 4,
        kOKItem = 5,
        kCancelItem = 6,
        kDefaultItem = 7
    };
    enum : SInt32 { cmdDefault = 102 };
    enum : SInt16 { kTextFont = 3, kTextSize = 9 };
    enum : UInt16 { kPortForNone = 23 };

    static Boolean ChooseTCPProbe(RProbeTypeID type, Handle params, UInt16* port);
    // The form CRouterInfoDialog's editor seam takes (the handle stays
    // the caller's).
    static Boolean EditProbeParameters(RProbeTypeID type, Handle* params, UInt16* port);
    // A list that holds at least one string (more than its count word).
    static Boolean HasProbeData(Handle params);

    virtual Boolean TalkToUser(RProbeTypeID type, Handle params, UInt16* port);
    virtual void SetDefault();
    virtual void SetWindowTitle();

    void InitTextParams() override;
    void DoCommand(SInt32 theCommand) override;
    void Dispose() override;

    CTCPStringMapTable* GetTable() const { return itsTable; }
    CTCPStringMap* GetStringMap() const { return itsStringMap; }
    // The copy the dialog holds (the map's data); NULL once released.
    Handle GetWorkingCopy() const { return itsWorkingCopy; }

protected:
    ~CTCPProbeDialog() override = default;
    virtual void MakeParameterTable();
    // The map's data becomes the copy held; a different one held before
    // is freed.
    void FollowMapData();
    void ReleaseWorkingCopy();

    RProbeTypeID itsProbeType;
    Handle itsWorkingCopy = nullptr;
    CTCPStringMap* itsStringMap = nullptr;
    CTCPStringMapTable* itsTable = nullptr;
};
