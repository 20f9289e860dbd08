// One lookup that keeps a device's address and its DNS or NBP name in step
// with the name service.
//
// Made by the device when a check is due (the device holds a pointer and
// makes no second one); adds itself to gNameResolverTasks, which polls it
// at its pace and hands it the replies that belong to it. Each poll may
// send a query: four tries, 360 ticks apart, then it gives up. A DNS task
// takes its identifier from the list just before its first query (none
// while it waits; 0 when none is free, and then it sends nothing and
// counts no try) and gives it back when it finishes. Every outcome
// (Update...) reports to the device and to the event log ("****" lines;
// a server that gives no response writes one line per outage, see
// CNameResolutionTaskList::NoteServerSilent) and finishes the task (query
// kind kNoQuery); the list disposes finished tasks, and Dispose tells the
// device to forget the task.
//
// A DNS reply belongs to a task only when its identifier, its question name
// and its question type all match, so a host that cannot see the query
// cannot steer a device's address with a guessed identifier.
#pragma once

#include "CNameResolutionTimer.h"
#include "CNodeAddr.h"
#include "CObject.h"

class CNode;

enum NameQueryType : SInt32 {
    kDNRLookup = 1,    // DNS A: name to address
    kDNRPointer = 2,   // DNS PTR: address to name
    kNBPLookup = 3,    // NBP broadcast lookup of the device's name
    kNBPConfirm = 4,   // NBP lookup sent to the device's address, then broadcast
    kNBPPointer = 5,   // NBP lookup of "=:=@*" at the device's address
    kNoQuery = 6       // finished
};

class CNameResolutionTask : public CObject {
public:
    enum : UInt32 { kDNSIDBase = 0x00FF0000, kNBPIDBase = 0xFF000000 };
    enum : SInt32 { kRetryTicks = 360, kMaxTries = 4, kConfirmTries = 2 };

    void INameResolutionTask(CNode* node, NameQueryHint hint);
    void Dispose() override;

    // One step of the retry cycle.
    void Poll();
    Boolean IsDone() const { return itsQueryType == kNoQuery; }
    // The next step is due (its retry time has passed).
    Boolean IsStepDue() const;
    // The next step would send a query (as far as can be told before it:
    // an invalid name is found out only then).
    Boolean SendsOnNextStep() const;
    // A DNS task that has no identifier yet and will need one to send.
    Boolean NeedsDNSID() const { return IsIPQuery() && itsDNSAddress != 0 && itsID == 0; }
    UInt32 GetNextSend() const { return itsNextSend; }
    UInt32 GetID() const { return itsID; }
    NameQueryType GetQueryType() const { return itsQueryType; }
    UInt32 GetDNSAddress() const { return itsDNSAddress; }
    UInt16 GetTries() const { return itsTries; }
    CNode* GetNode() const { return itsNode; }

    CNodeAddr* GetAddress() const;
    UInt32 GetIPAddress() const;
    UInt32 GetATAddress() const;
    void GetName(unsigned char* name) const;
    void GetIPInAddrDotArpa(unsigned char* name) const;
    Boolean IsIPQuery() const { return itsQueryType == kDNRLookup || itsQueryType == kDNRPointer; }
    Boolean IsAppleTalkQuery() const {
        return itsQueryType == kNBPLookup || itsQueryType == kNBPConfirm || itsQueryType == kNBPPointer;
    }

    // An NBP reply (object NULL: any name).
    Boolean MatchReply(UInt32 id, UInt32 atAddress, const unsigned char* object, const unsigned char* type) const;
    // A DNS reply: identifier (with kDNSIDBase), question name (with or
    // without its final dot, any case) and question type.
    Boolean MatchDNSReply(UInt32 id, const unsigned char* name, UInt16 type) const;

    // Outcomes; each finishes the task.
    void UpdateIPAddress(UInt32 address);
    void UpdateATAddress(UInt32 address);
    void UpdateAddressChange(CNodeAddr* address);
    void UpdateAddressUnknown();
    void UpdateNameChange(const unsigned char* name);
    void UpdateNameUnknown();
    void UpdateNoResponseFromDNS();
    virtual void UpdateTTL(UInt32 ttl);
    // A server answered the query with an error code (REFUSED, SERVFAIL...)
    // instead of an answer: the task goes on, and if it gives up its event
    // line says what the server answered rather than that none did.
    void NoteErrorAnswer(UInt32 server, UInt16 rcode);

    // Empty, holding a space, or holding no '.'.
    static Boolean InvalidDomainName(const unsigned char* name);
    // Not empty, an NBP entity, zone not "?", type not empty.
    static Boolean IsValidNBPName(const unsigned char* name);

protected:
    ~CNameResolutionTask() override = default;

private:
    void InitQueryType(NameQueryHint hint);
    void SendLookup();
    void SendDNRLookupProbe();
    void SendDNRPointerProbe();
    void SendDNSQuery(const unsigned char* name, UInt16 type);
    void SendNBPLookupProbe();
    void SendNBPConfirmProbe();
    void SendNBPPointerProbe();
    void SendNBPLookup(const unsigned char* name, UInt32 address, UInt32 id);
    Boolean MatchNamePrefix(const unsigned char* object, const unsigned char* type) const;
    void UpdateFoundAddress(NodeAddrType transport, UInt32 address);
    void Finish();

    void LogAddressChange(CNodeAddr* oldAddr, CNodeAddr* newAddr);
    void LogAddressUnknown();
    void LogNameChange(const unsigned char* oldName, const unsigned char* newName);
    void LogNameUnknown();
    void LogNoResponseFromDNS();

    NameQueryType itsQueryType = kNoQuery;
    UInt32 itsID = 0;
    CNode* itsNode = nullptr;
    UInt32 itsDNSAddress = 0;
    UInt32 itsNextSend = 0;
    UInt16 itsTries = 0;
    UInt32 itsErrorServer = 0;  // the last error answer's server, 0 for none
    UInt16 itsErrorRCode = 0;

    // Kept by the list: the queue the task is on and its neighbours there.
    friend class CNameResolutionTaskList;
    CNameResolutionTask* itsPrev = nullptr;
    CNameResolutionTask* itsNext = nullptr;
    SInt8 itsQueue = 0;
};
