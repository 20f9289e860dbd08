// The responsibility window (dialog 504, modal until "Done"): for one
// notification recipient, every device of the open maps with the events
// the recipient is notified of, changed device by device in a
// CResponsibilityTable. Changes go into the devices' lists at once; there
// is no Cancel. The notification list and the notification settings
// dialog open it through ShowResponsibilityWindow.
//
// Items: 1 the table's scroll pane (growing with the window), 2 "Done"
// (100, kept at the bottom right), 3 to 12 the column labels, 13 a line,
// 14 the recipient pop-up (menu 516, command 103: every recipient of
// gUserList in its order), 15 the map pop-up (menu 515, command 102: "All
// Maps", a separator, then every open map by name), 16 an icon, 17 the
// tip (Alt-click sets a whole column), 18 and 19 the pop-ups' labels. The
// title is the recipient's name.
//
// The window's content rectangle when "Done" was last clicked
// (cPreferredPos) places the next one; it is kept as preference 1401
// (LoadPrefSettings at the program's start, SavePrefSettings at its exit).
//
// Assertions (source/gui/CResponsibilityWindow): "user", "(scp) &&
// INSTANCEOF(scp, CScrollPane)", "(popup) && INSTANCEOF(popup,
// CPopUpControl)", "doc".
#pragma once

#include "CGenericDLOGDirector.h"

class CResponsibilityTable;
class CTQDoc;
class CUser;

class CResponsibilityWindow : public CGenericDLOGDirector {
public:
    enum : SInt16 {
        kDialogID = 504,
        kTableItem = 1,
        kDoneItem = 2,
        kFirstLabelItem = 3,
        kLineItem = 13,
        kUserPopupItem = 14,
        kMapPopupItem = 15,
        kIconItem = 16,
        kTipItem = 17,
        kUserLabelItem = 18,
        kMapLabelItem = 19
    };
    enum : SInt32 { cmdDone = 100, cmdViewMap = 102, cmdChangeUser = 103 };
    enum : SInt16 { kPrefWindowRect = 1401 };

    // The window needs the list of every open map's devices.
    static Boolean IsAvailable();
    // Runs the window for the recipient until "Done" (or its close box),
    // then disposes it.
    static void ShowResponsibilityWindow(CUser* user);
    static void LoadPrefSettings();
    static void SavePrefSettings();
    // Empty until a window was ended with "Done" or a place was loaded.
    static Rect cPreferredPos;

    virtual void IResponsibilityWindow(CDirectorOwner* owner, CUser* user);
    void Dispose() override;

    void DoCommand(SInt32 theCommand) override;
    void InitTextParams() override;
    CResponsibilityTable* GetTable() const { return itsTable; }

    void HandleDocumentPopup();
    void HandleUserPopup();

protected:
    ~CResponsibilityWindow() override = default;

private:
    void InitUserPopup();
    void InitDocumentPopup();
    // The title and the recipient pop-up's choice.
    void UpdateUserName();

    CResponsibilityTable* itsTable = nullptr;
};
