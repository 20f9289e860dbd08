// The device import (dialog 505, "Import Devices"): when the user pastes
// text into a map, the devices it names (CImportDeviceList) are listed for
// reading and, on OK, each becomes a device of the map with the Automatic
// probe type (a name alone makes a device that has only its name). They
// are placed in one column centred in the visible part of the map (a
// CLineNetworkDecorator installed for as long as they are added, the
// map's own placement put back afterwards, also when adding fails) and
// the map's poll times are spread afterwards.
//
// Clipboard text in which no line names a device gives stop alert 7004
// and no dialog; without text nothing happens. The list lives as long as
// the dialog (its table owns it). Main thread only.
#pragma once

#include "CGenericDLOGDirector.h"

class CImportDeviceList;
class CImportDeviceTable;
class CInternet;
class CInternetPane;

class CImportDeviceDialog : public CGenericDLOGDirector {
public:
    enum : SInt16 { kDialogID = 505, kAlertNoDevices = 7004 };
    enum : SInt16 { kOKItem = 1, kCancelItem = 2, kListItem = 3, kLabelItem = 4 };

    // TRUE when devices were added.
    static Boolean ChooseImportedDevices(CInternetPane* pane);

    void IImportDeviceDialog(CDirectorOwner* owner);
    virtual Boolean TalkToUser(CInternetPane* pane);
    // The clipboard's text read as devices; NULL (alert 7004 when there
    // was text) when it names none.
    CImportDeviceList* CreateImportList();
    CImportDeviceTable* CreateImportTable();
    void ImportAllDevices(CImportDeviceList* list);
    CImportDeviceTable* GetTable() const { return itsTable; }

protected:
    ~CImportDeviceDialog() override = default;

    CInternet* itsInternet = nullptr;
    CInternetPane* itsGraph = nullptr;
    CImportDeviceTable* itsTable = nullptr;
};
