#include "CVertexPane.h"

#include <algorithm>

#include "CGraphPane.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTQFileLoader.h"
#include "UTQFileFormat.h"

void CVertexPane::IVertexPane(CGraphPane* graph, VertexKind kind, CNetCollaborator* object) {
    ICollaborator();
    itsGraph = graph;
    itsKind = kind;
    itsObject = object;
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
    stream->SafePutShort(itsInfo.left);
    stream->SafePutShort(itsInfo.top);
    stream->SafePutShort(itsInfo.width);
    stream->SafePutShort(itsInfo.height);
    stream->SafePutBoolean(itsInfo.visible ? 1 : 0);
    stream->SafePutShort(itsInfo.shape);
    stream->SafePutShort(itsInfo.color);
    stream->SafePutShort(itsInfo.labelPosition);
    stream->SafePutShort(itsInfo.labelFont);
    stream->SafePutShort(itsInfo.labelSize);
    stream->SafePutShort(itsInfo.labelStyle);
    stream->SafePutStr255(itsInfo.labelFormat);
    stream->SafePutBoolean(itsInfo.labelVisible ? 1 : 0);
    // The reader takes every shape below the built-in ones as an icon,
    // 0 included, and expects the codes after it.
    if (NamesIcon()) {
        stream->SafePutShort(iconFileCode);
        stream->SafePutShort(imageFileCode);
    }
}

void CVertexPane::Load(CStream* stream, CTQFileLoader* loader) {
    VertexInfo info;
    // Pasted positions move by the offsets, in 32 bits.
    SInt32 left = SInt32(stream->SafeGetShort()) + loader->GetVertexHorizontalOffset();
    SInt32 top = SInt32(stream->SafeGetShort()) + loader->GetVertexVerticalOffset();
    info.width = stream->SafeGetShort();
    info.height = stream->SafeGetShort();
    if (info.width < 0) info.width = 5;
    if (info.height < 0) info.height = 5;
    // The whole box within the 16-bit plane, once, here: a vertex whose
    // bottom or right edge lay past it would wrap in every rectangle made
    // from it.
    info.left = SInt16(std::clamp<SInt32>(left, -32768, 32767 - info.width));
    info.top = SInt16(std::clamp<SInt32>(top, -32768, 32767 - info.height));
    info.visible = stream->SafeGetBoolean() != 0;
    info.shape = stream->SafeGetShort();
    info.color = stream->SafeGetShort();
    info.labelPosition = stream->SafeGetShort();
    info.labelFont = stream->SafeGetShort();
    info.labelSize = stream->SafeGetShort();
    info.labelStyle = stream->SafeGetShort();
    stream->SafeGetStr255(info.labelFormat);
    info.labelVisible = loader->IsVersion15() ? stream->SafeGetBoolean() != 0 : TRUE;
    itsIconFile.clear();
    itsImageFile.clear();
    if (UTQFileFormat::ShapeNamesIcon(info.shape)) {
        // Before version 14 a shape is an icon of the built-in set.
        Boolean found = TRUE;
        if (loader->IsVersion14()) {
            SInt16 fileCode = stream->SafeGetShort();
            SInt16 imageCode = loader->IsVersion26() ? stream->SafeGetShort() : 0;
            found = loader->LookupIconID(fileCode, imageCode, &itsIconFile, &itsImageFile);
        }
        if (!found) {
            info.shape = UTQFileFormat::kNoIcon;
            itsIconFile.clear();
            itsImageFile.clear();
        }
    }
    itsInfo = info;
}
