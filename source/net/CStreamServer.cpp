/*
 * Runs one TCP server: listeners, accepted clients and outgoing connections share one list, which
 * Poll walks. Connections report back through ProviderChanged, which calls the hook for the event
 * and counts accepts and disconnects; once the walk is over, EndRound uses those counts to remove
 * the dead and replace used listeners. TakeClient and HasRoomForSession decide who gets a place,
 * and AddWaits says what should wake the next Poll. IStreamServer must run before anything else;
 * SetupListener or StartListening then opens the port.
 */
#include "CStreamServer.h"

#include <cerrno>
#include <cstring>

#include "UServerLog.h"
#include "CList.h"
#include "CLoginFailures.h"
#include "CNodeAddr.h"
#include "CStream.h"
#include "CStreamAccessList.h"
#include "CStreamConnection.h"
#include "RStreamPlaces.h"
#include "UString.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XSocketUtils.h"
#include "XMemory.h"
#include "XPrefsReader.h"
#include "XWaitSet.h"

// ---------------------------------------------------------------------------
// Life

void CStreamServer::IStreamServer() {
    ICollaborator();
    itsServerKind[0] = 0;
    itsConnections = New<CList>(&CList::IList);
    itsUrgentChores = New<CList>(&CList::IList);
    itsAccessList = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    itsPort = 0;
    itsListenerCount = 1;
    itsMaxConnections = kDefaultMaxConnections;
    itsSecure = FALSE;
    itsListenError = 0;
    // Puts the first check of the listeners off by a full interval. StartListening and
    // StopListening do the same, so a port just opened is not checked at once.
    itsNextListenerCheck = XTickCount() + kListenerCheckTicks;
}

void CStreamServer::Dispose() {
    // Items first, list objects second: once a list is forgotten, nothing here can reach its
    // items.
    if (itsUrgentChores != nullptr) itsUrgentChores->DisposeItems();
    if (itsConnections != nullptr) itsConnections->DisposeItems();
    CObject::ForgetCObject(&itsUrgentChores);
    CObject::ForgetCObject(&itsConnections);
    CObject::ForgetCObject(&itsAccessList);
    // After the connections: they hand their blocks back as they go.
    for (Handle block : itsSpareOutputs) XDisposeHandle(block);
    itsSpareOutputs.clear();
    CCollaborator::Dispose();
}

Handle CStreamServer::TakeSpareOutput() {
    // Last in, first out. The block leaves the pool and belongs to the caller; nullptr means the
    // pool is empty.
    if (itsSpareOutputs.empty()) return nullptr;
    Handle block = itsSpareOutputs.back();
    itsSpareOutputs.pop_back();
    return block;
}

// Takes the block over in every case: it is pooled, or disposed of when the pool is full, the
// block is too large or the vector cannot grow. The caller must not touch it afterwards. The two
// limits keep the pool to at most kMostSpareOutputs blocks of kLargestSpareOutput bytes.
void CStreamServer::KeepSpareOutput(Handle block) {
    if (block == nullptr) return;
    if (itsSpareOutputs.size() >= kMostSpareOutputs || XGetHandleSize(block) > kLargestSpareOutput) {
        XDisposeHandle(block);
        return;
    }
    try {
        itsSpareOutputs.push_back(block);
    } catch (...) {
        XDisposeHandle(block);
    }
}

CStreamConnection* CStreamServer::AllocStreamConnection() { return new (std::nothrow) CStreamConnection; }

// Gives a connection that is set up, or throws, so callers need no check for null. One that fails
// in IStreamConnection is disposed of before the exception goes on.
CStreamConnection* CStreamServer::NewConnection() {
    CStreamConnection* connection = AllocStreamConnection();
    XThrowIfNULL(connection);
    try {
        connection->IStreamConnection(this);
    } catch (...) {
        connection->Dispose();
        throw;
    }
    return connection;
}

// ---------------------------------------------------------------------------
// Listening

void CStreamServer::StartListening(UInt16 portNum) {
    XAssert(portNum > 0);
    XAssert(!IsListening());
    itsNextListenerCheck = XTickCount() + kListenerCheckTicks;
    itsPort = portNum;
    try {
        SInt32 failures = 0;
        // A failed attempt still uses up its turn: with itsListenerCount at 5 and one failure,
        // four listeners are left and the server listens with those. With the count of 1 set in
        // IStreamServer there is a single attempt, and the limit of two failures does not come
        // into play.
        for (SInt32 i = 0; i < itsListenerCount; i++) {
            if (AddListener(portNum) != nullptr) continue;
            // One failure may be passing; the second ends the attempt.
            if (++failures >= 2) {
                gDebug->Printf(" Giving up listening on TCP port %u after %d attempts.\r", UInt32(portNum), failures);
                break;
            }
        }
    } catch (...) {
        SInt32 code = XCaughtException();
        gDebug->Printf("Error encountered while starting listener: %ld\r", code);
    }
}

void CStreamServer::StopListening() {
    itsNextListenerCheck = XTickCount() + kListenerCheckTicks;
    // itsPausedListener points at a connection of the list that is about to be disposed of, and
    // would be left dangling.
    ForgetPausedListener();
    try {
        // This is the whole list, so accepted clients and outgoing connections end together with
        // the listeners.
        itsConnections->DisposeItems();
    } catch (...) {
        SInt32 code = XCaughtException();
        gDebug->Printf("Error encountered while stopping listener: %ld\r", code);
    }
    // IsListening counts the listeners still owed. Left above 0, this would make a stopped server
    // seem to listen, and the next EndRound would open the port again.
    itsListenersToRearm = 0;
}

// Listeners that EndRound could not replace yet count too: the server still tries for them at each
// poll, so it must not be taken for stopped meanwhile.
Boolean CStreamServer::IsListening() { return FindListener() != nullptr || itsListenersToRearm > 0; }

CStreamConnection* CStreamServer::AddListener(UInt16 portNum) {
    CStreamConnection* connection = NewConnection();
    XAssert(portNum != 0);
    // Kept for GetListenErrorMessage; a later listener that opens sets it back to 0. Only a
    // connection that listens gets into the list, so a failed one can be disposed of right here.
    itsListenError = connection->Listen(portNum);
    if (itsListenError != 0) {
        connection->Dispose();
        return nullptr;
    }
    itsConnections->Append(connection);
    return connection;
}

CStreamConnection* CStreamServer::AddConnection(const unsigned char* host, UInt16 port) {
    CStreamConnection* connection = NewConnection();
    // Listed before connecting, so a failure to start is removed with it.
    itsConnections->Append(connection);
    connection->ConnectTo(host, port);
    return connection;
}

// Moves the server to the wanted state and broadcasts only if something was done. Enabled but not
// listening starts it, even with unchanged settings, so a start that failed can be tried again.
// Listening on port 2000 and asked for 2001, it stops and starts, which drops the clients too.
// Asked for the same port and security while listening, it leaves the connections alone. A given
// access list counts as a change by itself, whether or not its content differs.
void CStreamServer::SetupListener(Boolean enable, UInt16 portNum, CStreamAccessList* accessList, Boolean secure) {
    XAssert(portNum > 0);
    Boolean changed = FALSE;
    Boolean listening = IsListening();
    Boolean different = portNum != itsPort || secure != itsSecure;
    if (enable && !listening) {
        itsSecure = secure;
        StartListening(portNum);
        changed = TRUE;
    } else if (enable && different) {
        StopListening();
        // Set between the stop and the start, so that the old connections end under the old
        // setting and the new listeners are made under the new one.
        itsSecure = secure;
        StartListening(portNum);
        changed = TRUE;
    } else if (!enable && listening) {
        StopListening();
        itsPort = portNum;
        itsSecure = secure;
        changed = TRUE;
    } else if (!enable && different) {
        StopListening();
        itsSecure = secure;
        itsPort = portNum;
        changed = TRUE;
    }
    if (accessList != nullptr) {
        itsAccessList->CopyAccessList(accessList);
        changed = TRUE;
    }
    if (changed) BroadcastChange(kServerSettingsChanged, nullptr);
}

// ---------------------------------------------------------------------------
// The poll

void CStreamServer::Poll() {
    itsAcceptsThisPoll = 0;
    itsDisconnectsThisPoll = 0;
    // By position, counted afresh each time: a hook may add connections.
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++)
        PollConnection(static_cast<CStreamConnection*>(itsConnections->NthItem(i)));
    SInt32 accepts = itsAcceptsThisPoll;
    EndRound();

    // A port that had a client for a listener may hold more: a crowd that
    // the places turn away is taken in and closed by the dozen in one turn,
    // so a newcomer queued behind it waits a turn or two, not a turn for
    // every listener's worth of the crowd. Only the listeners are polled
    // again; the port's queue found empty ends it.
    for (SInt32 taken = accepts; accepts > 0 && taken < kMostAcceptsPerTurn && itsListenersToRearm == 0;
         taken += accepts) {
        // EndRound adds this count to the listeners owed. Without the reset, the accepts of the
        // round before would be added again and the server would gain listeners. With one listener
        // and three clients queued, the first walk takes one, two more rounds take one each, and a
        // last round finds none and ends the loop.
        itsAcceptsThisPoll = 0;
        itsDisconnectsThisPoll = 0;
        for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
            auto* connection = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
            if (connection->GetStreamState() == kStreamListening) PollConnection(connection);
        }
        accepts = itsAcceptsThisPoll;
        EndRound();
    }

    if (RTickCount::IsPast(itsNextListenerCheck)) {
        itsNextListenerCheck = XTickCount() + kListenerCheckTicks;
        // A failed check restarts the listening, and with it drops every connection in the list. A
        // server whose start failed outright is not listening, so it is not started again from
        // here.
        if (IsListening() && itsPort != 0 && !CheckListener(itsPort)) {
            StopListening();
            StartListening(itsPort);
        }
    }

    // Those turned away since the last line, once their minute is over.
    for (TurnedAway* tally : {&itsRefused, &itsLetGo})
        if (tally->count > 0 && RTickCount::IsPast(tally->nextLine)) LogTurnedAway(*tally, 0);

    // Chores run after the connections have been polled and the dead removed. The count is read
    // afresh, so a chore added by another chore is still performed in this pass, before all of
    // them are disposed of.
    if (itsUrgentChores->GetNumItems() > 0) {
        for (SInt32 i = 1; i <= itsUrgentChores->GetNumItems(); i++)
            static_cast<CStreamChore*>(itsUrgentChores->NthItem(i))->Perform(this);
        itsUrgentChores->DisposeItems();
    }
}

void CStreamServer::PollConnection(CStreamConnection* connection) {
    // A listener whose accept failed is left alone until its pause is over; other connections are
    // polled as usual.
    if (connection == itsPausedListener && !RTickCount::IsPast(itsAcceptPauseEnd)) return;
    try {
        connection->Poll();
        if (connection->GetStreamState() == kStreamListening) CheckAcceptFailure(connection);
    } catch (...) {
        // Caught per connection, so that one which throws loses its own turn only and the walk
        // goes on to the others.
        XCatchLog();
        gDebug->Printf("pollConnection: Exception thrown. err = %d\r", XCaughtException());
    }
}

void CStreamServer::EndRound() {
    // Removal waits until the walk is over: taking an item out during it would shift the later
    // positions and make the walk skip one.
    if (itsDisconnectsThisPoll > 0) RemoveDisconnected();
    // Every listener used in this round is replaced before the next, so a
    // burst of clients queued at the port is taken in as fast as it is
    // served. A failure leaves the rest to the next poll.
    itsListenersToRearm = SInt16(itsListenersToRearm + itsAcceptsThisPoll);
    while (itsListenersToRearm > 0) {
        try {
            if (AddListener(itsPort) == nullptr) break;
            itsListenersToRearm--;
        } catch (...) {
            XCatchLog();
            break;
        }
    }
}

void CStreamServer::AddWaits(XWaitSet& wait) {
    // Chores are performed only in Poll, so one that waits asks for a turn at once. Owed listeners
    // ask for one soon, because no descriptor will tell when the port can be opened again.
    if (itsUrgentChores->GetNumItems() > 0) wait.WakeNow();
    if (itsListenersToRearm > 0) wait.WakeSoon();
    if (IsListening()) wait.WakePast(itsNextListenerCheck);
    // A paused listener's descriptor stays readable with the clients it
    // cannot take: waiting on it would spin.
    Boolean paused = IsAcceptPaused();
    if (paused) wait.WakePast(itsAcceptPauseEnd);
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        CStreamConnection* connection = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
        if (paused && connection == itsPausedListener) continue;
        connection->AddWaits(wait);
    }
}

Boolean CStreamServer::IsAcceptPaused() {
    return itsPausedListener != nullptr && !RTickCount::IsPast(itsAcceptPauseEnd);
}

void CStreamServer::CheckAcceptFailure(CStreamConnection* listener) {
    // Called after each poll of a connection that is listening, so it sees both a new failure and
    // the end of an old one.
    SInt32 error = listener->GetAcceptError();
    if (error == 0) {
        // Only the listener that failed can say the failure is over.
        if (listener == itsPausedListener) ForgetPausedListener();
        return;
    }
    itsPausedListener = listener;
    // Each further failure moves the end of the pause on. The log line is written only for the
    // first of a run, which lasts until ForgetPausedListener clears the flag.
    itsAcceptPauseEnd = XTickCount() + kAcceptPauseTicks;
    if (itsAcceptFailing) return;
    itsAcceptFailing = TRUE;
    UServerLog::Printf("ERR!"_p, "The %#s server on port %u cannot accept clients (%s); it tries again every second.",
                       itsServerKind[0] != 0 ? itsServerKind : "tcp"_p, UInt32(itsPort), strerror(int(error)));
}

void CStreamServer::ForgetPausedListener() {
    itsPausedListener = nullptr;
    itsAcceptFailing = FALSE;
}

void CStreamServer::RemoveDisconnected() {
    // Backwards, so that removing an item leaves the positions still to be visited unchanged.
    for (SInt32 i = itsConnections->GetNumItems(); i >= 1; i--) {
        CStreamConnection* aConnection = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
        XAssert(aConnection != NULL);
        if (aConnection->GetStreamState() != kStreamDisconnected) continue;
        // The pointer is cleared before the connection goes, or PollConnection could later compare
        // against a disposed one.
        if (aConnection == itsPausedListener) ForgetPausedListener();
        // A client that held its place silent: its network takes free
        // places only for a while.
        if (aConnection->WasAccepted() && !aConnection->IsSession() && aConnection->SentNothingYet() &&
            aConnection->GetTicksConnected() >= RStreamPlaces::kGraceTicks)
            itsSilentNetworks.Note(aConnection->GetRemoteAddress());
        itsConnections->Remove(aConnection);
        aConnection->Dispose();
    }
}

void CStreamServer::ProviderChanged(CCollaborator* aProvider, SInt32 reason, void* info) {
    CStreamConnection* connection = dynamic_cast<CStreamConnection*>(aProvider);
    XAssertText((aProvider) && connection != nullptr, "(aProvider) && INSTANCEOF(aProvider, CStreamConnection)");
    // Indexed by the number of the reason, so the order here must follow those values; the empty
    // slots have no name to print.
    static const char* const kNames[] = {
        nullptr, "streamConnectionAccepted", "streamConnectionConnected", "streamConnectionFailure",
        "streamConnectionReceivedLine", nullptr, "streamConnectionDisconnected", "streamConnectionIdle"};
    if ((gDebugFlags & kDebugStreamEvents) != 0 && reason >= 1 && reason <= 7 && kNames[reason] != nullptr)
        gDebug->Printf("CStreamServer -- %s\r", kNames[reason]);
    switch (reason) {
        case streamConnectionAccepted:
            if (CheckAccessList(connection))
                ConnectionAccepted(connection);
            else
                ConnectionDenied(connection);
            // Counted for a denied client as well, since its listener is used up either way and
            // has to be replaced.
            itsAcceptsThisPoll++;
            break;
        case streamConnectionConnected:
            ConnectionConnected(connection);
            break;
        case streamConnectionFailure:
            ConnectionFailure(connection);
            break;
        case streamConnectionReceivedLine:
            ConnectionReceivedLine(connection, static_cast<char*>(info));
            break;
        case streamConnectionDisconnected:
            ConnectionDisconnected(connection);
            // Only counted here: the connection is still inside its own Poll and in the list being
            // walked, so EndRound disposes of it later.
            itsDisconnectsThisPoll++;
            break;
        case streamConnectionIdle:
            ConnectionIdle(connection);
            break;
        default:
            CCollaborator::ProviderChanged(aProvider, reason, info);
            break;
    }
}

// ---------------------------------------------------------------------------
// Caps

Boolean CStreamServer::TakeClient(CStreamConnection* client) {
    CStreamConnection* replaced = nullptr;
    if (HasRoomFor(client, &replaced)) {
        if (replaced != nullptr) {
            // The replaced client lost its place for being silent, so its network is noted as
            // RemoveDisconnected would do it, and its address is read while it is still open.
            itsSilentNetworks.Note(replaced->GetRemoteAddress());
            LogTurnedAway(itsLetGo, replaced->GetRemoteAddress());
            // Reported gone, and removed, at its next poll.
            replaced->Close();
        }
        return TRUE;
    }
    LogTurnedAway(itsRefused, client->GetRemoteAddress());
    client->Close();
    // Taken and gone in one: its listener is replaced, and it is removed
    // in this poll.
    itsAcceptsThisPoll++;
    itsDisconnectsThisPoll++;
    return FALSE;
}

// An accepted client that is not gone, other than `client`.
static Boolean IsOtherClient(CStreamConnection* c, CStreamConnection* client) {
    return c != client && c->WasAccepted() && c->GetStreamState() != kStreamDisconnected;
}

// An address that logged in rightly before, by the failure record.
static Boolean LoggedInBefore(UInt32 address) {
    return gLoginFailures != nullptr && gLoginFailures->HasTrustedUser(address);
}

Boolean CStreamServer::HasRoomFor(CStreamConnection* client, CStreamConnection** replaced) {
    *replaced = nullptr;
    // Parallel lists: others is what the rules judge, holders the connection behind each entry, so
    // an index from the verdict fits both. They must be filled together. Sessions are left out
    // here, as HasRoomForSession counts them against a limit of their own.
    std::vector<RStreamPlaces::Client> others;
    std::vector<CStreamConnection*> holders;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        auto* c = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
        if (!IsOtherClient(c, client) || c->IsSession()) continue;
        const UInt32 address = c->GetRemoteAddress();
        others.push_back({address, c->GetTicksConnected(), LoggedInBefore(address), c->SentNothingYet(),
                          c->GetQuietTicks(), itsSilentNetworks.Has(address)});
        holders.push_back(c);
    }
    const RStreamPlaces places(itsMostClients, itsMostClientsPerAddress);
    const UInt32 address = client->GetRemoteAddress();
    const Boolean known = LoggedInBefore(address);
    const Boolean marked = itsSilentNetworks.Has(address);
    for (;;) {
        // A verdict that admits without naming anyone means a free place, and a refusal is final.
        // Only a named client needs the second look below.
        RStreamPlaces::Verdict verdict = places.Place(others, address, known, marked);
        if (!verdict.admitted || verdict.replaced == RStreamPlaces::kNone) return verdict.admitted;
        // Its bytes may have come since its last poll: asked afresh, it is
        // let go only if it is as silent and quiet as it was.
        CStreamConnection* c = holders[verdict.replaced];
        RStreamPlaces::Client& was = others[verdict.replaced];
        c->LookForInput();
        const Boolean silent = c->SentNothingYet();
        const UInt32 quiet = c->GetQuietTicks();
        // Say the entry had 600 quiet ticks. If LookForInput finds bytes and the count is now 2,
        // the client has woken up and keeps its place; at 600 or more, and as silent as before, it
        // is the one to go.
        if (silent == was.silent && quiet >= was.quiet) {
            *replaced = c;
            return TRUE;
        }
        // The fresh values go into the snapshot before the rules are asked again, so that the next
        // verdict rests on them and does not pick this client for its old silence.
        was.silent = silent;
        was.quiet = quiet;
    }
}

Boolean CStreamServer::HasRoomForSession(CStreamConnection* client, const unsigned char* user, Boolean administrator) {
    // Counts the sessions other than this client's three ways: in all, from its address and under
    // its user name. For user "ann" at one address, with "bob" on from the same address and "ANN"
    // from another, the counts are 2, 1 and 1. RStreamPlaces then judges them against
    // itsMaxConnections, and is told whether the user is an administrator.
    UInt32 address = client->GetRemoteAddress();
    RStreamPlaces::Sessions held;
    Str255 name;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        auto* c = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
        if (!IsOtherClient(c, client) || !c->IsSession()) continue;
        held.taken++;
        if (c->GetRemoteAddress() == address) held.byAddress++;
        c->GetSessionUser(name);
        // User names are told apart without regard to case everywhere.
        if (UString::EqualsCaseInsens(name, user)) held.byUser++;
    }
    return RStreamPlaces::AdmitsSession(itsMaxConnections, held, administrator);
}

SInt32 CStreamServer::CountClients(UInt32 address) {
    // Address 0 counts the clients of every address. Sessions are included, unlike in HasRoomFor,
    // but listeners and outgoing connections are not, as they were not accepted.
    SInt32 count = 0;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); i++) {
        auto* c = static_cast<CStreamConnection*>(itsConnections->NthItem(i));
        if (!c->WasAccepted() || c->GetStreamState() == kStreamDisconnected) continue;
        if (address == 0 || c->GetRemoteAddress() == address) count++;
    }
    return count;
}

void CStreamServer::LogTurnedAway(TurnedAway& tally, UInt32 address) {
    // A flood of clients must not become a flood of lines: the first is
    // told at once, the others once a minute as a count.
    if (address != 0) {
        // An address of 0 comes from Poll and only writes out what has gathered, adding nothing.
        // If a line has just been written and 40 more clients are turned away within the interval,
        // they return below with the count at 40, and Poll writes one line for them once the time
        // is past.
        tally.count++;
        tally.last = address;
        if (!RTickCount::IsPast(tally.nextLine)) return;
    }
    Str255 from;
    CNodeAddr::IP2String(tally.last, from);
    const unsigned char* kind = itsServerKind[0] != 0 ? itsServerKind : "tcp"_p;
    // Told apart by identity: the same code serves both tallies, and only the wording of the line
    // differs.
    if (&tally == &itsRefused)
        UServerLog::Printf("****"_p,
                           "The %#s server on port %u refused %ld client(s): too many connections (the last from "
                           "%#s).",
                           kind, UInt32(itsPort), tally.count, from);
    else
        UServerLog::Printf("****"_p,
                           "The %#s server on port %u let %ld silent client(s) go to make room for others (the last "
                           "from %#s).",
                           kind, UInt32(itsPort), tally.count, from);
    // The count starts again after each line, so a line covers only the clients since the one
    // before.
    tally.count = 0;
    tally.nextLine = XTickCount() + kRefusalLineTicks;
}

// ---------------------------------------------------------------------------
// Access

Boolean CStreamServer::CheckAccessList(CStreamConnection* connection) {
    // Without a list every address is let in.
    if (itsAccessList == nullptr) return TRUE;
    return itsAccessList->IsPermitted(connection->GetRemoteAddress());
}

void CStreamServer::ConnectionDenied(CStreamConnection* connection) {
    Str255 address;
    CNodeAddr::IP2String(connection->GetRemoteAddress(), address);
    UServerLog::Printf("****"_p, "%#s denied access to tcp server.", address);
    connection->WriteStr("Access Denied.\r\n"_p);
    connection->OrderlyClose();
}

// ---------------------------------------------------------------------------
// Connections

SInt32 CStreamServer::GetNumConnections() {
    XAssert(itsConnections);
    return itsConnections->GetNumItems();
}

void CStreamServer::DoForConnections1(CObjectFunc1 fn, void* data) {
    XAssert(itsConnections);
    itsConnections->DoForEach1(fn, data);
}

CStreamConnection* CStreamServer::FindConnection1(CObjectTest1 test, void* data) {
    XAssert(itsConnections);
    return static_cast<CStreamConnection*>(itsConnections->FindItem1(test, data));
}

CStreamConnection* CStreamServer::FindListener() {
    // Gives the first connection in the list that is listening, or nullptr while none is.
    return FindConnection1(
        [](CObject* obj, void*) -> Boolean {
            return static_cast<CStreamConnection*>(obj)->GetStreamState() == kStreamListening;
        },
        nullptr);
}

void CStreamServer::AssignUrgentChore(CStreamChore* chore) {
    XAssert(chore);
    XAssert(itsUrgentChores);
    // The server owns the chore from here on: it is performed once at the end of a Poll and then
    // disposed of, so the caller must not keep it.
    itsUrgentChores->Append(chore);
}

// ---------------------------------------------------------------------------
// Texts

void CStreamServer::GetIPAddress(unsigned char* text) {
    // Emptied first, so that the text is an empty string when there is no listener.
    text[0] = 0;
    CStreamConnection* listener = FindListener();
    if (listener != nullptr) CNodeAddr::IP2String(listener->GetLocalAddress(), text);
}

UInt32 CStreamServer::ReachableAddress(UInt32 machine, const CStreamAccessList* list) {
    constexpr UInt32 kLoopback = 0x7F000001;
    // The machine's address is preferred, and loopback comes next. If the list permits loopback
    // alone, loopback is given; if it permits neither, the last line falls back to the machine's
    // address, or to loopback when that is 0.
    for (UInt32 candidate : {machine, kLoopback})
        if (candidate != 0 && (list == nullptr || list->IsPermitted(candidate))) return candidate;
    return machine != 0 ? machine : kLoopback;
}

void CStreamServer::GetReachableAddress(unsigned char* text) {
    text[0] = 0;
    CStreamConnection* listener = FindListener();
    if (listener != nullptr) CNodeAddr::IP2String(ReachableAddress(listener->GetLocalAddress(), itsAccessList), text);
}

void CStreamServer::GetURL(unsigned char* text) {
    text[0] = 0;
    // A server that does not listen has no URL, and the text stays empty.
    if (!IsListening()) return;
    Str255 address;
    GetReachableAddress(address);
    UString::Printf(text, "telnet://%#s:%ld", address, SInt32(itsPort));
}

void CStreamServer::LoadAccessListPrefs(SInt16 current, SInt16 old) {
    if (gPrefsReader == nullptr) return;
    Handle list = gPrefsReader->GetPrefHandle(current);
    // The new form wins; the old one is looked up only when there is no new one. With neither, the
    // access list stays as it was.
    if (list != nullptr) {
        itsAccessList->SetAccessListDataNEW(list);
        XDisposeHandle(list);
    } else if ((list = gPrefsReader->GetPrefHandle(old)) != nullptr) {
        // An old list that cannot be read is reported and passed over, so the handle is still
        // disposed of below and loading goes on.
        try {
            itsAccessList->SetAccessListDataOLD(list);
        } catch (...) {
            SInt32 err = XCaughtException();
            gDebug->Printf("Error loading access list. (err = %ld)\r", err);
        }
        XDisposeHandle(list);
    }
}

void CStreamServer::LogStartListening(const char* name, UInt16 port) {
    const char* secure = itsSecure ? "secure " : "";
    // Judged by the state, not by a result passed in, so this belongs after the attempt to start.
    if (IsListening()) {
        UServerLog::Printf("****"_p, "Starting %s%s server on port %u", secure, name, UInt32(port));
        return;
    }
    Str255 message;
    GetListenErrorMessage(message);
    UServerLog::Printf("ERR!"_p, "Failed to start %s%s server on port %u: %#s", secure, name, UInt32(port), message);
}

void CStreamServer::LogStopListening(const char* name) {
    // Port and security are read as they stand now; after SetupListener has stored new ones, the
    // line would name those.
    UServerLog::Printf("****"_p, "Stopping %s%s server on port %u", itsSecure ? "secure " : "", name, UInt32(itsPort));
}

void CStreamServer::GetURLForClient(UInt32 address, unsigned char* text) {
    text[0] = 0;
    // A client the access list would turn away gets an empty text and not a URL it cannot use.
    if (itsAccessList != nullptr && !itsAccessList->IsPermitted(address)) return;
    GetURL(text);
}

void CStreamServer::GetListenErrorMessage(unsigned char* mesg) {
    XAssert(mesg);
    mesg[0] = 0;
    SInt32 error = itsListenError;
    if (error == 0) return;
    // Privileged ports come from the helper, which answers minus the
    // system's error number (-1: no helper at all).
    if (itsPort <= 1023 && error == -1) {
        UString::Print(mesg, "No agent available to open privileged ports.");
    } else if (itsPort <= 1023 && error == -EADDRINUSE) {
        Str255 process;
        XSocketUtils::GetProcessNameForEADDRINUSE(process);
        UString::Printf(mesg, "The process \"%#s\" is already using port %u.", process, UInt32(itsPort));
    } else if (itsPort <= 1023 && error == -EACCES) {
        UString::Printf(mesg, "Topowatcher does not have privileges to use port %u.", UInt32(itsPort));
    } else if (itsPort > 1023 && (error == EADDRINUSE || error == -EADDRINUSE)) {
        UString::Printf(mesg, "Another process on this computer is already using port %u.", UInt32(itsPort));
    } else {
        UString::Printf(mesg, "Error %d.", error);
    }
}

void CStreamServer::SaveSettingsXML(CStream* stream) {
    Str255 url;
    url[0] = 0;
    UInt32 logFlag = 0;
    // The kind picks the log to look for. Only web and telnet servers get a URL; for remote, and
    // for a kind not named here, the attribute is written empty.
    if (UString::EqualsExactMatch(itsServerKind, "remote"_p)) {
        logFlag = 0x2000;
    } else if (UString::EqualsExactMatch(itsServerKind, "web"_p)) {
        GetURL(url);
        logFlag = 0x800;
    } else if (UString::EqualsExactMatch(itsServerKind, "telnet"_p)) {
        GetURL(url);
        logFlag = 0x1000;
    }
    Str255 log;
    log[0] = 0;
    UInt32 logID = 0;
    // The number is written in hexadecimal after an L, so log 26 becomes "L1a". If no log is
    // found, the attribute stays empty.
    if (logFlag != 0 && UServerLog::FindLogID(logFlag, &logID)) UString::Printf(log, "L%x", logID);
    stream->Printf("<server kind=\"%#s\" active=\"%#s\" port=\"%d\" secure=\"%#s\" log=\"%#s\" url=\"%#s\">", itsServerKind,
                   IsListening() ? "true"_p : "false"_p, SInt32(itsPort), itsSecure ? "true"_p : "false"_p, log, url);
    itsAccessList->SaveXML(stream);
    stream->Printf("</server>");
}

void CStreamServer::SaveAccessListPref(SInt16 number) {
    if (gPrefsReader == nullptr) return;
    // Starts empty and is filled by the access list. If there is no memory for it, the preference
    // keeps its old value without a report.
    Handle h = XNewHandle(0);
    if (h == nullptr) return;
    try {
        itsAccessList->GetAccessListDataNEW(h);
        gPrefsReader->SetPrefHandle(number, h);
    } catch (...) {
        // The handle belongs to this method, so it is disposed of on failure too before the
        // exception goes on to the caller.
        XDisposeHandle(h);
        throw;
    }
    XDisposeHandle(h);
}
