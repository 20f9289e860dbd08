// What the trap benchmarks share: a settings folder under /tmp with its
// preferences and event logs (the Event Log a real file), the event-line
// dispatcher with a counter of the lines it writes, the trap dispatcher
// listening on a UDP socket of its own on a free port (not port 162), the
// plain devices' probe type and recipient list, the server core's turn as
// far as traps go, and the thread's CPU clock.
// The trap budgets stay as shipped unless raised. Maps are the benchmark's:
// it makes them a dependent of both dispatchers (Attach). The folder is
// left for the benchmark to read once the logs are closed (RemoveFolder).
#pragma once

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchMap.h"
#include "CEventLogFile.h"
#include "CEventLogFileList.h"
#include "CInternetDispatcher.h"
#include "CResFile.h"
#include "CSocketEnvelope.h"
#include "CTQPrefs.h"
#include "CTrapDispatcher.h"
#include "RSNMPPkt.h"
#include "RTQDaemonConfig.h"
#include "UMIB.h"
#include "XFile.h"
#include "XPrefsReader.h"
#include "XWaitSet.h"

namespace tqbench {

// Every event line the dispatcher writes, counted as the logs get them.
class LineCounter : public CCollaborator {
public:
    void ProviderChanged(CCollaborator*, SInt32 code, void*) override {
        if (code == CInternetDispatcher::kLogMessage) ++itsLines;
    }
    long itsLines = 0;

protected:
    ~LineCounter() override = default;
};

inline double ThreadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The trap's two variables (ifIndex 3 and its ifDescr, as a linkDown or
// linkUp carries them), then its bytes.
inline std::string EncodeWithInterface(RSNMPPkt& pkt) {
    static const unsigned char kName[] = "gigabit ethernet 0/1";
    pkt.AddVariable("1.3.6.1.2.1.2.2.1.1.3");
    pkt.NthVar(pkt.GetVarCount())->SetIntegerVal(3);
    pkt.AddVariable("1.3.6.1.2.1.2.2.1.2.3");
    pkt.NthVar(pkt.GetVarCount())->SetBytesVal(kName, sizeof kName - 1);
    unsigned char buffer[1500];
    SInt32 length = sizeof buffer;
    if (pkt.Encode(buffer, length) != 0) abort();
    return std::string(reinterpret_cast<char*>(buffer), size_t(length));
}

inline void RemoveFolder(const std::string& folder) {
    std::string rm = "rm -rf '" + folder + "'";
    if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder.c_str());
}

class TrapCore {
public:
    // raiseLimits: both budgets of trap lines so high that every trap
    // writes its line.
    explicit TrapCore(bool raiseLimits) {
        static QuietDebug quiet;
        gDebug = &quiet;
        char dir[] = "/tmp/tq-trapbench-XXXXXX";
        folder = mkdtemp(dir);
        itsConfig.SetSettingsFolder((folder + "/settings").c_str());
        itsConfig.SetGroup("");
        RTQDaemonConfig::Install(&itsConfig);
        XFile defaults((folder + "/defaults").c_str());
        CResFile* res = CResFile::OpenOutputFile(&defaults, FourCC("????"), FourCC("rsrc"));
        res->Update();
        res->Dispose();
        itsPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, &defaults);
        gPrefs = itsPrefs;
        // No shared port 162: the dispatcher listens on the socket below.
        gPrefsReader->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        gPrefsReader->SetPrefBoolean(XPrefsReader::kPrefOtherTrapListen, FALSE);
        if (raiseLimits) {
            gPrefsReader->SetPrefLong(XPrefsReader::kPrefTrapLinesPerSecond, 1 << 30);
            gPrefsReader->SetPrefLong(XPrefsReader::kPrefTrapLinesPerSecondInAll, 1 << 30);
        }
        gUserList = New<BenchUsers>(&BenchUsers::IUserList);
        gProbeTypeDatabase = New<BenchProbes>(&CProbeTypeDatabase::IProbeTypeDatabaseEmpty);
        CEventLogFile::CheckLogFolder();
        gInternetDispatcher = New<CInternetDispatcher>(&CInternetDispatcher::IInternetDispatcher);
        CEventLogFileList::InitEventLogList();
        lines = New<LineCounter>(&LineCounter::ICollaborator);
        lines->DependUpon(gInternetDispatcher);
        UMIB::Initialize();
        CTrapDispatcher::Initialize();
        envelope = New<CSocketEnvelope>(&CSocketEnvelope::ISocketEnvelope, CSocketEnvelope::kSocketProtoUDP, UInt16(0));
        envelope->CreateRealSocket();
        CTrapDispatcher::GetDispatcher()->DependUpon(envelope);
    }
    // The maps go first (the benchmark's).
    ~TrapCore() {
        CObject::ForgetCObject(&envelope);
        CTrapDispatcher::Destroy();
        UMIB::Destroy();
        CObject::ForgetCObject(&lines);
        CEventLogFileList::DisposeEventLogList();
        CObject::ForgetCObject(&gInternetDispatcher);
        gPrefs = nullptr;
        CObject::ForgetCObject(&itsPrefs);
        RTQDaemonConfig::Install(nullptr);
    }
    TrapCore(const TrapCore&) = delete;
    TrapCore& operator=(const TrapCore&) = delete;

    static void Attach(CInternet* map) {
        gInternetDispatcher->DependUponInternet(map);
        CTrapDispatcher::DependsOnTrapInfo(map);
    }
    UInt16 Port() const { return envelope->GetSocketPortNum(); }
    // One turn of the server core, as far as traps go: the daemon's wait
    // (at most a tick when nothing is ready), then the socket and the logs.
    void Turn() {
        XWaitSet wait(XTickCount(), 1);
        envelope->AddWaits(wait);
        CTrapDispatcher::AddWaits(wait);
        wait.Wait();
        envelope->Poll();
        CTrapDispatcher::Poll();
        gEventLogList->Poll();
    }
    // Datagrams of the trap socket handled, whatever became of them.
    static long Handled() {
        auto t = CTrapDispatcher::GetIntakeTotals();
        return long(t.traps + t.notV1 + t.undecodable + t.kernelDrops);
    }

    std::string folder;
    CSocketEnvelope* envelope = nullptr;
    LineCounter* lines = nullptr;

private:
    RTQDaemonConfig itsConfig;
    CTQPrefs* itsPrefs = nullptr;
};

}  // namespace tqbench
