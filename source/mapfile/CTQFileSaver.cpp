// Writing map documents and clipboard selections (see CTQFileSaver.h).
#include "CTQFileSaver.h"

#include "CCodeNameMap.h"
#include "CEdge.h"
#include "CInternet.h"
#include "CInternetDispatcher.h"
#include "CInternetPane.h"
#include "CLink.h"
#include "CListOfLinks.h"
#include "CNetwork.h"
#include "CRouter.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CVertexPane.h"
#include "UString.h"
#include "UTQFileFormat.h"
#include "XMemory.h"
#include "XPlatform.h"

using namespace UTQFileFormat;

namespace {

// The callback captures nothing, so it can be passed as a plain function, and the vector it fills
// travels through the data pointer. The result keeps the order in which the model visits its
// devices, and the numbers given while writing follow that order.
std::vector<CRouter*> RoutersOf(CInternet* internet) {
    std::vector<CRouter*> all;
    internet->DoForRouters1([](CObject* obj, void* data) { static_cast<std::vector<CRouter*>*>(data)->push_back(static_cast<CRouter*>(obj)); },
                            &all);
    return all;
}

std::vector<CNetwork*> NetworksOf(CInternet* internet) {
    std::vector<CNetwork*> all;
    internet->DoForNetworks1(
        [](CObject* obj, void* data) { static_cast<std::vector<CNetwork*>*>(data)->push_back(static_cast<CNetwork*>(obj)); },
        &all);
    return all;
}

// Links in the model's order: each device's links in its own order.
std::vector<CLink*> LinksOf(const std::vector<CRouter*>& routers) {
    std::vector<CLink*> all;
    for (CRouter* router : routers) {
        CListOfLinks* links = router->GetLinks();
        // A device can have no link list at all; it then adds nothing.
        if (!links) continue;
        for (SInt32 i = 1; i <= links->GetNumLinks(); i++) all.push_back(links->NthLink(i));
    }
    return all;
}

std::vector<CVertexPane*> VerticesOf(CGraphPane* graph) {
    std::vector<CVertexPane*> all;
    for (SInt32 i = 1; i <= graph->GetNumVertices(); i++) all.push_back(graph->GetNthVertex(i));
    return all;
}

std::vector<CEdge*> EdgesOf(CGraphPane* graph) {
    std::vector<CEdge*> all;
    for (SInt32 i = 1; i <= graph->GetNumEdges(); i++) all.push_back(graph->GetNthEdge(i));
    return all;
}

std::vector<CStripChartWindow*> ChartsOf(RTQDoc doc) {
    std::vector<CStripChartWindow*> all;
    doc.DoForChartWindows1(
        [](CObject* obj, void* data) {
            static_cast<std::vector<CStripChartWindow*>*>(data)->push_back(static_cast<CStripChartWindow*>(obj));
        },
        &all);
    return all;
}

// Makes a length-prefixed string in out, which needs room for 256 bytes. Longer text is cut: 300
// bytes are stored as the length 255 and the first 255 bytes.
void ToPString(const std::string& text, unsigned char* out) {
    out[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), out[0], out + 1);
}

// A full code table (as the reader needs it) of the pairs in order.
Handle MakeTable(const std::vector<std::pair<SInt32, std::string>>& pairs) {
    CCodeNameMap* map = New<CCodeNameMap>([&pairs](CCodeNameMap* m) { m->ICodeNameMap(SInt32(pairs.size())); });
    Handle copy = nullptr;
    // Adding a pair or copying the table can throw, and the map has to be disposed of on that path
    // too. The handle returned is the caller's to free.
    try {
        Str255 name;
        for (const auto& [code, text] : pairs) {
            ToPString(text, name);
            map->Add(code, name);
        }
        copy = XNewHandle(map->GetItemHandle());
    } catch (...) {
        map->Dispose();
        throw;
    }
    map->Dispose();
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and numbering

void CTQFileSaver::ITQFileSaver(CStream* stream) {
    XAssertText(stream, "stream");
    itsStream = stream;
}

// Starts the numbering again, so that one saver can write several streams. Numbers left from an
// earlier save would make NumberOf report objects that the new stream does not hold.
void CTQFileSaver::Reset() {
    itsRecordCount = 0;
    for (auto* map : {&itsRouters, &itsNetworks, &itsLinks, &itsVertices, &itsEdges}) map->clear();
    itsIconCodes.clear();
    itsImageCodes.clear();
}

// Writes the code first and counts after, so a failed write is not counted. The two code tables,
// the end records and the extras pass FALSE for counted.
void CTQFileSaver::Record(UInt32 code, Boolean counted) {
    UTQFileFormat::WriteRecordCode(itsStream, code);
    if (counted) itsRecordCount += 1;
}

// The number is the table's size plus one, so the first object gets 1 and 0 stays free to mean
// "not written". Enter each object once only: with three objects in the table, entering the second
// again would return 4 while the table kept 2, and the next new object would get 4 as well.
SInt32 CTQFileSaver::Assign(std::unordered_map<const void*, SInt32>& map, const void* object) {
    SInt32 number = SInt32(map.size()) + 1;
    map.emplace(object, number);
    return number;
}

std::unordered_map<const void*, SInt32>& CTQFileSaver::TableOf(UInt32 type) {
    return PerReferenceClass(type, itsRouters, itsNetworks, itsLinks, itsVertices, itsEdges);
}

SInt32 CTQFileSaver::EnterObject(UInt32 type, const void* object) { return Assign(TableOf(type), object); }

// The cast only lets a const method use TableOf; NumberOf does not change the table.
SInt32 CTQFileSaver::GetObjectNumber(UInt32 type, const void* object) const {
    return NumberOf(const_cast<CTQFileSaver*>(this)->TableOf(type), object);
}

// Gives useful codes only after SaveIconFileMap has filled both tables for this stream. An empty
// file name is not entered there, so it comes back as 0.
void CTQFileSaver::GetIconFileCodes(const CVertexPane* vertex, SInt16* iconCode, SInt16* imageCode) const {
    *iconCode = *imageCode = 0;
    if (!vertex->NamesIcon()) return;
    auto icon = itsIconCodes.find(vertex->GetIconFile());
    if (icon != itsIconCodes.end()) *iconCode = icon->second;
    auto image = itsImageCodes.find(vertex->GetImageFile());
    if (image != itsImageCodes.end()) *imageCode = image->second;
}

// Uses find and not the index operator, which would insert the missing object and so shift the
// next number that Assign takes from the table's size.
SInt32 CTQFileSaver::NumberOf(const std::unordered_map<const void*, SInt32>& map, const void* object) const {
    auto it = map.find(object);
    return it == map.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Documents

void CTQFileSaver::Save(RTQDoc doc, XDateTime creationDate) {
    Reset();
    itsStream->Open(WriteStream);
    CInternet* internet = doc.GetInternet();
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(internet, "internet");
    XAssertText(graph, "graph");
    // Both lists are collected once and used for the code tables and for the records, so the
    // tables cover just the devices and vertices that are written.
    std::vector<CRouter*> routers = RoutersOf(internet);
    std::vector<CVertexPane*> vertices = VerticesOf(graph);

    SaveHeader(creationDate);
    SaveLastUniqueID(doc);
    SaveThresholds(doc);
    SaveWatermarks(doc);
    SaveProbeCodeMap(routers);
    // The icon table has to be made before any vertex record, because it assigns the codes that
    // GetIconFileCodes hands out.
    SaveIconFileMap(vertices);
    SaveGraph(doc);
    SaveInternet(doc);
    // The order from here on matters: a record can name only objects that already have a number.
    // Links need their device and network, the reference point needs the vertices, and charts need
    // the devices and links they plot.
    for (CRouter* router : routers) saveOneRouter(router);
    for (CNetwork* network : NetworksOf(internet)) saveOneNetwork(network);
    for (CVertexPane* vertex : vertices) vertex->SaveRecord(itsStream, this);
    for (CLink* link : LinksOf(routers)) saveOneLink(link);
    for (CEdge* edge : EdgesOf(graph)) edge->SaveRecord(itsStream, this);
    SaveReferencePoint(doc);
    SaveBackgroundImage(doc);
    SaveChartWindows(doc);
    SavePollInterval(doc);
    SaveWebAccessList(doc);
    SaveTarnAccessList(doc);

    Record(kEndOfMain, FALSE);
    // The end position and the record count are known only now, so they are put into the header
    // written at the start. Both are taken before the extras are added.
    PatchHeader(itsStream, itsStream->Position(), itsRecordCount);
    AppendExtras(doc);
    // Cuts off what an earlier, longer content of the stream may have left behind the last record.
    itsStream->Truncate(itsStream->Position());
    itsStream->Close();
}

void CTQFileSaver::SaveSelection(RTQDoc doc) {
    Reset();
    itsStream->Open(WriteStream);
    CInternet* internet = doc.GetInternet();
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(internet, "internet");
    XAssertText(graph, "graph");
    // Has to come before the lists are built, since they ask each device and network, and later
    // each link, for its own selected state.
    if (CInternetPane* view = dynamic_cast<CInternetPane*>(graph)) view->MarkSelectedInternetItems();

    // The links are later taken from this list alone, so the device of a link is sure to be
    // written and only its network needs a test.
    std::vector<CRouter*> routers;
    for (CRouter* router : RoutersOf(internet))
        if (router->IsSelected()) routers.push_back(router);
    std::vector<CNetwork*> networks;
    for (CNetwork* network : NetworksOf(internet))
        if (network->IsSelected()) networks.push_back(network);
    std::vector<CVertexPane*> vertices;
    for (CVertexPane* vertex : VerticesOf(graph))
        if (vertex->IsSelected()) vertices.push_back(vertex);

    // A selection carries none of the map's settings, such as thresholds, watermarks or polling
    // interval, only the tables its records need.
    SaveHeader(XDateTime(XDateTime::kNow));
    SaveProbeCodeMap(routers);
    SaveIconFileMap(vertices);
    for (CRouter* router : routers) saveOneRouter(router);
    for (CNetwork* network : networks) saveOneNetwork(network);
    // The rectangle goes ahead of the vertices, because a reader shifts each vertex by the paste
    // offsets at the moment it reads it.
    SaveSelectionRect(doc);
    for (CVertexPane* vertex : vertices) vertex->SaveRecord(itsStream, this);
    // Only what the selection holds both ends of can be pasted: a link of a
    // device or network left out, or an edge to a vertex left out, would
    // name an object the clipboard does not carry.
    for (CLink* link : LinksOf(routers))
        if (link->IsSelected() && NumberOf(itsNetworks, link->GetNetwork())) saveOneLink(link);
    for (CEdge* edge : EdgesOf(graph)) {
        if (!edge->IsSelected()) continue;
        // An edge that has a link is judged by that link alone; any other edge needs both of its
        // vertices. The tests rely on numbers given earlier in this save, so links and vertices
        // have to be written before this loop.
        Boolean complete = edge->GetLink() ? NumberOf(itsLinks, edge->GetLink()) != 0
                                           : NumberOf(itsVertices, edge->GetV1()) && NumberOf(itsVertices, edge->GetV2());
        if (complete) edge->SaveRecord(itsStream, this);
    }
    // Unlike in Save, the header is not patched afterwards and no extras follow.
    Record(kEndOfMain, FALSE);
    itsStream->Truncate(itsStream->Position());
    itsStream->Close();
}

void CTQFileSaver::SaveExtrasOnly(RTQDoc doc) {
    itsStream->Open(ReadStream);
    SInt32 end = 0;
    // An error while looking for the end of the main part is logged and then treated like an
    // offset of 0, so the stream is closed in both cases and the file stays as it was. Errors from
    // opening the stream are outside this block and reach the caller.
    try {
        end = FindExtrasOffset(itsStream);
    } catch (const XPlatform_Exception&) {
        XExceptionCaught(XSOURCE_FILE, __LINE__);
        end = 0;
    }
    itsStream->Close();
    if (end == 0) {
        if (gInternetDispatcher)
            gInternetDispatcher->CustomLogPrintf("dbug"_p, "Can't save extra info to file. Unrecognized file contents.");
        return;
    }
    Reset();
    // The main part must survive, so the stream is opened for reading and writing this time, and
    // writing starts at the offset found above.
    itsStream->Open(ReadWriteStream);
    itsStream->MoveTo(end);
    AppendExtras(doc);
    // The new extras can be shorter than the old ones. If 400 bytes were there and 340 are
    // written, the last 60 are cut off here.
    itsStream->Truncate(itsStream->Position());
    itsStream->Close();
}

// ---------------------------------------------------------------------------
// Main-part records

void CTQFileSaver::SaveHeader(XDateTime date) {
    // The date is stored with all its bits inverted, and inverting them again gives the seconds
    // back. The header does not go through Record, so it is counted by hand.
    Str255 version;
    XGetApplicationVersionStr(version);
    WriteHeader(itsStream, ~date.GetSeconds(), version);
    itsRecordCount += 1;
}

void CTQFileSaver::SaveLastUniqueID(RTQDoc doc) {
    Record(kLastUniqueID);
    itsStream->PutLong(SInt32(doc.GetLastUniqueID()));
}

void CTQFileSaver::SaveThresholds(RTQDoc doc) {
    InterThreshSettings settings;
    doc.GetInternet()->GetThresholds(&settings);
    Record(kThresholds);
    itsStream->PutShort(settings.version);
    itsStream->PutShort(settings.maxLostPkts);
    itsStream->PutLong(SInt32(settings.alarmInterfaceErrors));
    itsStream->PutLong(SInt32(settings.warningInterfaceErrors));
}

void CTQFileSaver::SaveWatermarks(RTQDoc doc) {
    SInt32 values[4];
    doc.GetMainGraph()->GetLinkThresholds(values);
    Record(kWatermarks);
    for (SInt32 v : values) itsStream->PutLong(v);
}

// Makes one pair for each probe type, in the order first met. The code is the probe type ID
// itself, the same value that saveOneRouter stores with the device: devices of types 7, 7 and 9
// give the two pairs 7 and 9.
void CTQFileSaver::SaveProbeCodeMap(const std::vector<CRouter*>& routers) {
    std::vector<std::pair<SInt32, std::string>> pairs;
    std::unordered_map<SInt32, bool> seen;
    for (CRouter* router : routers) {
        SInt32 id = router->GetProbeTypeID().GetProbeTypeID();
        if (!seen.emplace(id, true).second) continue;
        Str255 name;
        router->GetProbeTypeID().GetStringValue(name);
        // The length comes from the first byte, as the name has no terminating zero to rely on.
        pairs.emplace_back(id, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    }
    // The table is complete before the record code is written, so a failure in making it does not
    // leave a record without contents.
    Handle table = MakeTable(pairs);
    Record(kProbeCodeMap, FALSE);
    itsStream->PutHandle(table);
    XForgetHandle(&table);
}

// Numbers the icon files and the image files separately, each from 1. The emplace succeeds only
// for a new name, and both code expressions see the list before it grows: icons A, B, A give A
// code 1 and B code 2, and the third vertex adds nothing.
void CTQFileSaver::SaveIconFileMap(const std::vector<CVertexPane*>& vertices) {
    std::vector<std::pair<SInt32, std::string>> icons, images;
    for (CVertexPane* vertex : vertices) {
        if (!vertex->NamesIcon()) continue;
        const std::string& icon = vertex->GetIconFile();
        if (!icon.empty() && itsIconCodes.emplace(icon, SInt16(icons.size() + 1)).second)
            icons.emplace_back(SInt32(icons.size() + 1), icon);
        const std::string& image = vertex->GetImageFile();
        if (!image.empty() && itsImageCodes.emplace(image, SInt16(images.size() + 1)).second)
            images.emplace_back(SInt32(images.size() + 1), image);
    }
    Handle iconTable = MakeTable(icons);
    Handle imageTable = nullptr;
    // If the second table cannot be made, the first one still has to be freed.
    try {
        imageTable = MakeTable(images);
    } catch (...) {
        XForgetHandle(&iconTable);
        throw;
    }
    // One record holds both tables, icons first. They are written even when they have no entries,
    // so a reader can expect two blocks.
    Record(kIconFileMap, FALSE);
    itsStream->PutHandle(iconTable);
    itsStream->PutHandle(imageTable);
    XForgetHandle(&iconTable);
    XForgetHandle(&imageTable);
}

void CTQFileSaver::SaveGraph(RTQDoc doc) { doc.GetMainGraph()->SaveRecord(itsStream, this); }

void CTQFileSaver::SaveInternet(RTQDoc doc) {
    Record(kInternet);
    doc.GetInternet()->Save(itsStream);
}

// The device gets its number as its reference is written. Its probe type ID follows, ahead of the
// device's own contents, and must be in the probe table already written.
void CTQFileSaver::saveOneRouter(CRouter* router) {
    Record(kRouter);
    WriteReference(itsStream, kTypeRouter, Assign(itsRouters, router));
    itsStream->PutLong(router->GetProbeTypeID().GetProbeTypeID());
    router->Save(itsStream);
}

void CTQFileSaver::saveOneNetwork(CNetwork* network) {
    Record(kNetwork);
    WriteReference(itsStream, kTypeNetwork, Assign(itsNetworks, network));
    network->Save(itsStream);
}

void CTQFileSaver::saveOneLink(CLink* link) {
    XAssertText(link->GetRouter(), "router");
    XAssertText(link->GetNetwork(), "network");
    Record(kLink);
    // The link gets a new number here, while the next two references repeat numbers given before.
    // A device or network that was not written would appear as 0.
    WriteReference(itsStream, kTypeLink, Assign(itsLinks, link));
    WriteReference(itsStream, kTypeRouter, NumberOf(itsRouters, link->GetRouter()));
    WriteReference(itsStream, kTypeNetwork, NumberOf(itsNetworks, link->GetNetwork()));
    link->Save(itsStream);
}

void CTQFileSaver::SaveReferencePoint(RTQDoc doc) {
    Record(kReferencePoint);
    // A reference point that is null or not among the written vertices gives the number 0.
    itsStream->SafePutObjectRef(kTypeVertex, NumberOf(itsVertices, doc.GetMainGraph()->GetReferencePoint()));
}

void CTQFileSaver::SaveBackgroundImage(RTQDoc) {
    // The daemon keeps no file reference of the background picture: no
    // block.
    Record(kBackgroundImage);
    itsStream->SafePutHandle(nullptr);
    itsStream->PutShort(100);
}

void CTQFileSaver::SaveChartWindows(RTQDoc doc) {
    for (CStripChartWindow* chart : ChartsOf(doc)) saveOneChart(chart);
}

void CTQFileSaver::saveOneChart(CStripChartWindow* chart) {
    XAssertText(chart, "wind");
    Record(kChartWindow);
    // The chart asks back for the stream number of each data set's provider. The callback cannot
    // capture, so the saver itself is passed as data. Devices and links are numbered separately,
    // so providerIsLink must select the table; a provider that was not written gives 0.
    chart->Save(
        itsStream,
        [](const ChartDataSet& set, void* data) {
            CTQFileSaver* self = static_cast<CTQFileSaver*>(data);
            return self->NumberOf(set.providerIsLink ? self->itsLinks : self->itsRouters, set.provider);
        },
        this);
}

void CTQFileSaver::SavePollInterval(RTQDoc doc) {
    CInternet* internet = doc.GetInternet();
    Record(kPollInterval);
    itsStream->PutLong(internet->GetPollingInterval());
    itsStream->PutBoolean(internet->IsPollingEnabled() ? 1 : 0);
}

void CTQFileSaver::SaveWebAccessList(RTQDoc doc) {
    CStreamAccessList* list = doc.GetWebAccessList();
    XAssertText(list, "accessList");
    Record(kWebAccessList);
    itsStream->PutBoolean(0);
    // The folder name follows the list in this record; the other access list record ends with its
    // list.
    list->Save(itsStream);
    Str255 folder;
    doc.GetWebFolderName(folder);
    itsStream->SafePutStr255(folder);
}

void CTQFileSaver::SaveTarnAccessList(RTQDoc doc) {
    CStreamAccessList* list = doc.GetTarnAccessList();
    XAssertText(list, "accessList");
    Record(kTarnAccessList);
    itsStream->PutBoolean(0);
    list->Save(itsStream);
}

void CTQFileSaver::SaveSelectionRect(RTQDoc doc) {
    Rect rect;
    doc.GetMainGraph()->GetSelectionRect(&rect);
    Record(kSelectionRect);
    itsStream->PutRect(rect);
}

// ---------------------------------------------------------------------------
// Extras

void CTQFileSaver::AppendExtras(RTQDoc doc) {
    // Both callers have the stream just behind the end of the main part. None of these records is
    // counted, since the count in the header covers the main part only.
    Rect rect;
    doc.GetWindowRectanglePref(&rect);
    Record(kWindowRect, FALSE);
    itsStream->PutRect(rect);
    Record(kPrinterRecord, FALSE);
    // The record is made for this save and is ours to dispose of.
    Handle printerRecord = doc.GetPrinterRecord();
    try {
        itsStream->SafePutHandle(printerRecord);
    } catch (...) {
        XForgetHandle(&printerRecord);
        throw;
    }
    XForgetHandle(&printerRecord);
    LongPt position;
    doc.GetGraphPositionPref(&position);
    Record(kGraphPosition, FALSE);
    itsStream->PutLong(position.h);
    itsStream->PutLong(position.v);
    for (CStripChartWindow* chart : ChartsOf(doc)) saveOneChartRect(chart);
    Record(kEndOfFile, FALSE);
}

void CTQFileSaver::saveOneChartRect(CStripChartWindow* chart) {
    // Without windows a chart has no rectangle on screen.
    Rect rect = {0, 0, 0, 0};
    (void)chart;
    Record(kChartRect, FALSE);
    itsStream->PutShort(-1);
    // The chart is named by its unique ID and not by a stream number. Charts have no number table
    // here, and SaveExtrasOnly writes these records without writing the chart records again.
    itsStream->PutLong(SInt32(chart->GetUniqueID()));
    itsStream->PutRect(rect);
}
