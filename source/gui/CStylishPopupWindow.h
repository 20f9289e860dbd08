// The base of the floating status windows of devices, networks and links:
// a floating window (template 801, at least 10 x 10, at most 350 x 600)
// that never takes the activation from its map (whose document shows and
// hides it with the map's window),
// showing a styled text (help-text markup, font 4 size 9, line width 350)
// in a scroll pane with a vertical bar only, fitted to the text. Its zoom
// box (command 8001) switches between the long and the short form; the
// text's anchors send 0x7A110000, which HandleAnchorClick answers with the
// anchor's key. Subclasses write the two forms (PrintLongInfo,
// PrintShortInfo) and the title, and call UpdateText when their object
// changes.
//
// Fitting: the text's widest line w and height h give a window w + 2 by
// h + 2 (w + 13 wide when that is higher than 599, room for the bar); a
// window already within 10 pixels above that size both ways stays as it
// is. When the text fits (599 high or less) the scroll pane reaches 13
// pixels past the window's right, so its bar is out of sight. A collapsed
// window is not fitted.
//
// Assertions (source/gui/CStylishPopupWindow): "itsWindow", "textHndl". A
// text whose trailing carriage returns cannot be cut throws the memory
// error.
#pragma once

#include "CDirector.h"

class CGenericHelpText;
class CScrollPane;
class CStream;

class CStylishPopupWindow : public CDirector {
public:
    enum : SInt16 { kWindowID = 801, kMinSize = 10, kMaxWidth = 350, kMaxHeight = 600 };
    enum : SInt16 { kTextFont = 4, kTextSize = 9, kLineWidth = 350, kBarWidth = 13 };
    enum : SInt32 { cmdMinimize = 8001, cmdAnchorClicked = 0x7A110000 };

    // The supervisor is not used; without an owner the application owns it.
    virtual void IStylishPopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor);
    // A copy of the text is shown (styles dropped while Option is held);
    // the caller's handle loses its trailing carriage returns.
    virtual void SetTextHandle(Handle text);
    virtual void BuildWindow(CDirectorOwner* owner);
    // The long or short form, written anew.
    virtual void UpdateText();
    virtual void UpdateTitle();
    virtual void PrintShortInfo(CStream* stream);
    virtual void PrintLongInfo(CStream* stream);
    virtual void HandleAnchorClick(UInt32 anchorKey);

    void DoCommand(SInt32 theCommand) override;
    Boolean BecomeGopher(Boolean isBecoming) override;
    void Dispose() override;

    // Cuts the text after its last character that is not a carriage
    // return; a text of nothing else stays as it is.
    static void StripTrailingCarriageReturns(Handle textHndl);
    // Switches between the long and the short form.
    void MinimizeWindow();
    CGenericHelpText* GetMainPane() const { return itsMainPane; }
    CScrollPane* GetScrollPane() const { return itsScrollPane; }
    Boolean IsLongInfo() const { return itsLongInfo; }

    // The fitting rule, for a text of that width and height and a window
    // of that content size: the new size, whether the window changes, and
    // whether the bar stays out of sight.
    struct Fit {
        SInt16 width, height;
        Boolean resize;
        Boolean barHidden;
    };
    static Fit FitToText(SInt32 textWidth, SInt32 textHeight, SInt16 windowWidth, SInt16 windowHeight);
    // The text pane's widest line and its height, in pixels.
    void MeasureText(SInt32* width, SInt32* height);

protected:
    ~CStylishPopupWindow() override = default;
    void FitWindow();

    CGenericHelpText* itsMainPane = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    Boolean itsLongInfo = TRUE;
};
