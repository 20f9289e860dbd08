// The model of one map, as far as its node list reaches it.
//
// The map model owns the node list of its devices; the devices and the
// node list reach their map only to mark its document changed. The rest
// of the map (networks, links, polling settings, thresholds, discovery)
// joins this class with the map model itself; there is never a second
// map class.
#pragma once

#include "CNetCollaborator.h"
#include "RTQDoc.h"

class CNodeAddr;
class CSocket;
struct TCPProbeInfo;

class CInternet : public CNetCollaborator {
public:
    // A map held by the document doc (which may be none, as for a map on
    // the clipboard).
    void IInternet(RTQDoc doc);

    RTQDoc GetDocument() const { return itsDoc; }
    // Marks the map's document changed; nothing without a document.
    virtual void SetDirtyBit();

    // What the packet and trap dispatchers ask every map; each answer is
    // the number of the map's devices (or discovery items) that took the
    // datagram, probe result or trap, 0 for none. The socket holds the
    // datagram only during the call. A map without devices takes nothing:
    // these answer 0 until the map model routes them to its devices.
    virtual SInt32 ReceivePktByAddress(CSocket* sock);
    virtual SInt32 ReceivePktByID(CSocket* sock, SInt32 id);
    virtual SInt32 ReceivePktByDiscovery(CSocket* sock);
    virtual SInt32 ReceiveTCPStatus(CNodeAddr* addr, TCPProbeInfo* info);
    // The trap is the one just decoded into the shared SNMP packet.
    virtual SInt32 ReceiveTrap(CNodeAddr* addr, CSocket* sock);
    virtual SInt32 ReceiveTrapByAddress(CNodeAddr* addr, CSocket* sock);

    // Puts one question to every map that depends on `dispatcher`, in the
    // order they registered, whatever an earlier map answered, and adds up
    // the answers. The walk locks the list: no map can leave during it.
    template <class Ask>
    static SInt32 AskEveryMap(CCollaborator* dispatcher, Ask ask) {
        struct Tally {
            Ask& ask;
            SInt32 total;
        } tally{ask, 0};
        dispatcher->DoForDependents1(
            [](CObject* map, void* data) {
                Tally* t = static_cast<Tally*>(data);
                t->total += t->ask(static_cast<CInternet*>(map));
            },
            &tally);
        return tally.total;
    }

protected:
    ~CInternet() override = default;

private:
    RTQDoc itsDoc;
};
