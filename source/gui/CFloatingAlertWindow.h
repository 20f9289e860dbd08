// A notice that floats above the windows without blocking: a director of
// `owner` (the application) with a floating window from template 4001
// ("Notice!", 306 x 111, made hidden), which shows the theme's note icon
// at 10, 10 and the text in help-text markup beside it (at 52, 10, the
// interior less 64 wide and less 20 high, following the window's size).
// The window comes to the front and is drawn at once; it stays until the
// user closes it, which disposes of the director.
//
// Assertions (source/gui/CFloatingAlertWindow): a NULL message "message",
// a NULL text handle "textH", a window without a surface to draw at once
// "port". A missing template throws -192.
#pragma once

#include "CDirector.h"

class CGenericHelpText;
class CPane;

class CFloatingAlertWindow : public CDirector {
public:
    enum : SInt16 { kFloatingAlertWindowID = 4001, kNoteIconKind = 1 };

    // The message is length-prefixed markup.
    void IFloatingAlertWindow(CDirectorOwner* owner, const unsigned char* message);
    // The markup in a handle, which stays the caller's.
    void IFloatingAlertWindow(CDirectorOwner* owner, Handle textH);
    virtual void BuildWindow();
    // Draws the whole window now and puts it on the screen.
    virtual void DrawImmediately();
    void Dispose() override;

    CGenericHelpText* GetText() const { return itsText; }

protected:
    ~CFloatingAlertWindow() override = default;

    // After the text is loaded: to the front, drawn.
    void ShowNotice();

    CGenericHelpText* itsText = nullptr;
    CPane* itsIcon = nullptr;
};
