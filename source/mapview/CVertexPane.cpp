/*
 * Draws and edits one vertex of a network map: a device, a network or a background object, shown
 * as an icon, a wire, or a shape sized around its label. Loading and SetVertexInfo run the same
 * path: store the fields, set the shape, apply geometry and label style, then fill the label from
 * its format, which can resize the pane. Later provider messages refill that label and pass the
 * resulting name back to the device or network. The vertex keeps plain pointers to its edges,
 * which follow its visibility and refreshes and let wires find where to meet them. The label is
 * either the pane's border or parked, depending on shape and visibility, and Dispose has to tell
 * the two apart.
 */
#include "CVertexPane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CIconDatabase.h"
#include "TCLSystem.h"
#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CHandleStream.h"
#include "CVertexLabel.h"
#include "LongRect.h"
#include "UGraphGeometry.h"
#include "UMapChangeCodes.h"
#include "UMapLabelVariables.h"
#include "UResource.h"
#include "CGraphEditPane.h"
#include "CGraphPane.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CSNMPRouter.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "RMesgDigest5.h"
#include "RObjectCounter.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "URandom.h"
#include "XGraphics.h"
#include "XMemory.h"

#undef XSOURCE_FILE
#define XSOURCE_FILE "source/gui/CVertexPane"

using namespace UGraphGeometry;

namespace {

// A wire's frame reaches 2 pixels past its ends on every side.
constexpr SInt16 kWireMargin = 2;

// Angles counter-clockwise from three o'clock, handed to the surface as
// its start (clockwise from twelve) and a clockwise extent.
void EraseArcCCW(const Rect* r, SInt16 start, SInt16 extent) {
    // A start of 180, nine o'clock, becomes -90, and an extent of 180 becomes -180, so the sweep
    // still runs counter-clockwise on the surface.
    gXGraphics->EraseArc(r, SInt16(90 - start), SInt16(-extent));
}
void FrameArcCCW(const Rect* r, SInt16 start, SInt16 extent) {
    gXGraphics->FrameArc(r, SInt16(90 - start), SInt16(-extent));
}
// The sums are made in 32 bits and narrowed at the end. Rect holds top, left, bottom, right, so
// the arguments change order here.
Rect MakeRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
    return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
}

// A text or client value as a 16-bit coordinate.

}  // namespace

// Sets the graph, kind and object before the label is made, since the label gets this vertex as
// its owner. The fields start at their defaults; Load or SetVertexInfo gives them real values
// later.
void CVertexPane::IVertexPane(CGraphPane* graph, VertexKind kind, CNetCollaborator* object) {
    XAssertText(graph, "graph");
    // A default-constructed info supplies the initial size and place of the pane.
    VertexInfo info;
    IPane(graph, graph, info.width, info.height, info.left, info.top, sizingFollowLeft, sizingFollowTop);
    wantsClicks = TRUE;
    // One counter serves all vertices, so an ID is not shared by two of them; SaveXML writes it as
    // the id of the vertex element.
    static RObjectCounter sObjectIDs;
    itsObjectID = sObjectIDs.Next();
    itsGraph = graph;
    itsKind = kind;
    itsObject = object;
    itsInfo = VertexFields();
    itsLabelFormat = RLabelFormat();
    itsLabel = New<CVertexLabel>(&CVertexLabel::IVertexLabel, this);
    // The label starts parked. StoreShape or SetLabelVisible makes it the border once the shape is
    // known to carry its label outside.
    InstallLabel(FALSE);
    // A background vertex starts with its label hidden and goes into the graph's separate
    // background list, from which Dispose takes it again.
    if (kind == kBackgroundVertex) {
        itsLabel->SetVisible(FALSE);
        graph->AddToBackgroundList(this);
    }
}

// Leaves the graph's lists before anything is torn down, so the graph no longer reaches this
// vertex while the label and the pane go.
void CVertexPane::Dispose() {
    if (itsGraph) {
        if (itsKind == kBackgroundVertex) itsGraph->RmvBackgroundVertexFromList(this);
        itsGraph->RmvVertexFromList(this);
    }
    // Drops the pointers alone; the edges themselves are not disposed here.
    itsEdges.clear();
    // The pane disposes an installed border; a parked label is ours.
    if (itsLabel && itsBorder != itsLabel) itsLabel->Dispose();
    // Cleared before the base class runs, because an installed label is disposed there as the
    // border and the pointer would then dangle.
    itsLabel = nullptr;
    CPane::Dispose();
}

// A resized enclosure neither moves nor resizes the vertex; just its visible part is worked out
// again.
void CVertexPane::AdjustToEnclosure(const Rect*) { CalcAperture(); }

// Recomputes the origins from the frame, the enclosure's origin and the unchanged place in the
// enclosure. With a frame left of 0, an enclosure origin of 500 and hEncl 120, hOrigin becomes
// 380. The aperture depends on these values, so it comes last.
void CVertexPane::KeepPlaceInEnclosure() {
    SInt32 eh = 0, ev = 0;
    if (CView* enclosure = GetEnclosure()) enclosure->GetOrigin(&eh, &ev);
    hOrigin = itsFrame.left + eh - hEncl;
    vOrigin = itsFrame.top + ev - vEncl;
    CalcAperture();
}

// ---------------------------------------------------------------------------
// Geometry and looks

void CVertexPane::GetVertexInfo(VertexInfo* info) const {
    // Copies the stored base part first, then gathers the rest from the objects that hold the
    // current values: format, label and pane. Place and size therefore reflect moves made since
    // the last load.
    static_cast<VertexFields&>(*info) = itsInfo;
    UString::CopyPString(itsLabelFormat.Get(), info->labelFormat);
    info->labelPosition = itsLabel->GetPosition();
    itsLabel->GetTextParams(&info->labelFont, &info->labelSize, &info->labelStyle);
    info->labelVisible = itsLabel->IsVisible();
    info->left = SInt16(hEncl);
    info->top = SInt16(vEncl);
    info->width = width;
    info->height = height;
    info->visible = visible;
}

// Values from clients: shape 0 is a rectangle, negative sizes are 5.
void CVertexPane::SetVertexInfo(const VertexInfo* info) {
    // Works on a copy, so the caller's structure keeps its own values when a shape or size is
    // replaced.
    VertexInfo in = *info;
    if (in.shape == 0) in.shape = kShapeRect;
    if (in.width < 0) in.width = 5;
    if (in.height < 0) in.height = 5;
    itsInfo = in;
    itsLabelFormat.Set(in.labelFormat);
    // The shape has to be in place before the label is filled, because filling asks whether the
    // shape is sized from its label. Visibility comes last, when the shape tells whether a visible
    // label becomes the border.
    StoreShape(in.shape);
    ApplyGeometry(in);
    ApplyLabelInfo(in);
    ApplyLabelFormat();
    SetLabelVisible(in.labelVisible);
}

// The label filled from the new format, then an interior shape sized from
// it whatever size was stored: the size follows the label.
void CVertexPane::ApplyLabelFormat() {
    // Filling resizes an interior shape by itself when the text changes. The call after it covers
    // a text that stayed the same while the stored size or the font did not.
    InformLabelFormatChange(TRUE);
    if (IsLabelInterior(itsInfo.shape)) UpdateLabelFrame();
}

// Sets the label directly instead of through SetLabelParams, so no resize happens before
// ApplyLabelFormat has filled the text.
void CVertexPane::ApplyLabelInfo(const VertexInfo& info) {
    itsLabel->SetPosition(info.labelPosition);
    itsLabel->SetTextParams(info.labelFont, info.labelSize, info.labelStyle);
}

// Sets the size before the place, and raises negative lengths to 0. Show and Hide also carry the
// change to the edges when the visibility really differs.
void CVertexPane::ApplyGeometry(const VertexInfo& info) {
    SetLengths(std::max<SInt16>(info.width, 0), std::max<SInt16>(info.height, 0), FALSE);
    Place(info.left, info.top, FALSE);
    if (info.visible)
        Show();
    else
        Hide();
}

void CVertexPane::Show() {
    if (visible) return;
    CPane::Show();
    // Walks a copy of the list, so a change to itsEdges during the calls cannot invalidate the
    // loop. Hide does the same.
    for (CEdge* edge : std::vector<CEdge*>(itsEdges)) edge->Show();
}

void CVertexPane::Hide() {
    if (!visible) return;
    CPane::Hide();
    for (CEdge* edge : std::vector<CEdge*>(itsEdges)) edge->Hide();
}

void CVertexPane::GetSize(SInt16* w, SInt16* h) const {
    *w = width;
    *h = height;
}

// Refreshed where it was and where it is: the vertex, its label and its
// edges (a place names the new corner before the pane moves, so the
// pane's own redraw would find the edges already there).
void CVertexPane::SetUpperLeft(SInt16 h, SInt16 v) {
    Refresh();
    Place(h, v, FALSE);
    Refresh();
}

// Applies the first two rows of the matrix to the centre and moves the vertex there. The third row
// is not read, and the size stays as it is, so a scaling matrix spreads vertices without enlarging
// them.
void CVertexPane::Transform(const float m[3][3]) {
    Point c = GetCenter();
    float h = m[0][0] * float(c.h) + m[0][1] * float(c.v) + m[0][2];
    float v = m[1][0] * float(c.h) + m[1][1] * float(c.v) + m[1][2];
    // Converting a float outside the range of the integer type is undefined, so the value is
    // pinned first, and infinities and NaN give 0. The cast drops the fraction: 10.9 becomes 10
    // and -10.9 becomes -10.
    auto trunc = [](float x) { return std::isfinite(x) ? SInt16(std::clamp(x, -32768.0f, 32767.0f)) : SInt16(0); };
    SetCenter(trunc(h), trunc(v));
}

Point CVertexPane::GetUpperLeft() const { return Point{SInt16(vEncl), SInt16(hEncl)}; }

// The corner lies one past the last pixel: a vertex at 10 with width 20 reports 30.
Point CVertexPane::GetLowerRight() const { return Point{SInt16(vEncl + height), SInt16(hEncl + width)}; }

// ---------------------------------------------------------------------------
// Edges

void CVertexPane::AddEdge(CEdge* edge) { itsEdges.push_back(edge); }

// Removes the first match and ignores an edge that is not in the list. The others keep their
// order, on which NthEdge and IndexEdgesTo depend.
void CVertexPane::RemoveEdge(CEdge* edge) {
    auto it = std::find(itsEdges.begin(), itsEdges.end(), edge);
    if (it != itsEdges.end()) itsEdges.erase(it);
}

// Counts from 1: the first edge is n = 1, and 0 or a number past the end gives null.
CEdge* CVertexPane::NthEdge(SInt32 n) const {
    if (n < 1 || n > SInt32(itsEdges.size())) return nullptr;
    return itsEdges[size_t(n - 1)];
}

// Counts edges, not neighbours, so two parallel edges to the same vertex give 2.
SInt32 CVertexPane::CountEdgesTo(const CVertexPane* other) const {
    SInt32 n = 0;
    for (CEdge* edge : itsEdges)
        if (edge->OtherEnd(this) == other) ++n;
    return n;
}

// Numbers the parallel edges to one neighbour from 1 in list order, passing over the exception.
// With three such edges and maxEdges 2 they get 1 and 2, and the third keeps the index it had.
void CVertexPane::IndexEdgesTo(CVertexPane* other, SInt16 maxEdges, const CEdge* except) {
    XAssert(other != this);
    XAssert(maxEdges >= 1);
    SInt16 index = 0;
    for (CEdge* edge : itsEdges)
        if (edge != except && edge->OtherEnd(this) == other && index < maxEdges)
            edge->AssignMultiEdgeIndex(++index, maxEdges, other);
}

// The unchecked cast rests on itsKind matching the object's real type. Callers use a null result
// to mean that this is not a device vertex, so it must stay null for the other kinds.
CRouter* CVertexPane::GetRouter() const {
    return itsKind == kRouterVertex ? static_cast<CRouter*>(itsObject) : nullptr;
}

CNetwork* CVertexPane::GetNetwork() const {
    return itsKind == kNetworkVertex ? static_cast<CNetwork*>(itsObject) : nullptr;
}

// For an icon the shape field is the resource number itself, and the file names say which set it
// belongs to. Neither the label's placement nor the size is touched here.
void CVertexPane::SetIcon(SInt16 resourceNumber, const std::string& iconFile, const std::string& imageFile) {
    itsInfo.shape = resourceNumber;
    StoreIconFiles(iconFile, imageFile);
}

// Two empty names free the record, so a vertex without icon files carries just a null pointer.
void CVertexPane::StoreIconFiles(const std::string& iconFile, const std::string& imageFile) {
    if (iconFile.empty() && imageFile.empty()) {
        itsIconFiles.reset();
        return;
    }
    if (!itsIconFiles) itsIconFiles = std::make_unique<IconFiles>();
    itsIconFiles->icon = iconFile;
    itsIconFiles->image = imageFile;
}

// Returns a reference even when there is no record, by way of one shared empty string. A reference
// into the record is valid until StoreIconFiles resets it or the vertex goes.
const std::string& CVertexPane::GetIconFile() const {
    static const std::string none;
    return itsIconFiles ? itsIconFiles->icon : none;
}

const std::string& CVertexPane::GetImageFile() const {
    static const std::string none;
    return itsIconFiles ? itsIconFiles->image : none;
}

Boolean CVertexPane::NamesIcon() const { return UTQFileFormat::ShapeNamesIcon(itsInfo.shape); }

// The order and widths of these fields are the file format, and Load reads them back in the same
// sequence. A field added, dropped or moved here shifts everything after it in the record.
void CVertexPane::Save(CStream* stream, SInt16 iconFileCode, SInt16 imageFileCode) {
    VertexInfo info;
    GetVertexInfo(&info);
    stream->SafePutShort(info.left);
    stream->SafePutShort(info.top);
    stream->SafePutShort(info.width);
    stream->SafePutShort(info.height);
    stream->SafePutBoolean(info.visible ? 1 : 0);
    stream->SafePutShort(info.shape);
    stream->SafePutShort(info.color);
    stream->SafePutShort(info.labelPosition);
    stream->SafePutShort(info.labelFont);
    stream->SafePutShort(info.labelSize);
    stream->SafePutShort(info.labelStyle);
    stream->SafePutStr255(info.labelFormat);
    stream->SafePutBoolean(info.labelVisible ? 1 : 0);
    // The reader takes every shape below the built-in ones as an icon,
    // 0 included, and expects the codes after it.
    if (NamesIcon()) {
        stream->SafePutShort(iconFileCode);
        stream->SafePutShort(imageFileCode);
    }
}

// Writes the record code, the vertex's own reference and, for a device or network, the reference
// to its object, before the fields. The vertex is entered with the saver to get its number,
// whereas the object's number is looked up.
void CVertexPane::SaveRecord(CStream* stream, CTQFileSaver* saver) {
    using namespace UTQFileFormat;
    switch (itsKind) {
        case kRouterVertex:
            XAssertText(GetRouter(), "router");
            // The qualified name is the file's record code; the case label of the same name is the
            // vertex kind.
            saver->WriteRecordCode(UTQFileFormat::kRouterVertex);
            WriteReference(stream, kTypeVertex, saver->EnterObject(kTypeVertex, this));
            WriteReference(stream, kTypeRouter, saver->GetObjectNumber(kTypeRouter, GetRouter()));
            break;
        case kNetworkVertex:
            XAssertText(GetNetwork(), "network");
            saver->WriteRecordCode(UTQFileFormat::kNetworkVertex);
            WriteReference(stream, kTypeVertex, saver->EnterObject(kTypeVertex, this));
            WriteReference(stream, kTypeNetwork, saver->GetObjectNumber(kTypeNetwork, GetNetwork()));
            break;
        default:
            saver->WriteRecordCode(UTQFileFormat::kBackgroundVertex);
            WriteReference(stream, kTypeVertex, saver->EnterObject(kTypeVertex, this));
            break;
    }
    // The codes are fetched for every shape, but Save writes them just for one that names an icon.
    SInt16 iconCode, imageCode;
    saver->GetIconFileCodes(this, &iconCode, &imageCode);
    Save(stream, iconCode, imageCode);
}

// Reads the fields in Save's order, with version checks around those that older files lack. The
// values are collected in a local structure and corrected there, and the vertex itself changes
// near the end.
void CVertexPane::Load(CStream* stream, CTQFileLoader* loader) {
    VertexInfo info;
    // Pasted positions move by the offsets, in 32 bits.
    SInt32 left = SInt32(stream->SafeGetShort()) + loader->GetVertexHorizontalOffset();
    SInt32 top = SInt32(stream->SafeGetShort()) + loader->GetVertexVerticalOffset();
    info.width = stream->SafeGetShort();
    info.height = stream->SafeGetShort();
    // Negative sizes are replaced before the clamps below, whose upper bound is 32767 less the
    // size; a negative one would push that bound out of the 16-bit range.
    if (info.width < 0) info.width = 5;
    if (info.height < 0) info.height = 5;
    // The whole box within the 16-bit plane, once, here: a vertex whose
    // bottom or right edge lay past it would wrap in every rectangle made
    // from it.
    info.left = SInt16(std::clamp<SInt32>(left, -32768, 32767 - info.width));
    // A top of 32760 with a height of 100 is pulled up to 32667, so that the bottom lands exactly
    // on 32767.
    info.top = SInt16(std::clamp<SInt32>(top, -32768, 32767 - info.height));
    info.visible = stream->SafeGetBoolean() != 0;
    info.shape = stream->SafeGetShort();
    info.color = stream->SafeGetShort();
    info.labelPosition = stream->SafeGetShort();
    info.labelFont = stream->SafeGetShort();
    info.labelSize = stream->SafeGetShort();
    info.labelStyle = stream->SafeGetShort();
    stream->SafeGetStr255(info.labelFormat);
    // Has to come before the format is stored and filled below, or the placeholder itself would
    // become the label and then the name.
    ConvertPlaceholderFormat(info.labelFormat);
    // A file older than version 15 has no byte for this, so nothing is read and the label counts
    // as visible.
    info.labelVisible = loader->IsVersion15() ? stream->SafeGetBoolean() != 0 : TRUE;
    itsIconFiles.reset();
    std::string iconFile, imageFile;
    // The shape alone tells whether icon codes follow. They are read before the lookup can fail,
    // so the stream stands at the next record either way.
    if (UTQFileFormat::ShapeNamesIcon(info.shape)) {
        Boolean found = TRUE;
        if (loader->IsVersion14()) {
            SInt16 fileCode = stream->SafeGetShort();
            // The image code came with version 26; for earlier files the lookup gets 0 in its
            // place.
            SInt16 imageCode = loader->IsVersion26() ? stream->SafeGetShort() : 0;
            found = loader->LookupIconID(fileCode, imageCode, &iconFile, &imageFile);
        } else if (SInt32 number = gIconDatabase ? gIconDatabase->ConvertOldIconID(info.shape) : 0) {
            // Before version 14 a shape is an old icon number: the store's
            // icon of that number, by its set and resource number. One the
            // store does not know stays a number of the built-in set.
            Str255 set;
            // The set's name and the resource number have to be taken together, since GetIconID
            // later finds the icon by that pair.
            gIconDatabase->GetFileName(number, set);
            iconFile = UString::PToStd(set);
            info.shape = gIconDatabase->GetIconResID(number);
        }
        // An icon that cannot be found becomes the no-icon shape and loses both names, which makes
        // GetIconID return an empty ID for it.
        if (!found) {
            info.shape = UTQFileFormat::kNoIcon;
            iconFile.clear();
            imageFile.clear();
        }
    }
    StoreIconFiles(iconFile, imageFile);
    // A shape 0 names no icon and no built-in shape.
    if (info.shape == 0) info.shape = kShapeRect;
    itsInfo = info;
    itsLabelFormat.Set(info.labelFormat);
    StoreShape(info.shape);
    ApplyGeometry(info);
    ApplyLabelInfo(info);
    ApplyLabelFormat();
    // StoreShape has already installed a visible label where the shape allows it, so the call is
    // needed just when the file disagrees with the label's present state.
    if (itsLabel->IsVisible() != info.labelVisible) SetLabelVisible(info.labelVisible);
}

// Earlier builds of the map tools stored "^A" (devices) and "^N"
// (networks) as a stand-in for the object's name. Filled as it stands, it
// would become every object's name; the object's name as plain text, as
// the tools store now, shows and keeps the name instead.
void CVertexPane::ConvertPlaceholderFormat(unsigned char* format) const {
    // The format is a Pascal string with its length in the first byte. The match is for the whole
    // format, so "^A" followed by more text is left alone.
    auto is = [format](const char* old) { return format[0] == 2 && memcmp(format + 1, old, 2) == 0; };
    // The name is written over the format in place, so the caller's buffer must be able to hold a
    // full Pascal string. A placeholder of the other kind is not converted.
    if (CRouter* device = GetRouter(); device && is("^A"))
        device->GetUserDefinedName(format);
    else if (CNetwork* network = GetNetwork(); network && is("^N"))
        network->GetUserDefinedName(format);
}

// ---------------------------------------------------------------------------
// Shape and label

Boolean CVertexPane::IsLabelInterior(SInt16 shape) {
    // These shapes draw their label inside and take their size from it. Icons and wires carry the
    // label outside, as the pane's border.
    return shape == kShapeRect || shape == kShapeOval || shape == kShapeCloud || shape == kShapeText;
}

// The place to change a shape when the label may have to move between border and parked. SetShape
// adds the resizing that goes with the change.
void CVertexPane::StoreShape(SInt16 shape) {
    itsInfo.shape = shape;
    InstallLabel(!IsLabelInterior(shape) && itsLabel->IsVisible());
}

// The label is the pane's border or parked; never disposed by the move.
void CVertexPane::InstallLabel(Boolean asBorder) {
    // Parking clears the border just when it is the label, so that some other border set on the
    // pane stays.
    if (asBorder)
        itsBorder = itsLabel;
    else if (itsBorder == itsLabel)
        itsBorder = nullptr;
}

// The label is taken off first, so the base class does not find it as the old border and itsLabel
// stays usable.
void CVertexPane::SetBorder(CPaneBorder* border) {
    if (itsBorder == itsLabel) itsBorder = nullptr;
    CPane::SetBorder(border);
}

// Shape 0 is refused here, while Load and SetVertexInfo turn it into a rectangle beforehand. An
// interior shape is sized from its label at once; a falling wire made from a non-wire gets a
// segment of its own.
void CVertexPane::SetShape(SInt16 shape) {
    XAssertText(shape != 0, "shape != 0");
    SInt16 old = itsInfo.shape;
    if (shape == old) return;
    StoreShape(shape);
    if (IsLabelInterior(shape)) {
        UpdateLabelFrame();
    } else if (shape == kShapeWireFalling && !IsWireShape(old)) {
        // The new wire stands upright through the old centre, 50 pixels long. A centre at h 100, v
        // 200 gives ends at v 175 and 225, and a frame of 4 by 54 with the margins.
        Point c = GetCenter();
        SetEndPts(Point{SInt16(c.v - 25), c.h}, Point{SInt16(c.v + 25), c.h});
    }
}

// Returns whether the text really changed, which decides further up whether the name is passed on
// and the graph is told.
Boolean CVertexPane::SetLabelHandle(const char* text, SInt32 length) {
    if (length < 0) length = 0;
    const std::string& now = itsLabel->GetText();
    // The lengths are compared first, and an empty text is never read, so a null pointer with
    // length 0 is allowed.
    if (now.size() == size_t(length) && (length == 0 || now.compare(0, now.size(), text, size_t(length)) == 0))
        return FALSE;
    itsLabel->SetLabelHandle(text, length);
    // A text set from elsewhere no longer matches the recorded inputs, so the next device update
    // has to fill the label again. InformLabelFormatChange sets the flag back after its own fill.
    itsLabelFilled = FALSE;
    if (IsLabelInterior(itsInfo.shape)) UpdateLabelFrame();
    return TRUE;
}

void CVertexPane::SetLabelParams(SInt16 font, SInt16 size, SInt16 style) {
    itsLabel->SetTextParams(font, size, style);
    if (IsLabelInterior(itsInfo.shape)) UpdateLabelFrame();
}

void CVertexPane::SetLabelPosition(SInt16 position) { itsLabel->SetPosition(position); }

Boolean CVertexPane::IsLabelVisible() const { return itsLabel->IsVisible(); }

// For an interior shape the visibility is just recorded, since that label is drawn by the shape
// and must not become the border as well.
void CVertexPane::SetLabelVisible(Boolean on) {
    itsLabel->SetVisible(on);
    if (!IsLabelInterior(itsInfo.shape)) InstallLabel(on);
}

void CVertexPane::GetLabelFormatString(unsigned char* out) const { UString::CopyPString(itsLabelFormat.Get(), out); }

// Refills the label at once and tells the graph if the text differs. Writing the same format again
// runs a fill but broadcasts nothing.
void CVertexPane::SetLabelFormatString(const unsigned char* format) {
    itsLabelFormat.Set(format);
    InformLabelFormatChange(TRUE);
}

// The one place where a label is filled and its effects spread. For a background vertex both
// getters return null, so nothing is filled and nothing is sent.
void CVertexPane::InformLabelFormatChange(Boolean notify) {
    Boolean changed = FALSE;
    if (CRouter* device = GetRouter()) {
        changed = ConstructLabel(UMapLabelVariables::kDeviceVariables, UMapLabelVariables::kDeviceVariableCount, device);
        DigestDeviceLabelInputs(device, itsLabelInputs);
        // Must follow ConstructLabel, because SetLabelHandle clears this flag whenever it changes
        // the text.
        itsLabelFilled = TRUE;
        // The name follows the label: its first line with visible text becomes the user-defined
        // name. An unchanged text leaves the device alone.
        if (changed) {
            Str255 name;
            GetNameFromLabel(name);
            device->SetUserDefinedName(name);
        }
    } else if (CNetwork* network = GetNetwork()) {
        changed =
            ConstructLabel(UMapLabelVariables::kNetworkVariables, UMapLabelVariables::kNetworkVariableCount, network);
        if (changed) {
            Str255 name;
            GetNameFromLabel(name);
            network->SetUserDefinedName(name);
        }
    }
    // The broadcast comes after the name has been stored, so a listener that asks the device or
    // network for it gets the new one.
    if (changed && notify && itsGraph) itsGraph->BroadcastChange(SInt32(UMapChangeCodes::kVertexLabelChanged), this);
}

void CVertexPane::InformDeviceUpdate() {
    // Sent with every reply, where the label seldom changes: filling it
    // costs far more than comparing what it reads.
    if (LabelInputsChanged()) InformLabelFormatChange(TRUE);
}

// Brings the label up to date without telling the graph. A network keeps no digest of its inputs,
// so its label is refilled on each call.
void CVertexPane::SynchronizeLabel() {
    // A device's label filled as its vertex loaded reads the same again
    // unless what it reads changed since.
    if (!GetRouter() || LabelInputsChanged()) InformLabelFormatChange(FALSE);
}

// Compares digests and not the inputs themselves, so the vertex stores a few bytes however long
// the names are. For anything but a device the answer is FALSE.
Boolean CVertexPane::LabelInputsChanged() {
    CRouter* device = GetRouter();
    if (!device) return FALSE;
    UInt8 inputs[sizeof itsLabelInputs];
    DigestDeviceLabelInputs(device, inputs);
    // The flag is tested first because the stored digest means nothing until a fill has recorded
    // one.
    return !itsLabelFilled || memcmp(inputs, itsLabelInputs, sizeof inputs) != 0;
}

// Takes the first line that is not blank. For an empty line, a line of spaces and then "Core", the
// loop passes over two lines and gives "Core". If every line is blank, the last one tried is used;
// an empty text gives an empty name.
void CVertexPane::GetNameFromLabel(unsigned char* name) const {
    name[0] = 0;
    const std::string& text = itsLabel->GetText();
    const SInt32 length = SInt32(text.size());
    auto blank = [&](SInt32 from, SInt32 to) {
        return std::all_of(text.begin() + from, text.begin() + to,
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    };
    // Lines end at carriage returns; a final one starts no further line.
    SInt32 start = 0, end = 0;
    for (SInt32 from = 0; from < length; from = end + 1) {
        start = from;
        end = CVertexLabel::NextCarriageReturn(text.data(), from, length);
        if (!blank(start, end)) break;
    }
    // A Pascal string holds at most 255 characters, so a longer line is cut. The name was emptied
    // at the top because this call appends.
    UString::ConcatPStrings(name, text.data() + start, std::min<SInt32>(end - start, 255));
}

// Handles messages from the vertex's own object and hands those of any other provider to the base
// class, as it does while there is no object.
void CVertexPane::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (provider != itsObject || !itsObject) {
        CPane::ProviderChanged(provider, reason, info);
        return;
    }
    if (itsKind == kRouterVertex) {
        switch (reason) {
            case CRouter::kRouterUpdate:
                // A plain update goes through the digest test, whereas the name and information
                // changes below refill without asking.
                InformDeviceUpdate();
                break;
            case CRouter::kRouterDNSNameChanged:
            case CSNMPRouter::kRouterInfoChanged:
                InformLabelFormatChange(TRUE);
                break;
            // Later messages are compared with itsObject, so the pointer has to follow the
            // replacement or they would be taken for another provider's. A null info keeps the old
            // device.
            case CRouter::kRouterReplaced:
                // The successor takes over this vertex's dependency.
                if (info) itsObject = static_cast<CRouter*>(info);
                break;
            default:
                break;
        }
    } else if (itsKind == kNetworkVertex) {
        // These are the network changes that refill the label; the other reasons are ignored.
        switch (reason) {
            case CNetwork::kNetIDsChanged:
            case CNetwork::kLinkAttached:
            case CNetwork::kLinkDetached:
            case CNetwork::kLinkLabelChanged:
                InformLabelFormatChange(TRUE);
                break;
            default:
                break;
        }
    }
}

// Hashes the key, the format and the values the format's variables can read, in a fixed order.
// Both the fill and the later comparison use it, so they agree for as long as the process runs.
void CVertexPane::DigestDeviceLabelInputs(CRouter* device, UInt8* digest) const {
    // Finish writes a whole digest into buffers declared with this size.
    static_assert(sizeof itsLabelInputs == RMesgDigest5::kDigestSize);
    // The key is secret to this process, so that names and system texts a
    // peer chooses cannot be made to collide and hold a stale label.
    static const std::array<SInt32, 4> key = {URandom::NewUniqueSInt32(), URandom::NewUniqueSInt32(),
                                              URandom::NewUniqueSInt32(), URandom::NewUniqueSInt32()};
    // One buffer serves all vertices, so assign has to start it afresh each time and two calls
    // must not overlap.
    static std::string inputs;  // kept, so that no reply allocates
    const unsigned char* format = itsLabelFormat.Get();
    // The length byte goes in with the text, which marks where the format ends. Without it, format
    // "ab" before "c" and format "a" before "bc" would hash alike.
    inputs.assign(reinterpret_cast<const char*>(format), size_t(format[0]) + 1);
    UMapLabelVariables::AppendDeviceInputs(device, &inputs);
    RMesgDigest5 md5;
    md5.Update(key.data(), SInt32(sizeof key));
    md5.Update(inputs.data(), SInt32(inputs.size()));
    md5.Finish(digest);
}

// Counts the runs of ConstructLabel for all vertices together, including those that leave the text
// unchanged.
UInt32 CVertexPane::sLabelBuilds = 0;

// Expands the stored format through the given variable table into a stream and hands the result to
// SetLabelHandle, whose answer it returns. The context is the device or network that the variables
// read from.
Boolean CVertexPane::ConstructLabel(const FormFillEntry* entries, SInt16 count, void* context) {
    ++sLabelBuilds;
    const unsigned char* stored = itsLabelFormat.Get();
    // An empty format gives an empty label without allocating anything.
    if (stored[0] == 0) return SetLabelHandle(nullptr, 0);
    Boolean changed = FALSE;
    Handle format = XNewHandle(stored[0]);
    // Thrown before the try block, when there is nothing to release yet.
    XThrowIfNULL(format);
    // FormFill takes the format as a bare handle, so the length byte is left behind.
    memcpy(*format, stored + 1, stored[0]);
    // Starts null because opening the stream can throw, and the handler passes the pointer on in
    // either case.
    CHandleStream* out = nullptr;
    try {
        // Room for a label of a line or two at first, so that the block
        // comes from the allocator's small sizes: a map of many devices
        // fills a label for each as it opens.
        out = CHandleStream::OpenOutputStream(nullptr, 256);
        FormFill(format, out, entries, count, context, nullptr);
        Handle text = out->GetStreamHandle();
        // The text comes from the stream, so it is used before the stream is forgotten below.
        changed = SetLabelHandle(*text, XGetHandleSize(text));
    } catch (...) {
        XDisposeHandle(format);
        CObject::ForgetCObject(&out);
        throw;
    }
    XDisposeHandle(format);
    CObject::ForgetCObject(&out);
    return changed;
}

// Single precision, as other drawers of the same map compute it: the
// half-axis of the ellipse through (b, a) whose other half-axis is c. A
// zero denominator gives infinity, which the 16-bit conversion pins.
static SInt16 OvalHalfAxis(float a, float b, float c) {
    float g = b / std::sqrt(1.0f - (a * a) / (c * c));
    // Clamping does not remove a NaN, and converting one to an integer is undefined, so it is
    // caught first.
    if (std::isnan(g)) return 0;
    return SInt16(std::clamp(std::trunc(g), -32768.0f, 32767.0f));
}

// Works out the frame that holds the label and resizes around the present centre, so a vertex
// whose text grows spreads evenly to both sides.
void CVertexPane::UpdateLabelFrame() {
    XAssertText(IsLabelInterior(itsInfo.shape),
                "itsShape == kVertexShapeRect || itsShape == kVertexShapeOval || itsShape == kVertexShapeCloud || "
                "itsShape == kVertexShapeText");
    SInt16 lw, lh;
    itsLabel->GetSize(&lw, &lh);
    SInt32 w, h;
    // Without text there is nothing to measure, so the shape gets a small fixed size: 16 by 16, or
    // 33 by 16 for a cloud.
    if (lw == 0) {
        w = itsInfo.shape == kShapeCloud ? 33 : 16;
        h = 16;
    } else {
        // The padded label is the basis for all these shapes. A label of 86 by 16 gives W 100 and
        // H 20, which a rectangle or text vertex uses as they are.
        SInt32 W = SInt32(lw) + 14, H = SInt32(lh) + 4;
        switch (itsInfo.shape) {
            case kShapeCloud:
                // The extra width holds the round ends and the extra height the bumps. W 100 and H
                // 20 give a frame of 120 by 51, from which CalcCloud gets back a body of 100 by
                // 19.
                w = W + H;
                h = H + 5 * W / 16;
                break;
            case kShapeOval:
                // The shorter side is fixed from the label and the longer one is widened until the
                // text fits inside the curve. A label of 86 by 16 gives height 22, then 50 /
                // sqrt(1 - 121/441), about 58.7, cut to 58, so the width is 116.
                if (W > H) {
                    h = SInt32(lh) + 6;
                    SInt32 hh = h / 2;
                    w = 2 * SInt32(OvalHalfAxis(float(hh), float(W / 2), float(hh + 10)));
                } else {
                    w = SInt32(lw) + 16;
                    SInt32 ww = w / 2;
                    h = 2 * SInt32(OvalHalfAxis(float(ww), float(H / 2), float(ww + 10)));
                }
                break;
            default:
                w = W;
                h = H;
                break;
        }
    }
    // SetSize takes 16-bit lengths and asserts that they are not negative, so the 32-bit results
    // are pinned first.
    SetSize(SInt16(std::clamp<SInt32>(w, 0, 32767)), SInt16(std::clamp<SInt32>(h, 0, 32767)));
}

// Gives a height from shape and font alone, without a vertex. A negative shape takes the label's
// height; otherwise the icon is asked, and 32 stands in when it reports no height.
SInt16 CVertexPane::CalcVertexHeight(SInt16 shape, SInt16 font, SInt16 size, SInt16 style) {
    if (shape < 0) return CVertexLabel::CalcLabelHeight(font, size, style);
    SInt16 w = 0, h = 0;
    RIconID(RIconID::ConvertOldIconID(shape)).CalcSize(&w, &h);
    return h > 0 ? h : 32;
}

// ---------------------------------------------------------------------------
// Geometry

Point CVertexPane::GetCenter() const {
    // Doubling before the division leaves a single rounding step. A left of 10 with width 5 gives
    // 25 / 2 = 12, and SetCenter(12) leads back to 10.
    return Point{SInt16((2 * vEncl + height) / 2), SInt16((2 * hEncl + width) / 2)};
}

void CVertexPane::SetCenter(SInt16 h, SInt16 v) {
    // The whole frame stays in the 16-bit plane: a vertex at its edge that
    // grows about its centre (a pasted one sized from its label) would
    // otherwise wrap to the far side.
    Place(std::clamp<SInt32>(SInt32(h) - width / 2, -32768, 32767 - width),
          std::clamp<SInt32>(SInt32(v) - height / 2, -32768, 32767 - height), FALSE);
}

// The centre is read before the lengths change, or it would already be the new one. A vertex 20
// wide at left 100 that grows to 40 ends up at left 90.
void CVertexPane::SetSize(SInt16 w, SInt16 h) {
    XAssertText(w >= 0 && h >= 0, "width >= 0 && height >= 0");
    if (w == width && h == height) return;
    Point c = GetCenter();
    SetLengths(w, h, FALSE);
    SetCenter(c.h, c.v);
}

// Tells where an edge meets this vertex. Other shapes give their centre; a wire gives the point of
// its segment nearest to the other vertex's centre, or to p when no vertex is passed.
Point CVertexPane::GetIncidentPt(Point p, const CVertexPane* other) const {
    if (!IsWireShape(itsInfo.shape)) return GetCenter();
    Point q = other ? other->GetCenter() : p;
    Point s, e;
    GetEndPts(&s, &e);
    float dh = float(e.h) - float(s.h), dv = float(e.v) - float(s.v);
    float len2 = dh * dh + dv * dv;
    // Both ends fall together, and the division below would be by zero.
    if (len2 == 0.0f) return s;
    // t is the position of the projection along the wire, 0 at the first end and 1 at the second.
    // A wire from h 0 to h 100 at v 0 and a centre at h 30, v 50 give t = 0.3, so the edge meets
    // it at h 30.
    float t = ((float(q.h) - float(s.h)) * dh + (float(q.v) - float(s.v)) * dv) / len2;
    if (t < 0.0f) return s;
    if (t > 1.0f) return e;
    return Point{RoundHalfUp(float(s.v) + t * dv), RoundHalfUp(float(s.h) + t * dh)};
}

// Shortens an edge so that it stops at the vertex's outline. ClipLineToExterior does this for a
// box; a wire just moves the point 3 pixels towards the other end, along the axis with the larger
// distance, to clear its 4-pixel line.
void CVertexPane::ClipLine(Point* p, Point other) const {
    if (IsWireShape(itsInfo.shape)) {
        if (std::abs(p->v - other.v) < std::abs(p->h - other.h))
            p->h = SInt16(p->h > other.h ? p->h - 3 : p->h + 3);
        else
            p->v = SInt16(p->v > other.v ? p->v - 3 : p->v + 3);
        return;
    }
    Point ul = GetUpperLeft(), lr = GetLowerRight();
    // The box is widened by one pixel on the left before the line is clipped to its outside.
    Rect r = {ul.v, SInt16(ul.h - 1), lr.v, lr.h};
    ClipLineToExterior(p, other, &r);
}

// ---------------------------------------------------------------------------
// Wires

void CVertexPane::GetEndPts(Point* p1, Point* p2) const {
    // The ends are not stored: they follow from the frame, the margin and the direction in the
    // shape. Whatever moves or resizes the pane moves the ends too.
    SInt16 left = SInt16(hEncl + kWireMargin), right = SInt16(hEncl + width - kWireMargin);
    SInt16 top = SInt16(vEncl + kWireMargin), bottom = SInt16(vEncl + height - kWireMargin);
    if (itsInfo.shape == kShapeWireRising) {
        *p1 = Point{bottom, left};
        *p2 = Point{top, right};
    } else {
        *p1 = Point{top, left};
        *p2 = Point{bottom, right};
    }
    // Ends come out ordered by h, then by v. An upright rising wire has its lower end in p1 up to
    // this point and is swapped here; BadgeCentre and callers that compare ends rely on the order.
    if (p2->h < p1->h || (p2->h == p1->h && p2->v < p1->v)) std::swap(*p1, *p2);
}

// Turns two ends into a frame and a direction. Ends at h 10, v 40 and h 60, v 20 give a frame at
// left 8, top 18, of 54 by 24, with the rising shape, and GetEndPts reads the same ends back.
void CVertexPane::SetEndPts(Point p1, Point p2) {
    Rect r;
    MySetRect(&r, p1.h, p1.v, p2.h, p2.v);
    SetSize(Pin16(SInt32(r.right) - r.left + 2 * kWireMargin), Pin16(SInt32(r.bottom) - r.top + 2 * kWireMargin));
    // Since v grows downwards, a wire rises when the end further right has the smaller v. Level
    // and upright wires count as falling.
    Boolean rising = (p2.h < p1.h && p1.v < p2.v) || (p2.h > p1.h && p2.v < p1.v);
    StoreShape(rising ? kShapeWireRising : kShapeWireFalling);
    // SetSize has moved the corner by keeping the old centre, so the place is set after it.
    Place(SInt32(r.left) - kWireMargin, SInt32(r.top) - kWireMargin, FALSE);
}

// Snaps a point level or upright with the anchor when it is within 4 pixels on one axis and
// further off on the other. With the anchor at h 100, v 100, a point at h 103, v 180 moves to h
// 100. Within 4 pixels on both axes it stays.
void CVertexPane::StraightenEndPts(Point* p, Point anchor) {
    SInt32 dh = std::abs(SInt32(p->h) - anchor.h), dv = std::abs(SInt32(p->v) - anchor.v);
    if (dh <= 4 && dv > 4)
        p->h = anchor.h;
    else if (dh > 4 && dv <= 4)
        p->v = anchor.v;
}

// Trims or stretches a wire to the span between its outermost visible edges and reports how far
// each end moved. Both offsets stay zero when the wire is left alone.
void CVertexPane::Cleanup(Point* first, Point* second) {
    *first = Point{0, 0};
    *second = Point{0, 0};
    if (!IsWireShape(itsInfo.shape) || itsEdges.size() < 2) return;
    Point s, e;
    GetEndPts(&s, &e);
    float dh = float(e.h) - float(s.h), dv = float(e.v) - float(s.v);
    float len2 = dh * dh + dv * dv;
    if (len2 == 0.0f) return;
    // The start values lie crossed, so the first visible edge replaces both. If they are still
    // crossed after the loop, no edge counted and the wire is kept.
    float tMin = 1000.0f, tMax = -1000.0f;
    for (CEdge* edge : itsEdges) {
        const CVertexPane* other = edge->OtherEnd(this);
        if (!edge->IsVisible() || !other) continue;
        Point q = other->GetCenter();
        // The same projection as in GetIncidentPt but not limited to 0 to 1, so the wire can grow.
        // A wire from h 0 to 100 with neighbours at h 20 and h 130 ends up from 20 to 130, with
        // offsets 20 and 30.
        float t = ((float(q.h) - float(s.h)) * dh + (float(q.v) - float(s.v)) * dv) / len2;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    if (tMin > tMax) return;
    Point n1 = {RoundHalfUp(float(s.v) + tMin * dv), RoundHalfUp(float(s.h) + tMin * dh)};
    Point n2 = {RoundHalfUp(float(s.v) + tMax * dv), RoundHalfUp(float(s.h) + tMax * dh)};
    SetEndPts(n1, n2);
    *first = Point{SInt16(n1.v - s.v), SInt16(n1.h - s.h)};
    *second = Point{SInt16(n2.v - e.v), SInt16(n2.h - e.h)};
}

// ---------------------------------------------------------------------------
// Drawing

void CVertexPane::GetDrawingRect(Rect* r) { FrameToQDR(&itsFrame, r); }

// Draws in layers: the shape, then the highlight over it, then the badge on top. The surface's
// colours are saved first and put back last, because the drawing methods change them.
void CVertexPane::Draw(Rect*) {
    if (!gXGraphics) return;
    RGBColor fore, back;
    gXGraphics->GetForeColor(&fore);
    gXGraphics->GetBackColor(&back);
    // A fresh surface has no background to put back (see SKSetBackColor).
    const Boolean hadBack = gXGraphics->IsBackgroundSet();
    CColorDefinitions* colors = itsGraph ? itsGraph->GetColorDefinitions() : nullptr;
    if (colors) {
        // The two colour codes pass through CheckColorCode before use, and a dimmed vertex dims
        // both colours.
        colors->SpecifyForeColor(CColorDefinitions::CheckColorCode(itsInfo.color), IsDimmed());
        colors->UseBackColor(CColorDefinitions::CheckColorCode(itsBackColor), IsDimmed());
    }
    // Selection shows in windows, not in pictures (drawn while printing).
    const Boolean hilite = itsSelected && !printing;
    switch (itsInfo.shape) {
        case kShapeRect: DrawLabelRect(hilite); break;
        case kShapeOval: DrawLabelOval(hilite); break;
        case kShapeCloud: DrawLabelCloud(hilite); break;
        case kShapeText: DrawLabelText(hilite); break;
        case kShapeWireFalling:
        case kShapeWireRising: DrawWire(hilite); break;
        default: DrawIcon(hilite); break;
    }
    if (hilite) HiliteShape();
    if (itsBadge != 0) {
        LongPt at = BadgeCentre();
        DrawBadge(at.h, at.v, hilite);
    }
    gXGraphics->RGBForeColor(&fore);
    if (hadBack) gXGraphics->UseBackColor(&back);
}

// ---------------------------------------------------------------------------
// Selection

void CVertexPane::Select(Boolean on) {
    // Both sides are reduced to bool because a Boolean can hold any nonzero value; comparing them
    // directly could take 1 and 2 for a change.
    if (bool(on) == bool(itsSelected)) return;
    itsSelected = on;
    Refresh();
}

// The highlight of a selected vertex: its rectangle inverted (XOR with the
// black pattern), or for a text vertex with text the gray frame around
// the text, which DrawLabelText draws itself. A wire keeps its look.
void CVertexPane::HiliteShape() {
    if (itsInfo.shape == kShapeWireFalling || itsInfo.shape == kShapeWireRising) return;
    if (itsInfo.shape == kShapeText && itsLabel->GetLength() != 0) return;
    Rect r;
    GetDrawingRect(&r);
    Pattern black;
    gXGraphics->GetBlackPat(&black);
    gXGraphics->PenPat(&black);
    // Inverts what has been drawn, which is why Draw calls this after the shape. PenNormal then
    // takes the XOR mode off again, so that the badge is not drawn with it.
    gXGraphics->PenMode(patXor);
    gXGraphics->PaintRect(&r);
    gXGraphics->PenNormal();
}

// ---------------------------------------------------------------------------
// Being seen

Boolean CVertexPane::CanBeSeen() const {
    // True when no part is clipped away: a vertex that sticks out of the view by one pixel already
    // counts as not seen.
    return itsAperture.left == itsFrame.left && itsAperture.top == itsFrame.top &&
           itsAperture.right == itsFrame.right && itsAperture.bottom == itsFrame.bottom;
}

// Scrolls as little as needed to bring the vertex in, leaving 10 pixels to the edge it was hidden
// behind. In a frame from 0 to 400, a right edge at 450 gives left = 450 - 390 = 60, so the edge
// then shows at 390. A vertex past both sides is aligned by its left or top.
void CVertexPane::ScrollToMe() {
    if (!itsGraph) return;
    LongRect frame;
    itsGraph->GetFrame(&frame);
    const SInt32 width = frame.right - frame.left, height = frame.bottom - frame.top;
    const Point ul = GetUpperLeft(), lr = GetLowerRight();
    // Where the frame's top-left goes; the graph scrolls one unit a pixel.
    SInt32 left = frame.left, top = frame.top;
    if (ul.h < frame.left)
        left = ul.h - 10;
    else if (lr.h > frame.right)
        left = lr.h - (width - 10);
    if (ul.v < frame.top)
        top = ul.v - 10;
    else if (lr.v > frame.bottom)
        top = lr.v - (height - 10);
    LongPt position;
    itsGraph->GetPosition(&position);
    // The shift is worked out in frame coordinates and added to the present position, so an axis
    // on which the vertex already fits does not scroll.
    position.h += left - frame.left;
    position.v += top - frame.top;
    itsGraph->ScrollTo(&position, TRUE);
}

// ---------------------------------------------------------------------------
// The outline while dragged alone

void CVertexPane::PretendLoc(Point pt) {
    // Moves the vertex in numbers alone, without a refresh or a new aperture. The origins move the
    // opposite way, which keeps the frame's own coordinates in step. A caller has to put the old
    // corner back with a second call.
    const SInt32 dh = pt.h - hEncl, dv = pt.v - vEncl;
    hEncl += dh;
    vEncl += dv;
    hOrigin -= dh;
    vOrigin -= dv;
}

void CVertexPane::DrawEdgeOutline(Point pt) {
    if (!gXGraphics) return;
    Pattern black;
    gXGraphics->GetBlackPat(&black);
    gXGraphics->PenPat(&black);
    const Point was = GetUpperLeft();
    // The edges work out their ends from the vertex's place, so the vertex pretends to stand at
    // the outline while they draw. Afterwards it is put back.
    PretendLoc(pt);
    for (CEdge* edge : itsEdges)
        if (edge->IsVisible()) edge->DrawOutline();
    PretendLoc(was);
}

namespace {

// A point of the graph at the outline's place pt instead of the vertex's
// upper left ul, in the graph's drawing coordinates.
Point OutlinePoint(CGraphPane* graph, Point p, Point ul, Point pt) {
    // LongPt takes v before h. The point keeps its offset from the upper left corner, and the
    // 32-bit sums leave room for an outline dragged past the 16-bit range.
    LongPt frame = {SInt32(p.v) + pt.v - ul.v, SInt32(p.h) + pt.h - ul.h};
    Point qd;
    graph->FrameToQD(&frame, &qd);
    return qd;
}

}  // namespace

// Draws the vertex at pt in gray, a wire as a thick segment and any other shape as its box, then
// its visible edges in black. The vertex itself is not moved.
void CVertexPane::DrawOutline(Point pt) {
    if (!gXGraphics || !itsGraph) return;
    Pattern gray;
    gXGraphics->GetGrayPat(&gray);
    gXGraphics->PenPat(&gray);
    const Point ul = GetUpperLeft();
    if (IsWireShape(itsInfo.shape)) {
        Point p1, p2;
        GetEndPts(&p1, &p2);
        p1 = OutlinePoint(itsGraph, p1, ul, pt);
        p2 = OutlinePoint(itsGraph, p2, ul, pt);
        gXGraphics->PenSize(4, 4);
        // The pen hangs below and to the right of its point, so moving up and left by 2 centres
        // the 4-pixel line on the segment.
        gXGraphics->MoveTo(SInt16(p1.h - 2), SInt16(p1.v - 2));
        gXGraphics->LineTo(SInt16(p2.h - 2), SInt16(p2.v - 2));
        gXGraphics->PenSize(1, 1);
    } else {
        LongRect frame = {pt.v, pt.h, SInt32(pt.v) + height, SInt32(pt.h) + width};
        Rect r;
        itsGraph->FrameToQDR(&frame, &r);
        gXGraphics->FrameRect(&r);
    }
    DrawEdgeOutline(pt);
}

// Gives the rectangle that DrawOutline covers for the same pt, edges included, so the two have to
// change together. Without a graph it is empty.
void CVertexPane::GetOutlineBounds(Point pt, Rect* r) {
    *r = Rect{0, 0, 0, 0};
    if (!itsGraph) return;
    // The frame holds a wire's segment too (inset 2, pen 4 drawn 2 up and
    // left).
    LongRect frame = {pt.v, pt.h, SInt32(pt.v) + height, SInt32(pt.h) + width};
    itsGraph->FrameToQDR(&frame, r);
    const Point was = GetUpperLeft();
    PretendLoc(pt);
    for (CEdge* edge : itsEdges) {
        Point p0, p1;
        if (!edge->IsVisible() || !edge->GetOutlineEnds(&p0, &p1)) continue;
        // A one-pixel pen covers the pixel right of and below each point.
        r->left = std::min({r->left, p0.h, p1.h});
        r->top = std::min({r->top, p0.v, p1.v});
        r->right = std::max<SInt16>({r->right, SInt16(p0.h + 1), SInt16(p1.h + 1)});
        r->bottom = std::max<SInt16>({r->bottom, SInt16(p0.v + 1), SInt16(p1.v + 1)});
    }
    PretendLoc(was);
}

// ---------------------------------------------------------------------------
// Clicks

void CVertexPane::DoClick(Point point, SInt16 modifiers, UInt32 when) {
    // A graph that cannot be edited leaves the click to the base class. The tests below run in
    // order of priority, and each one that applies ends the method.
    auto* graph = dynamic_cast<CGraphEditPane*>(itsGraph);
    if (!graph) return CPane::DoClick(point, modifiers, when);
    if (graph->CanBeGopher() && gGopher != graph) graph->BecomeGopher(TRUE);
    // The click is carried into the graph's coordinates in 32 bits and then pinned, so a point
    // beyond the 16-bit plane does not wrap to the far side.
    LongPt at;
    QDToFrame(point, &at);
    FrameToEncl(&at);
    const Point where = {SInt16(std::clamp<SInt32>(at.v, -32768, 32767)),
                         SInt16(std::clamp<SInt32>(at.h, -32768, 32767))};
    // Comes before the menus, so that a press on a wire's end with the arrow tool reshapes it.
    if (ClickWireEnd(graph, where)) return;
    enum : SInt32 { kPopupTicks = 10 };
    const Boolean mapObject = itsKind == kRouterVertex || itsKind == kNetworkVertex;
    const Boolean browsing = graph->GetTool() == CGraphEditPane::toolSelect;
    // Ctrl+Shift stands for Option (the neighbours' selection), not the
    // command key.
    const Boolean commandKey =
        (modifiers & CGraphEditPane::kCommandKey) != 0 && !CGraphEditPane::IsOptionClick(modifiers);
    if (mapObject && graph->IsContextualClick()) {
        graph->ContextualMenu(this, where);
        return;
    }
    if (mapObject && browsing && commandKey) {
        graph->CommandPopup(this, where);
        return;
    }
    // Holding the press with the select tool opens the pop-up; a shorter press falls through to
    // ClickVertex below.
    if (mapObject && browsing && graph->CheckMinDragTime(kPopupTicks)) {
        // Option held once the press is held: the neighbours are selected
        // for the time of the pop-up.
        const Boolean option = TCLKeyIsDown(CGraphEditPane::kKeyCodeOption) || CGraphEditPane::IsOptionClick(modifiers);
        std::vector<Boolean> neighbours;
        // The neighbours' earlier selection is kept here and restored on both ways out, including
        // when the pop-up throws.
        if (option) neighbours = SelectAdjacent();
        try {
            graph->PopupDisplay(this, where);
        } catch (...) {
            if (option) RestoreAdjacent(neighbours);
            throw;
        }
        if (option) RestoreAdjacent(neighbours);
        return;
    }
    graph->ClickVertex(this, where, modifiers);
}

Boolean CVertexPane::IsContextualPress() const {
    auto* graph = dynamic_cast<CGraphEditPane*>(itsGraph);
    return graph && graph->IsContextualClick();
}

// Selects each neighbour that is not selected and records what it was before. The result has one
// entry for each edge with another end, in list order, and RestoreAdjacent matches it by that
// order alone.
std::vector<Boolean> CVertexPane::SelectAdjacent() {
    std::vector<Boolean> state;
    auto* graph = dynamic_cast<CGraphPane*>(itsGraph);
    if (!graph) return state;
    state.reserve(itsEdges.size());
    for (CEdge* edge : std::vector<CEdge*>(itsEdges)) {
        CVertexPane* other = edge->OtherEnd(this);
        if (!other) continue;
        state.push_back(other->IsSelected());
        if (!other->IsSelected()) graph->SelectVertex(other, TRUE);
    }
    XAssertText(state.size() <= itsEdges.size(), "data.count <= numAdj");
    return state;
}

// Walks the edges as SelectAdjacent did, so the list must not change in between. Two edges to one
// unselected neighbour were recorded as false, true: the first entry deselects it and the second
// does nothing. The code relies on SelectVertex with TRUE flipping the state.
void CVertexPane::RestoreAdjacent(const std::vector<Boolean>& state) {
    auto* graph = dynamic_cast<CGraphPane*>(itsGraph);
    if (!graph) return;
    size_t next = 0;
    for (CEdge* edge : std::vector<CEdge*>(itsEdges)) {
        CVertexPane* other = edge->OtherEnd(this);
        if (!other) continue;
        // Edges added since the states were taken have no entry, so the walk stops here.
        if (next >= state.size()) break;
        // A second edge to the same neighbour found it selected already.
        if (!state[next++] && other->IsSelected()) graph->SelectVertex(other, TRUE);
    }
}

// A wire pressed with the arrow tool within 2 pixels of one of its ends
// (both coordinates) is reshaped from that end; the other stays.
Boolean CVertexPane::ClickWireEnd(CGraphEditPane* graph, Point where) {
    // Wires in the background are left out, and a tool other than the arrow leaves the press to
    // the rest of DoClick.
    if (!IsWireShape(itsInfo.shape) || itsKind == kBackgroundVertex || graph->GetTool() != CGraphEditPane::toolArrow)
        return FALSE;
    Point first, second;
    GetEndPts(&first, &second);
    auto nearPoint = [where](Point p) { return std::abs(p.h - where.h) <= 2 && std::abs(p.v - where.v) <= 2; };
    if (!nearPoint(first) && !nearPoint(second)) return FALSE;
    graph->SelectVertex(this, FALSE);
    // The end that stays is passed as the anchor. On a wire so short that both ends are near, the
    // first end is the one dragged.
    graph->DragWire(this, nearPoint(first) ? second : first, where);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The reference point's badge

namespace {

constexpr ResType kBadgeIconType = FourCC("ICN#");
constexpr SInt16 kBadgeIconID = 9005;
constexpr SInt32 kBadgeHalf = 8;

}  // namespace

// The refresh has to happen while the badge is set, since RefreshOwnArea skips the badge's area at
// 0. So clearing refreshes first and setting refreshes afterwards.
void CVertexPane::SetBadge(SInt16 badge) {
    XAssertText(badge == 0 || badge == 1, "badge");
    if (badge == itsBadge) return;
    if (badge == 0) {
        Refresh();
        itsBadge = 0;
    } else {
        itsBadge = badge;
        Refresh();
    }
}

LongPt CVertexPane::BadgeCentre() {
    // The badge sits centred on the lower left corner, so it reaches beyond the vertex's own
    // frame.
    if (!IsWireShape(itsInfo.shape)) return LongPt{itsFrame.bottom - 1, itsFrame.left + 1};
    Point p1, p2;
    GetEndPts(&p1, &p2);
    // The lower end; of a level wire, the left one (p1: ends come in
    // order of h).
    Point end = p2.v > p1.v ? p2 : p1;
    LongPt at{end.v, end.h};
    // GetEndPts works in the graph's coordinates, while callers expect the vertex's frame
    // coordinates, as in the case above.
    EnclToFrame(&at);
    return at;
}

// One switch for all vertices: while it is off, none of their refresh methods does anything.
Boolean CVertexPane::sGraphCanRefresh = TRUE;

// Refreshes the edges as well, since their ends follow the vertex. RefreshOwnArea is the part
// without them, for a change that leaves the edges as they are.
void CVertexPane::Refresh() {
    if (!sGraphCanRefresh) return;
    // Only a window shows the label and the edges (the daemon's maps have
    // none).
    if (GetWindow())
        for (CEdge* edge : itsEdges) edge->Refresh();
    RefreshOwnArea();
}

// The pane's own refresh covers its frame, so the label outside and the badge over the corner are
// asked for separately.
void CVertexPane::RefreshOwnArea() {
    if (!sGraphCanRefresh) return;
    if (GetWindow()) RefreshBorder();
    CPane::Refresh();
    if (itsBadge != 0) RefreshBadge();
}

// Goes through the graph in its coordinates, because the badge's 16 by 16 square lies partly
// outside the vertex.
void CVertexPane::RefreshBadge() {
    if (!itsGraph || !sGraphCanRefresh) return;
    LongPt at = BadgeCentre();
    LongRect r;
    SetLongRect(&r, at.h - kBadgeHalf, at.v - kBadgeHalf, at.h + kBadgeHalf, at.v + kBadgeHalf);
    FrameToEnclR(&r);
    itsGraph->RefreshLongRect(&r);
}

// Draws in the graph's coordinates so that the part outside the vertex's frame shows too. The
// graph is prepared for that and the vertex prepared again at the end, since Draw goes on with its
// own surface settings.
void CVertexPane::DrawBadge(SInt32 h, SInt32 v, Boolean hilite) {
    XAssertText(itsBadge == 1, "badge");
    if (!gXGraphics || !itsGraph) return;
    Handle icon = UResource::GetResource(kBadgeIconType, kBadgeIconID);
    // Without the icon resource the vertex is drawn without a badge.
    if (!icon) return;
    LongRect r;
    SetLongRect(&r, h - kBadgeHalf, v - kBadgeHalf, h + kBadgeHalf, v + kBadgeHalf);
    FrameToEnclR(&r);
    ForceNextPrepare();
    itsGraph->Prepare();
    Rect drawn;
    itsGraph->FrameToQDR(&r, &drawn);
    const SInt16 side = 2 * kBadgeHalf;
    gXGraphics->DrawBlackAndWhiteIcon(icon, Point{drawn.top, drawn.left}, side, side, hilite, FALSE);
    UResource::ReleaseResource(icon);
    ForceNextPrepare();
    Prepare();
}

// Finds the icon by set, image file and number, or by set and number when there is no image file.
// Without a store, for a built-in shape or for the no-icon shape it returns an empty ID.
RIconID CVertexPane::GetIconID() const {
    if (!gIconDatabase || !NamesIcon() || itsInfo.shape == UTQFileFormat::kNoIcon) return RIconID();
    Str255 set, file;
    UString::StdToP(GetIconFile(), set);
    if (!GetImageFile().empty()) {
        UString::StdToP(GetImageFile(), file);
        return RIconID(gIconDatabase->FindIconID(set, file, itsInfo.shape));
    }
    // A number of 0 means not found. Just a vertex that names no icon file then goes on to the old
    // numbering; a named file that is missing ends with ID 0.
    if (SInt32 number = gIconDatabase->FindIconID(set, itsInfo.shape)) return RIconID(number);
    // An old map's shape code stands for a built-in icon.
    return RIconID(GetIconFile().empty() ? gIconDatabase->ConvertOldIconID(itsInfo.shape) : 0);
}

void CVertexPane::DrawIcon(Boolean hilite) {
    Rect r;
    GetDrawingRect(&r);
    // An icon that is not in the store draws the store's fallback icon.
    GetIconID().DrawIcon(Point{r.top, r.left}, SInt16(r.right - r.left), SInt16(r.bottom - r.top), hilite);
}

// The label is centred for this one drawing and its own position put back, so the stored position
// survives for a later change to a shape with the label outside.
void CVertexPane::DrawLabelInside(const Rect* r) {
    SInt16 saved = itsLabel->GetPosition();
    itsLabel->SetPosition(CVertexLabel::kPositionCenter);
    itsLabel->DrawBorder(r);
    itsLabel->SetPosition(saved);
}

static Boolean IsBold(const CVertexLabel* label) {
    SInt16 font, size, style;
    label->GetTextParams(&font, &size, &style);
    return (style & bold) != 0;
}

// Erased and framed in the vertex's colours (2 by 2 for a bold label),
// the label centred inside.
void CVertexPane::DrawLabelShape(Boolean oval) {
    Rect r;
    GetDrawingRect(&r);
    // The pen returns to normal before the label is drawn, so the thick outline of a bold label
    // does not affect what is drawn inside.
    if (IsBold(itsLabel)) gXGraphics->PenSize(2, 2);
    if (oval) {
        gXGraphics->EraseOval(&r);
        gXGraphics->FrameOval(&r);
    } else {
        gXGraphics->EraseRect(&r);
        gXGraphics->FrameRect(&r);
    }
    gXGraphics->PenNormal();
    DrawLabelInside(&r);
}

void CVertexPane::DrawLabelRect(Boolean) { DrawLabelShape(FALSE); }

void CVertexPane::DrawLabelOval(Boolean) { DrawLabelShape(TRUE); }

// Integer arithmetic truncating toward zero; up to rounding the cloud
// fills the frame (body width + height = frame width, height + half a
// bump = frame height).
CVertexPane::CloudGeometry CVertexPane::CalcCloud(const Rect* frame) {
    // Undoes the sizing in UpdateLabelFrame. A frame of 120 by 51 gives A = 16 * 69 / 11 = 100 and
    // B = 216 / 11 = 19. The body then starts 10 from the left and 16 from the top, and the bumps
    // are 62 by 31, the lower pair ending at 51, on the frame's bottom.
    SInt32 w = SInt32(frame->right) - frame->left, h = SInt32(frame->bottom) - frame->top;
    // The absolute values keep both lengths from going negative in a frame that was not sized for
    // a cloud, such as a very flat one.
    SInt32 A = std::abs(16 * (w - h) / 11), B = std::abs((16 * h - 5 * w) / 11);
    SInt32 X0 = frame->left + (w - A) / 2, Y0 = frame->top + (h - B) / 2;
    SInt32 M = 5 * A / 8, N = M / 2;
    SInt32 Yt = Y0 - N / 2, Yb = Y0 + B - N / 2, Xr = X0 + A - M;
    CloudGeometry c;
    c.body = MakeRect(X0, Y0, A, B);
    c.upperLeft = MakeRect(X0, Yt, M, N);
    c.upperRight = MakeRect(Xr, Yt, M, N);
    c.lowerLeft = MakeRect(X0, Yb, M, N);
    c.lowerRight = MakeRect(Xr, Yb, M, N);
    c.leftEnd = MakeRect(X0 - B / 2, Y0, B, B);
    c.rightEnd = MakeRect(X0 + A - B / 2, Y0, B, B);
    return c;
}

// Erasing an arc erases only its wedge.
void CVertexPane::DrawLabelCloud(Boolean) {
    // Clears the inside piece by piece, draws the label, and then adds the remaining outlines so
    // that the label's drawing cannot cover them. Two bumps are framed at once, right after their
    // own wedge is erased.
    Rect frame;
    GetDrawingRect(&frame);
    const Boolean isBold = IsBold(itsLabel);
    if (isBold) gXGraphics->PenSize(2, 2);
    const CloudGeometry c = CalcCloud(&frame);
    gXGraphics->EraseRect(&c.body);
    EraseArcCCW(&c.upperLeft, 0, 180);
    FrameArcCCW(&c.upperLeft, 0, 180);
    EraseArcCCW(&c.lowerRight, 180, 180);
    FrameArcCCW(&c.lowerRight, 180, 180);
    EraseArcCCW(&c.upperRight, 0, 180);
    EraseArcCCW(&c.lowerLeft, 180, 180);
    EraseArcCCW(&c.leftEnd, 90, 180);
    EraseArcCCW(&c.rightEnd, 270, 180);
    // The label is drawn with a normal pen; for a bold one the thick pen is set again afterwards.
    gXGraphics->PenNormal();
    DrawLabelInside(&c.body);
    if (isBold) gXGraphics->PenSize(2, 2);
    // The ends are drawn 30 degrees past the half circle and the two bumps after them 30 degrees
    // short of it, so the lines meet where the curves cross and do not run on inside the cloud.
    FrameArcCCW(&c.leftEnd, 90, 210);
    FrameArcCCW(&c.rightEnd, 270, 210);
    FrameArcCCW(&c.upperRight, 0, 150);
    FrameArcCCW(&c.lowerLeft, 180, 150);
    if (isBold) gXGraphics->PenSize(1, 1);
}

void CVertexPane::DrawLabelText(Boolean hilite) {
    // A text vertex without text would be invisible, so it is drawn as a rectangle.
    if (itsLabel->GetLength() == 0) {
        DrawLabelRect(hilite);
        return;
    }
    Rect r;
    GetDrawingRect(&r);
    SInt16 saved = itsLabel->GetPosition();
    itsLabel->SetPosition(CVertexLabel::kPositionCenter);
    // Starts as the whole drawing rectangle and is narrowed by CalcBorderRect to where the centred
    // label goes; the highlight below frames this area and not the vertex.
    Rect text = r;
    itsLabel->CalcBorderRect(&text);
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    // The text takes the label colour and not the vertex's own, and is dimmed when either of the
    // two is. The vertex's colour comes back right after.
    itsLabel->GetColorDefinitions()->SpecifyForeColor(CColorDefinitions::kLabels, itsLabel->IsDimmed() || IsDimmed());
    itsLabel->DrawLabel(text.left, text.top);
    gXGraphics->RGBForeColor(&fore);
    if (hilite) {
        Pattern gray;
        gXGraphics->GetGrayPat(&gray);
        gXGraphics->PenPat(&gray);
        gXGraphics->FrameRect(&text);
        gXGraphics->PenNormal();
    }
    itsLabel->SetPosition(saved);
}

// A 4-pixel line in the vertex's colour with a 2-pixel core in its back
// colour, both centred on the segment; the foreground is put back (the
// badge draws in it).
void CVertexPane::DrawWire(Boolean) {
    RGBColor fore;
    gXGraphics->GetForeColor(&fore);
    Rect r;
    GetDrawingRect(&r);
    Point p1, p2;
    GetEndPts(&p1, &p2);
    // The ends are in the graph's coordinates; the difference between the drawing rectangle's
    // corner and the vertex's place carries them over to the surface.
    SInt16 dh = SInt16(r.left - hEncl), dv = SInt16(r.top - vEncl);
    p1 = Point{SInt16(p1.v + dv), SInt16(p1.h + dh)};
    p2 = Point{SInt16(p2.v + dv), SInt16(p2.h + dh)};
    gXGraphics->PenSize(4, 4);
    gXGraphics->MoveTo(SInt16(p1.h - 2), SInt16(p1.v - 2));
    gXGraphics->LineTo(SInt16(p2.h - 2), SInt16(p2.v - 2));
    gXGraphics->PenMode(patCopy);
    // With a point at 50 the first pass covers 48 to 51 and the core 49 to 50, which leaves one
    // pixel of the vertex's colour on each side.
    gXGraphics->PenSize(2, 2);
    if (CColorDefinitions* colors = itsGraph ? itsGraph->GetColorDefinitions() : nullptr)
        colors->SpecifyForeColor(CColorDefinitions::CheckColorCode(itsBackColor), IsDimmed());
    gXGraphics->MoveTo(SInt16(p1.h - 1), SInt16(p1.v - 1));
    gXGraphics->LineTo(SInt16(p2.h - 1), SInt16(p2.v - 1));
    gXGraphics->PenNormal();
    gXGraphics->RGBForeColor(&fore);
}

// ---------------------------------------------------------------------------
// Map XML

void CVertexPane::SaveXML(CStream* stream) {
    // Writes the vertex as one element: attributes first, then the shape with its place, then the
    // label inside it. Attributes at their default are left out, so a reader has to supply those
    // defaults.
    XAssert(stream);
    CColorDefinitions* colors = itsGraph ? itsGraph->GetColorDefinitions() : nullptr;
    XAssertText(colors, "colorDefs");
    XAssertText(itsLabel, "vl");
    const char* kind = itsKind == kRouterVertex      ? "device"
                       : itsKind == kNetworkVertex    ? "network"
                       : itsKind == kBackgroundVertex ? "background"
                                                      : "none";
    stream->Printf("<vertex id='v%lx' kind='%s'", itsObjectID, kind);
    const char* fg = CColorDefinitions::LookupColorName(CColorDefinitions::CheckColorCode(itsInfo.color));
    if (strcmp(fg, "black") != 0) stream->Printf(" fg='%s'", fg);
    const char* status = "none";
    if (CRouter* router = GetRouter()) {
        static const char* const kLevels[] = {"unknown", "up", "warning", "warning", "alarm", "alarm", "down", "down"};
        SInt16 level = router->GetStatusLevel();
        // Levels run from 1 to 8: level 3 reads "warning" and level 7 "down". A level outside that
        // range stays "none" and writes no status.
        if (level >= 1 && level <= 8) status = kLevels[level - 1];
    } else if (CNetwork* network = GetNetwork()) {
        if (network->IsAnyNetidInDiscovery()) status = "discover";
    }
    if (strcmp(status, "none") != 0) stream->Printf(" status='%s'", status);
    if (!IsVisible() && itsKind != kBackgroundVertex) stream->Printf(" visible='false'");
    if (CRouter* router = GetRouter()) {
        if (router->IsAcknowledged()) stream->Printf(" ack='true'");
    }
    Str255 sound, delay;
    GetVertexSoundRules(sound, delay);
    // The delay has no use without a sound, so both are written or neither. They are escaped in
    // place first, as they stand between quotes.
    if (sound[0] > 0) {
        CGraphPane::EncodeXMLAttribute(sound);
        CGraphPane::EncodeXMLAttribute(delay);
        stream->Printf(" sound='%#s' delay='%#s'", sound, delay);
    }
    if (IsDimmed()) stream->Printf(" shadow='true'");
    if (CRouter* router = GetRouter()) {
        Str255 url;
        router->GetURL(url);
        // A URL comes from outside: escaped, it cannot end its attribute.
        CGraphPane::EncodeXMLAttribute(url);
        if (url[0] > 0) stream->Printf(" url='%#s'", url);
    }
    stream->Printf(">");
    // Shapes and icons are written by their centre and without a size, whereas a wire gives its
    // two ends.
    Point c = GetCenter();
    switch (itsInfo.shape) {
        case kShapeRect: stream->Printf("<rect x='%ld' y='%ld'/>", c.h, c.v); break;
        case kShapeOval: stream->Printf("<oval x='%ld' y='%ld'/>", c.h, c.v); break;
        case kShapeCloud: stream->Printf("<cloud x='%ld' y='%ld'/>", c.h, c.v); break;
        case kShapeText: stream->Printf("<text x='%ld' y='%ld'/>", c.h, c.v); break;
        case kShapeWireFalling:
        case kShapeWireRising: {
            Point p1, p2;
            GetEndPts(&p1, &p2);
            stream->Printf("<wire sx='%ld' sy='%ld' ex='%ld' ey='%ld'/>", p1.h, p1.v, p2.h, p2.v);
            break;
        }
        default: {
            Str255 name;
            GetIconID().GetName(name);
            // Custom icons are named after their files.
            CGraphPane::EncodeXMLAttribute(name);
            stream->Printf("<icon x='%ld' y='%ld' iconid='%#s'/>", c.h, c.v, name);
            break;
        }
    }
    itsLabel->SaveXML(stream);
    stream->Printf("</vertex>");
}

// Measures the label again and fits an interior shape to it; icons and wires keep their size.
void CVertexPane::MeasureLabel() {
    itsLabel->Measure();
    if (IsLabelInterior(itsInfo.shape)) UpdateLabelFrame();
}

// Takes size and place from the caller after measuring, and does not fit the frame to the label,
// which would override the size given.
void CVertexPane::MeasureLabel(Point upperLeft, SInt16 width, SInt16 height) {
    itsLabel->Measure();
    SetLengths(width, height, FALSE);
    Place(upperLeft.h, upperLeft.v, FALSE);
}

// The label pointer is null once Dispose has run, and the text is then empty.
Boolean CVertexPane::GetInspectedLabel(std::string* text) {
    *text = itsLabel ? itsLabel->GetText() : std::string();
    return TRUE;
}

// A device answers with its nickname and the other kinds with the first line of their label that
// has text. The Pascal string's length byte gives the length, so no terminator is needed.
std::string CVertexPane::InspectedName() {
    Str255 name;
    name[0] = 0;
    if (CRouter* device = GetRouter())
        device->GetNickName(name);
    else
        GetNameFromLabel(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}
