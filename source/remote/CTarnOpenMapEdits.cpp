// The edits (KE_) of an open map: one handler per edit, the id-list
// resolver they share, and the mirror that tells the map's other clients.
//
// A mirror is rebuilt from what the edit did, never copied from the
// client's bytes: numbers are printed again, names and colours escaped,
// id lists rebuilt from the tokens that named something. A lock holder
// cannot put markup into another client's stream that way.
#include "CTarnOpenMap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "CColorDefinitions.h"
#include "CEdge.h"
#include "CGraphPane.h"
#include "CHandleStream.h"
#include "CInternet.h"
#include "CRouter.h"
#include "CStream.h"
#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "CTarnUpdate.h"
#include "CVertexLabel.h"
#include "CVertexPane.h"
#include "CWireVertex.h"
#include "RIconID.h"
#include "SKForgetObject.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XGraphics.h"
#include "XPlatform.h"

namespace {

// Codes of the edits a client sends in, which DoTarnEditEvent switches on. A new edit needs a
// value here and a case there, or it lands in TarnEditUnknown.
enum : TarnEventCode {
    kEditAcknowledge = 0x80000,
    kEditUnacknowledge = 0x80001,
    kEditColorTableChange = 0x80002,
    kEditTranslate = 0x80003,
    kEditLabelPositionChange = 0x80004,
    kEditFontChange = 0x80005,
    kEditShapeChange = 0x80006,
    kEditWireResize = 0x80007,
    kEditRefreshDevice = 0x80008,
    kEditShowVertex = 0x8000A,
    kEditHideVertex = 0x8000B,
    kEditColorChange = 0x8000C,
    kEditShowEdge = 0x8000F,
    kEditHideEdge = 0x80010,
    kEditLabelFormatChange = 0x80011,
    kEditShowLabel = 0x80012,
    kEditHideLabel = 0x80013,
    kEditAddReference = 0x8001B,
    kEditRemoveReference = 0x8001C,
    kEditMoveEdge = 0x80009,
    kEditAddEdge = 0x8000D,
    kEditRemoveEdge = 0x8000E,
    kEditRemoveVertex = 0x80014,
    kEditAddNetwork = 0x80015,
    kEditAddDevice = 0x80016,
    kEditAutoDiscover = 0x80017,
    kEditAutoDiscoveryCancel = 0x80018,
    kEditPollIntervalChange = 0x80019,
    kEditSetBackground = 0x8001A,
    kEditCopy = 0x8001D,
    kEditPaste = 0x8001E
};

// Codes of the mirrors sent out through DoReflectUpdate. They do not run parallel to the edit
// codes (acknowledge is 0x80000 coming in and 0x4000D going out), so a handler names its pair
// explicitly and no offset can be added. Refresh and label format have no partner here because
// their handlers send no mirror.
enum : TarnEventCode {
    kUpdateAcknowledge = 0x4000D,
    kUpdateUnacknowledge = 0x4000E,
    kUpdateColorTableChange = 0x40016,
    kUpdateTranslate = 0x40017,
    kUpdateShowVertex = 0x40022,
    kUpdateHideVertex = 0x40023,
    kUpdateShowLabel = 0x40024,
    kUpdateHideLabel = 0x40025,
    kUpdateShowEdge = 0x40026,
    kUpdateHideEdge = 0x40027,
    kUpdateColorChange = 0x40028,
    kUpdateLabelPositionChange = 0x40029,
    kUpdateFontChange = 0x4002A,
    kUpdateShapeChange = 0x4002C,
    kUpdateWireResize = 0x4002D,
    kUpdateAddReference = 0x40038,
    kUpdateRemoveReference = 0x40039
};

// Ticks between the polls of the devices a refresh names.
constexpr SInt32 kRefreshSpacing = 90;
// Longest attribute value an update writes.
constexpr size_t kAttributeBytes = 255;

std::string EditNumber(SInt32 value) { return std::to_string(value); }

// Takes 64 bits so that a 16-bit coordinate plus a 32-bit offset is summed without overflow before
// it is limited: 40000 becomes 32767 instead of wrapping to a negative number.
SInt16 Clamp16(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -32768, 32767)); }

// Prints one id the way ParseIDToken reads it, in lower-case hex with a closing comma: letter v
// and id 26 give "v1a,". The longest result, a letter, eight digits and the comma, fits the buffer
// with its terminator.
std::string IDText(char letter, UInt32 id) {
    char text[16];
    snprintf(text, sizeof text, "%c%lx,", letter, static_cast<unsigned long>(id));
    return text;
}

// "rect" -1, "oval" -2, "wire" -3, "cloud" -5, "text" -6, "icon" 0, any
// other text a rectangle; letter case ignored.
SInt16 GetShapeNum(const std::string& text) {
    // Built-in shapes are negative, which leaves zero and up for icons. The 0 of "icon" is a
    // marker that TarnEditShapeChange replaces with the icon's own number.
    static const struct {
        const char* name;
        SInt16 shape;
    } kShapes[] = {{"rect", -1}, {"oval", -2}, {"wire", -3}, {"cloud", -5}, {"text", -6}, {"icon", 0}};
    // The lengths are compared first because the C comparison stops at a zero byte; without that
    // test, text holding "rect", a zero and more bytes would pass as "rect".
    for (const auto& row : kShapes)
        if (text.size() == strlen(row.name) && UString::CompareCaseInsensC(text.c_str(), row.name) == 0)
            return row.shape;
    return CVertexPane::kShapeRect;
}

}  // namespace

// ---------------------------------------------------------------------------
// What every edit shares

Boolean CTarnOpenMap::ParseIDToken(const std::string& token, char letter, UInt32* id) {
    // A letter and one to eight hex digits. Eight digits fill a UInt32 exactly, so the shift below
    // cannot lose any, and *id is written only on success. "v1a" with letter v gives 26; "v"
    // alone, "e1a" and "v1g" are refused.
    if (token.size() < 2 || token.size() > 9 || token[0] != letter) return FALSE;
    UInt32 value = 0;
    for (size_t i = 1; i < token.size(); i++) {
        SInt32 digit = UString::HexValue(static_cast<unsigned char>(token[i]));
        if (digit < 0) return FALSE;
        value = value << 4 | UInt32(digit);
    }
    *id = value;
    return TRUE;
}

// Parameters count from 1. One that is missing reads as empty text, so a caller that must tell
// missing from empty has to look at the count, as ResolveIDParam does.
std::string CTarnOpenMap::ParamText(CTarnEvent* event, SInt32 n) {
    if (n < 1 || n > event->GetParamCount()) return std::string();
    Handle h = event->GetNthParam(n);
    // Building the string allocates memory, and an unlocked block could move while it is being
    // copied. The length comes from the handle, so zero bytes in the parameter are kept.
    SKHandleLock lock(h);
    return std::string(*h, size_t(XGetHandleSize(h)));
}

// A missing parameter and one that does not read as a number both give 0, which the handlers take
// as no movement or, for a font size, as no change.
SInt32 CTarnOpenMap::ParamNumber(CTarnEvent* event, SInt32 n) {
    SInt32 value = 0;
    if (n < 1 || n > event->GetParamCount() || !event->GetNthParamNumber(n, &value)) return 0;
    return value;
}

// Escapes first and cuts afterwards, since escaping makes text longer and the limit applies to
// what is written.
std::string CTarnOpenMap::AttributeText(const std::string& text) {
    std::string escaped = Escaped(text.c_str());
    if (escaped.size() <= kAttributeBytes) return escaped;
    size_t cut = kAttributeBytes;
    // The cut must not split an entity. The last ampersand before the cut is looked up, and if its
    // semicolon lies at or beyond the cut, the text ends before the ampersand. With "&amp;"
    // starting at offset 252 the semicolon is at 256, so 252 bytes are kept; starting at 250 it
    // ends at 254 and stays whole.
    size_t amp = escaped.rfind('&', cut - 1);
    if (amp != std::string::npos && escaped.find(';', amp) >= cut) cut = amp;
    return escaped.substr(0, cut);
}

// Walks the graph for a single token. For a list use ResolveIDList, which walks the graph once
// however many tokens there are. Returns null without a graph, for a malformed token and for an id
// the graph does not hold.
CVertexPane* CTarnOpenMap::FindVertexToken(const std::string& token) const {
    UInt32 id = 0;
    if (itsGraph == nullptr || !ParseIDToken(token, 'v', &id)) return nullptr;
    for (SInt32 n = 1; n <= itsGraph->GetNumVertices(); n++)
        if (itsGraph->GetNthVertex(n)->GetObjectID() == id) return itsGraph->GetNthVertex(n);
    return nullptr;
}

// The edge counterpart of FindVertexToken: the letter is e, and the same cases return null.
CEdge* CTarnOpenMap::FindEdgeToken(const std::string& token) const {
    UInt32 id = 0;
    if (itsGraph == nullptr || !ParseIDToken(token, 'e', &id)) return nullptr;
    for (SInt32 n = 1; n <= itsGraph->GetNumEdges(); n++)
        if (itsGraph->GetNthEdge(n)->GetObjectID() == id) return itsGraph->GetNthEdge(n);
    return nullptr;
}

// Turns a client's comma-separated list into panes and edges plus the text for the mirror. Tokens
// that are malformed, unknown or of a kind not asked for are dropped silently. Order and repeats
// are kept: "v1a,v1a" yields the same pane twice, so a caller that must act once per object has to
// filter, as TarnEditRefreshDevice does.
CTarnOpenMap::IDList CTarnOpenMap::ResolveIDList(const std::string& list, UInt8 kinds) const {
    IDList result;
    result.present = TRUE;
    if (itsGraph == nullptr) return result;
    // One look-up table per list, so a long list costs no more than the map.
    std::unordered_map<UInt32, CVertexPane*> vertices;
    std::unordered_map<UInt32, CEdge*> edges;
    if (kinds & kVertexIDs)
        for (SInt32 n = 1; n <= itsGraph->GetNumVertices(); n++)
            vertices.emplace(itsGraph->GetNthVertex(n)->GetObjectID(), itsGraph->GetNthVertex(n));
    if (kinds & kEdgeIDs)
        for (SInt32 n = 1; n <= itsGraph->GetNumEdges(); n++)
            edges.emplace(itsGraph->GetNthEdge(n)->GetObjectID(), itsGraph->GetNthEdge(n));
    std::string token;
    // Handles the token gathered so far. The mirror text is printed from the parsed number, so
    // "v001A" goes out as "v1a,". The token is cleared on every path, or a rejected one would run
    // into the next.
    auto take = [&]() {
        UInt32 id = 0;
        if ((kinds & kVertexIDs) && ParseIDToken(token, 'v', &id)) {
            auto found = vertices.find(id);
            if (found != vertices.end()) {
                result.vertices.push_back(found->second);
                result.text += IDText('v', id);
            }
        } else if ((kinds & kEdgeIDs) && ParseIDToken(token, 'e', &id)) {
            auto found = edges.find(id);
            if (found != edges.end()) {
                result.edges.push_back(found->second);
                result.text += IDText('e', id);
            }
        }
        token.clear();
    };
    // White space is dropped wherever it stands, even inside a token, so "v1 a" reads as v1a.
    for (char c : list) {
        if (c == ',')
            take();
        else if (!isspace(static_cast<unsigned char>(c)))
            token += c;
    }
    // The last token has no comma after it. If the list did end in a comma, the token is empty
    // here and ParseIDToken refuses it.
    take();
    return result;
}

CTarnOpenMap::IDList CTarnOpenMap::ResolveIDParam(CTarnEvent* event, SInt32 n, UInt8 kinds) const {
    // A missing parameter returns before present is set, and most handlers then give up without
    // touching the map. A parameter that is there but empty comes back as present with nothing in
    // it.
    if (n < 1 || n > event->GetParamCount()) return IDList();
    return ResolveIDList(ParamText(event, n), kinds);
}

// Sends one mirror: the graph id first, then the values in the order given. Callers escape their
// own text before passing it in. The sender's connection goes to StartTarnUpdate along with the
// code.
void CTarnOpenMap::DoReflectUpdate(CTarnEvent* event, TarnEventCode code, const std::vector<std::string>& values) {
    StartTarnUpdate(code, event->GetConnection());
    Str255 id;
    GetGraphID(id);
    itsUpdate->AddParam(id);
    for (const std::string& value : values) AddText(value);
    SendTarnUpdate();
    StartTarnUpdate(0);
}

void CTarnOpenMap::TarnSetDirtyBit() {
    if (itsDoc.Exists()) itsDoc.SetDirtyBit();
}

void CTarnOpenMap::UpdatePaneBounds() {
    if (itsGraph != nullptr) itsGraph->UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Dispatch

void CTarnOpenMap::DoTarnEditEvent(CTarnEvent* event) {
    XAssertText(event->GetConnection(), "conn");
    // A map that is done takes no more edits, and the client gets no reply from here.
    if (IsDone()) return;
    // The lock is not tested here. The appearance handlers begin with CheckLockOwner themselves,
    // so a new edit that changes the map needs that call in its own handler. Show and hide codes
    // share a handler, which reads the event code again to tell them apart.
    switch (event->GetEventCode()) {
        case kEditAcknowledge: TarnEditAcknowledge(event); break;
        case kEditUnacknowledge: TarnEditUnacknowledge(event); break;
        case kEditColorTableChange: TarnEditColorTableChange(event); break;
        case kEditTranslate: TarnEditTranslate(event); break;
        case kEditLabelPositionChange: TarnEditLabelPositionChange(event); break;
        case kEditFontChange: TarnEditFontChange(event); break;
        case kEditShapeChange: TarnEditShapeChange(event); break;
        case kEditWireResize: TarnEditWireResize(event); break;
        case kEditRefreshDevice: TarnEditRefreshDevice(event); break;
        case kEditShowVertex:
        case kEditHideVertex:
        case kEditShowEdge:
        case kEditHideEdge: TarnEditShowHide(event); break;
        case kEditColorChange: TarnEditColorChange(event); break;
        case kEditLabelFormatChange: TarnEditLabelFormatChange(event); break;
        case kEditShowLabel:
        case kEditHideLabel: TarnEditShowHideLabel(event); break;
        case kEditAddReference: TarnEditAddReference(event); break;
        case kEditRemoveReference: TarnEditRemoveReference(event); break;
        case kEditMoveEdge: TarnEditMoveEdge(event); break;
        case kEditAddEdge: TarnEditAddEdge(event); break;
        case kEditRemoveEdge: TarnEditRemoveEdge(event); break;
        case kEditRemoveVertex: TarnEditRemoveVertex(event); break;
        case kEditAddNetwork: TarnEditAddNetwork(event); break;
        case kEditAddDevice: TarnEditAddDevice(event); break;
        case kEditAutoDiscover: TarnEditAutoDiscover(event); break;
        case kEditAutoDiscoveryCancel: TarnEditAutoDiscoveryCancel(event); break;
        case kEditPollIntervalChange: TarnEditPollIntervalChange(event); break;
        case kEditSetBackground: TarnEditSetBackground(event); break;
        case kEditCopy: TarnEditCopy(event); break;
        case kEditPaste: TarnEditPaste(event); break;
        default: TarnEditUnknown(event); break;
    }
}

void CTarnOpenMap::TarnEditUnknown(CTarnEvent* event) {
    // Only clients on protocol version 5 are told; for others the edit is dropped without an
    // answer.
    if (event->IsProtocolVersion5()) event->GetConnection()->KRMessageC(event, kTarnRespFailed, "Unknown edit.");
}

// ---------------------------------------------------------------------------
// Alarms and polls: no lock (the dispatcher lets only a client that has
// the map open get here), and no unsaved change.

void CTarnOpenMap::TarnEditAcknowledge(CTarnEvent* event) {
    // Parameters: 2 the message, 3 the vertex ids. Vertices that are not routers are passed over
    // in the loop, but their ids still go into the mirror.
    const std::string message = ParamText(event, 2);
    IDList list = ResolveIDParam(event, 3, kVertexIDs);
    if (!list.present) return;
    Str255 text;
    UString::StdToP(message, text);
    for (CVertexPane* v : list.vertices)
        if (CRouter* device = v->GetKind() == CVertexPane::kRouterVertex ? v->GetRouter() : nullptr)
            device->Acknowledge(text);
    // The mirror is made from the Pascal string the devices were given, not from the message
    // parameter, so other clients see the same text even where the conversion shortened it.
    DoReflectUpdate(event, kUpdateAcknowledge, {Escaped(text), list.text});
}

void CTarnOpenMap::TarnEditUnacknowledge(CTarnEvent* event) {
    IDList list = ResolveIDParam(event, 2, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices)
        if (CRouter* device = v->GetKind() == CVertexPane::kRouterVertex ? v->GetRouter() : nullptr)
            device->Unacknowledge();
    DoReflectUpdate(event, kUpdateUnacknowledge, {list.text});
}

void CTarnOpenMap::TarnEditRefreshDevice(CTarnEvent* event) {
    IDList list = ResolveIDParam(event, 2, kVertexIDs);
    if (!list.present) return;
    // Each device once, where the list first names it: however long the
    // list, the last poll comes within 90 ticks per device of the map.
    std::vector<CRouter*> named;
    // The set answers whether a device was already taken; the vector keeps the order of the list,
    // which the set would lose.
    std::unordered_set<CRouter*> seen;
    for (CVertexPane* v : list.vertices)
        if (CRouter* device = v->GetKind() == CVertexPane::kRouterVertex ? v->GetRouter() : nullptr)
            if (seen.insert(device).second) named.push_back(device);
    if (!named.empty()) {
        // Polls are staggered so that they do not all start together: three devices get 0, 90 and
        // 180 ticks.
        SInt32 delay = 0;
        for (CRouter* device : named) {
            device->ForceImmediateAndCompletePoll();
            device->SetNextPollTime(delay);
            delay += kRefreshSpacing;
        }
        return;
    }
    // Nothing named: the whole map polls now, then spreads out again.
    for (SInt32 n = 1; n <= itsGraph->GetNumVertices(); n++) {
        CVertexPane* v = itsGraph->GetNthVertex(n);
        if (CRouter* device = v->GetKind() == CVertexPane::kRouterVertex ? v->GetRouter() : nullptr)
            device->ForceImmediateAndCompletePoll();
    }
    if (CInternet* internet = itsDoc.GetInternet()) internet->SpreadPollTimes();
}

// ---------------------------------------------------------------------------
// Appearance

void CTarnOpenMap::TarnEditColorTableChange(CTarnEvent* event) {
    // Parameter 2 is a list such as "name=ff8000,name=00ff00". A bad entry is skipped and the rest
    // still apply. Nothing is mirrored or marked unsaved unless SetColor reports a change at least
    // once.
    if (!CheckLockOwner(event)) return;
    if (event->GetParamCount() < 2) return;
    CColorDefinitions* colors = itsGraph->GetPrivateColorDefinitions();
    if (colors == nullptr) return;
    const std::string entries = ParamText(event, 2);
    Boolean changed = FALSE;
    size_t start = 0;
    // The last entry sets start to one past the size, which ends the loop. An empty entry, as
    // after a closing comma, has no equals sign and is skipped.
    while (start <= entries.size()) {
        size_t end = entries.find(',', start);
        if (end == std::string::npos) end = entries.size();
        const std::string entry = entries.substr(start, end - start);
        start = end + 1;
        // Searching from the right lets a colour name contain an equals sign itself.
        size_t equals = entry.rfind('=');
        if (equals == std::string::npos) continue;
        const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
        char* stop = nullptr;
        unsigned long rgb = strtoul(value.c_str(), &stop, 16);
        // strtoul would accept leading spaces or a sign; the test of the first character rules
        // those out.
        if (value.empty() || stop == value.c_str() || !isxdigit(static_cast<unsigned char>(value[0]))) continue;
        SInt16 code = 0;
        if (!CColorDefinitions::LookupColorCode(name.c_str(), &code)) continue;
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0xFF becomes 65535 and
        // 0x80 becomes 32896. Bits above the lowest 24 are masked away.
        RGBColor color = {UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257),
                          UInt16((rgb & 0xFF) * 257)};
        if (colors->SetColor(code, &color)) changed = TRUE;
    }
    if (!changed) return;
    // The whole table goes out, not just the changed entries, and only if the graph draws with its
    // own definitions. The change is marked unsaved either way.
    if (itsGraph->IsUsingColorDefinitions()) {
        SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 2048));
        colors->SaveXML(out.Get());
        Handle h = out->GetBufferHandle();
        SKHandleLock lock(h);
        DoReflectUpdate(event, kUpdateColorTableChange, {std::string(*h, size_t(out->Size()))});
        itsDoc.ApplyBackgroundColor(FALSE);
    }
    TarnSetDirtyBit();
}

void CTarnOpenMap::TarnEditTranslate(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    // Parameters: 2 the horizontal offset, 3 the vertical one, 4 the vertex ids. The sums below
    // are made in 64 bits so that a large offset is limited and does not wrap: a pane 100 wide at
    // 32000, moved by 1000, stops at 32667.
    const SInt32 dx = ParamNumber(event, 2), dy = ParamNumber(event, 3);
    IDList list = ResolveIDParam(event, 4, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) {
        SInt16 width = 0, height = 0;
        v->GetSize(&width, &height);
        Point ul = v->GetUpperLeft();
        // The frame stays inside the 16-bit plane.
        v->SetUpperLeft(SInt16(std::clamp<SInt64>(SInt64(ul.h) + dx, -32768, 32767 - width)),
                        SInt16(std::clamp<SInt64>(SInt64(ul.v) + dy, -32768, 32767 - height)));
    }
    UpdatePaneBounds();
    TarnSetDirtyBit();
    DoReflectUpdate(event, kUpdateTranslate, {EditNumber(dx), EditNumber(dy), list.text});
}

void CTarnOpenMap::TarnEditLabelPositionChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    // The text is turned into a number here and back into a name for the mirror, so other clients
    // get the label class's own spelling and not the sender's.
    const SInt16 position = CVertexLabel::GetPositionNum(ParamText(event, 2).c_str());
    IDList list = ResolveIDParam(event, 3, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) v->SetLabelPosition(position);
    UpdatePaneBounds();
    TarnSetDirtyBit();
    DoReflectUpdate(event, kUpdateLabelPositionChange, {CVertexLabel::GetPositionStr(position), list.text});
}

void CTarnOpenMap::TarnEditFontChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    const std::string fontName = ParamText(event, 2), styleText = ParamText(event, 4);
    const SInt32 size = ParamNumber(event, 3);
    IDList list = ResolveIDParam(event, 5, kVertexIDs);
    if (!list.present) return;
    // Font, size and style can each be left as they are: -1, 0 and -1 stand for no change. A
    // missing or empty name or style and a size of 0 or 40000 all end up that way.
    SInt16 font = -1;
    if (!fontName.empty() && gXGraphics != nullptr) {
        Str255 name;
        UString::StdToP(fontName, name);
        font = gXGraphics->GetFontNumber(name);
    }
    // A size the label cannot take is left alone, as 0 is.
    const SInt16 newSize = size > 0 && size <= 32767 ? SInt16(size) : SInt16(0);
    const SInt16 style = styleText.empty() ? SInt16(-1) : CVertexLabel::GetStyleNum(styleText.c_str());
    for (CVertexPane* v : list.vertices) {
        // SetLabelParams takes all three values at once, so the present ones are read from each
        // vertex to fill in what the edit leaves alone. Vertices with different fonts therefore
        // keep them when only the size changes.
        VertexInfo now;
        v->GetVertexInfo(&now);
        v->SetLabelParams(font >= 0 ? font : now.labelFont, newSize != 0 ? newSize : now.labelSize,
                          style != -1 ? style : now.labelStyle);
    }
    UpdatePaneBounds();
    TarnSetDirtyBit();
    DoReflectUpdate(event, kUpdateFontChange,
                    {AttributeText(fontName), newSize != 0 ? EditNumber(newSize) : std::string(),
                     style != -1 ? std::string(CVertexLabel::GetStyleStr(style)) : std::string(), list.text});
}

void CTarnOpenMap::TarnEditShapeChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    const std::string shapeText = ParamText(event, 2), iconName = ParamText(event, 3);
    SInt16 shape = GetShapeNum(shapeText);
    // The icon is checked before the id list is read, so a bad icon is answered with an error and
    // changes nothing. The name must fit a Pascal string, and the number must fit a positive
    // SInt16, because a negative one would be taken for a built-in shape.
    if (shape == 0) {
        Str255 name;
        UString::StdToP(iconName, name);
        RIconID icon = iconName.empty() || iconName.size() > 255 ? RIconID() : RIconID(name);
        if (!icon.IsValid() || icon.GetNumber() > 0x7FFF) {
            event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Invalid shape.");
            return;
        }
        shape = SInt16(icon.GetNumber());
    }
    IDList list = ResolveIDParam(event, 4, kVertexIDs);
    for (CVertexPane* v : list.vertices) v->SetShape(shape);
    // A missing id list leaves the map unmarked, but the mirror below is still sent, with no ids
    // in it.
    if (list.present) {
        UpdatePaneBounds();
        TarnSetDirtyBit();
    }
    DoReflectUpdate(event, kUpdateShapeChange,
                    {AttributeText(shapeText), shape >= 0 ? AttributeText(iconName) : std::string(), list.text});
}

void CTarnOpenMap::TarnEditWireResize(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    // The offsets come as start horizontal, start vertical, end horizontal, end vertical. Point
    // holds v before h, which is why the indexes below are swapped: 10,0,0,-5 adds 10 to start.h
    // and takes 5 from end.v.
    SInt32 moves[4];
    for (SInt32 i = 0; i < 4; i++) moves[i] = ParamNumber(event, 2 + i);
    IDList list = ResolveIDParam(event, 6, kVertexIDs);
    if (!list.present) return;
    std::string resized;
    for (CVertexPane* v : list.vertices) {
        // Both tests are needed: the object must be a wire vertex and must currently have a wire
        // shape. Others in the list are skipped and left out of the mirror, whose ids are gathered
        // in resized and not taken from list.text.
        if (dynamic_cast<CWireVertex*>(v) == nullptr || !CVertexPane::IsWireShape(v->GetShape())) continue;
        Point start, end;
        v->GetEndPts(&start, &end);
        start = {Clamp16(SInt64(start.v) + moves[1]), Clamp16(SInt64(start.h) + moves[0])};
        end = {Clamp16(SInt64(end.v) + moves[3]), Clamp16(SInt64(end.h) + moves[2])};
        v->SetEndPts(start, end);
        resized += VertexIDList(v);
    }
    UpdatePaneBounds();
    TarnSetDirtyBit();
    if (!resized.empty())
        DoReflectUpdate(event, kUpdateWireResize,
                        {EditNumber(moves[0]), EditNumber(moves[1]), EditNumber(moves[2]), EditNumber(moves[3]), resized});
}

void CTarnOpenMap::TarnEditShowHide(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    const TarnEventCode code = event->GetEventCode();
    const Boolean show = code == kEditShowVertex || code == kEditShowEdge;
    const Boolean edges = code == kEditShowEdge || code == kEditHideEdge;
    // The resolver is asked for one kind only, so one of the two loops below has nothing to do.
    IDList list = ResolveIDParam(event, 2, edges ? kEdgeIDs : kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) show ? v->Show() : v->Hide();
    for (CEdge* e : list.edges) show ? e->Show() : e->Hide();
    UpdatePaneBounds();
    TarnSetDirtyBit();
    // Indexed by edge, then by show: hiding an edge picks [1][0], kUpdateHideEdge. Swapping rows
    // or columns would tell clients the opposite of what happened.
    static const TarnEventCode kUpdates[2][2] = {{kUpdateHideVertex, kUpdateShowVertex},
                                                 {kUpdateHideEdge, kUpdateShowEdge}};
    if (!list.text.empty()) DoReflectUpdate(event, kUpdates[edges ? 1 : 0][show ? 1 : 0], {list.text});
}

void CTarnOpenMap::TarnEditColorChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    SInt16 color = 0;
    // An unknown colour is answered with an error before any vertex is touched. The mirror carries
    // the name looked up from the code, not the client's text. The bounds are not updated, since a
    // colour does not change a pane's size.
    if (!CColorDefinitions::LookupColorCode(ParamText(event, 2).c_str(), &color)) {
        event->GetConnection()->KRMessageC(event, kTarnRespBadParameter, "Invalid color.");
        return;
    }
    IDList list = ResolveIDParam(event, 3, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) v->SetColor(color);
    TarnSetDirtyBit();
    if (!list.text.empty())
        DoReflectUpdate(event, kUpdateColorChange, {Escaped(CColorDefinitions::LookupColorName(color)), list.text});
}

void CTarnOpenMap::TarnEditLabelFormatChange(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    std::string format = ParamText(event, 2);
    // Line breaks in the stored format are carriage returns, so newlines from a client are
    // converted before the text becomes a Pascal string.
    std::replace(format.begin(), format.end(), '\n', '\r');
    IDList list = ResolveIDParam(event, 3, kVertexIDs);
    if (!list.present) return;
    Str255 text;
    UString::StdToP(format, text);
    for (CVertexPane* v : list.vertices) v->SetLabelFormatString(text);
    TarnSetDirtyBit();
    // Not mirrored: the labels the new format makes are announced as they change.
}

void CTarnOpenMap::TarnEditShowHideLabel(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    const Boolean show = event->GetEventCode() == kEditShowLabel;
    IDList list = ResolveIDParam(event, 2, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) v->SetLabelVisible(show);
    UpdatePaneBounds();
    TarnSetDirtyBit();
    if (!list.text.empty()) DoReflectUpdate(event, show ? kUpdateShowLabel : kUpdateHideLabel, {list.text});
}

void CTarnOpenMap::TarnEditAddReference(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    IDList list = ResolveIDParam(event, 2, kVertexIDs);
    if (!list.present) return;
    for (CVertexPane* v : list.vertices) itsGraph->SetReferencePoint(v);
    TarnSetDirtyBit();
    DoReflectUpdate(event, kUpdateAddReference, {list.text});
}

void CTarnOpenMap::TarnEditRemoveReference(CTarnEvent* event) {
    if (!CheckLockOwner(event)) return;
    IDList list = ResolveIDParam(event, 2, kVertexIDs);
    if (!list.present) return;
    // The reference point is cleared only if a listed vertex holds it at the moment; naming other
    // vertices leaves it in place.
    for (CVertexPane* v : list.vertices)
        if (itsGraph->GetReferencePoint() == v) itsGraph->SetReferencePoint(nullptr);
    TarnSetDirtyBit();
    DoReflectUpdate(event, kUpdateRemoveReference, {list.text});
}
