// Every change code the map classes broadcast to remote subscribers, with
// what its info points at. The remote-access server turns these into its
// update messages; one table so that sender and receiver never disagree.
//
// Families: 0x1234xxxx the graph (its vertices, edges, selection, colours),
// 0xDFEFxxxx and 0xDEAF9xxx the links and their edges, 0xBF01xxxx the map
// itself.
#pragma once

#include "XTypes.h"

namespace UMapChangeCodes {

// What the info of a code points at.
enum InfoType : SInt32 {
    kInfoNone,            // NULL
    kInfoLong,            // an SInt32
    kInfoShort,           // an SInt16 (colour code, label position, font, size, style, shape)
    kInfoTwoShorts,       // two SInt16: horizontal, vertical
    kInfoCString,         // a NUL-terminated text
    kInfoPString,         // a length-prefixed text
    kInfoColorDefs,       // CColorDefinitions, the table in use
    kInfoVertex,          // CVertexPane
    kInfoEdge,            // CEdge
    kInfoEdgeList,        // a list of CEdge
    kInfoEdgeMove,        // record: edge, old vertex, new vertex
    kInfoWireResize,      // record: vertex, then four SInt16 dsx, dsy, dex, dey
    kInfoDimmedLists,     // a pair of lists: changed vertices, changed edges
    kInfoTask,            // the undoable task that made the change
    kInfoRouter,          // CRouter
    kInfoMapMaker         // the auto-discovery's map maker
};

struct ChangeCode {
    UInt32 code;
    InfoType info;
    const char* what;
};

enum : UInt32 {
    kGraphBackgroundColor = 0x12340010,
    kGraphTranslate = 0x12340011,
    kGraphLayoutDone = 0x12340012,
    kGraphLayoutUndo = 0x12340013,
    kGraphVertexAdded = 0x12340014,
    kGraphRemoveVertices = 0x12340015,
    kGraphBackgroundRemoved = 0x12340016,
    kGraphEdgeAdded = 0x12340017,
    kGraphEdgeRemoved = 0x12340018,
    kGraphHideSelection = 0x12340019,
    kGraphShowSelection = 0x1234001A,
    kGraphHideTaskUndo = 0x1234001B,
    kGraphHideLabels = 0x1234001C,
    kGraphShowLabels = 0x1234001D,
    kGraphLabelTaskUndo = 0x1234001E,
    kGraphHideEdges = 0x1234001F,
    kGraphShowEdges = 0x12340020,
    kGraphColor = 0x12340021,
    kGraphColorTaskUndo = 0x12340022,
    kGraphLabelPosition = 0x12340023,
    kGraphLabelPositionUndo = 0x12340024,
    kGraphFont = 0x12340025,
    kGraphFontUndo = 0x12340026,
    kGraphSize = 0x12340027,
    kGraphSizeUndo = 0x12340028,
    kGraphStyle = 0x12340029,
    kGraphStyleUndo = 0x1234002A,
    kGraphShape = 0x1234002B,
    kGraphBackgroundReplaced = 0x1234002C,
    kGraphShapeUndo = 0x1234002D,
    kGraphWireResize = 0x1234002E,
    kGraphEdgeMoved = 0x1234002F,
    kGraphReferenceSet = 0x12340030,
    kGraphReferenceCleared = 0x12340031,
    kGraphReachability = 0x12340032,
    kGraphURLChanged = 0x12340033,
    kGraphToolChanged = 0x12340034,
    kGraphAnimationBegun = 0x12340035,
    kGraphAnimationEnded = 0x12340036,
    kMapClosing = 0xBF010001,
    kMapAcknowledge = 0xBF010002,
    kMapUnacknowledge = 0xBF010003,
    kMapPollInterval = 0xBF010004,
    kMapDiscoveryBegun = 0xBF010005,
    kMapDiscoveryEnded = 0xBF010006,
    kMapDiscoveryProgress = 0xBF010007,
    kMapConsoleLockReleased = 0xBF010008,
    kLinkLineChanged = 0xDEAF9001,
    kLinkMarkChanged = 0xDEAF9002,
    kLinkHaloChanged = 0xDEAF9003,
    kLinkAntsChanged = 0xDEAF9004,
    kVertexStatusChanged = 0xDFEF0001,
    kVertexLabelChanged = 0xDFEF0002,
    kVertexTrap = 0xDFEF0003
};

inline constexpr ChangeCode kChangeCodes[] = {
    {kGraphBackgroundColor, kInfoColorDefs, "colour table applied"},
    {kGraphTranslate, kInfoTwoShorts, "selection moved"},
    {kGraphLayoutDone, kInfoTask, "layout moved vertices"},
    {kGraphLayoutUndo, kInfoTask, "layout undone or redone"},
    {kGraphVertexAdded, kInfoVertex, "vertex added"},
    {kGraphRemoveVertices, kInfoCString, "selected devices or networks to be removed"},
    {kGraphBackgroundRemoved, kInfoVertex, "background image removed"},
    {kGraphEdgeAdded, kInfoEdge, "edge added"},
    {kGraphEdgeRemoved, kInfoEdge, "edge removed"},
    {kGraphHideSelection, kInfoLong, "selection hidden (1)"},
    {kGraphShowSelection, kInfoLong, "selection shown (1) or everything shown (0)"},
    {kGraphHideTaskUndo, kInfoTask, "hiding undone or redone"},
    {kGraphHideLabels, kInfoNone, "labels of the selection to be hidden"},
    {kGraphShowLabels, kInfoNone, "labels of the selection to be shown"},
    {kGraphLabelTaskUndo, kInfoTask, "label change undone or redone"},
    {kGraphHideEdges, kInfoEdgeList, "edges hidden or removed"},
    {kGraphShowEdges, kInfoEdgeList, "edges shown"},
    {kGraphColor, kInfoShort, "selection coloured"},
    {kGraphColorTaskUndo, kInfoTask, "colouring undone or redone"},
    {kGraphLabelPosition, kInfoShort, "label position set"},
    {kGraphLabelPositionUndo, kInfoTask, "label positions undone or redone"},
    {kGraphFont, kInfoShort, "label font set"},
    {kGraphFontUndo, kInfoTask, "label fonts undone"},
    {kGraphSize, kInfoShort, "label size set"},
    {kGraphSizeUndo, kInfoTask, "label sizes undone"},
    {kGraphStyle, kInfoShort, "label style set"},
    {kGraphStyleUndo, kInfoTask, "label styles undone"},
    {kGraphShape, kInfoShort, "selection shaped"},
    {kGraphBackgroundReplaced, kInfoVertex, "background image replaced"},
    {kGraphShapeUndo, kInfoTask, "shapes undone or redone"},
    {kGraphWireResize, kInfoWireResize, "wire vertex resized"},
    {kGraphEdgeMoved, kInfoEdgeMove, "edge end moved"},
    {kGraphReferenceSet, kInfoVertex, "reference point set"},
    {kGraphReferenceCleared, kInfoVertex, "reference point cleared"},
    {kGraphReachability, kInfoDimmedLists, "reachability from the reference point changed"},
    {kGraphURLChanged, kInfoRouter, "map status device's URL changed"},
    {kGraphToolChanged, kInfoNone, "editing tool changed"},
    {kGraphAnimationBegun, kInfoNone, "animation begun"},
    {kGraphAnimationEnded, kInfoNone, "animation ended"},
    {kMapClosing, kInfoNone, "map closing"},
    {kMapAcknowledge, kInfoPString, "selection acknowledged"},
    {kMapUnacknowledge, kInfoNone, "acknowledgements removed"},
    {kMapPollInterval, kInfoNone, "polling interval changed"},
    {kMapDiscoveryBegun, kInfoMapMaker, "auto-discovery begun"},
    {kMapDiscoveryEnded, kInfoNone, "auto-discovery ended"},
    {kMapDiscoveryProgress, kInfoMapMaker, "auto-discovery progress"},
    {kMapConsoleLockReleased, kInfoNone, "the console lost the edit lock: the map view leaves edit mode"},
    {kLinkLineChanged, kInfoEdge, "link edge line changed"},
    {kLinkMarkChanged, kInfoEdge, "link edge mark changed"},
    {kLinkHaloChanged, kInfoEdge, "link edge halo changed"},
    {kLinkAntsChanged, kInfoEdge, "link edge animation changed"},
    {kVertexStatusChanged, kInfoVertex, "vertex status changed"},
    {kVertexLabelChanged, kInfoVertex, "vertex label changed"},
    {kVertexTrap, kInfoVertex, "device vertex received a trap"},
};

// The entry of a code; NULL when no map class sends it.
inline const ChangeCode* FindChangeCode(UInt32 code) {
    for (const ChangeCode& c : kChangeCodes)
        if (c.code == code) return &c;
    return nullptr;
}

}  // namespace UMapChangeCodes
