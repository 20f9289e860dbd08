// An up and a down arrow in one small rounded box, each half sending its
// own command (0 sends nothing) to the supervisor when a click released
// inside that half: the upper half of the box for a press above its
// vertical middle, the lower half otherwise. While the mouse is held the
// pressed arrow is filled black inside its half and outlined outside it.
//
// The arrows are triangles made for each drawing and each click; one that
// cannot be made throws -108 (kErrMemFull). A pane without a window takes
// a click as released where it was pressed.
//
// A dialog item "@MiniArrowPane" is one, following the top left of its
// enclosure, with both commands 0 until the dialog's code sets them.
#pragma once

#include "CPane.h"
#include "UDialogItems.h"
#include "UGraphics.h"

class CDLOGDialog;
struct DialogItemPlace;

class CMiniArrowPane : public CPane {
public:
    // Wants clicks; both commands 0.
    void IMiniArrowPane(CView* enclosure, CBureaucrat* supervisor, SInt16 width, SInt16 height, SInt32 hEncl,
                        SInt32 vEncl, SizingOption hSizing, SizingOption vSizing);
    virtual void SetClickCmds(SInt32 up, SInt32 down);
    SInt32 GetUpCmd() const { return upCmd; }
    SInt32 GetDownCmd() const { return downCmd; }
    // The frame in drawing coordinates, its right edge one pixel in.
    virtual void GetBoxRect(Rect* box);
    // The arrows of a box; the caller kills them.
    virtual PolyHandle NewUpTriangle(const Rect* box);
    virtual PolyHandle NewDownTriangle(const Rect* box);
    // Follows the mouse until the release; TRUE when it came inside half.
    virtual Boolean TrackMouseClick(const Rect* half, PolyHandle triangle, SInt32 command);

    void Draw(Rect* area) override;
    void DoClick(Point point, SInt16 modifiers, UInt32 when) override;

    // The maker of the dialog item "@MiniArrowPane" (registered with the
    // dialogs' named items).
    static CPane* MakeDialogItem(CDLOGDialog* dialog, const DialogItemPlace& place,
                                 const UDialogItems::Overloaded& overloaded);

protected:
    ~CMiniArrowPane() override = default;

private:
    // Filled black (pressed) or white with its outline.
    void ShowTriangle(PolyHandle triangle, Boolean pressed);
    // A window point in drawing coordinates.
    Point WindowToDrawing(Point where);

    SInt32 upCmd = 0;
    SInt32 downCmd = 0;
};
