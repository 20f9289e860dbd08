// What the benchmarks that build large maps share: plain devices of one
// probe type (3, "Ping"), a recipient list that knows nobody, and a debug
// sink that drops every line (device creation writes some).
#pragma once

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

}  // namespace tqbench
