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
//
// Clicks, cursor updates and drags travel down the tree to the innermost
// view under the mouse (points in window coordinates): a visible view in
// front that does not want clicks stops the search, so nothing behind it
// gets the click; its enclosure takes it instead. Click counting keeps
// gClicks, gLastViewHit and the last mouse-down and mouse-up (gLastMouseDown,
// gLastMouseUp, which the event loop and TrackMouse record). The system's
// double-click time (ticks) is cDoubleClickTime, which the GUI sets from
// the window system. The cursor's mouse region is computed by the region
// procedure the GUI installs (SetMouseRegionProc); without one the region
// is left as it was (the daemon has no cursor).
#pragma once

#include <string>

#include <vector>

#include "CBureaucrat.h"
#include "LongRect.h"
#include "RViewTemplate.h"
#include "XEventRecord.h"
#include "XGraphics.h"

class CView;
typedef Boolean (*ViewMatchFunc)(CView* view, void* data);
// A drag of the window system; views only pass it on.
struct OpaqueDragRef;
typedef OpaqueDragRef* DragReference;

class CView : public CBureaucrat {
public:
    // Records the enclosure (which may be NULL); does not register with
    // it (CPane does). Every flag false, ID 0, no subviews.
    void IView(CView* enclosure, CBureaucrat* supervisor);
    // Made from the view template resource of that type and number: the
    // program's changeable copy of it (UResource::GetMutableResource) is
    // locked while IViewTemp reads it, and unlocked again also when that
    // throws. A missing resource throws kErrResNotFound (-192).
    virtual void IViewRes(ResType type, SInt16 id, CView* enclosure, CBureaucrat* supervisor);
    // The view part of a template: visible (offset 0), active (2) and
    // wantsClicks (4), 16-bit words, non-zero true. Like IView, it does not
    // register with the enclosure. Each subclass reads its own part after
    // its base's; a template too short for a class's part throws kErrParam.
    virtual void IViewTemp(CView* enclosure, CBureaucrat* supervisor, const RViewTemplate& viewData);
    enum : SInt32 { kViewTemplateLength = 6 };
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

    // --- Clicks, cursor and drags (points in window coordinates)
    // The innermost view under the click takes it: counted, made the
    // gopher when it can be one, prepared, and given the point in its
    // drawing coordinates.
    virtual void DispatchClick(EventRecord* event);
    // gClicks goes up for a click on this view again within the double-click
    // time and on the same part as the click it counted before (both points
    // as the view was given them), else back to 1; this view becomes
    // gLastViewHit.
    void CountClicks(const EventRecord* event);
    // point: in drawing coordinates.
    virtual void DoClick(Point point, SInt16 modifiers, UInt32 when);
    // Whether two points (window coordinates) lie on the same part of the
    // view, for click counting.
    virtual Boolean HitSamePart(Point /*first*/, Point /*second*/) { return TRUE; }
    virtual void DoMouseUp(EventRecord* /*event*/) {}
    // The innermost view under the point sets the cursor; mouseRgn becomes
    // where the cursor may move without another update (global).
    virtual void DispatchCursor(Point point, RgnHandle mouseRgn);
    // The arrow.
    virtual void AdjustCursor(Point point, RgnHandle mouseRgn);
    virtual void DragMouseEnter(DragReference /*drag*/) {}
    virtual void DragMouseInside(DragReference /*drag*/) {}
    virtual void DragMouseLeave(DragReference /*drag*/) {}
    virtual Boolean DragWillAccept(DragReference /*drag*/) { return FALSE; }
    virtual Boolean DragDropped(DragReference /*drag*/) { return FALSE; }

    // The name the inspector writes at the end of the view's line (Mac
    // Roman); empty for a view without one.
    virtual std::string InspectedName() { return std::string(); }
    // The text the view shows of its own (a map vertex: its label), for
    // the inspector's text line after the view's; FALSE for none.
    virtual Boolean GetInspectedLabel(std::string*) { return FALSE; }
    // The innermost view under the point that accepts the drag, through
    // accepting views only; this view when the one in front refuses.
    virtual CView* FindDropViewByCoord(DragReference drag, Point point);

    // Ticks; a click later than this after the last mouse-up is a new one.
    static UInt32 cDoubleClickTime;
    // Sets rgn to the area (global) less the holes, within the visible part
    // of the view's port.
    typedef void (*MouseRegionProc)(CView* view, RgnHandle rgn, const Rect* area, const std::vector<Rect>& holes);
    // Returns the previous procedure; NULL leaves regions alone.
    static MouseRegionProc SetMouseRegionProc(MouseRegionProc proc);

protected:
    ~CView() override = default;

    // This view sets the cursor at the point; the mouse region is its
    // aperture, less the subviews that take clicks when asked (they set
    // their own cursor there).
    void AdjustCursorOver(Point point, RgnHandle mouseRgn, Boolean leaveSubviewsOut);

    SInt32 ID = 0;
    CView* itsEnclosure = nullptr;
    std::vector<CView*> itsSubviews;
    Boolean visible = FALSE;
    Boolean active = FALSE;
    Boolean wantsClicks = FALSE;
    Boolean canBeGopher = FALSE;
    Boolean usingLongCoord = FALSE;
};

// The view that took the last mouse-down, the count of clicks on it in a
// row, and the last mouse-down and mouse-up events (global points).
extern CView* gLastViewHit;
extern SInt16 gClicks;
extern EventRecord gLastMouseDown;
extern EventRecord gLastMouseUp;
