// What the benchmarks that build large maps share: plain devices of one
// probe type (3, "Ping"), a recipient list that knows nobody, and a debug
// sink that drops every line (device creation writes some).
#pragma once

#include <sys/resource.h>

#include "CInternet.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CUserList.h"
#include "UString.h"
#include "XPlatform.h"

namespace tqbench {

class BenchUsers : public CUserList {
public:
    UInt32 FindUserID(const unsigned char*) override { return 0; }
    Boolean GetUserName(UInt32, unsigned char* out) override {
        out[0] = 0;
        return FALSE;
    }

protected:
    ~BenchUsers() override = default;
};

class BenchDevice : public CRouter {
protected:
    ~BenchDevice() override = default;
};

class BenchProbes : public CProbeTypeDatabase {
public:
    SInt32 LookupByHumanName(const unsigned char*) override { return 3; }
    SInt32 LookupByName(const unsigned char*) override { return 3; }
    Boolean ProbeExists(SInt32 id) override { return id == 3; }
    void GetProbeHumanName(SInt32, unsigned char* out) override { UString::CopyPString("Ping"_p, out); }
    void GetProbeName(SInt32, unsigned char* out) override { UString::CopyPString("com.quillbay.ping"_p, out); }
    Boolean IsAddressTypeLegal(SInt32, NodeAddrType) override { return TRUE; }
    Boolean IsSnmpProbeID(SInt32) override { return FALSE; }
    Boolean IsTcpProbeID(SInt32) override { return FALSE; }
    Boolean IsUrlProbeID(SInt32) override { return FALSE; }
    CRouter* AllocRouter(SInt32) override { return new BenchDevice; }

protected:
    ~BenchProbes() override = default;
};

class QuietDebug : public XDebugBase {
public:
    void VPrintf(const char*, const UPrintf::ArgList&) override {}
    void PrintPtr(const void*, SInt32) override {}
};

// CPU seconds (user and system) of a usage record, and of this thread so
// far.
inline double UsageSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
inline double ThreadCPU() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return UsageSeconds(u);
}

// Ends a map on the network layer and what it needed: the packet
// dispatcher, the network services, the probe type database and the
// recipient list.
inline void EndNetworkMap(CInternet** map) {
    CObject::ForgetCObject(map);
    CPktDispatcher::Destroy();
    CNetworkServicesTCP::Destroy();
    CNetworkServices::Destroy();
    CProbeTypeDatabase* db = gProbeTypeDatabase;
    gProbeTypeDatabase = nullptr;
    CObject::ForgetCObject(&db);
    CUserList* users = gUserList;
    gUserList = nullptr;
    CObject::ForgetCObject(&users);
}

}  // namespace tqbench
