// The paged settings dialog: a category control (a pop-up menu or a row of
// tabs) chooses a page, and the page pane shows the items of one item list
// at a time: the page of category n is item list base + n (base being the
// dialog's own resource id), its items numbered n x 100 + their number in
// that list, so every page's items have numbers of their own.
//
// The dialog keeps the edited values in fields of its subclass: a page is
// loaded from them when it is shown (LoadSpecificDITL) and saved into them
// when it is left (SaveSpecificDITL), with the id of its item list. Only
// the page shown at OK needs the last save, which TalkToUser makes; Cancel
// saves nothing, and the subclass then leaves the edited objects alone.
//
// Leaving a page asks its fields to let the keyboard go: a field whose text
// is invalid refuses (its alert says why), the page stays and the category
// control goes back to the category shown. Command 102 (the category
// control's) shows the page of the category chosen; -1 and -2 step to the
// previous and the next category, never past either end.
//
// Assertions (source/gui/CMultiOptionDialog): "(itsDITLPane) &&
// INSTANCEOF(itsDITLPane, CGenericDLOGPane)", "(control) &&
// INSTANCEOF(control, CControl)", "itsDITLPane != NULL", "id > 0",
// "itsPreviousPopupItem > 0", "GetDITLid() > 0", "(delta == 1) || (delta ==
// -1)", "(popup) && INSTANCEOF(popup, CPopUpControl)".
#pragma once

#include "CGenericDLOGDirector.h"

class CControl;
class CGenericDLOGPane;

class CMultiOptionDialog : public CGenericDLOGDirector {
public:
    enum : SInt32 { cmdCategoryChanged = 102, cmdPreviousCategory = -1, cmdNextCategory = -2 };
    enum : SInt16 { kDefaultCategoryItem = 4, kDefaultPageItem = 3 };

    // Item numbers 0 and 0 mean the defaults, 4 and 3. With tabs for
    // categories the page pane draws no border of its own.
    virtual void IMultiOptionDialog(SInt16 resourceID, CDirectorOwner* owner, SInt16 categoryItem,
                                    SInt16 pageItem);

    // Shows the page of the category the control shows and runs the
    // dialog: TRUE when it ended with OK (the page shown saved). As a
    // sheet it answers FALSE at once and the answer comes through
    // SheetDialogCompleted.
    virtual Boolean TalkToUser(Boolean asSheet);
    // The item list shown in the page pane (0 before the first page).
    virtual SInt16 GetDITLid();
    // The category control's value (1-based).
    virtual SInt16 GetCategoryID();
    // Sets the control only: the page follows with UpdateDITL.
    virtual void SetCategoryID(SInt16 id);
    virtual void UpdateDITL();
    // By 1 or -1 within the categories there are; past an end nothing.
    virtual void ChangeCategory(SInt16 delta);
    // The subclass's fields into the items of that page, and back.
    virtual void LoadSpecificDITL(SInt16 ditlID);
    virtual void SaveSpecificDITL(SInt16 ditlID);
    virtual SInt16 GetMaxPopupItem(SInt16 item);

    void DoCommand(SInt32 theCommand) override;
    void SheetDialogCompleted(SInt32 cmd) override;

    SInt16 GetBaseID() const { return itsBaseID; }
    CGenericDLOGPane* GetDITLPane() const { return itsDITLPane; }

protected:
    ~CMultiOptionDialog() override = default;
    CControl* GetCategoryControl();

    SInt16 itsBaseID = 0;
    SInt16 itsPreviousPopupItem = 0;
    CGenericDLOGPane* itsDITLPane = nullptr;
    SInt16 itsCategoryItem = 0;
};
