// libFuzzer entry point for the script output of TCP script probes: the
// output template filled from a device's variables, whose values come
// from peers (regular-expression groups of a script run).
//
// The input is split at zero bytes into up to eight texts: the device's
// label, then the values of v1, v2, ^a, ^b, ^c, v3 and ^d, stored after
// the marker of the device's parameter list. A fixed template prints each
// of them, the device's name and address, and a name that is absent.
//
// A finding is any sanitizer report, an assertion, a fill that does not
// end (a "^" value may name itself), or a bracket byte of the styled-text
// markup (0xB2, 0xB3, 0xC7, 0xC8) in the output other than those of the
// chartable items the filler writes itself ("≤2U#sNNN≥" and "≤P0≥"):
// nothing a peer sends may open a style section.
//
// Built by the fuzz build (see tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CTCPProbeInfo.h"
#include "CTCPScriptHandle.h"
#include "CTCPStringMap.h"
#include "CUserList.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "SKNodeAddr.h"
#include "XMemory.h"

namespace {

using tqfuzz::Finding;

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

class FuzzProbes : public CProbeTypeDatabase {
public:
    void GetProbeHumanName(SInt32, unsigned char* out) override { Copy(out); }
    void GetProbeName(SInt32, unsigned char* out) override { Copy(out); }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return TRUE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new FuzzDevice; }

protected:
    ~FuzzProbes() override = default;

private:
    static void Copy(unsigned char* out) {
        out[0] = 4;
        memcpy(out + 1, "HTTP", 4);
    }
};

SInt32 NoLookup(unsigned char*, UInt32*) { Finding("a host-name lookup was started"); }

const char kTemplate[] = "A ${v1} B ${^a} C ${v2}${^b} D ${devicename} ${deviceaddress} E ${^c}${v3} ${^d} ${absent}\r";
const char* const kNames[] = {"v1", "v2", "^a", "^b", "^c", "v3", "^d"};

CInternet* gMap = nullptr;
CRouter* gDevice = nullptr;
CTCPScriptHandle* gScript = nullptr;

void MakeMap() {
    gUserList = New<tqfuzz::FuzzUserList>(&tqfuzz::FuzzUserList::IUserList);
    gProbeTypeDatabase = new FuzzProbes;
    gMap = New<CInternet>(&CInternet::IInternet, RTQDoc());
    SKNodeAddr addr;
    SInt16 error = 0;
    if (!addr->SpecifyAddress(reinterpret_cast<const unsigned char*>("\x08" "10.0.0.1"), &error)) Finding("fixture");
    gDevice = gMap->AddRouter(RProbeTypeID(4), addr, nullptr, 0);
    gScript = New<CTCPScriptHandle>(&CTCPScriptHandle::ITCPScriptHandle);
    gScript->SetScriptOutput(XNewHandle(kTemplate, SInt32(strlen(kTemplate))));
    CNodeAddr::SetHostLookup(NoLookup);
}

void Pascal(const std::string& text, unsigned char* out) {
    out[0] = static_cast<unsigned char>(text.size() > 255 ? 255 : text.size());
    memcpy(out + 1, text.data(), out[0]);
}

bool IsBracket(unsigned char c) { return c == 0xB2 || c == 0xB3 || c == 0xC7 || c == 0xC8; }

// The output less the filler's own markup.
std::string WithoutItems(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 5, "\xB2" "2U#s") == 0 && i + 9 <= s.size() && s[i + 8] == '\xB3' &&
            isdigit(static_cast<unsigned char>(s[i + 5])) && isdigit(static_cast<unsigned char>(s[i + 6])) &&
            isdigit(static_cast<unsigned char>(s[i + 7]))) {
            i += 9;
        } else if (s.compare(i, 4, "\xB2P0\xB3") == 0) {
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tqfuzz::Setup("CTCPScriptHandle_fuzz", true);
    if (!gMap) MakeMap();
    if (size > 4096) return 0;
    std::vector<std::string> texts;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (texts.size() < 8) {
        const char* zero = static_cast<const char*>(memchr(p, 0, size_t(end - p)));
        texts.emplace_back(p, zero ? zero : end);
        if (!zero) break;
        p = zero + 1;
    }
    texts.resize(8);

    Str255 label;
    Pascal(texts[0], label);
    gDevice->SetUserDefinedName(label);
    Handle list = CTCPStringMap::NewEmptyHandle();
    CTCPStringMap::AddToHandle(list, reinterpret_cast<const unsigned char*>("\x04" "Path"),
                               reinterpret_cast<const unsigned char*>("\x01/"));
    CTCPStringMap::AddToHandle(list, reinterpret_cast<const unsigned char*>("\x03_!_"),
                               reinterpret_cast<const unsigned char*>("\x00"));
    for (size_t i = 0; i < 7; ++i) {
        Str255 name, value;
        Pascal(kNames[i], name);
        Pascal(texts[i + 1], value);
        CTCPStringMap::AddToHandle(list, name, value);
    }
    gDevice->GetTCPProbeInfo()->SetTCPData(list);

    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    gScript->PrintRouterInfo(gDevice, out);
    Handle h = out->GetStreamHandle();
    const std::string printed(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    for (unsigned char c : WithoutItems(printed))
        if (IsBracket(c)) Finding("a bracket byte of a value reached the output");
    return 0;
}
