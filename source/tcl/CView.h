// The root of everything that takes space in a window: a view knows its
// enclosure, the views it encloses (drawing order: the last is in front),
// whether it is visible and active, and which subview a point falls on.
// It has no geometry of its own; CPane supplies frame, aperture and origin
// (the defaults here are those of an empty view at origin 0, 0).
//
// A view owns its subviews: Dispose disposes them first, then leaves its
// enclosure. Views are drawn off screen into gXGraphics; there is no port
// and no window system here, so nothing of this class blocks or asks the
// user. cPreparedView names the view whose origin and clip the drawing
// surface holds; anything that changes geometry or visibility clears it.
#pragma once

#include <vector>

#include "CBureaucrat.h"
#include "LongRect.h"

class CView;
typedef Boolean (*ViewMatchFunc)(CView* view, void* data);

class CView : public CBureaucrat {
public:
    // Records the enclosure (which may be NULL); does not register with
    // it (CPane does). Every flag false, ID 0, no subviews.
    void IView(CView* enclosure, CBureaucrat* supervisor);
    void Dispose() override;

    static CView* cPreparedView;
    static void ForceNextPrepare() { cPreparedView = nullptr; }

    // --- State
    virtual void Show();
    // A hidden gopher hands the role to its supervisor.
    virtual void Hide();
    Boolean IsVisible() const { return visible; }
    virtual Boolean IsActive();
    virtual Boolean ReallyVisible();
    virtual void Activate();
    virtual void Deactivate();
    void SetWantsClicks(Boolean on) { wantsClicks = on; }
    Boolean GetWantsClicks() const { return wantsClicks; }
    void SetCanBeGopher(Boolean on) { canBeGopher = on; }
    Boolean CanBeGopher() { return canBeGopher && ReallyVisible(); }
    void SetID(SInt32 id) { ID = id; }
    SInt32 GetID() const { return ID; }
    virtual void UseLongCoordinates(Boolean on);
    Boolean UsingLongCoordinates() const { return usingLongCoord; }

    // --- Geometry defaults
    virtual void GetOrigin(SInt32* h, SInt32* v);
    virtual void GetFrame(LongRect* frame);
    virtual void GetInterior(LongRect* interior);
    virtual void GetAperture(LongRect* aperture);
    virtual Boolean Contains(Point point);
    // Where a subpane at (h, v) of this view's coordinates lies, measured
    // from the origin.
    virtual void SubpaneLocation(SInt32 h, SInt32 v, SInt32* sh, SInt32* sv);
    virtual void FrameToGlobalR(const LongRect* frame, Rect* global);
    virtual void Prepare();

    // --- The tree (1-based walks)
    CView* GetEnclosure() const { return itsEnclosure; }
    virtual void AddSubview(CView* view);
    virtual void RemoveSubview(CView* view);
    SInt32 GetSubviewCount() const { return SInt32(itsSubviews.size()); }
    // NULL out of range.
    CView* NthSubview(SInt32 n) const;
    const std::vector<CView*>& GetSubviews() const { return itsSubviews; }
    // The front-most visible subview containing the point, when it wants
    // clicks; NULL otherwise (the search stops at the first one found).
    virtual CView* FindSubview(Point point);
    // Depth first, pre-order.
    CView* MatchView(ViewMatchFunc match, void* data);
    CView* FindViewByID(SInt32 id);

    // --- Clicks (the GUI delivers them; here only the hooks)
    virtual void DoClick(Point point, SInt16 modifiers, UInt32 when);

protected:
    ~CView() override = default;

    SInt32 ID = 0;
    CView* itsEnclosure = nullptr;
    std::vector<CView*> itsSubviews;
    Boolean visible = FALSE;
    Boolean active = FALSE;
    Boolean wantsClicks = FALSE;
    Boolean canBeGopher = FALSE;
    Boolean usingLongCoord = FALSE;
};
