// What the map-file fuzz targets share: the probe types a fuzzed map may
// name, loading a map or pasting a block with the checks every load must
// pass (one alert and exception 1 on failure, no allocation larger than
// the input plus a margin while it runs), copying a view's selection and
// saving a map.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CStreamAccessList.h"
#include "CStripChartWindow.h"
#include "CEdge.h"
#include "CTQClipping.h"
#include "CTQMapDoc.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "CUserList.h"
#include "CVertexPane.h"
#include "FuzzSupport.h"
#include "FuzzUserList.h"
#include "UStandardAlert.h"
#include "XDateClock.h"
#include "XMemory.h"
#include "../model/support/TestMapDoc.h"

namespace tqfuzz {

inline constexpr size_t kMargin = 256 * 1024;
inline size_t gLimit = 0;  // 0: not checking
inline size_t gLargest = 0;

inline void MallocHook(const volatile void*, size_t size) {
    if (gLimit != 0 && size > gLimit) {
        gLargest = size;
        gLimit = 0;
        Finding("an allocation larger than the input plus the margin");
    }
}
inline void FreeHook(const volatile void*) {}

class FuzzDevice : public CRouter {
protected:
    ~FuzzDevice() override = default;
};

inline const char* const kNames[] = {"com.quillbay.ping", "com.quillbay.snmp", "com.quillbay.nonpolling",
                              "com.quillbay.tcp.http"};

// 3 ping, 4 snmp, 5 non-polling, 6 HTTP script; a negative ID is an old
// protocol code without a definition, which gets a placeholder name (as
// the database gives it).
class FuzzProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByHumanName(const unsigned char*) override { return 0; }
    SInt32 LookupByName(const unsigned char* name) override {
        std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
        for (SInt32 i = 0; i < 4; i++)
            if (n == kNames[i]) return i + 3;
        if (n.rfind(kUnknown, 0) == 0 && n.size() > strlen(kUnknown) && n.size() < strlen(kUnknown) + 6)
            return -atoi(n.c_str() + strlen(kUnknown));
        return 0;
    }
    // Script 2 of the old TCP script protocol 11 is the HTTP script.
    SInt32 LookupByOldProtocolCode(SInt32 protocol, SInt32 script) override {
        if (script != 0) return protocol == 11 && script == 2 ? 6 : 0;
        return protocol == 2 ? 4 : protocol == 9 ? 5 : 0;
    }
    Boolean ProbeExists(SInt32 id) override { return (id >= 3 && id <= 6) || (id < 0 && id > -32768); }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { GetProbeName(id, out); }
    void GetProbeName(SInt32 id, unsigned char* out) override {
        if (!ProbeExists(id)) Finding("asked about a probe type that does not exist");
        std::string name = id < 0 ? kUnknown + std::to_string(-id) : kNames[id - 3];
        out[0] = static_cast<unsigned char>(name.size());
        memcpy(out + 1, name.data(), out[0]);
    }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32 id) override { return id == 4; }
    Boolean IsTcpProbeID(SInt32 id) override { return id == 6; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32 id) override {
        if (!ProbeExists(id)) Finding("a device made for a probe type that does not exist");
        return new FuzzDevice;
    }

protected:
    ~FuzzProbes() override = default;

private:
    static constexpr const char* kUnknown = "com.quillbay.unknown.";
};

using FuzzDoc = tqtest::MapDoc;

inline std::vector<SInt16> gAlerts;
inline void RecordAlert(SInt16 number, const unsigned char* const*) { gAlerts.push_back(number); }

// 0 when the load succeeded, else the exception's code.
inline SInt32 Load(FuzzDoc* doc, const uint8_t* data, size_t size, bool selection, bool limited) {
    Handle h = XNewHandle(data, SInt32(size));
    if (!h) Finding("no memory");
    SInt32 code = 0;
    gAlerts.clear();
    if (limited) gLimit = size + kMargin;
    if (selection) {
        // A paste, as the clipboard and the remote-access server make it.
        CTQClipping* clipping = New<CTQClipping>(&CTQClipping::ITQClipping);
        try {
            clipping->LoadSelection(RTQDoc(doc), h);
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        CObject::ForgetCObject(&clipping);
    } else {
        CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, h, 4096);
        CTQFileLoader* loader = New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, in, "fuzz"_p);
        try {
            loader->Load(RTQDoc(doc));
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        CObject::ForgetCObject(&loader);
        CObject::ForgetCObject(&in);
    }
    gLimit = 0;
    XForgetHandle(&h);
    if (code == 0 && !gAlerts.empty()) Finding("an alert for a map that loaded");
    if (code != 0) {
        if (code != 1) Finding("the load ended with another error than 1");
        if (gAlerts.size() != 1) Finding("a failed load did not show exactly one alert");
        SInt16 a = gAlerts[0];
        if (a != 7114 && a != 7115 && a != 7126 && a != 7127) Finding("an unknown alert");
    }
    return code;
}

// Everything in the document's view selected, copied through a block.
inline std::string Copy(FuzzDoc* doc) {
    CInternetPane* view = doc->itsGraph;
    for (SInt32 i = 1; i <= view->GetNumVertices(); i++) view->GetNthVertex(i)->SetSelected(TRUE);
    for (SInt32 i = 1; i <= view->GetNumEdges(); i++) view->GetNthEdge(i)->SetSelected(TRUE);
    Handle block = XNewHandle(0);
    if (!block) Finding("no memory");
    CTQClipping* clipping = New<CTQClipping>(&CTQClipping::ITQClipping);
    clipping->SaveSelection(RTQDoc(doc), block);
    CObject::ForgetCObject(&clipping);
    std::string bytes(*block, size_t(XGetHandleSize(block)));
    XForgetHandle(&block);
    return bytes;
}

inline std::string Save(FuzzDoc* doc) {
    CHandleStream* out = New<CHandleStream>(&CHandleStream::IHandleStream, nullptr, 4096);
    CTQFileSaver* saver = New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, out);
    saver->Save(RTQDoc(doc), XDateTime(0x5F000000u));
    Handle h = out->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&saver);
    CObject::ForgetCObject(&out);
    return bytes;
}

// Copies everything in doc, pastes the copy into a fresh map and copies
// that again, pastes times; each paste must succeed (and pass check, when
// given) and the last two copies must be the same bytes.
inline void CheckCopiesSettle(FuzzDoc* doc, int pastes, void (*check)(CGraphPane*) = nullptr) {
    std::vector<std::string> copies = {Copy(doc)};
    for (int i = 1; i <= pastes; i++) {
        FuzzDoc* again = New<FuzzDoc>(&FuzzDoc::IMapDoc);
        const std::string& last = copies.back();
        if (Load(again, reinterpret_cast<const uint8_t*>(last.data()), last.size(), true, false) != 0)
            Finding("a copied selection does not paste");
        if (check) check(again->itsGraph);
        copies.push_back(Copy(again));
        again->Dispose();
    }
    if (copies[size_t(pastes)] != copies[size_t(pastes) - 1]) Finding("a pasted selection copies differently");
}

// Probe types, recipients, the alert recorder, a fixed clock and the
// allocation hooks, once per process.
inline void SetUpMapFile(const char* name) {
    Setup(name, true);
    gUserList = New<FuzzUserList>(&FuzzUserList::IUserList);
    gProbeTypeDatabase = New<FuzzProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
    UStandardAlert::SetRecorder(RecordAlert);
    // A copy's header carries the time: one fixed time, so that copies
    // compare.
    XSetDateClock([] { return UInt32(0x60000000); });
    __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}

}  // namespace tqfuzz
