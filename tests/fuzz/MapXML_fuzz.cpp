// libFuzzer entry point for the map XML of maps read from files: the input
// is loaded as a map file into a fresh document; a map that loaded is
// written as XML with every object, with the visible objects only, and in
// the compressed transfer form.
//
// Each document must read whole with the system's XML parser (one graph
// element, nothing after it), hold no byte XML cannot carry, and its elems
// must equal the number of vertex and edge elements of the document of
// every object. The compressed form must be "<zip>", Base64 text of one
// zlib stream, "</zip>", and inflate to the document of the visible
// objects byte for byte. A finding is any sanitizer report, an assertion,
// or a broken rule above.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "CHandleStream.h"
#include "CInternetPane.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CTQFileLoader.h"
#include "CUserList.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "RXMLParser.h"
#include "UStandardAlert.h"
#include "XGraphics.h"
#include "XMemory.h"
#include "../model/support/TestMapDoc.h"

namespace {

using tqfuzz::Finding;

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

// Every probe type exists and polls with pings; devices are plain.
class FuzzProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByHumanName(const unsigned char*) override { return 0; }
    SInt32 LookupByName(const unsigned char* name) override { return name[0] > 0 ? 3 : 0; }
    SInt32 LookupByOldProtocolCode(SInt32, SInt32 script) override { return script == 0 ? 3 : 0; }
    Boolean ProbeExists(SInt32 id) override { return id == 3; }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32, unsigned char* out) override {
        static const char kName[] = "com.quillbay.ping";
        out[0] = sizeof kName - 1;
        memcpy(out + 1, kName, sizeof kName - 1);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new FuzzDevice; }

protected:
    ~FuzzProbes() override = default;
};

void IgnoreAlert(SInt16, const unsigned char* const*) {}

// Reads a document with the system's parser and counts its vertex and
// edge elements.
class Reader : public RXMLParser::ContentHandler {
public:
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        if (itsParser->GetElementDepth() == 1) {
            if (n != "graph" || itsGraphs++ != 0) Finding("the document is not one graph element");
            const unsigned char* elems = attrs->GetAttrValue(reinterpret_cast<const unsigned char*>("\x05" "elems"));
            if (!elems) Finding("the graph has no elems");
            itsElems = std::string(reinterpret_cast<const char*>(elems + 1), elems[0]);
        } else if (itsParser->GetElementDepth() == 2 && (n == "vertex" || n == "edge")) {
            ++itsObjects;
        }
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char*, SInt32) override {}
    void Error(const char* message) override {
        fprintf(stderr, "%s\n", message);
        Finding("the map XML does not parse");
    }

    RXMLParser* itsParser = nullptr;
    int itsGraphs = 0;
    long itsObjects = 0;
    std::string itsElems;
};

// The parser's reading of a document; checks what holds for every one.
Reader Read(std::string text) {
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Finding("a control byte in the map XML");
    Reader reader;
    RXMLParser parser(&reader, kXMLParseDocStrictInit);
    reader.itsParser = &parser;
    parser.Parse(text.data(), SInt32(text.size()));
    if (parser.GetElementDepth() != 0 || reader.itsGraphs != 1) Finding("the map XML is not complete");
    return reader;
}

std::string Write(CGraphPane* graph, int form) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 4096);
    static const unsigned char kTitle[] = "\x0A" "Fuzz & 'x'";
    if (form == 2)
        graph->SaveZippedXML(out, FALSE, kTitle);
    else
        graph->SaveXML(out, form == 1, FALSE, kTitle);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

std::string Unzip(const std::string& zipped) {
    if (zipped.size() < 11 || zipped.compare(0, 5, "<zip>") != 0 ||
        zipped.compare(zipped.size() - 6, 6, "</zip>") != 0)
        Finding("the compressed form is not between <zip> and </zip>");
    std::string text = zipped.substr(5, zipped.size() - 11);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    UInt32 group = 0;
    int held = 0;
    for (char c : text) {
        if (c == '=') break;
        const char* at = c ? strchr(kAlphabet, c) : nullptr;
        if (!at) Finding("a byte outside the Base64 alphabet");
        group = (group << 6) | UInt32(at - kAlphabet);
        if (++held == 4) {
            bytes += char(group >> 16), bytes += char(group >> 8), bytes += char(group);
            group = 0, held = 0;
        }
    }
    if (held == 1) Finding("a Base64 text cut in a group");
    if (held == 2) bytes += char(group >> 4);
    if (held == 3) bytes += char(group >> 10), bytes += char(group >> 2);
    std::string inflated(1 << 16, '\0');
    for (;;) {
        uLongf length = uLongf(inflated.size());
        int rc = uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                            reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
        if (rc == Z_BUF_ERROR && inflated.size() < (64u << 20)) {
            inflated.resize(inflated.size() * 4);
            continue;
        }
        if (rc != Z_OK) Finding("the compressed form does not inflate");
        inflated.resize(length);
        return inflated;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        tqfuzz::Setup("MapXML_fuzz", true);
        gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
        gProbeTypeDatabase = New<FuzzProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        UStandardAlert::SetRecorder(IgnoreAlert);
        // Labels name their fonts.
        gXGraphics = new XGraphics(16, 16);
        ready = true;
    }
    if (size > (1 << 20)) return 0;
    auto* doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, h, 4096);
    CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, in, "fuzz"_p);
    bool loaded = true;
    try {
        loader->Load(RTQDoc(doc));
    } catch (const XPlatform_Exception&) {
        loaded = false;
    }
    CObject::ForgetCObject(&loader);
    CObject::ForgetCObject(&in);
    XForgetHandle(&h);
    if (loaded) {
        CGraphPane* graph = doc->itsGraph;
        const std::string all = Write(graph, 0), visible = Write(graph, 1);
        Reader whole = Read(all);
        if (whole.itsElems != std::to_string(whole.itsObjects)) Finding("elems is not the number of vertices and edges");
        if (Read(visible).itsElems != whole.itsElems) Finding("elems differs for the visible objects");
        if (Unzip(Write(graph, 2)) != visible) Finding("the compressed form is not the document of the visible objects");
    }
    doc->Dispose();
    return 0;
}
