// libFuzzer entry point for the updates an open map sends as its map
// changes: the input is a series of texts (split at zero bytes, each at
// most 255 bytes) that the drawing code hands over: a vertex's label, an
// acknowledgement's message. For each text a map with a device and a
// plain vertex announces a label change, an addition of the labelled
// vertex, and an acknowledgement of the device with the text.
//
// Every update, as a 0.4 and as a 0.5 client receives it, must be ASCII
// text that the system's XML parser reads whole as one KU_ element; a
// label of printable ASCII must come back as the label change's text. A
// finding is any sanitizer report, an assertion, or a broken rule above.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternetPane.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CRouterPane.h"
#include "CTarnConnection.h"
#include "CTarnOpenMap.h"
#include "CTarnUpdate.h"
#include "FuzzMapFile.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "RProbeTypeID.h"
#include "RXMLParser.h"
#include "SKNodeAddr.h"
#include "UStandardAlert.h"
#include "XGraphics.h"
#include "../model/support/TestMapDoc.h"

namespace {

using tqfuzz::Finding;

void IgnoreAlert(SInt16, const unsigned char* const*) {}

// One element at the top, named KU_...; the text inside it.
class UpdateReader : public RXMLParser::ContentHandler {
public:
    void StartElement(const unsigned char* name, RXMLAttrList*) override {
        if (itsParser->GetElementDepth() != 1) return;
        if (itsElements++ != 0 || name[0] < 4 || memcmp(name + 1, "KU_", 3) != 0)
            Finding("an update that is not one KU_ element");
    }
    void EndElement(const unsigned char*) override {}
    void Characters(char* text, SInt32 length) override {
        if (itsParser->GetElementDepth() == 1) itsText.append(text, size_t(length));
    }
    void Error(const char* message) override {
        fprintf(stderr, "%s\n", message);
        Finding("an update that does not parse");
    }
    RXMLParser* itsParser = nullptr;
    int itsElements = 0;
    std::string itsText;
};

// Every update as each client version gets it, read back.
class Recorder : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 reason, void* info) override {
        if (reason != CTarnConnection::kTarnUpdateChange) return;
        auto* update = static_cast<CTarnUpdate*>(info);
        for (UInt32 version : {4u, 5u}) {
            CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
            update->Write(out, version, "127.0.0.1"_p);
            Handle h = out->GetBufferHandle();
            std::string text(*h, size_t(out->Size()));
            CObject::ForgetCObject(&out);
            for (unsigned char c : text)
                if (c > 0x7F || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) Finding("an update not in ASCII");
            UpdateReader reader;
            RXMLParser parser(&reader, kXMLParseDocStrictInit);
            reader.itsParser = &parser;
            parser.Parse(text.data(), SInt32(text.size()));
            if (parser.GetElementDepth() != 0 || reader.itsElements != 1) Finding("an update left open");
            if (update->GetEventCode() == 0x4002B) itsLabelText = reader.itsText;
        }
    }
    std::string itsLabelText;

protected:
    ~Recorder() override = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        tqfuzz::Setup("CTarnOpenMap_fuzz", true);
        gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
        gProbeTypeDatabase = New<tqfuzz::FuzzProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        UStandardAlert::SetRecorder(IgnoreAlert);
        gXGraphics = new XGraphics(16, 16);
        ready = true;
    }
    if (size > (1 << 16)) return 0;
    auto* doc = New<tqtest::MapDoc>(&tqtest::MapDoc::IMapDoc);
    SKNodeAddr at;
    SInt16 error = 0;
    at->SpecifyAddress("10.0.0.1"_p, &error);
    CRouter* device = doc->itsInternet->AddRouter(RProbeTypeID("com.quillbay.ping"_p), at, nullptr, 0);
    if (device == nullptr) Finding("no device");
    CVertexPane* devicePane = doc->itsGraph->AddRouter(device, FALSE);
    CVertexPane* note = doc->itsGraph->AddGenericVertex();
    CTarnOpenMap* map = New<CTarnOpenMap>(&CTarnOpenMap::ITarnOpenMap, RTQDoc(doc));
    Recorder* recorder = New<Recorder>(&Recorder::ICollaborator);
    recorder->DependUpon(map);
    doc->itsGraph->SelectVertex(devicePane, FALSE);

    for (size_t at = 0; at <= size;) {
        const uint8_t* end = static_cast<const uint8_t*>(memchr(data + at, 0, size - at));
        size_t length = (end ? size_t(end - data) : size) - at;
        Str255 text;
        text[0] = UInt8(length > 255 ? 255 : length);
        if (text[0] > 0) memcpy(text + 1, data + at, text[0]);
        at += length + 1;

        note->SetLabelHandle(reinterpret_cast<const char*>(text + 1), text[0]);
        recorder->itsLabelText.clear();
        doc->itsGraph->BroadcastTarnChange(SInt32(0xDFEF0002), note);
        bool printable = true;
        for (SInt32 i = 1; i <= text[0]; i++) printable = printable && text[i] >= 0x20 && text[i] < 0x7F;
        if (printable && recorder->itsLabelText != std::string(reinterpret_cast<const char*>(text + 1), text[0]))
            Finding("a label that does not come back as it was");
        doc->itsGraph->BroadcastTarnChange(SInt32(0x12340014), note);
        doc->itsGraph->BroadcastTarnChange(SInt32(0xBF010002), text);
    }
    recorder->Dispose();
    map->Dispose();
    doc->Dispose();
    return 0;
}
