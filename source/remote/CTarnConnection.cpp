/*
 * Runs one connection of an XML command protocol: it parses incoming blocks, routes the events,
 * manages log-in and writes replies, updates and files back to the peer. Parsed commands reach
 * DoTarnEvent, which runs them or queues them while the connection is held; the session commands
 * are handled here and the rest go to gTarnDispatcher once a user is logged in. Replies collect in
 * itsOutput, and WriteOutput weaves queued files into that stream by comparing byte positions.
 * Log-in climbs from no user to a base user and then a super-user, by guest address or by a
 * one-time challenge, and itsAdmin is worked out again whenever level or names change. Once
 * KU_Goodbye has closed the output, later writes are dropped, so a reply has to be written before
 * the goodbye.
 */
#include "CTarnConnection.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CHandleStream.h"
#include "CLineStream.h"
#include "CLoginFailures.h"
#include "CNodeAddr.h"
#include "CStreamAccessList.h"
#include "CTarnClientList.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "CTarnServer.h"
#include "CTarnUpdate.h"
#include "CUsersAndGroups.h"
#include "RMesgDigest5.h"
#include "RXMLWriter.h"
#include "SKHandleLock.h"
#include "UBase64.h"
#include "UString.h"
#include "XDateTime.h"

namespace {

// Ours: the challenge's fixed text and the counter's step. A client never
// recomputes a challenge, so only the pinned test vector depends on them.
constexpr char kChallengeText[] = "tqRemote!";
constexpr UInt32 kUniqueIndexStep = 0x6D2B79F5;

// Escaped, at most 8 characters a byte: the 501 reply stays within 255.
constexpr UInt8 kMaxEchoedVersion = 24;

// Shared by the challenges of all connections in the process, so two challenges made in a row
// differ in this part even between the same two addresses.
UInt32 gUniqueIndex = 0;
// Incremented before use, so the first connection gets serial 1.
UInt32 gNextSerial = 0;

UInt32 SystemRandom() {
    UInt32 value = 0;
    // A signal during the call just repeats it. Another failure throws errno instead of returning
    // the zero that value starts with, and GenerateUniqueChallenge is then left before it touches
    // itsChallenge.
    while (getrandom(&value, sizeof value, 0) != ssize_t(sizeof value)) {
        if (errno != EINTR) XThrow(SInt32(errno));
    }
    return value;
}

// Not null: SetRandomSource turns a null source back into SystemRandom, so GenerateUniqueChallenge
// calls it without a check.
CTarnConnection::RandomSource gRandom = SystemRandom;

// Most significant byte first whatever the host's byte order, so the digest input is the same on
// every machine: 0x01020304 gives 1, 2, 3, 4.
void PutBE32(UInt8* out, UInt32 v) {
    out[0] = UInt8(v >> 24);
    out[1] = UInt8(v >> 16);
    out[2] = UInt8(v >> 8);
    out[3] = UInt8(v);
}

void Dotted(UInt32 address, unsigned char* text) { CNodeAddr::IP2String(address, text); }

// Outside or Mac Roman text as ASCII reply text.
void EscapedCopy(const unsigned char* text, unsigned char* out) {
    // The escaping works in place and can lengthen the text, so it is done on the copy, and out
    // needs room for a full Str255 even when text is short.
    UString::CopyPString(text, out);
    RXMLWriter::EncodeStringASCII(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CTarnConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    SetLineMode(kLineModeRaw);
    SetIdleTicks(kIdleTicks);
    itsSerial = ++gNextSerial;
    // Holds until the peer sends KC_version. The major number sits in the upper 16 bits and the
    // minor in the lower, which is how KU_Version prints it.
    itsProtocolVersion = kVersion05;
    itsHandler = std::make_unique<RTarnXmlHandler>(this, this);
    itsClientList = New<CTarnClientList>(&CTarnClientList::ITarnClientList, this);
}

// The copies made by HoldCommand belong to this connection, so those that were not run are
// disposed of here. The base class goes last, after the members that point back to this connection
// are gone.
void CTarnConnection::Dispose() {
    for (CTarnEvent* held : itsHeldCommands) held->Dispose();
    itsHeldCommands.clear();
    itsDataQueue.clear();
    if (itsDataFd >= 0) close(itsDataFd);
    itsDataFd = -1;
    CObject::ForgetCObject(&itsClientList);
    itsHandler.reset();
    memset(itsChallenge, 0, sizeof itsChallenge);
    CStreamConnection::Dispose();
}

void CTarnConnection::SetRandomSource(RandomSource source) { gRandom = source != nullptr ? source : SystemRandom; }
void CTarnConnection::SetUniqueIndex(UInt32 index) { gUniqueIndex = index; }

// ---------------------------------------------------------------------------
// Output

void CTarnConnection::WriteTarn(const void* bytes, SInt32 len) {
    // After a goodbye the text is dropped silently, so callers need not test itsOutputOpen. The
    // check at the end can close the connection, so a caller must not assume it is still open when
    // this returns.
    if (!itsOutputOpen || len <= 0) return;
    RXMLWriter wire(itsOutput);
    wire.WriteASCII(bytes, len);
    UpdateLastChange();
    CheckPendingOutput();
}

void CTarnConnection::WriteTarnC(const char* text) { WriteTarn(text, SInt32(strlen(text))); }

void CTarnConnection::CheckPendingOutput() {
    if (itsOutput->Size() <= kMaxPendingOutput) return;
    // Only what the client has not taken counts: a burst within one turn
    // goes to the socket first, as far as it takes it.
    FlushOutput();
    if (itsOutput->Size() <= kMaxPendingOutput) return;
    // A client that does not read while updates pile up: what it has not
    // taken is dropped and it is let go, so it cannot eat the memory that
    // the other clients' updates need.
    gDebug->Printf("CTarnConnection: output to %ld over %ld bytes; the client is dropped.\r", SInt32(itsSerial),
                   kMaxPendingOutput);
    // The dropped bytes count as consumed. That keeps itsOutputConsumed plus the buffer's size
    // equal to the position in the ordinary output, the measure that QueueDataSource marks are
    // taken in.
    itsOutputConsumed += UInt64(itsOutput->Size());
    itsOutput->MoveTo(0);
    itsOutput->Truncate(0);
    // A file under way goes out before ordinary output, so it has to end here or the goodbye would
    // wait behind its remaining blocks. The buffer is empty by now, so the goodbye's own writes do
    // not trip the limit again.
    EndTransfer();
    itsDataQueue.clear();
    // The goodbye goes to the socket at once; the close does not wait for
    // a peer that takes nothing.
    KU_Goodbye("Protocol Error: output limit exceeded");
    FlushOutput();
    Close();
}

void CTarnConnection::Cut(const char* reason) {
    Str255 text;
    UString::Printf(text, "Protocol Error: %s", reason);
    char c[256];
    UString::CopyPStringToC(text, c);
    KU_Goodbye(c);
    OrderlyClose();
}

void CTarnConnection::KROkay(CTarnEvent* event) {
    Str255 text;
    // A Str255 keeps its length in byte 0 and its characters from byte 1, hence text + 1 and
    // text[0] in the write calls of this file.
    UString::Printf(text, "<KR id='%lu' response='%ld'/>", event->GetEventID(), SInt32(kTarnRespOkay));
    WriteTarn(text + 1, text[0]);
}

void CTarnConnection::KROkayWithVersion(CTarnEvent* event) {
    Str255 version;
    GetServerVersion(version);
    KRMessage(event, kTarnRespOkay, version);
}

void CTarnConnection::KROkayWithNewName(CTarnEvent* event, const unsigned char* name) {
    Str255 escaped;
    EscapedCopy(name, escaped);
    KRMessage(event, kTarnRespOkayWithName, escaped);
}

void CTarnConnection::KRAuthRequired(CTarnEvent* event) {
    // Responses and updates are not requests, so nothing is sent back for them.
    if (event->GetEventType() != kTarnEventTypeCommand) return;
    Str255 text;
    UString::Printf(text, "<KR id='%lu' response='%ld'/>", event->GetEventID(), SInt32(kTarnRespAuthRequired));
    WriteTarn(text + 1, text[0]);
}

void CTarnConnection::KRUnknown(CTarnEvent* event) { KRMessage(event, kTarnRespUnknownEvent, "Unknown Tarn Event"_p); }

void CTarnConnection::KROpen(CTarnEvent* event, SInt32 code) {
    Str255 text;
    UString::Printf(text, "<KR id='%lu' response='%ld'>", event->GetEventID(), code);
    WriteTarn(text + 1, text[0]);
}

void CTarnConnection::KRClose() { WriteTarnC("</KR>"); }

// The text goes out as it stands, between the tags and through the same call that writes the tags.
// A caller with outside text has to escape it first, as KROkayWithNewName does with EscapedCopy.
void CTarnConnection::KRMessage(CTarnEvent* event, SInt32 code, const unsigned char* text) {
    KROpen(event, code);
    WriteTarn(text + 1, text[0]);
    KRClose();
}

void CTarnConnection::KRMessageC(CTarnEvent* event, SInt32 code, const char* text) {
    Str255 p;
    UString::CtoPcopy(text, p);
    KRMessage(event, code, p);
}

// The first goodbye wins: it closes the output, so a later call returns at once and its reason is
// not sent. The reason is written as character data, unlike the tags around it.
void CTarnConnection::KU_Goodbye(const char* reason) {
    if (!itsOutputOpen) return;
    WriteTarnC("<KU_goodbye>");
    RXMLWriter wire(itsOutput);
    wire.WritePCDataASCII(reason, SInt32(strlen(reason)));
    WriteTarnC("</KU_goodbye>");
    // What is queued still goes; nothing written later does.
    itsOutputOpen = FALSE;
    // Files still waiting are dropped, but one under way keeps its descriptor. WriteOutput
    // finishes that file before it returns to itsOutput, so the goodbye cannot land in the middle
    // of the base64 text.
    itsDataQueue.clear();
}

void CTarnConnection::KU_Version() {
    // Sent by the accepting side alone. With the value 5, the shift gives 0 and the mask gives 5,
    // so the text is 0.5.
    if (!IsIncomingConnection()) return;
    Str255 text;
    UString::Printf(text, "<KU_version>%lu.%lu</KU_version>", itsProtocolVersion >> 16, itsProtocolVersion & 0xFFFF);
    WriteTarn(text + 1, text[0]);
}

void CTarnConnection::GetServerVersion(unsigned char* text) {
    Str255 version;
    XGetApplicationVersionStr(version);
    // The system version is looked up on first use and kept in the static string for later calls.
    // The joined text is escaped here because KRMessage sends it unchanged.
    if (XPlatform::gSysSoftwareVersion[0] == 0) XPlatform::InitSysSoftwareVersion();
    UString::Printf(text, "%#s/%#s/daemon", version, XPlatform::gSysSoftwareVersion);
    RXMLWriter::EncodeStringASCII(text);
}

void CTarnConnection::ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) {
    if (reason == kTarnUpdateChange && info != nullptr) {
        // The client that caused a change has its reply; the others hear.
        auto* update = static_cast<CTarnUpdate*>(info);
        if (update->GetConnection() != this) DoTarnUpdate(update);
        return;
    }
    CStreamConnection::ProviderChanged(provider, reason, info);
}

void CTarnConnection::DoTarnUpdate(CTarnUpdate* update) {
    if (!itsOutputOpen) return;
    // The update writes into itsOutput directly and so bypasses WriteTarn; the time stamp and the
    // size check that WriteTarn would do have to follow here.
    update->Write(itsOutput, this);
    UpdateLastChange();
    CheckPendingOutput();
}

// ---------------------------------------------------------------------------
// Files sent as data replies

void CTarnConnection::QueueDataSource(UInt32 id, const unsigned char* name, const std::string& path) {
    if (!itsOutputOpen) return;
    // The mark is the position in the ordinary output at which the file belongs. With 1000 bytes
    // already consumed and 200 still in the buffer it is 1200, so those 200 bytes leave before the
    // file and what is written later follows it. Just the path is stored; the file is opened when
    // its turn comes.
    QueuedData item{id, {0}, path, itsOutputConsumed + UInt64(itsOutput->Size())};
    EscapedCopy(name, item.name);
    itsDataQueue.push_back(item);
}

SInt32 CTarnConnection::AmountOfPendingData() {
    // A transfer under way or waiting counts, so the main loop comes back
    // for its next block and a closing connection sends it first.
    SInt32 pending = itsOutput->Size();
    // The extra one is a sign that work remains, not a count of the file's bytes.
    if (itsDataFd >= 0 || !itsDataQueue.empty()) pending++;
    return pending;
}

// Sends up to most bytes from the front of itsOutput and returns how many it handed to the stream.
// Zero means there was nothing to send, which WriteOutput relies on to end its loop.
SInt32 CTarnConnection::WriteOrdinary(SInt32 most) {
    most = std::min(most, itsOutput->Size());
    if (most <= 0) return 0;
    // Pieces of at most kMaxWritePerPoll bytes, while the socket takes them
    // whole: what it leaves of a piece stays with the socket, and the next
    // piece waits for the next turn. The output is cut once at the end.
    SInt32 done = 0;
    Handle h = itsOutput->GetBufferHandle();
    {
        // The lock keeps the buffer in place while *h is used as a pointer. Its block ends before
        // ThrowAway, which changes that buffer.
        SKHandleLock lock(h);
        // The test on done lets the first piece through even while the stream is still writing;
        // later pieces need an idle stream.
        while (done < most && (done == 0 || !itsStream->IsWriting())) {
            SInt32 n = std::min(most - done, kMaxWritePerPoll);
            itsStream->Write(*h + done, n, TRUE);
            NotifySentData(*h + done, n);
            done += n;
        }
    }
    itsOutput->ThrowAway(done);
    itsOutputConsumed += UInt64(done);
    UpdateLastChange();
    return done;
}

// For file replies, whose bytes are not part of itsOutput. itsOutputConsumed is left alone on
// purpose of the marks: they count ordinary output, so adding file bytes here would make the next
// waiting file start too early.
void CTarnConnection::WriteDirect(const void* bytes, SInt32 len) {
    itsStream->Write(bytes, len, TRUE);
    NotifySentData(const_cast<void*>(bytes), len);
    UpdateLastChange();
}

void CTarnConnection::WriteOutput() {
    // Everything the socket takes now goes in this turn: a client that
    // reads is never held to one piece a turn while its output piles up
    // towards the cap. The loop ends when the socket is full, the output
    // is empty or the connection was closed under it.
    Boolean first = TRUE;
    // The flag grants one pass even when the stream is busy. With consumed at 1000 and a mark of
    // 1200, the passes send 200 ordinary bytes, then the file's header, then its blocks until the
    // descriptor is closed, and then the output queued behind it.
    while (first || (GetStreamState() != kStreamDisconnected && !itsStream->IsWriting())) {
        first = FALSE;
        // A file under way: its next block, written straight to the socket.
        if (itsDataFd >= 0) {
            SendDataBlock();
            continue;
        }
        if (itsDataQueue.empty()) {
            if (WriteOrdinary(itsOutput->Size()) == 0) {
                NotifyNeedMoreData();
                return;
            }
            continue;
        }
        // The ordinary output queued before the first waiting file goes
        // first; what was queued after it waits behind it.
        if (itsDataQueue.front().mark > itsOutputConsumed) {
            UInt64 before = itsDataQueue.front().mark - itsOutputConsumed;
            // The distance is 64 bits wide and is clipped to fit SInt32; a longer one would take
            // another pass. Returning on zero matters, because with an empty buffer the mark could
            // not be reached and the loop would spin.
            if (WriteOrdinary(SInt32(std::min<UInt64>(before, UInt64(INT32_MAX)))) == 0) return;
            continue;
        }
        StartQueuedTransfer();
    }
}

void CTarnConnection::StartQueuedTransfer() {
    QueuedData item = itsDataQueue.front();
    itsDataQueue.pop_front();
    Str255 header;
    UString::Printf(header, "<KR id='%lu' response='%ld'><base64 name='%#s'>", item.id, SInt32(kTarnRespOkay), item.name);
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. The type is
    // checked on the open descriptor rather than on the path, so it is the file that will be read
    // that is checked; directories and devices are turned away.
    int fd = open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    WriteDirect(header + 1, header[0]);
    if (fd < 0) {
        gDebug->Printf("WriteOutput: SetDataSource failed.\r");
        // The header is already out, so the element is closed with nothing in it and the peer's
        // XML stays well formed. The 14 is the length of the closing text, 9 characters for the
        // first tag and 5 for the second.
        WriteDirect("</base64></KR>", 14);
        return;
    }
    itsDataFd = fd;
    // The size at opening sets how much is sent; bytes appended to the file afterwards are left
    // out.
    itsDataLeft = st.st_size;
}

// Sends one block of the open file as base64, and with the last block the closing tags. An empty
// file wants 0 bytes, counts as last at once and sends the tags alone.
void CTarnConnection::SendDataBlock() {
    char raw[kDataBlock];
    SInt32 want = SInt32(std::min<SInt64>(itsDataLeft, kDataBlock));
    SInt32 got = 0;
    // read may return less than asked, so it is repeated until the block is full. A short block in
    // the middle would put base64 padding inside the text.
    while (got < want) {
        ssize_t n = read(itsDataFd, raw + got, size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += SInt32(n);
    }
    itsDataLeft -= got;
    // A file that shrank or failed ends here: what was read is all. Blocks
    // are a multiple of 3 bytes, so only the last one is padded.
    Boolean last = got < want || itsDataLeft <= 0;
    // Base64 turns 3 bytes into 4 characters, so a block of 3000 bytes would need 4000. The 16
    // spare bytes take the 14 of the closing tags.
    char text[((kDataBlock + 2) / 3) * 4 + 16];
    SInt32 len = got > 0 ? UBase64::EncodeBase64(raw, got, text, SInt32(sizeof text)) : 0;
    if (last) {
        memcpy(text + len, "</base64></KR>", 14);
        len += 14;
        // The transfer can end before the write because the whole block is already in text, and
        // WriteDirect does not use the descriptor.
        EndTransfer();
    }
    if (len > 0) WriteDirect(text, len);
}

void CTarnConnection::EndTransfer() {
    if (itsDataFd >= 0) close(itsDataFd);
    itsDataFd = -1;
    itsDataLeft = 0;
}

// ---------------------------------------------------------------------------
// Input

void CTarnConnection::NotifyReceivedData(void* data, SInt16 length) {
    itsBytesReceived += UInt32(length);
    // After a goodbye (a refused client included) nothing more is read.
    if (!itsOutputOpen || length <= 0) return;
    try {
        // Exceptions stop in this method. Too many parameters ends the connection through
        // DoTarnError; another exception is logged, costs the rest of this block and leaves the
        // connection open.
        itsHandler->Parse(data, length);
    } catch (...) {
        SInt32 code = XCaughtException();
        if (code == CTarnEvent::kErrTooManyParams) {
            DoTarnError("too many parameters");
        } else {
            XCatchLog();
            gDebug->Printf("CTarnConnection: exception %ld while reading; the rest of the block is dropped.\r", code);
        }
    }
    if (itsHandler->InMessage()) {
        // The size is counted in whole blocks and goes back to zero when a block ends outside a
        // message. Three blocks of 1000 bytes that end inside one make 3000; if the fourth
        // completes it, the count is 0 again. File and flavor content has its own limit.
        itsMessageBytes += length;
        TarnContentKind kind = itsHandler->GetContentKind();
        SInt64 limit = (kind == kTarnContentFile || kind == kTarnContentFlavor) ? kMaxFileMessage : kMaxMessage;
        if (itsMessageBytes > limit) DoTarnError("message too large");
    } else {
        itsMessageBytes = 0;
    }
    // This lives on the stack and points at the caller's buffer, so a listener must copy what it
    // wants to keep.
    ReceivedDataInfo info{data, length};
    CCollaborator::BroadcastChange(kTarnDataReceived, &info);
}

void CTarnConnection::DoTarnError(const char* text) {
    // Once the connection is closing, further errors are ignored, so one bad block does not start
    // a second goodbye and close.
    if (GetStreamState() != kStreamConnected) return;
    Cut(text);
}

// ---------------------------------------------------------------------------
// Routing

void CTarnConnection::DoTarnEvent(CTarnEvent* event) {
    switch (event->GetEventType()) {
        case kTarnEventTypeResponse:
            itsClientList->DoTarnResponse(event);
            return;
        case kTarnEventTypeUpdate:
            itsClientList->DoTarnUpdate(event);
            return;
        default:
            break;
    }
    // Responses and updates do not wait; commands do. The test for a non-empty queue keeps their
    // order: while Release works through the queue itsHeld is already false, and a new command
    // must still go behind those waiting.
    if (itsHeld || !itsHeldCommands.empty())
        HoldCommand(event);
    else
        DoTarnCommand(event);
}

void CTarnConnection::HoldCommand(CTarnEvent* event) {
    // After a goodbye no reply could be sent, so the command is not worth keeping.
    if (!itsOutputOpen) return;
    SInt64 bytes = 0;
    // Only parameter sizes are counted, and Release subtracts the same sum. The total is raised at
    // the end of this method, so a copy that fails leaves it unchanged.
    for (SInt32 n = 1; n <= event->GetParamCount(); n++) bytes += event->GetNthParamSize(n);
    if (SInt32(itsHeldCommands.size()) >= kMaxHeldCommands || itsHeldBytes + bytes > kMaxHeldBytes) {
        Cut("too many commands waiting");
        return;
    }
    // The event remains the caller's, so a copy is queued. From push_back on, the queue owns it
    // until Release or Dispose disposes of it; if something throws before that, it is disposed of
    // here.
    CTarnEvent* copy = New<CTarnEvent>(&CTarnEvent::ITarnEvent, this);
    try {
        copy->SetEventID(event->GetEventID());
        copy->SetEventCode(event->GetEventCode());
        copy->CopyParams(event, 1);
        if (!event->GetMalformed().empty()) copy->SetMalformed(event->GetMalformed().c_str());
        // The upload is taken over from the event, not duplicated, so after this the queued copy
        // is the one that holds it.
        if (!event->GetUpload().empty()) copy->SetUpload(event->TakeUpload());
        itsHeldCommands.push_back(copy);
    } catch (...) {
        copy->Dispose();
        throw;
    }
    itsHeldBytes += bytes;
}

void CTarnConnection::Release() {
    itsHeld = FALSE;
    // Commands run in the order they came until the queue is empty or one of them causes the
    // connection to be held again; the rest then wait for the next Release. Each leaves the queue
    // before it runs, so a nested call cannot run it twice.
    while (!itsHeld && !itsHeldCommands.empty()) {
        CTarnEvent* event = itsHeldCommands.front();
        itsHeldCommands.pop_front();
        for (SInt32 n = 1; n <= event->GetParamCount(); n++) itsHeldBytes -= event->GetNthParamSize(n);
        // As a command read from the wire: a failure ends that command only.
        try {
            // After a goodbye the waiting commands are taken off and disposed of without being
            // run.
            if (itsOutputOpen) DoTarnCommand(event);
        } catch (...) {
            const SInt32 code = XCaughtException();
            XCatchLog();
            gDebug->Printf("CTarnConnection: exception %ld in a command that waited.\r", code);
        }
        event->Dispose();
    }
    if (itsHeldCommands.empty()) itsHeldBytes = 0;
}

void CTarnConnection::DoTarnCommand(CTarnEvent* event) {
    // Remembered so that the change can be seen after the command. A successful log-in clears the
    // deadline and a log-out starts it anew, whichever command brought it about.
    Boolean wasLoggedIn = IsLoggedIn();
    switch (event->GetEventCode()) {
        case KC_version:
            DoTarnVersion(event);
            break;
        case KC_login:
            if (!RefusedForUsers(event)) DoTarnLogin(event);
            break;
        case KC_logout:
            DoTarnLogout(event);
            break;
        case KC_authenticate:
            if (!RefusedForUsers(event)) DoTarnAuthenticate(event);
            break;
        case KC_quit:
            DoTarnQuit(event);
            break;
        case KC_getproperty:
            DoTarnGetProperty(event);
            break;
        default:
            DoTarnOther(event);
            break;
    }
    // The log-in time runs while a client is not logged in.
    if (IsIncomingConnection() && wasLoggedIn != IsLoggedIn()) {
        if (IsLoggedIn())
            ClearDeadline();
        else
            SetDeadline(kLogInTicks);
    }
}

// TRUE means the server has no room for this user and RefuseUser has been called, so the caller
// must skip the command. Outgoing connections and sessions already logged in are not tested, so
// adding a super-user is not held to this limit.
Boolean CTarnConnection::RefusedForUsers(CTarnEvent* event) {
    if (IsLoggedIn() || !IsIncomingConnection()) return FALSE;
    auto* server = dynamic_cast<CTarnServer*>(GetStreamServer());
    if (server == nullptr) return FALSE;
    Str255 user;
    event->GetNthParam(1, user);
    // A log-in without a name may be a guest's. The name that belongs to the address is filled in,
    // so that room is checked for the user the session would get.
    if (user[0] == 0 && event->GetEventCode() == KC_login) CStreamAccessList::IsGuest(GetRemoteAddress(), user);
    if (server->HasRoomForSession(this, user, CStreamAccessList::IsAdministrator(user))) return FALSE;
    server->RefuseUser(this);
    return TRUE;
}

void CTarnConnection::DoTarnOther(CTarnEvent* event) {
    // Everything not answered by this class needs a logged-in user. After a goodbye the refusal is
    // not written either, so the command simply ends here.
    if (itsAuthLevel == kTarnAuthLevelNone || !itsOutputOpen) {
        KRAuthRequired(event);
        return;
    }
    if (gTarnDispatcher != nullptr)
        gTarnDispatcher->DoTarnEvent(event);
    else
        KRUnknown(event);
}

void CTarnConnection::DoTarnVersion(CTarnEvent* event) {
    Str255 text;
    event->GetNthParam(1, text);
    UInt32 major = 0, minor = 0;
    // Just 0.4 and 0.5 are accepted. As the major number is 0, storing the minor alone gives the
    // packed form: 0.4 is stored as 4. Another version leaves the stored one as it was.
    if (UString::Scanf(text, "%lu.%lu", &major, &minor) == 2 && major == 0 && (minor == 4 || minor == 5)) {
        itsProtocolVersion = minor;
        Str255 reply;
        UString::Printf(reply, "%lu.%lu", UInt32(0), minor);
        KRMessage(event, kTarnRespOkay, reply);
        return;
    }
    // The peer's text, short enough that the reply never cuts a reference.
    Str255 escaped, reply;
    // The 24 bytes grow to at most 24 * 8 = 192 characters and the fixed text adds 35, so the
    // reply has at most 227.
    if (text[0] > kMaxEchoedVersion) text[0] = kMaxEchoedVersion;
    EscapedCopy(text, escaped);
    UString::Printf(reply, "Unknown client protocol version \"%#s\".", escaped);
    KRMessage(event, kTarnRespBadVersion, reply);
}

void CTarnConnection::DoTarnGetProperty(CTarnEvent* event) {
    Str255 name;
    event->GetNthParam(1, name);
    // The version can be asked for without a log-in; other properties go through the log-in test
    // in DoTarnOther.
    if (UString::EqualsCaseInsens(name, "version"_p))
        KROkayWithVersion(event);
    else
        DoTarnOther(event);
}

void CTarnConnection::DoTarnQuit(CTarnEvent*) {
    TarnConnectionCloseAll();
    OrderlyClose();
}

// ---------------------------------------------------------------------------
// Log-in

Boolean CTarnConnection::IsPermittedUser(const unsigned char* user) {
    if (user[0] == 0) {
        gDebug->Printf("CTarnConnection::IsPermittedUser - empty user name\r");
        return FALSE;
    }
    // An administrator is permitted even without a dispatcher; another user needs one that agrees.
    if (CStreamAccessList::IsAdministrator(user)) return TRUE;
    return gTarnDispatcher != nullptr && gTarnDispatcher->IsPermittedUser(user);
}

// Logs a client in without a password when its address has a guest name. FALSE means that no reply
// was written and nothing changed, so DoTarnLogin goes on to send a challenge.
Boolean CTarnConnection::LoginByAddress(CTarnEvent* event, const unsigned char* user) {
    Str255 guest;
    guest[0] = 0;
    if (!CStreamAccessList::IsGuest(GetRemoteAddress(), guest) || guest[0] == 0) return FALSE;
    // An empty name accepts whatever guest the address has; a given name must be that guest, or
    // the client has to prove itself by challenge.
    if (user[0] != 0 && !UString::EqualsCaseInsens(user, guest)) return FALSE;
    if (!IsPermittedUser(guest)) return FALSE;
    SetBaseUserName(guest);
    itsAuthLevel = kTarnAuthLevelBase;
    UpdateAdminRight();
    // Clients of 0.4 get the version reply. Newer ones get the name they were logged in under,
    // which they may not have sent.
    if (itsProtocolVersion > kVersion04)
        KROkayWithNewName(event, guest);
    else
        KROkayWithVersion(event);
    return TRUE;
}

void CTarnConnection::SendChallenge(CTarnEvent* event) {
    // The new challenge replaces the previous one, so a response computed from an older one no
    // longer matches.
    GenerateUniqueChallenge();
    Str255 challenge;
    GetChallenge(challenge);
    KRMessage(event, kTarnRespAuthRequired, challenge);
}

void CTarnConnection::DoTarnLogin(CTarnEvent* event) {
    Str255 user;
    event->GetNthParam(1, user);
    // Without a user, the guest way is tried first. With a base user, a name starts a challenge
    // for a super-user on top. The level does not change by sending a challenge;
    // DoTarnAuthenticate raises it when the response is right.
    switch (itsAuthLevel) {
        case kTarnAuthLevelNone:
            if (!LoginByAddress(event, user)) SendChallenge(event);
            break;
        case kTarnAuthLevelBase:
            if (user[0] == 0)
                KRMessageC(event, kTarnRespLoginState, "Super-user not allowed to be guest.");
            else
                SendChallenge(event);
            break;
        case kTarnAuthLevelSuper:
            KRMessageC(event, kTarnRespLoginState, "Too many logins.");
            break;
    }
}

void CTarnConnection::AuthenticationFailed(CTarnEvent* event, SInt32 code, const char* text,
                                           const unsigned char* countedFor) {
    // A null countedFor keeps the attempt out of the failures kept per address and user, but it
    // still counts towards this connection's own limit below.
    if (countedFor != nullptr) CLoginFailures::Failed(GetRemoteAddress(), countedFor, "tqrm"_p);
    KRMessageC(event, code, text);
    // With a limit of 3, the third failure would bring the goodbye. The count belongs to the
    // connection, and a log-in that succeeds in between does not set it back.
    if (++itsFailedAuthentications < kMaxFailedAuthentications) return;
    KU_Goodbye("Too many failed log-ins.");
    OrderlyClose();
}

void CTarnConnection::DoTarnAuthenticate(CTarnEvent* event) {
    Str255 user, response, password;
    event->GetNthParam(1, user);
    if (CLoginFailures::ReadyTick(GetRemoteAddress(), user) != 0) {
        // Not a guess: nothing about the credential is looked at.
        memset(itsChallenge, 0, sizeof itsChallenge);
        AuthenticationFailed(event, kTarnRespBadPassword, "Too many failed log-ins; try again later.", nullptr);
        return;
    }
    event->GetNthParam(2, response);
    UString::RemoveWhiteSpace(response);
    if (!IsPermittedUser(user)) {
        AuthenticationFailed(event, kTarnRespUnknownUser, "Invalid user.", user);
        return;
    }
    password[0] = 0;
    if (!CStreamAccessList::GetPassword(user, password)) {
        AuthenticationFailed(event, kTarnRespBadPassword, "The server is unable to locate the user's password.", user);
        return;
    }
    Boolean valid = ValidChallengeResponse(response, user, password);
    // Wiped before the result is looked at, so the password does not stay on the stack on either
    // path.
    memset(password, 0, sizeof password);
    if (!valid) {
        AuthenticationFailed(event, kTarnRespBadPassword, "Invalid Password.", user);
        return;
    }
    CLoginFailures::Succeeded(GetRemoteAddress(), user);
    KROkayWithVersion(event);
    TarnAuthLevel was = itsAuthLevel;
    // The first success makes the base user. A later one sets the super-user, replacing one that
    // was there while the base user stays.
    if (was == kTarnAuthLevelNone) {
        SetBaseUserName(user);
        itsAuthLevel = kTarnAuthLevelBase;
    } else {
        SetSuperUserName(user);
        itsAuthLevel = kTarnAuthLevelSuper;
    }
    // Has to come after the new level and name are stored, since it reads both.
    UpdateAdminRight();
    // A super-user who replaces another takes the other's rights with him,
    // the administrator name the editor was granted under among them.
    if (was == kTarnAuthLevelSuper && gTarnDispatcher != nullptr) gTarnDispatcher->LogInChanged(this);
}

// The session acts as its base user and, above him, its super-user: it is
// an administrator while one of those it holds now is one, whatever an
// earlier log-in was.
void CTarnConnection::UpdateAdminRight() {
    // The level is tested as well as the name because TarnConnectionCloseAll lowers the level but
    // leaves the names in place; a name left over must not give the right.
    itsAdmin = (itsAuthLevel != kTarnAuthLevelNone && CStreamAccessList::IsAdministrator(itsBaseUser)) ||
               (itsAuthLevel == kTarnAuthLevelSuper && CStreamAccessList::IsAdministrator(itsSuperUser));
}

void CTarnConnection::DoTarnLogout(CTarnEvent* event) {
    Str255 user;
    event->GetNthParam(1, user);
    switch (itsAuthLevel) {
        case kTarnAuthLevelNone:
            KRMessageC(event, kTarnRespLoginState, "Not logged in.");
            return;
        case kTarnAuthLevelBase:
            // With a base user alone the name sent is not compared: the command ends the session
            // whoever it names.
            TarnConnectionCloseAll();
            itsBaseUser[0] = 0;
            KROkay(event);
            return;
        case kTarnAuthLevelSuper:
            if (UString::EqualsCaseInsens(user, itsSuperUser)) {
                itsSuperUser[0] = 0;
            } else if (UString::EqualsCaseInsens(user, itsBaseUser)) {
                // When the base user leaves, the super-user takes his place. With base ann and
                // super bob, logging out ann leaves bob as base user, and logging out bob leaves
                // ann.
                UString::CopyPString(itsSuperUser, itsBaseUser);
                itsSuperUser[0] = 0;
            } else {
                KRMessageC(event, kTarnRespLoginState, "Unknown user name.");
                return;
            }
            itsAuthLevel = kTarnAuthLevelBase;
            UpdateAdminRight();
            // Rights the session no longer has must not stay with what it
            // opened under them.
            if (gTarnDispatcher != nullptr) gTarnDispatcher->LogInChanged(this);
            KROkay(event);
            return;
    }
}

void CTarnConnection::GenerateUniqueChallenge() {
    RMesgDigest5 md5;
    md5.Update(kChallengeText, SInt32(sizeof kChallengeText - 1));
    // The step is odd, so with 32-bit wrap-around the counter passes through all 2^32 values
    // before one repeats.
    gUniqueIndex += kUniqueIndexStep;
    UInt8 bytes[4];
    PutBE32(bytes, gUniqueIndex);
    md5.Update(bytes, 4);
    Str255 text;
    Dotted(GetRemoteAddress(), text);
    md5.Update(text + 1, text[0]);
    Dotted(GetLocalAddress(), text);
    md5.Update(text + 1, text[0]);
    Dotted(gRandom(), text);
    md5.Update(text + 1, text[0]);
    // The connection's serial, never its address.
    PutBE32(bytes, itsSerial);
    md5.Update(bytes, 4);
    UInt8 digest[16];
    md5.Finish(digest);
    char encoded[32];
    // 16 bytes encode to 24 characters, of which the first kChallengeLength are kept. The buffer
    // is cleared first, and a length byte of 0 means that no challenge is pending.
    UBase64::EncodeBase64(digest, 16, encoded, SInt32(sizeof encoded));
    memset(itsChallenge, 0, sizeof itsChallenge);
    itsChallenge[0] = kChallengeLength;
    memcpy(itsChallenge + 1, encoded, kChallengeLength);
}

void CTarnConnection::GetChallenge(unsigned char* text) const { UString::CopyPString(itsChallenge, text); }

// The response is the MD5 of a prefix, the user, the password and the challenge joined without
// separators: ann, pw and XYZ give response:annpwXYZ. Both sides must use the same spelling of the
// name, as upper and lower case hash differently.
void CTarnConnection::ChallengeResponse(const unsigned char* user, const unsigned char* password,
                                        const unsigned char* challenge, unsigned char* hex) {
    std::string text = "response:";
    text.append(reinterpret_cast<const char*>(user + 1), user[0]);
    text.append(reinterpret_cast<const char*>(password + 1), password[0]);
    text.append(reinterpret_cast<const char*>(challenge + 1), challenge[0]);
    UInt8 digest[RMesgDigest5::kDigestSize];
    RMesgDigest5::MakeDigest(text.data(), SInt32(text.size()), digest);
    // The joined text contains the password, so it is overwritten before the string is released.
    std::fill(text.begin(), text.end(), '\0');
    static const char kHex[] = "0123456789abcdef";
    hex[0] = 2 * RMesgDigest5::kDigestSize;
    for (int i = 0; i < RMesgDigest5::kDigestSize; i++) {
        // High half first: the byte 0xA7 becomes a and then 7, and 16 bytes make 32 characters.
        hex[1 + 2 * i] = UInt8(kHex[digest[i] >> 4]);
        hex[2 + 2 * i] = UInt8(kHex[digest[i] & 15]);
    }
}

Boolean CTarnConnection::ValidChallengeResponse(const unsigned char* response, const unsigned char* user,
                                                const unsigned char* password) {
    // Without this, a client that had not asked for a challenge could answer with the digest over
    // an empty one and match.
    if (itsChallenge[0] == 0) return FALSE;
    unsigned char challenge[sizeof itsChallenge];
    memcpy(challenge, itsChallenge, sizeof challenge);
    // One attempt a challenge.
    memset(itsChallenge, 0, sizeof itsChallenge);
    // An empty password would be known to everyone: only the local
    // administrator has none, and only at the machine itself.
    if (password[0] == 0 &&
        !(CUsersAndGroups::IsLocalAdmin(user, password) && GetRemoteAddress() == CUsersAndGroups::kLocalAdminAddress))
        return FALSE;
    Str255 hex;
    ChallengeResponse(user, password, challenge, hex);
    // Case is ignored because hex digits mean the same in either case.
    return UString::EqualsCaseInsens(hex, response);
}

UInt32 CTarnConnection::GetInputReadyTick() {
    // Zero means no wait. The delay after failed log-ins applies to incoming clients without a
    // user, and here it goes by address alone, since no name is known yet.
    if (itsAuthLevel != kTarnAuthLevelNone || !IsIncomingConnection()) return 0;
    return CLoginFailures::ReadyTick(GetRemoteAddress());
}

// ---------------------------------------------------------------------------
// Users and access

void CTarnConnection::GetSessionUser(unsigned char* user) {
    if (IsSession())
        UString::CopyPString(itsBaseUser, user);
    else
        user[0] = 0;
}

void CTarnConnection::GetBaseUserName(unsigned char* name) const { UString::CopyPString(itsBaseUser, name); }
void CTarnConnection::SetBaseUserName(const unsigned char* name) { UString::CopyPString(name, itsBaseUser); }
Boolean CTarnConnection::IsBaseUserName(const unsigned char* name) const {
    return itsAuthLevel != kTarnAuthLevelNone && UString::EqualsCaseInsens(name, itsBaseUser);
}
void CTarnConnection::GetSuperUserName(unsigned char* name) const { UString::CopyPString(itsSuperUser, name); }
void CTarnConnection::SetSuperUserName(const unsigned char* name) { UString::CopyPString(name, itsSuperUser); }
Boolean CTarnConnection::IsSuperUserName(const unsigned char* name) const {
    return itsAuthLevel == kTarnAuthLevelSuper && UString::EqualsCaseInsens(name, itsSuperUser);
}

Boolean CTarnConnection::GetAdminName(unsigned char* name) const {
    name[0] = 0;
    if (!itsAdmin || itsAuthLevel == kTarnAuthLevelNone) return FALSE;
    // At base level itsAdmin can come only from the base user. Above it he is still preferred if
    // he is an administrator; otherwise the right must come from the super-user.
    if (itsAuthLevel == kTarnAuthLevelBase || CStreamAccessList::IsAdministrator(itsBaseUser))
        UString::CopyPString(itsBaseUser, name);
    else
        UString::CopyPString(itsSuperUser, name);
    return name[0] != 0;
}

void CTarnConnection::UserAccess(const unsigned char* user, CStreamAccessList* list, Boolean* permitted,
                                 Boolean* readWrite) {
    *readWrite = FALSE;
    // Both tests are needed: the session must hold the right and this user must be an
    // administrator. An administrator as super-user therefore does not lift the base user's own
    // access.
    if (itsAdmin && CStreamAccessList::IsAdministrator(user)) {
        *permitted = TRUE;
        *readWrite = TRUE;
        return;
    }
    *permitted = list != nullptr && list->IsPermitted(user, readWrite);
    // Write access without permission is ruled out, whatever IsPermitted stored. IsAccessPermitted
    // relies on this when it takes baseRW to mean that the base user is permitted.
    if (!*permitted) *readWrite = FALSE;
}

// userName receives the user under whose name access is given, or stays empty. If the base user
// may read and the super-user may write, the super-user is named; if both may just read, it is the
// base user.
Boolean CTarnConnection::IsAccessPermitted(CStreamAccessList* list, Boolean* readWrite, unsigned char* userName) {
    userName[0] = 0;
    *readWrite = FALSE;
    if (itsAuthLevel == kTarnAuthLevelNone) return FALSE;
    Boolean basePermitted, baseRW;
    if (itsAuthLevel == kTarnAuthLevelBase && itsAdmin) {
        basePermitted = TRUE;
        baseRW = TRUE;
    } else {
        UserAccess(itsBaseUser, list, &basePermitted, &baseRW);
    }
    // A base user who may write cannot gain more from the super-user, so the second lookup is
    // skipped.
    if (itsAuthLevel == kTarnAuthLevelBase || baseRW) {
        if (basePermitted) UString::CopyPString(itsBaseUser, userName);
        *readWrite = baseRW;
        return basePermitted;
    }
    Boolean superPermitted, superRW;
    UserAccess(itsSuperUser, list, &superPermitted, &superRW);
    if (!basePermitted) {
        if (superPermitted) UString::CopyPString(itsSuperUser, userName);
        *readWrite = superRW;
        return superPermitted;
    }
    // The base user may read: the super user may add writing.
    if (superPermitted && superRW) {
        UString::CopyPString(itsSuperUser, userName);
        *readWrite = TRUE;
    } else {
        UString::CopyPString(itsBaseUser, userName);
    }
    return TRUE;
}

void CTarnConnection::GetPrintableName(unsigned char* name, unsigned char* addressText) {
    StreamConnState state = GetStreamState();
    if (state == kStreamListening) {
        UString::Print(name, "<listener>");
        if (GetLocalPort() != 0)
            UString::Printf(addressText, "<server-port %lu>", UInt32(GetLocalPort()));
        else
            UString::Print(addressText, "<n/a>");
        return;
    }
    auto orGuest = [](const unsigned char* user, unsigned char* out) {
        if (user[0] == 0)
            UString::Print(out, "<guest>");
        else
            UString::CopyPString(user, out);
    };
    switch (itsAuthLevel) {
        case kTarnAuthLevelNone:
            UString::Print(name, "<none>");
            break;
        case kTarnAuthLevelBase:
            orGuest(itsBaseUser, name);
            break;
        case kTarnAuthLevelSuper: {
            Str255 base;
            orGuest(itsSuperUser, name);
            orGuest(itsBaseUser, base);
            // The acting user comes first and the base user in brackets: bob above ann reads
            // bob(ann).
            UString::Concatf(name, "(%#s)", base);
            break;
        }
    }
    Str255 dotted;
    Dotted(GetRemoteAddress(), dotted);
    UString::Printf(addressText, "%#s:%lu", dotted, UInt32(GetRemotePort()));
    if (state == kStreamDisconnected || state == kStreamClosing || state == kStreamDisconnecting)
        UString::ConcatPStrings(addressText, "(d)"_p);
}

void CTarnConnection::GetClientID(unsigned char* id) const { UString::CopyPString(itsClientID, id); }
void CTarnConnection::SetClientID(const unsigned char* id) { UString::CopyPString(id, itsClientID, 63); }

void CTarnConnection::TarnConnectionCloseAll() {
    // Makes repeated calls harmless: after a quit or a log-out, the call from Disconnected finds
    // no level and does not reach the dispatcher again.
    if (itsAuthLevel == kTarnAuthLevelNone) return;
    // The dispatcher is called while level and names are still set, so it can ask this connection
    // who the user was.
    if (gTarnDispatcher != nullptr) gTarnDispatcher->CloseAll(this);
    itsAuthLevel = kTarnAuthLevelNone;
    UpdateAdminRight();
}

void CTarnConnection::GetLocalhostText(unsigned char* text) {
    UInt32 remote = GetRemoteAddress();
    // 0x7F000001 is 127.0.0.1. A client that came over loopback is given that address; another
    // gets the local address of its own connection.
    Dotted(remote == 0x7F000001 ? remote : GetLocalAddress(), text);
}

// ---------------------------------------------------------------------------
// Stream events

void CTarnConnection::NotifyAccepted() {
    itsAcceptTime = XDateTime::GetUnixDateTime();
    // DoTarnCommand clears this at the log-in; if it runs out first, NotifyDeadline ends the
    // connection.
    SetDeadline(kLogInTicks);
    CStreamConnection::NotifyAccepted();
    CCollaborator::BroadcastChange(kTarnAccepted, nullptr);
}

void CTarnConnection::NotifyConnected() {
    CStreamConnection::NotifyConnected();
    itsClientList->StartClients(this);
}

void CTarnConnection::NotifyConnectFailure() {
    itsClientList->NotifyConnectFailure(this);
    CStreamConnection::NotifyConnectFailure();
}

void CTarnConnection::AddTarnClient(CTarnClient* client, CTarnClient* prerequisite) {
    itsClientList->AddTarnClient(client, prerequisite);
}

void CTarnConnection::Disconnected() {
    // A normal end and a failure both come here, and both may happen to one connection. The flag
    // makes the clean-up and the broadcast happen once.
    if (itsDisconnectedOnce) return;
    itsDisconnectedOnce = TRUE;
    TarnConnectionCloseAll();
    itsClientList->NotifyDisconnected(this);
    CCollaborator::BroadcastChange(kTarnDisconnected, nullptr);
}

void CTarnConnection::NotifyDisconnected() {
    Disconnected();
    CStreamConnection::NotifyDisconnected();
}

void CTarnConnection::NotifyMiscFailure() {
    Disconnected();
    CStreamConnection::NotifyMiscFailure();
}

void CTarnConnection::NotifyIdle(UInt16 count) {
    if (GetStreamState() != kStreamConnected) {
        // Closing, and the peer takes nothing more: let it go.
        Close();
        return;
    }
    // The first idle notice ends nothing: an incoming connection is sent the version, and pending
    // output is pushed out. If a later notice comes, the client is let go.
    if (count == 0) {
        KU_Version();
        FlushOutput();
        return;
    }
    KU_Goodbye("Connection idle for too long.");
    OrderlyClose();
}

void CTarnConnection::NotifyDeadline() {
    // Until it logs in a client counts against its address's few places;
    // a silent one must not keep one for long.
    KU_Goodbye("Log-in time expired.");
    OrderlyClose();
}

void CTarnConnection::NotifySentData(void* data, SInt32 length) {
    itsBytesSent += UInt32(length);
    // The listeners' length is 16 bits wide, so a piece of 40000 bytes is announced as 32767,
    // while itsBytesSent grows by the full 40000.
    ReceivedDataInfo info{data, SInt16(std::min<SInt32>(length, 32767))};
    CCollaborator::BroadcastChange(kTarnDataSent, &info);
}
