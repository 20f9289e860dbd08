// A map with the TCP probe server of the probe library running (made by
// the network services, as at start-up) and tcp-script probe types read
// from definition texts, whose devices are the program's TCP script
// devices. Every result the server broadcasts is recorded. The tick clock
// is the test's; connections travel in real time.
#pragma once

#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CHandleStream.h"
#include "CProbeType.h"
#include "CTCPProbeRouter.h"
#include "CTCPProbeServer.h"
#include "CTCPStringMap.h"
#include "PingMapFixture.h"
#include "SKForgetObject.h"
#include "TestPeers.h"
#include "TCPProbeInfo.h"
#include "support/StreamServerPolling.h"
#include "XMemory.h"

namespace tqtest {

typedef std::vector<std::pair<std::string, std::string>> ScriptParams;

// The records a probe server broadcasts, copied.
class ResultRecorder : public CCollaborator {
public:
    struct Result {
        SInt32 code;
        UInt32 addr;
        UInt16 port;
        SInt32 type;
        SInt16 status;
        std::string reason;
        bool done;
    };
    void ProviderChanged(CCollaborator*, SInt32 code, void* info) override {
        if (code != TCPProbeInfo::kTCPProbeDone && code != TCPProbeInfo::kTCPProbeInterim) return;
        auto* r = static_cast<TCPProbeInfo*>(info);
        itsResults.push_back({code, r->ipAddr, r->port, r->probeType.GetProbeTypeID(), r->status, P(r->reason),
                              r->done != 0});
    }
    std::vector<Result> itsResults;

protected:
    ~ResultRecorder() override = default;
};

// Real tcp-script probe types in a map fixture's fake database, whose
// devices are TCP script devices. Call Prepare once before the first.
class ScriptTypes {
public:
    static void Prepare(FakeProbeDatabase* db) {
        // Real probe types join the fake database's list, with IDs clear
        // of its fixed ones.
        db->IProbeTypeDatabaseEmpty();
        CProbeTypeDatabase::cNextProbeID = 100;
    }
    // A probe type of this script and default parameters; its ID. port:
    // the type's default port.
    SInt32 Add(FakeProbeDatabase* db, const std::string& name, const std::string& script,
               const ScriptParams& params = {}, UInt16 port = 0) {
        std::string text = "<header>\ntype=\"tcp-script\"\npackage=\"com.quillbay\"\nprobe_name=\"" + name +
                           "\"\nhuman_name=\"" + name + "\"\naddress_type=\"IP\"\n" +
                           (port ? "port_number=\"" + std::to_string(port) + "\"\n" : "") + "</header>\n<parameters>\n";
        for (const auto& [k, v] : params) text += "\"" + k + "\" = \"" + v + "\"\n";
        text += "</parameters>\n<script>\n" + script + "\n</script>\n";
        return Load(db, name, text);
    }
    // A probe type from a whole definition text (the shipped ones too).
    SInt32 Load(FakeProbeDatabase* db, const std::string& name, const std::string& text) {
        Handle h = XNewHandle(text.data(), SInt32(text.size()));
        Boolean loaded;
        {
            SKForgetObject<CHandleStream> stream(CHandleStream::OpenInputStream(h, 2048));
            loaded = db->LoadProbe(stream.Get(), MakeP(name).data());
        }
        XDisposeHandle(h);
        EXPECT_TRUE(loaded) << name;
        const SInt32 id = CProbeTypeDatabase::cNextProbeID;
        CProbeType* type = db->FindProbeType(id);
        if (!type) return 0;
        itsNames.push_back(P(type->GetHumanName()));
        const char* human = itsNames.back().c_str();
        itsNames.push_back(P(type->GetName()));
        db->itsTypes[id] = {human, itsNames.back().c_str(), kIPTransport, false, true};
        db->itsScripts[id] = type->GetTCPScriptHandle();
        db->itsKinds[id] = &CTCPProbeRouter::Alloc;
        return id;
    }

    // A parameter list of these pairs.
    static Handle List(const ScriptParams& params) {
        Handle list = CTCPStringMap::NewEmptyHandle();
        for (const auto& [name, value] : params)
            CTCPStringMap::AddToHandle(list, MakeP(name).data(), MakeP(value).data());
        return list;
    }

private:
    std::deque<std::string> itsNames;
};

class TCPProbeFixture : public PingMapFixture {
protected:
    void SetUpTCP() {
        SetUpPing("/nonexistent");
        ScriptTypes::Prepare(itsProbes);
        itsServer = dynamic_cast<CTCPProbeServer*>(CNetworkServicesTCP::GetTCPProber());
        ASSERT_NE(itsServer, nullptr);
        itsResults = New<ResultRecorder>(&ResultRecorder::ICollaborator);
        itsResults->DependUpon(itsServer);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsResults);
        PingMapFixture::TearDown();
    }
    SInt32 AddScriptType(const std::string& name, const std::string& script, const ScriptParams& params = {},
                         UInt16 port = 0) {
        return itsTypes.Add(itsProbes, name, script, params, port);
    }
    SInt32 LoadType(const std::string& name, const std::string& text) { return itsTypes.Load(itsProbes, name, text); }
    // Asks the server for a test of 127.0.0.1 (or addr).
    Boolean Test(UInt16 port, SInt32 type, const ScriptParams& params = {}, UInt32 addr = 0x7F000001) {
        Handle list = ScriptTypes::List(params);
        Boolean accepted = itsServer->TestConnection(addr, port, RProbeTypeID(type), list);
        XDisposeHandle(list);
        return accepted;
    }
    // Polls the server (about every millisecond) until done() holds; false
    // when `ms` of real time passed first.
    bool PollUntil(const std::function<bool()>& done, int ms = tqtest::kPeerPatienceMs) {
        return PollServerUntil(itsServer, done, ms);
    }
    // Polls for `ms` of real time whatever happens.
    void PollFor(int ms) { PollUntil([] { return false; }, ms); }
    size_t Done() const {
        size_t n = 0;
        for (const auto& r : itsResults->itsResults) n += r.done;
        return n;
    }
    // A device of the probe type at 127.0.0.1 with its port and parameters.
    CTCPProbeRouter* AddDevice(SInt32 type, UInt16 port, const ScriptParams& params = {},
                               const std::string& address = "127.0.0.1") {
        CTCPProbeRouter* device = AddKind<CTCPProbeRouter>(address, type);
        if (!device) return nullptr;
        Handle list = ScriptTypes::List(params);
        device->SetTCPProbeInfo(port, device->GetProbeTypeID(), list);
        XDisposeHandle(list);
        return device;
    }
    // Turns the map at `tick` and polls the network services and the TCP
    // server until done() holds or `ms` of real time passed; the result of
    // done(). What is awaited is given as long as a busy machine may take;
    // a short `ms` only steps the clock or looks for what must not come.
    bool TurnTCP(UInt32 tick, const std::function<bool()>& done, int ms = tqtest::kPeerPatienceMs) {
        TurnAt(tick);
        return PollTCP(done, ms);
    }
    // The same without the map's turn: no device is polled anew.
    bool PollTCP(const std::function<bool()>& done, int ms = tqtest::kPeerPatienceMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            CNetworkServices::Poll();
            CNetworkServicesTCP::Poll();
            usleep(1000);
        }
        return true;
    }

    CTCPProbeServer* itsServer = nullptr;
    ResultRecorder* itsResults = nullptr;
    ScriptTypes itsTypes;
};

}  // namespace tqtest
