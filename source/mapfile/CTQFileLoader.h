// Reads a map document or a clipboard selection (the record form of
// UTQFileFormat.h, every version from 0 to 33) into an open document: one
// record at a time, dispatched by its code; objects are made for the
// device, network and link records (the graph makes those of the vertex
// and edge records) and read their own contents, asking the loader for
// the format version, the objects that earlier records made (by object
// number) and the codes of the file's probe and icon tables. Duplicate unique IDs are dropped to 0 and logged;
// a graph ID another open map has moves up.
//
// A map file or pasted block is outside input. Everything a record
// requires (reference classes, objects that must exist, counts and
// lengths that fit in the bytes left, values the model accepts) is
// checked and failed with the stream's bad-data error (2052), never an
// assertion. An exception while reading a record shows an alert with the
// file name and a version text (7115 for a newer format, with the version
// that wrote the file; 7126 for memory and 7114 for anything else, with
// this program's version) and ends the load with exception 1
// (already reported). A stream that does not begin with 0xF7 'TQh0' gives
// alert 7127 and exception 1; one that ends before its end record ('END1',
// 'END0' for version 15 and below and for a selection) gives 7114 and
// exception 1. What was read before a failure stays in the
// document, which the caller discards.
//
// The loader owns its code tables; it owns none of the objects it makes
// (the document's model, view and charts do). One loader per load, main
// thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "CObject.h"
#include "RProbeTypeID.h"
#include "RTQDoc.h"
#include "XDateTime.h"

class CCodeNameMap;
class CEdge;
class CLink;
class CNetwork;
class CRouter;
class CStream;
class CVertexPane;
class CGraphPane;

class CTQFileLoader : public CObject {
public:
    enum : SInt16 { kAlertBadFile = 7114, kAlertNewerFile = 7115, kAlertNoMemory = 7126, kAlertNotMapFile = 7127 };

    // The stream (not yet open) and the name shown in alerts.
    void ITQFileLoader(CStream* stream, const unsigned char* fileName);
    void Dispose() override;

    // The document must have a model and a main graph.
    void Load(RTQDoc doc);
    // As Load for a clipboard selection: new unique IDs, pasted positions
    // centred in the view; the map's polling interval is applied again to
    // everything read.
    void LoadSelection(RTQDoc doc);

    // --- For the objects' own Load operations
    SInt32 GetFileFormatVersion() const { return itsFormatVersion; }
    XDateTime GetFileCreationDate() const { return itsCreationDate; }
    SInt32 GetVertexHorizontalOffset() const { return itsOffsetH; }
    SInt32 GetVertexVerticalOffset() const { return itsOffsetV; }
    CRouter* LookupRouter(SInt32 number) const;
    CNetwork* LookupNetwork(SInt32 number) const;
    CLink* LookupLink(SInt32 number) const;
    CVertexPane* LookupVertex(SInt32 number) const;
    CEdge* LookupEdge(SInt32 number) const;
    // --- For the objects that read their own records (the graph's
    // vertices and edges)
    // A reference of the class type (a class code, 'tVtx'...) naming an
    // object this stream has not named yet: its number. Another class, 0
    // or a number already taken is a read error.
    SInt32 ReadNewReference(UInt32 type);
    // The object a record made, under the number its reference gave.
    void EnterObject(UInt32 type, SInt32 number, CObject* object);
    // Whether the stream is a pasted selection.
    Boolean IsPasting() const { return itsSelectionMode; }
    // Ends the read with the stream's bad-data error (2052).
    [[noreturn]] void Fail() const;
    // The icon file (and image file) of stored codes, by name: true when
    // found (file code 0: the built-in icons, empty name); false when a
    // table does not know its code.
    Boolean LookupIconID(SInt16 fileCode, std::string* iconFile);
    Boolean LookupIconID(SInt16 fileCode, SInt16 imageFileCode, std::string* iconFile, std::string* imageFile);
    UInt32 VerifyRouterUniqueID(UInt32 id);
    UInt32 VerifyLinkUniqueID(UInt32 id);
    UInt32 VerifyChartUniqueID(UInt32 id);
    UInt32 VerifyGraphUniqueID(UInt32 id, CGraphPane* graph);

    Boolean IsVersion0() const { return itsFormatVersion == 0; }
    Boolean IsVersion1() const { return itsFormatVersion >= 1; }
    Boolean IsVersion2() const { return itsFormatVersion >= 2; }
    Boolean IsVersion3() const { return itsFormatVersion >= 3; }
    Boolean IsVersion4() const { return itsFormatVersion >= 4; }
    Boolean IsVersion5() const { return itsFormatVersion >= 5; }
    Boolean IsVersion6() const { return itsFormatVersion >= 6; }
    Boolean IsVersion7() const { return itsFormatVersion >= 7; }
    Boolean IsVersion8() const { return itsFormatVersion >= 8; }
    Boolean IsVersion9() const { return itsFormatVersion >= 9; }
    Boolean IsVersion10() const { return itsFormatVersion >= 10; }
    Boolean IsVersion11() const { return itsFormatVersion >= 11; }
    Boolean IsVersion12() const { return itsFormatVersion >= 12; }
    Boolean IsVersion13() const { return itsFormatVersion >= 13; }
    Boolean IsVersion14() const { return itsFormatVersion >= 14; }
    Boolean IsVersion15() const { return itsFormatVersion >= 15; }
    Boolean IsVersion16() const { return itsFormatVersion >= 16; }
    Boolean IsVersion17() const { return itsFormatVersion >= 17; }
    Boolean IsVersion19() const { return itsFormatVersion >= 19; }
    Boolean IsVersion20() const { return itsFormatVersion >= 20; }
    Boolean IsVersion21() const { return itsFormatVersion >= 21; }
    Boolean IsVersion22() const { return itsFormatVersion >= 22; }
    Boolean IsVersion23() const { return itsFormatVersion >= 23; }
    Boolean IsVersion26() const { return itsFormatVersion >= 32; }
    Boolean IsBeforeVersion13() const { return itsFormatVersion < 13; }
    Boolean IsBeforeVersion16() const { return itsFormatVersion < 16; }

    // The code of the record last read, for diagnostics.
    UInt32 GetLastRecordCode() const { return itsLastRecord; }
    void GetApplicationVersion(unsigned char* out) const;
    // Records in the file's header (0x7FFFFFFF until read).
    SInt32 GetRecordCount() const { return itsRecordCount; }

protected:
    ~CTQFileLoader() override = default;

private:
    // One record; true at the end of the stream's map.
    Boolean ReadRecord();
    Boolean ReadRecordContents(UInt32 code);
    void ReadHeader();
    void ReadProbeCodeMap();
    void ReadIconFileMaps();
    void ReadRouter(Boolean old);
    void ReadNetwork();
    void ReadLink();
    void ReadReferencePoint();
    void ReadBackgroundImage();
    void ReadChartWindow();
    void ReadPollInterval(Boolean withFlag);
    void ReadAccessList(Boolean web);
    void ReadSelectionRect();
    void ReadChartRect();
    // Shows the alert with the file name and a version text, then throws 1.
    [[noreturn]] void ReportAndEnd(SInt16 alert) const;
    // The probe type of a stored probe code; missing is set when the
    // file's name had no probe type and the device becomes non-polling.
    RProbeTypeID LookupProbeType(SInt32 code, std::string* missing);
    UInt32 VerifyUniqueID(UInt32 id, const char* kind);
    void Enter(std::unordered_map<SInt32, CObject*>& map, SInt32 number, CObject* object);
    CObject* Find(const std::unordered_map<SInt32, CObject*>& map, SInt32 number) const;
    std::unordered_map<SInt32, CObject*>& TableOf(UInt32 type);

    CStream* itsStream = nullptr;
    Str255 itsFileName = {};
    Str255 itsAppVersion = {};
    SInt32 itsFormatVersion = 0;
    SInt32 itsRecordCount = 0x7FFFFFFF;
    XDateTime itsCreationDate;
    Boolean itsSelectionMode = FALSE;
    Boolean itsSawEndOfMain = FALSE;
    UInt32 itsLastRecord = 0;
    RTQDoc itsDoc;
    std::unordered_map<SInt32, CObject*> itsRouters, itsNetworks, itsLinks, itsVertices, itsEdges;
    CCodeNameMap* itsProbeMap = nullptr;
    CCodeNameMap* itsIconMap = nullptr;
    CCodeNameMap* itsImageMap = nullptr;
    UInt32 itsHighestUniqueID = 0;
    std::unordered_set<UInt32> itsUniqueIDs;
    SInt32 itsOffsetH = 0;
    SInt32 itsOffsetV = 0;
};
