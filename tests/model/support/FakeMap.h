// A map as the packet and trap dispatchers see it: every question it is
// asked goes into a shared log as "<name>.<question> <detail>", and it
// answers with the count set for that question.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CInternet.h"
#include "CNodeList.h"
#include "CSocket.h"
#include "TCPProbeInfo.h"
#include "TestSupport.h"

namespace tqtest {

class FakeMap : public CInternet {
public:
    // The answers by question: "addr", "id", "disc", "tcp", "trap", "trapAny".
    std::map<std::string, SInt32> itsAnswers;

    void IFakeMap(const char* name, std::vector<std::string>* log) {
        // Only what the dispatchers ask: the map's own lists stay unmade.
        INetCollaborator();
        itsName = name;
        itsLog = log;
    }
    SInt32 ReceivePktByAddress(CSocket* sock) override { return Asked("addr", Addr(sock->GetSource())); }
    SInt32 ReceivePktByID(CSocket*, SInt32 id) override { return Asked("id", std::to_string(id)); }
    SInt32 ReceivePktByDiscovery(CSocket* sock) override { return Asked("disc", Addr(sock->GetSource())); }
    SInt32 ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info) override {
        return Asked("tcp", Addr(addr->GetAddress()) + ":" + std::to_string(info->port));
    }
    // A device at the agent when either offer would take the trap,
    // whatever the address; not logged. The offers are logged with the
    // agent, "trap" for the devices whose own address it is, "trapAny" for
    // all.
    UInt32 FindTrapTakers(UInt32 agent, UInt32) override {
        itsAgent = agent;
        return Answer("trap") > 0 || Answer("trapAny") > 0 ? UInt32(CNodeList::kTrapAgentIsDevice) : 0;
    }
    SInt32 OfferTrap(CSocket*, Boolean ownOnly, Boolean) override {
        return Asked(ownOnly ? "trap" : "trapAny", Addr(itsAgent));
    }

protected:
    ~FakeMap() override = default;

private:
    static std::string Addr(UInt32 a) {
        Str255 text;
        CNodeAddr::IP2String(a, text);
        return P(text);
    }
    SInt32 Answer(const std::string& question) const {
        auto a = itsAnswers.find(question);
        return a == itsAnswers.end() ? 0 : a->second;
    }
    SInt32 Asked(const std::string& question, const std::string& detail) {
        itsLog->push_back(itsName + "." + question + " " + detail);
        return Answer(question);
    }

    std::string itsName;
    std::vector<std::string>* itsLog = nullptr;
    UInt32 itsAgent = 0;
};

}  // namespace tqtest
