// The program's access to the system clipboard, and the window that shows
// what it holds (Show Clipboard, command 22): one instance, gClipboard,
// made by the application at start-up and living to its end. It is a
// director of the application; closing it only hides its window.
//
// The clipboard keeps no copy of its own: every put goes straight to the
// system clipboard (XScrap) and every get reads from it, flavour by
// flavour (four-character types; 'TEXT' is Mac Roman, 'PICT' PNG bytes,
// 'styl' the style runs of the text beside it).
// A missing flavour is no error: false, size 0, no block. The window's
// scroll pane shows a picture rather than text when both are there; the
// view comes from MakeClipView, which makes none for a type it has no pane
// for (the block is freed), so the pane may stay empty.
//
// The window is made from window template 1 the first time it is shown
// (a program that never shows it makes none). While it shows, a change of
// the system clipboard by anyone (the window system's change count) shows
// the new contents at the next idle turn, and a put of this program's
// shows them at once.
//
// Errors: a failed allocation throws -108, a system clipboard error its
// code; PutGlobalScrap and GetGlobalScrap assert a block ("data",
// source/tcl/CClipboard).
#pragma once

#include "CDirector.h"
#include "XTypes.h"

class CPane;
class CScrollPane;
class CChore;

class CClipboard : public CDirector {
public:
    void IClipboard(CDirectorOwner* app, Boolean withWindow);
    void Dispose() override;

    // --- Data. A put hands over nothing: the caller keeps its block.
    virtual void PutData(ResType type, Handle data, Boolean clearFirst);
    // A new block with the flavour's bytes, the caller's to free; FALSE
    // and NULL when the clipboard lacks it.
    virtual Boolean GetData(ResType type, Handle* data);
    virtual Boolean DataExists(ResType type);
    // 1 when this program put data since the last conversion, else 0.
    virtual SInt16 GetStatus();
    virtual SInt32 GetDataSize(ResType type);
    virtual void PutGlobalScrap(ResType type, Handle data);
    // Resizes data to the flavour and fills it; FALSE when it is missing.
    virtual Boolean GetGlobalScrap(ResType type, Handle data);
    static void EmptyGlobalScrap();
    // The text panes' private scrap (the text engine's) and the system
    // clipboard: its text goes up as 'TEXT', its style runs, when it has
    // them, as 'styl' beside it. Coming down, style data that does not fit
    // the text is dropped and the text kept; no 'TEXT' empties the scrap.
    static void CopyTEScrapToGlobalScrap(Boolean clearFirst);
    static void CopyGlobalScrapToTEScrap();

    // --- The window.
    // The view showing the data inside the scroll pane, or NULL: a
    // picture shows in a picture pane that keeps the block, text in a
    // read-only text pane with margins of 2 (the block is freed); any
    // other type shows nothing (the block is freed).
    virtual CPane* MakeClipView(ResType type, Handle data);
    // The clipboard's data is always the system's: nothing to convert.
    virtual void ConvertGlobal() {}
    virtual void ConvertPrivate() {}
    // Records the system clipboard's change count.
    virtual void ScrapConverted();
    virtual void PrivateChanged();
    void ShowClipboardWindow();
    void UpdateClipboardWindow();
    Boolean IsWindowShown() const { return windowShown; }
    CScrollPane* GetScrollPane() const { return itsScrollPane; }
    CPane* GetClipView() const { return itsClipView; }

    void Suspend() override;
    void Resume() override;
    // Hides a shown window; the clipboard itself never closes (TRUE).
    Boolean Close(Boolean quitting) override;
    void CloseWind(CWindow* window) override;

protected:
    ~CClipboard() override = default;
    void MakeWindow();
    // Fits a view to the scroll pane's inside, 2 pixels in from each edge.
    static void FitWithMargins(CPane* view);

    CPane* itsClipView = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    UInt32 scrapCount = 0;
    Boolean privateChanged = FALSE;
    Boolean windowShown = FALSE;
    Boolean hasWindow = FALSE;
    // Watches the change count while the window shows.
    CChore* itsWatch = nullptr;
};

extern CClipboard* gClipboard;
