// A map on the shared sockets and the packet dispatcher with the globals
// it needs, taken down in the reverse order, and a counter of the
// datagrams the shared UDP socket hands on.
#pragma once

#include "BenchMap.h"
#include "CInternet.h"
#include "CNetworkServices.h"
#include "CNetworkServicesTCP.h"
#include "CPktDispatcher.h"
#include "CSocket.h"
#include "UProbeTypeRegistrar.h"
#include "XMemory.h"

namespace tqbench {

class ReplyCounter : public CCollaborator {
public:
    void IReplyCounter() { ICollaborator(); }
    void ProviderChanged(CCollaborator*, SInt32 reason, void*) override {
        if (reason == CSocket::kSocketDataReceived) ++itsCount;
    }
    UInt64 itsCount = 0;

protected:
    ~ReplyCounter() override = default;
};

// The map takes over `probes` (a new database) and drops it again.
class NetworkMap {
public:
    explicit NetworkMap(CProbeTypeDatabase* probes) {
        static QuietDebug debug;
        gDebug = &debug;
        gUserList = New<BenchUsers>(&BenchUsers::IUserList);
        gProbeTypeDatabase = probes;
        CNetworkServices::Initialize();
        UProbeTypeRegistrar::Install();
        CNetworkServicesTCP::Initialize();
        map = New<CInternet>(&CInternet::IInternet, RTQDoc());
        CPktDispatcher::DependsOnPktInfo(map);
        counter = New<ReplyCounter>(&ReplyCounter::IReplyCounter);
        counter->DependUpon(CNetworkServices::GetUDPSocket());
    }
    ~NetworkMap() {
        CObject::ForgetCObject(&counter);
        EndNetworkMap(&map);
    }
    NetworkMap(const NetworkMap&) = delete;
    NetworkMap& operator=(const NetworkMap&) = delete;

    CInternet* map = nullptr;
    ReplyCounter* counter = nullptr;
};

}  // namespace tqbench
