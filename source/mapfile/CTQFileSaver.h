// Writes a map document, or the selected part of a map for the clipboard,
// in the record form of UTQFileFormat.h: the header, the map's settings
// and tables, one record per device, network, vertex, link, edge and
// chart, the polling and access settings, 'END0', then (documents only)
// the window extras and 'END1'.
//
// Objects are numbered 1..n per class in the order they are written, so a
// map saved twice without changes gives the same bytes. The probe code map
// holds the probe types the written devices use, the icon and image file
// maps the files the written vertices name, each numbered 1..n in the
// order first met.
//
// Stream errors pass through to the caller, who keeps the document
// changed. SaveExtrasOnly never throws on contents it does not know: it
// logs and leaves the file. A missing address, device, network or link
// behind a record is a program error (assertion). The record counter is
// the writer's own; one save at a time (main thread only).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "CObject.h"
#include "RTQDoc.h"
#include "XDateTime.h"

class CCodeNameMap;
class CEdge;
class CInternet;
class CLink;
class CNetwork;
class CRouter;
class CStream;
class CStripChartWindow;
class CVertexPane;

class CTQFileSaver : public CObject {
public:
    void ITQFileSaver(CStream* stream);

    // The whole document; creationDate is written complemented.
    void Save(RTQDoc doc, XDateTime creationDate);
    // The selection of the document's main view: no extras, no 'END1'.
    void SaveSelection(RTQDoc doc);
    // Rewrites the extras of the file in the stream, after its 'END0'.
    void SaveExtrasOnly(RTQDoc doc);

    // The records counted so far (header and main-part records but 'PCm0'
    // and 'Icf0').
    SInt32 GetRecordCount() const { return itsRecordCount; }

    // --- For the objects that write their own records (the graph, its
    // vertices and edges)
    // A record code, counted.
    void WriteRecordCode(UInt32 code) { Record(code); }
    // The next number of the class (a reference class code, 'tVtx'...) for
    // object, which this stream now names by it.
    SInt32 EnterObject(UInt32 type, const void* object);
    // The number this stream gave object; 0 when it was not written.
    SInt32 GetObjectNumber(UInt32 type, const void* object) const;
    // The codes of the vertex's icon file and image file in the stream's
    // icon file maps (0 for none).
    void GetIconFileCodes(const CVertexPane* vertex, SInt16* iconCode, SInt16* imageCode) const;

protected:
    ~CTQFileSaver() override = default;

private:
    void Reset();
    void Record(UInt32 code, Boolean counted = TRUE);
    void SaveHeader(XDateTime date);
    void SaveLastUniqueID(RTQDoc doc);
    void SaveThresholds(RTQDoc doc);
    void SaveWatermarks(RTQDoc doc);
    void SaveProbeCodeMap(const std::vector<CRouter*>& routers);
    void SaveIconFileMap(const std::vector<CVertexPane*>& vertices);
    void SaveGraph(RTQDoc doc);
    void SaveInternet(RTQDoc doc);
    void saveOneRouter(CRouter* router);
    void saveOneNetwork(CNetwork* network);
    void saveOneLink(CLink* link);
    void SaveReferencePoint(RTQDoc doc);
    void SaveBackgroundImage(RTQDoc doc);
    void SaveChartWindows(RTQDoc doc);
    void saveOneChart(CStripChartWindow* chart);
    void SavePollInterval(RTQDoc doc);
    void SaveWebAccessList(RTQDoc doc);
    void SaveTarnAccessList(RTQDoc doc);
    void SaveSelectionRect(RTQDoc doc);
    void AppendExtras(RTQDoc doc);
    void saveOneChartRect(CStripChartWindow* chart);
    // 0 when the object was not written.
    SInt32 NumberOf(const std::unordered_map<const void*, SInt32>& map, const void* object) const;
    static SInt32 Assign(std::unordered_map<const void*, SInt32>& map, const void* object);
    std::unordered_map<const void*, SInt32>& TableOf(UInt32 type);

    CStream* itsStream = nullptr;
    SInt32 itsRecordCount = 0;
    std::unordered_map<const void*, SInt32> itsRouters, itsNetworks, itsLinks, itsVertices, itsEdges;
    std::unordered_map<std::string, SInt16> itsIconCodes, itsImageCodes;
};
