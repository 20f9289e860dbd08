// libFuzzer entry point for probe definition files.
//
// The input is a definition file's bytes, as the "Probes" folder or the
// install cache brings them. It is read as a probe type, which must never
// assert nor fail with anything but a memory error; its default
// parameters must be a sound parameter list; a usable probe type must
// have its names; and its probe list element must be well-formed XML that
// the system's own reader takes to its end with one "probe" element
// holding "description" and "parameters". A finding is any sanitizer
// report, an assertion, another error, or a disagreement.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstdint>
#include <string>

#include "CHandleStream.h"
#include "CProbeType.h"
#include "CTCPStringMap.h"
#include "FuzzSupport.h"
#include "RXMLParser.h"
#include "SKForgetHandle.h"
#include "SKForgetObject.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

class ElementCounter : public RXMLParser::ContentHandler {
public:
    void StartElement(const unsigned char* name, RXMLAttrList*) override {
        itsNames += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ",";
        ++itsDepth;
    }
    void EndElement(const unsigned char*) override { --itsDepth; }
    void Characters(char*, SInt32) override {}
    void Error(const char* message) override { itsError = message; }
    std::string itsNames;
    int itsDepth = 0;
    const char* itsError = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CProbeType_fuzz", true);
    if (size > 1 << 16) return 0;
    SKForgetHandle input(XNewHandle(data, SInt32(size)));
    if (!input.Get()) Finding("no memory");
    CProbeType* type = New<CProbeType>(&CProbeType::IProbeType, SInt32(3));
    SKForgetObject<CProbeType> keeper(type);
    Boolean ok = FALSE;
    try {
        SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(input.Get(), 2048));
        ok = type->Load(stream.Get(), "fuzz"_p);
    } catch (const XPlatform_Exception& e) {
        if (e.code != kErrMemFull) Finding("reading failed with an error");
        return 0;
    }
    if (!CTCPStringMap::IsValidHandle(type->GetParameters())) Finding("unsound parameter list");
    if (type->GetDescription() == nullptr) Finding("no description");
    if (ok && type->GetType() == kProbeCustomSNMP && type->GetSNMPRouterQuery() == nullptr)
        Finding("a custom-snmp type without its query was taken");

    SKForgetObject<CHandleStream> out(CHandleStream::OpenOutputStream(nullptr, 1024));
    type->SaveXML(out.Get());
    Handle xml = out->GetStreamHandle();
    ElementCounter counter;
    RXMLParser parser(&counter, kXMLParseDocStrictInit);
    parser.Parse(*xml, XGetHandleSize(xml));
    if (counter.itsError) Finding(counter.itsError);
    if (counter.itsDepth != 0) Finding("elements left open");
    if (counter.itsNames.rfind("probe,description,parameters,", 0) != 0) Finding("unexpected elements");
    return 0;
}
