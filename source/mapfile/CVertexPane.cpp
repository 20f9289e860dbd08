/*
 * Keeps one box of a graph, with its looks, its edges and the object it stands for, and reads and
 * writes its contents in a map stream. The live position, size and visibility are the pane's own,
 * while the other looks are in itsInfo; GetVertexInfo merges the two and SetVertexInfo sets both.
 * Save and Load must go through the same fields in the same order, with Load leaving out those
 * that older formats lack. IVertexPane comes before any other use, as it sets the graph, the kind
 * and the object.
 */
#include "CVertexPane.h"

#include <algorithm>

#include "CEdge.h"
#include "CGraphPane.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "UTQFileFormat.h"
#include "XGraphics.h"

void CVertexPane::IVertexPane(CGraphPane* graph, VertexKind kind, CNetCollaborator* object) {
    // The object's class must fit the kind, because GetRouter and GetNetwork later cast by the
    // kind alone.
    XAssertText(graph, "graph");
    VertexInfo info;
    IPane(graph, graph, info.width, info.height, info.left, info.top, sizingFollowLeft, sizingFollowTop);
    wantsClicks = TRUE;
    itsGraph = graph;
    itsKind = kind;
    itsObject = object;
    if (kind == kBackgroundVertex) graph->AddToBackgroundList(this);
}

void CVertexPane::Dispose() {
    // The vertex leaves the graph's lists before the pane goes, so the graph keeps no pointer to
    // it. Clearing itsEdges drops only the pointers; the edges are not disposed of here.
    if (itsGraph) {
        if (itsKind == kBackgroundVertex) itsGraph->RmvBackgroundVertexFromList(this);
        itsGraph->RmvVertexFromList(this);
    }
    itsEdges.clear();
    CPane::Dispose();
}

// ---------------------------------------------------------------------------
// Geometry and looks

void CVertexPane::GetVertexInfo(VertexInfo* info) const {
    *info = itsInfo;
    // The geometry in itsInfo can be out of date once the pane has moved or changed size, so the
    // pane's values replace it.
    info->left = SInt16(hEncl);
    info->top = SInt16(vEncl);
    info->width = width;
    info->height = height;
    info->visible = visible;
}

void CVertexPane::SetVertexInfo(const VertexInfo* info) {
    itsInfo = *info;
    ApplyGeometry(*info);
}

// Negative lengths become 0 in the pane, so a width of -3 set through SetVertexInfo is reported as
// 0 by GetVertexInfo.
void CVertexPane::ApplyGeometry(const VertexInfo& info) {
    SetLengths(std::max<SInt16>(info.width, 0), std::max<SInt16>(info.height, 0), FALSE);
    Place(info.left, info.top, FALSE);
    if (info.visible)
        Show();
    else
        Hide();
}

// A Point takes the vertical value first.
Point CVertexPane::GetUpperLeft() const { return Point{SInt16(vEncl), SInt16(hEncl)}; }

Point CVertexPane::GetLowerRight() const { return Point{SInt16(vEncl + height), SInt16(hEncl + width)}; }

// A framed rectangle on the background colour; shapes come later.
void CVertexPane::Draw(Rect*) {
    if (!gXGraphics) return;
    Rect r;
    FrameToQDR(&itsFrame, &r);
    gXGraphics->EraseRect(&r);
    gXGraphics->FrameRect(&r);
}

// ---------------------------------------------------------------------------
// Edges

void CVertexPane::AddEdge(CEdge* edge) { itsEdges.push_back(edge); }

// Takes out one entry at most, and an edge that is not in the list is ignored.
void CVertexPane::RemoveEdge(CEdge* edge) {
    auto it = std::find(itsEdges.begin(), itsEdges.end(), edge);
    if (it != itsEdges.end()) itsEdges.erase(it);
}

// Counts from 1; a number outside the list gives null.
CEdge* CVertexPane::NthEdge(SInt32 n) const {
    if (n < 1 || n > SInt32(itsEdges.size())) return nullptr;
    return itsEdges[size_t(n - 1)];
}

SInt32 CVertexPane::CountEdgesTo(const CVertexPane* other) const {
    SInt32 n = 0;
    for (CEdge* edge : itsEdges)
        if (edge->OtherEnd(this) == other) ++n;
    return n;
}

CRouter* CVertexPane::GetRouter() const {
    return itsKind == kRouterVertex ? static_cast<CRouter*>(itsObject) : nullptr;
}

CNetwork* CVertexPane::GetNetwork() const {
    return itsKind == kNetworkVertex ? static_cast<CNetwork*>(itsObject) : nullptr;
}

void CVertexPane::SetIcon(SInt16 resourceNumber, const std::string& iconFile, const std::string& imageFile) {
    itsInfo.shape = resourceNumber;
    itsIconFile = iconFile;
    itsImageFile = imageFile;
}

Boolean CVertexPane::NamesIcon() const { return UTQFileFormat::ShapeNamesIcon(itsInfo.shape); }

void CVertexPane::Save(CStream* stream, SInt16 iconFileCode, SInt16 imageFileCode) {
    // Taken through GetVertexInfo so that the box is stored where it is now.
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
        // Load makes the same test on the shape it has read. If the two tests differed, the reader
        // would be four bytes off for everything that follows.
        stream->SafePutShort(iconFileCode);
        stream->SafePutShort(imageFileCode);
    }
}

void CVertexPane::Load(CStream* stream, CTQFileLoader* loader) {
    VertexInfo info;
    // Pasted positions move by the offsets, in 32 bits.
    SInt32 left = SInt32(stream->SafeGetShort()) + loader->GetVertexHorizontalOffset();
    // A top of 32000 moved by 1000 gives 33000, which would wrap to a negative value in 16 bits.
    SInt32 top = SInt32(stream->SafeGetShort()) + loader->GetVertexVerticalOffset();
    info.width = stream->SafeGetShort();
    info.height = stream->SafeGetShort();
    // Has to come before the clamping below, where a negative length would raise the upper limit
    // past 32767.
    if (info.width < 0) info.width = 5;
    if (info.height < 0) info.height = 5;
    // The whole box within the 16-bit plane, once, here: a vertex whose
    // bottom or right edge lay past it would wrap in every rectangle made
    // from it.
    info.left = SInt16(std::clamp<SInt32>(left, -32768, 32767 - info.width));
    // With a height of 40 the highest top allowed is 32727, which puts the bottom edge at 32767.
    info.top = SInt16(std::clamp<SInt32>(top, -32768, 32767 - info.height));
    info.visible = stream->SafeGetBoolean() != 0;
    info.shape = stream->SafeGetShort();
    info.color = stream->SafeGetShort();
    info.labelPosition = stream->SafeGetShort();
    info.labelFont = stream->SafeGetShort();
    info.labelSize = stream->SafeGetShort();
    info.labelStyle = stream->SafeGetShort();
    stream->SafeGetStr255(info.labelFormat);
    // Older formats have no such byte; reading one would take it from the next field. Their labels
    // are shown.
    info.labelVisible = loader->IsVersion15() ? stream->SafeGetBoolean() != 0 : TRUE;
    itsIconFile.clear();
    itsImageFile.clear();
    if (UTQFileFormat::ShapeNamesIcon(info.shape)) {
        // Before version 14 a shape is an icon of the built-in set.
        Boolean found = TRUE;
        if (loader->IsVersion14()) {
            SInt16 fileCode = stream->SafeGetShort();
            // IsVersion26 tests for format 32 or later, so formats 14 to 31 carry the icon file
            // code alone.
            SInt16 imageCode = loader->IsVersion26() ? stream->SafeGetShort() : 0;
            found = loader->LookupIconID(fileCode, imageCode, &itsIconFile, &itsImageFile);
        }
        // A code missing from the stream's tables costs the vertex its icon but does not end the
        // load. Both names are cleared, as the lookup may have filled one of them.
        if (!found) {
            info.shape = UTQFileFormat::kNoIcon;
            itsIconFile.clear();
            itsImageFile.clear();
        }
    }
    // Set only after everything has been read, so an exception from the stream leaves itsInfo and
    // the box's place as they were.
    itsInfo = info;
    ApplyGeometry(info);
}
