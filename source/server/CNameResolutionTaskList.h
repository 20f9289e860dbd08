// The running name-resolution tasks and the DNS servers they ask.
//
// One instance, gNameResolverTasks, made at server-core start-up after the
// shared sockets and disposed at shut-down with all its tasks. Poll serves
// one task every 90 ticks, round-robin. The list is a dependent of the
// alternate UDP socket (DNS replies, source port 53) and, with AppleTalk,
// of the DDP socket (NBP replies, source socket 2); ProviderChanged routes
// each reply to its task. A list made without AppleTalk (the daemon) hands
// no socket to the NBP code, reads no NBP reply and takes no NBP name as
// valid, so its AppleTalk devices never get a task.
//
// Replies are outside input: a malformed DNS reply ends in a "dbug" event
// line ("DNS packet with bad format from ..."), never in an assertion, and
// touches no task. A server answering with an error other than NXDOMAIN is
// skipped for later tasks.
#pragma once

#include "CCollaborator.h"

class CDNSServerList;
class CList;
class CNameResolutionTask;
class CSocket;

class CNameResolutionTaskList : public CCollaborator {
public:
    enum : SInt32 { kDefaultMinDNSCheckTicks = 1800, kPollTicks = 90, kDNSPort = 53 };

    void INameResolutionTaskList(Boolean withAppleTalk);
    void Dispose() override;

    void LoadPrefSettings();
    void LoadDefaultDNSServers();
    void SavePrefSettings();

    void Poll();
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    UInt32 AssignNBPID();
    // kDNSIDBase plus 16 random bits, never one that a running task holds.
    UInt32 AssignDNSID();
    UInt32 AssignDNSAddress();
    void AddTask(CNameResolutionTask* task);
    void RemoveTask(CNameResolutionTask* task);
    CNameResolutionTask* FindTask(UInt32 id, UInt32 atAddress, const unsigned char* object,
                                  const unsigned char* type) const;
    CNameResolutionTask* FindDNSTask(UInt32 id, const unsigned char* name, UInt16 type) const;
    SInt32 GetTaskCount() const;

    SInt32 GetMinDNSCheckTicks() const { return itsMinDNSCheckTicks; }
    void SetMinDNSCheckTicks(SInt32 ticks) { itsMinDNSCheckTicks = ticks; }
    Handle GetDNSServerHandle(char separator) const;
    void SetDNSServerHandle(Handle text, SInt8 separator);
    UInt32 GetFirstDNSServer();
    Boolean IsDNSServer(UInt32 address) const;
    CDNSServerList* GetDNSServers() const { return itsDNSServers; }
    Boolean HasAppleTalk() const { return itsAppleTalk; }

    // The datagram comes from a listed DNS server's port 53.
    Boolean IsDNSServerReply(CSocket* socket) const;

protected:
    ~CNameResolutionTaskList() override = default;

private:
    void ParseDNS(CSocket* socket);
    void ParseNBP(CSocket* socket);

    UInt32 itsNextPoll = 0;
    CList* itsTasks = nullptr;
    UInt8 itsNBPIDCounter = 1;
    CDNSServerList* itsDNSServers = nullptr;
    SInt32 itsMinDNSCheckTicks = kDefaultMinDNSCheckTicks;
    Boolean itsAppleTalk = FALSE;
};

extern CNameResolutionTaskList* gNameResolverTasks;
