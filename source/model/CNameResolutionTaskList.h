// The running name-resolution tasks and the DNS servers they ask.
//
// One instance, gNameResolverTasks, made at server-core start-up after the
// shared sockets and disposed at shut-down with all its tasks. The list is
// built for maps of a hundred thousand devices, each of which may hold a
// task at once:
// - A new task waits, in the order tasks were made, until Poll starts it;
//   a waiting task holds no DNS identifier. Started tasks that sent a
//   query wait for their reply or their next try, oldest first. Finished
//   tasks are disposed on the next Poll.
// - Queries are paced by the answers: at most a window of queries is
//   outstanding (sent and neither answered nor given up). The window
//   starts small, grows by one with every answer and halves with every
//   query left unanswered until its retry, between 1 and
//   kMostOutstanding. A resolver that answers at once so gets a thousand
//   questions a second and more, one that is slow or drops questions
//   (a caching resolver forwards only some 150 at a time; answers that
//   come faster than the loop reads them are lost in the socket's buffer)
//   gets what it answers, and one that never answers gets one query at a
//   time. Retries of outstanding queries are not held back. Steps that
//   send nothing (no DNS server, an invalid name) are not paced, only
//   bounded per turn (kMaxStepsPerTurn) so one turn never holds the loop.
// - A DNS identifier (kDNSIDBase plus 16 bits) is drawn at random from the
//   free ones, in constant time, when a task sends its first query, and
//   goes back when the task finishes. When all 65,536 are in use, waiting
//   tasks stay waiting until one is free.
// - A reply finds its task through its identifier, in constant time.
// The list is a dependent of the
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

#include <vector>

#include "CCollaborator.h"

class CDNSServerList;
class CNameResolutionTask;
class CSocket;

class CNameResolutionTaskList : public CCollaborator {
public:
    enum : SInt32 {
        kDefaultMinDNSCheckTicks = 1800,
        kDNSPort = 53,
        kFirstWindow = 16,
        kMostOutstanding = 512,
        kMaxStepsPerTurn = 64,
        kDNSIDCount = 0x10000
    };

    void INameResolutionTaskList(Boolean withAppleTalk);
    void Dispose() override;

    // The DNS servers of the preferences: the list (preference 1601) when
    // there is one, else the one server and, when asked, the platform's.
    // When these name no server the list accepts (a new settings folder
    // names none), the platform's servers (those of the host's resolver)
    // are used all the same.
    void LoadPrefSettings();
    void LoadDefaultDNSServers();
    void SavePrefSettings();

    // Disposes the finished tasks, then steps the tasks whose next try is
    // due and starts waiting ones, as far as the pace, the free
    // identifiers and the per-turn bound allow.
    void Poll();
    // False when Poll has nothing to do until a reply comes or a task is
    // made; otherwise the tick from which it has (now when at once).
    Boolean GetWakeTick(UInt32 now, UInt32* tick) const;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;

    UInt32 AssignNBPID();
    // kDNSIDBase plus 16 random bits drawn from the identifiers no task
    // holds, now held by `task` (asserted) until ReleaseDNSID; 0 when every
    // identifier is in use.
    UInt32 AssignDNSID(CNameResolutionTask* task);
    void ReleaseDNSID(UInt32 id);
    SInt32 GetFreeDNSIDCount() const { return itsDNSHolders.empty() ? kDNSIDCount : SInt32(itsFreeDNSIDs.size()); }
    UInt32 AssignDNSAddress();
    // A new task joins the waiting ones; a task leaving (its Dispose) gives
    // its identifier back.
    void AddTask(CNameResolutionTask* task);
    void RemoveTask(CNameResolutionTask* task);
    // The task has finished (from a reply or its own step): its identifier
    // goes back and Poll disposes it.
    void TaskFinished(CNameResolutionTask* task);
    CNameResolutionTask* FindTask(UInt32 id, UInt32 atAddress, const unsigned char* object,
                                  const unsigned char* type) const;
    CNameResolutionTask* FindDNSTask(UInt32 id, const unsigned char* name, UInt16 type) const;
    SInt32 GetTaskCount() const;
    // The window of outstanding queries now, and the bounds it moves
    // between (1 and kMostOutstanding; tests fix it).
    SInt32 GetQueryWindow() const { return itsWindow; }
    SInt32 GetOutstandingCount() const { return itsRunning.count; }
    void SetQueryWindow(SInt32 least, SInt32 most);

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

    // Outages, per server: a lookup that got no response from `server`
    // counts against it; TRUE for the first since the server last
    // answered, whose task writes the event line that it stopped
    // answering. A reply of a silent server that a task asked for ends the
    // outage with one line, "DNS <server> answers again; <n> lookups got
    // no response.".
    Boolean NoteServerSilent(UInt32 server);
    void NoteServerAnswered(UInt32 server);

protected:
    ~CNameResolutionTaskList() override = default;

private:
    // Tasks in order, linked through the tasks themselves so that any task
    // leaves in constant time.
    struct Queue {
        CNameResolutionTask* first = nullptr;
        CNameResolutionTask* last = nullptr;
        SInt32 count = 0;
    };
    enum QueueKind : SInt8 { kInNone, kInWaiting, kInRunning, kInDone };

    void AddPlatformDNSServers();
    void ParseDNS(CSocket* socket);
    void ParseNBP(CSocket* socket);
    Queue& QueueOf(SInt8 kind);
    void Link(CNameResolutionTask* task, QueueKind kind, Boolean atFront);
    void Unlink(CNameResolutionTask* task);
    void DisposeFinished();
    // Whether the window has room for one more query.
    Boolean HasRoom() const { return itsRunning.count < itsWindow; }
    // Runs one step of the task, taken off its queue, and files it again
    // by its state.
    void Step(CNameResolutionTask* task);
    // Whether the first waiting task may start now.
    Boolean CanStart(const CNameResolutionTask* task) const;

    SInt32 itsWindow = kFirstWindow;
    SInt32 itsLeastOutstanding = 1;
    SInt32 itsMostOutstanding = kMostOutstanding;

    Queue itsWaiting;
    Queue itsRunning;
    Queue itsDone;
    // Made at the first identifier: the task holding each identifier, and
    // the free ones (any order; a draw swaps the last one in).
    std::vector<CNameResolutionTask*> itsDNSHolders;
    std::vector<UInt16> itsFreeDNSIDs;
    UInt8 itsNBPIDCounter = 1;
    CDNSServerList* itsDNSServers = nullptr;
    // The servers in an outage, with the lookups each left unanswered;
    // a server is added only by a task it was given from the list.
    struct SilentServer {
        UInt32 address;
        SInt32 unanswered;
    };
    std::vector<SilentServer> itsSilentServers;
    SInt32 itsMinDNSCheckTicks = kDefaultMinDNSCheckTicks;
    Boolean itsAppleTalk = FALSE;
};

extern CNameResolutionTaskList* gNameResolverTasks;
