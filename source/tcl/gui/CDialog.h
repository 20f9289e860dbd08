// A dialog: a window whose subviews are its items, run by a dialog
// director (CDialogDirector). The dialog owns what the keyboard does among
// the items: Return and Enter press the default button (nothing without
// one), Tab and Shift-Tab move the keyboard target to the next or previous
// item that can take it (wrapping at either end), and Escape or Ctrl+.
// press the button whose command is 101 (nothing without one); every other
// key goes up the chain of command.
//
// Items sit in a panorama that fills the window (MakePanorama), inside a
// scroll pane when scroll bars or a size box are asked for; only a dialog
// with both bars scrolls an item that takes the keyboard into view.
//
// Validation: the first dialog field (CDialogText) whose own check fails
// is selected, becomes the keyboard target and has said why; closing the
// window goes on only when every field is valid.
//
// INewDialog fills the shared window template 10 in its mutable copy and
// puts the copy back as it was on every path, so the next dialog made from
// arguments starts from the template and never from this one's values.
#pragma once

#include "CWindow.h"

class CAbstractText;
class CBevelButton;
class CButton;
class CDirector;
class CPanorama;

class CDialog : public CWindow {
public:
    // The record FindGophers fills: the current gopher, whether the walk
    // has passed it, and the first, last, next and previous candidates.
    struct tGopherInfo {
        CView* current = nullptr;
        Boolean passedCurrent = FALSE;
        CView* first = nullptr;
        CView* last = nullptr;
        CView* next = nullptr;
        CView* previous = nullptr;
    };
    enum : SInt32 { cmdOK = 100, cmdCancel = 101 };
    enum : SInt16 { kSharedTemplateID = 10 };
    enum : SInt16 { kUtilityBackgroundBrush = 7, kDialogBackgroundBrush = 1 };
    enum : SInt32 { kScrollPaneID = 0x7363706E /* 'scpn' */, kPanoramaID = 0x70616E6F /* 'pano' */ };

    // From a window template; never floating.
    void IDialog(SInt16 windowTemplate, CDesktop* desktop, CDirector* director);
    // From arguments, through the shared template 10 (procID 2048 to 2063:
    // floating, on the utility-window background; otherwise the dialog
    // background).
    virtual void INewDialog(const Rect* bounds, Boolean visible, SInt16 procID, Boolean closeBox, SInt32 refCon,
                            CDesktop* desktop, CDirector* director);

    virtual void MakePanorama(Boolean hScroll, Boolean vScroll, Boolean sizeBox);
    CPanorama* GetPanorama() const { return itsPanorama; }
    Boolean Scrolls() const { return scrolls; }

    void DoKeyDown(char theChar, UInt8 keyCode, EventRecord* macEvent) override;
    // The keys DoKeyDown takes for the dialog itself: Return and Enter
    // (the default button), Tab (the next keyboard target), Escape and the
    // cancel gesture (the Cancel button).
    static Boolean IsDialogKey(char theChar, UInt8 keyCode, const EventRecord* macEvent);
    // Moves the keyboard target forward or back; a text taking it has all
    // its text selected.
    virtual void DoTab(Boolean forward);
    virtual void FindGophers(tGopherInfo* info);
    // The first button (bevel button) with that click command, depth first;
    // NULL when none.
    virtual CButton* FindButton(SInt32 cmd);
    virtual CBevelButton* FindBevelButton(SInt32 cmd);
    virtual void SetCmdEnable(SInt32 cmd, Boolean enable);
    virtual void SetDefaultCmd(SInt32 cmd);
    virtual void SetDefaultButton(CButton* button);
    // NULL when there is none, or when it is no longer one of the items
    // (a page of items was replaced).
    CButton* GetDefaultButton();
    virtual void ScrollToPane(CPane* pane);
    virtual Boolean Validate();

    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // The close box: only when every field is valid.
    void Close(UInt16 modifiers) override;
    void Dispose() override;

protected:
    ~CDialog() override = default;
    void InitDialogFields();

    CButton* itsDefaultButton = nullptr;
    CPanorama* itsPanorama = nullptr;
    Boolean scrolls = FALSE;

private:
    void WalkGophers(CView* view, tGopherInfo* info);
};
