// A map model on a clock the test moves, with the program's user list and
// probe type database replaced by small fakes:
// - FakeUserList: recipients by name and ID, and every notification
//   handed to a recipient;
// - FakeProbeDatabase: probe types 3 "Ping" (com.quillbay.ping, AppleTalk
//   and IP), 4 "SNMP" (com.quillbay.snmp), 5 "SNMP v2c"
//   (com.quillbay.snmpv2c), 6 "Campus" (com.quillbay.camar, Campus only)
//   and 7 "HTTP" (com.quillbay.tcp.http, a TCP script); its devices are
//   MapDevices unless a test names a kind of the program's for a type;
// - MapDevice: a monitored device that logs what the device base tells it
//   and can be told to fail its initialiser;
// - ChangeRecorder: every change a provider broadcasts, with its info.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CNetwork.h"
#include "CNetworkID.h"
#include "CNodeList.h"
#include "CProbeTypeDatabase.h"
#include "CRouter.h"
#include "CUserList.h"
#include "CUserMessage.h"
#include "SKNodeAddr.h"
#include "TestSupport.h"
#include "UString.h"
#include "XDateClock.h"
#include "support/FakeTicks.h"

namespace tqtest {

class FakeUserList : public CUserList {
public:
    UInt32 FindUserID(const unsigned char* name) override {
        auto it = itsUsers.find(P(name));
        return it == itsUsers.end() ? 0 : it->second;
    }
    Boolean GetUserName(UInt32 id, unsigned char* out) override {
        out[0] = 0;
        for (auto& [name, userID] : itsUsers)
            if (userID == id) {
                UString::CopyPString(MakeP(name).data(), out);
                return TRUE;
            }
        return FALSE;
    }
    // A delivered message is a frozen copy: it names its device by text.
    struct Notice {
        UInt32 userID;
        UInt16 event;
        SInt16 extra;
        std::string device;
        Notice(UInt32 u, UInt16 e, SInt16 x, CRouter* d) : userID(u), event(e), extra(x), device(NameOf(d)) {}
        Notice(UInt32 u, UInt16 e, SInt16 x, std::string d) : userID(u), event(e), extra(x), device(std::move(d)) {}
        bool operator==(const Notice&) const = default;
        static std::string NameOf(CRouter* d) {
            Str255 name;
            d->GetNickName(name);
            return P(name);
        }
    };
    void NotifyByUserID(UInt32 userID, CUserMessage* message) override {
        Str255 name;
        message->GetDeviceName(name);
        itsNotices.push_back(Notice(userID, message->GetEvent(), message->GetExtra(), P(name)));
    }
    std::map<std::string, UInt32> itsUsers;
    std::vector<Notice> itsNotices;

protected:
    ~FakeUserList() override = default;
};

class MapDevice : public CRouter {
public:
    void IRouter(CNodeList* list, RProbeTypeID type) override {
        if (sFailNextInit) {
            sFailNextInit = FALSE;
            // Fails half-way: the device has joined the list.
            CRouter::IRouter(list, type);
            XThrow(-108);
        }
        CRouter::IRouter(list, type);
        SetNameQueryHint(kNameQueryNever);
    }
    void PollCycleStarted() override {
        itsCyclesStarted += 1;
        CRouter::PollCycleStarted();
    }
    void PollCycleFinished() override {
        itsCyclesFinished += 1;
        CRouter::PollCycleFinished();
    }
    void GetThreshReason(unsigned char* out) override { UString::CopyPString(MakeP(itsReason).data(), out); }

    static inline Boolean sFailNextInit = FALSE;
    std::string itsReason;
    UInt32 itsCyclesStarted = 0;
    UInt32 itsCyclesFinished = 0;
    // What the network identifier walks asked of the device.
    std::vector<std::string> itsEquilibriates;
    void Equilibriate(const char* caller) override {
        itsEquilibriates.push_back(caller);
        CRouter::Equilibriate(caller);
    }
    void EquilibriateAdd(CNetworkID* netid) override {
        itsEquilibriates.push_back("add");
        CRouter::EquilibriateAdd(netid);
    }
    void ResolveEthernetAddresses(SInt32 ifIndex) override { itsResolved.push_back(ifIndex); }
    std::vector<SInt32> itsResolved;

protected:
    ~MapDevice() override = default;
};

class FakeProbeDatabase : public CProbeTypeDatabase {
public:
    struct Type {
        const char* human;
        const char* canonical;
        UInt32 transports;  // bits of NodeAddrType
        bool snmp;
        bool tcp;
        bool url = false;
    };
    void IFakeProbeDatabase() {
        itsTypes = {{3, {"Ping", "com.quillbay.ping", kAppleTalkTransport | kIPTransport, false, false}},
                    {4, {"SNMP", "com.quillbay.snmp", kAppleTalkTransport | kIPTransport, true, false}},
                    {5, {"SNMP v2c", "com.quillbay.snmpv2c", kIPTransport, true, false}},
                    {6, {"Campus", "com.quillbay.camar", kCampusTransport, false, false}},
                    {7, {"HTTP", "com.quillbay.tcp.http", kIPTransport, false, true}}};
    }
    SInt32 LookupByHumanName(const unsigned char* name) override {
        std::string wanted = Lower(P(name));
        for (auto& [id, t] : itsTypes)
            if (Lower(t.human) == wanted) return id;
        return 0;
    }
    SInt32 LookupByName(const unsigned char* name) override {
        for (auto& [id, t] : itsTypes)
            if (t.canonical == P(name)) return id;
        return 0;
    }
    Boolean ProbeExists(SInt32 id) override { return itsTypes.count(id) != 0; }
    SInt32 LookupByOldProtocolCode(SInt32 protocol, SInt32 script) override {
        auto it = itsOldCodes.find({protocol, script});
        return it == itsOldCodes.end() ? 0 : it->second;
    }
    void GetProbeHumanName(SInt32 id, unsigned char* out) override { Copy(Get(id).human, out); }
    void GetProbeName(SInt32 id, unsigned char* out) override { Copy(Get(id).canonical, out); }
    Boolean IsAddressTypeLegal(SInt32 id, NodeAddrType kind) override { return (Get(id).transports & kind) != 0; }
    Boolean IsSnmpProbeID(SInt32 id) override { return Get(id).snmp; }
    Boolean IsTcpProbeID(SInt32 id) override { return Get(id).tcp; }
    Boolean IsUrlProbeID(SInt32 id) override { return Get(id).url; }
    // As the built-in definition of the SNMPv2c probe.
    Boolean UseSnmpV2c(SInt32 id) override { return std::string(Get(id).canonical) == "com.quillbay.snmpv2c"; }
    // As the built-in definitions: the automatic and SNMP kinds may start
    // discovery.
    Boolean IsDiscoveryLegal(SInt32 id) override {
        std::string name = Get(id).canonical;
        return name == "com.quillbay.automatic" || name == "com.quillbay.snmp" || name == "com.quillbay.snmpv2c";
    }
    CRouter* AllocRouter(SInt32 id) override {
        Get(id);
        auto kind = itsKinds.find(id);
        return kind != itsKinds.end() ? kind->second() : new MapDevice;
    }
    Boolean IsCamarProbeID(SInt32 id) override { return std::string(Get(id).canonical) == "com.quillbay.camar"; }
    CTCPScriptHandle* GetProbeTCPScriptHandle(SInt32 id) override {
        Get(id);
        auto it = itsScripts.find(id);
        return it == itsScripts.end() ? nullptr : it->second;
    }
    CSNMPRouterQuery* GetProbeSNMPRouterQuery(SInt32 id) override {
        Get(id);
        auto it = itsQueries.find(id);
        return it == itsQueries.end() ? nullptr : it->second;
    }

    std::map<SInt32, Type> itsTypes;
    // Device kinds of the program's own for some probe types (the others
    // make MapDevices).
    std::map<SInt32, CRouter* (*)()> itsKinds;
    // Old (protocol, script) codes and the probe type each names.
    std::map<std::pair<SInt32, SInt32>, SInt32> itsOldCodes;
    // The custom SNMP queries by probe type (not owned).
    std::map<SInt32, CSNMPRouterQuery*> itsQueries;
    // The scripts by probe type (not owned).
    std::map<SInt32, CTCPScriptHandle*> itsScripts;

protected:
    ~FakeProbeDatabase() override = default;

private:
    const Type& Get(SInt32 id) {
        // A negative ID is an old protocol no definition has: a placeholder
        // kind, as the real database makes one.
        static const Type kPlaceholder{"Unknown Probe #1", "", 0xFF, false, false};
        if (id < 0) return kPlaceholder;
        auto it = itsTypes.find(id);
        XAssertText(it != itsTypes.end(), "probe type exists");
        return it->second;
    }
    static std::string Lower(std::string s) {
        for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static void Copy(const char* s, unsigned char* out) { UString::CopyPString(MakeP(s).data(), out); }
};

// Every change of its providers as (code, info), and the provider.
class ChangeRecorder : public CCollaborator {
public:
    struct Change {
        CCollaborator* provider;
        SInt32 code;
        void* info;
    };
    void IChangeRecorder() { ICollaborator(); }
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override {
        itsChanges.push_back({provider, reason, info});
        // The pair lives only during the broadcast.
        if (reason == CInternet::kRouterReplaced) itsPairs.push_back(*static_cast<RouterPair*>(info));
    }
    std::vector<SInt32> Codes() const {
        std::vector<SInt32> codes;
        for (const Change& c : itsChanges) codes.push_back(c.code);
        return codes;
    }
    std::vector<Change> itsChanges;
    std::vector<RouterPair> itsPairs;

protected:
    ~ChangeRecorder() override = default;
};

class MapFixture : public testing::Test {
public:
    // Where the tick clock starts; a fixture that derives first from a
    // class setting it starts elsewhere.
    static inline UInt32 sStartTick = 0;

protected:
    enum : SInt32 { kPing = 3, kSNMP = 4, kSNMPv2c = 5, kCampus = 6, kHTTP = 7 };
    static constexpr UInt32 kDate0 = 1700000000;

    void SetUp() override {
        itsPreviousDate = XSetDateClock(&Date);
        itsUsers = New<FakeUserList>(&FakeUserList::IUserList);
        gUserList = itsUsers;
        itsProbes = New<FakeProbeDatabase>(&FakeProbeDatabase::IFakeProbeDatabase);
        gProbeTypeDatabase = itsProbes;
        itsRecorder = New<ChangeRecorder>(&ChangeRecorder::IChangeRecorder);
    }
    void TearDown() override {
        for (CNetworkID* id : itsIDs) id->Dispose();
        itsIDs.clear();
        CObject::ForgetCObject(&itsMap);
        CObject::ForgetCObject(&itsRecorder);
        gProbeTypeDatabase = nullptr;
        CObject::ForgetCObject(&itsProbes);
        gUserList = nullptr;
        CObject::ForgetCObject(&itsUsers);
        XSetDateClock(itsPreviousDate);
    }
    // The map, with the recorder depending on it.
    CInternet* MakeMap() {
        itsMap = New<CInternet>(&CInternet::IInternet, RTQDoc());
        itsRecorder->DependUpon(itsMap);
        return itsMap;
    }
    MapDevice* Add(const char* address, SInt32 probe = kPing, const char* name = nullptr) {
        SKNodeAddr addr;
        SInt16 error = 0;
        EXPECT_TRUE(addr->SpecifyAddress(MakeP(address).data(), &error)) << address;
        auto n = MakeP(name ? name : "");
        return static_cast<MapDevice*>(itsMap->AddRouter(RProbeTypeID(probe), addr, name ? n.data() : nullptr, 0));
    }
    void TurnAt(UInt32 tick) {
        itsTicks.Set(tick);
        itsMap->Poll();
    }
    // A network identifier parsed from its text, disposed with the test.
    CNetworkID* ID(const std::string& text) {
        CNetworkID* id = New<CNetworkID>([](CNetworkID* n) { n->SetNetworkAT(1, 1); });
        EXPECT_TRUE(id->ParseNetworkID(MakeP(text).data())) << text;
        itsIDs.push_back(id);
        return id;
    }
    // The texts of a network's identifiers, in its order.
    static std::vector<std::string> IDs(CNetwork* net) {
        std::vector<std::string> ids;
        for (SInt32 n = 1; n <= net->NumNetworkID(); ++n) {
            Str255 s;
            net->GetNetworkID(n)->GetString(s);
            ids.push_back(P(s));
        }
        return ids;
    }

    FakeTicks itsTicks{sStartTick};
    FakeUserList* itsUsers = nullptr;
    FakeProbeDatabase* itsProbes = nullptr;
    ChangeRecorder* itsRecorder = nullptr;
    CInternet* itsMap = nullptr;
    std::vector<CNetworkID*> itsIDs;

private:
    static UInt32 Date() { return kDate0 + XTickCount() / 60; }
    XDateClock itsPreviousDate = nullptr;
};

}  // namespace tqtest
