// The smallest forms of the GUI framework's window and menu bar that the
// chain of command needs. The GUI framework replaces them with its real
// classes; until then a window only keeps its flags and has no views, and
// the menu bar enables nothing (the daemon has none). Panes are CPane.
#pragma once

#include "CBureaucrat.h"

class CDirectorOwner;
class CPane;

class CWindow : public CBureaucrat {
public:
    // The owner is the window's supervisor and the director it names.
    void IWindow(CDirectorOwner* owner, Boolean floating);

    CDirectorOwner* GetDirector() const { return itsDirector; }
    Boolean IsVisible() const { return visible; }
    Boolean IsFloating() const { return isFloating; }

    virtual Boolean IsActive();
    virtual void Deactivate();
    virtual void Show();
    // Shows the window and brings it to the front, where it is active.
    virtual void Select();
    virtual void Hide();
    // The view with that number, NULL when there is none.
    virtual CPane* FindViewByID(SInt32 id);

protected:
    ~CWindow() override = default;

    CDirectorOwner* itsDirector = nullptr;
    Boolean visible = FALSE;
    Boolean isFloating = FALSE;
    Boolean active = FALSE;
};


class CBartender {
public:
    virtual ~CBartender() = default;
    // Enables the menu item of a command for the current menu update.
    virtual void EnableCmd(SInt32 command);
};
