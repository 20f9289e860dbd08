#include "CStreamConnection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CHandleStream.h"
#include "CLineStream.h"
#include "CNetSocketFactory.h"
#include "CNetStream.h"
#include "CNodeAddr.h"
#include "CStreamSSL.h"
#include "CStreamServer.h"
#include "SKHandleLock.h"
#include "UString.h"
#include "XDateTime.h"
#include "XMemory.h"
#include "XSocketSSL.h"
#include "XWaitSet.h"

namespace {

// What the input line says before anything was received ("•" is 0xA5 in
// the system's character set).
constexpr char kNoData[] = "\xA5\xA5\xA5 NO DATA \xA5\xA5\xA5 EMPTY \xA5\xA5\xA5";

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CStreamConnection::IStreamConnection(CStreamServer* server) {
    ICollaborator();
    itsState = kStreamDisconnected;
    itsServer = server;
    itsInputLine = new (std::nothrow) char[kInputLineSize];
    XThrowIfNULL(itsInputLine);
    itsInputLineSize = kInputLineSize;
    memcpy(itsInputLine, kNoData, sizeof kNoData);

    itsStream = NewLineStream(server->IsSecureServer() ? CNetSocketFactory::CreateSecureStream()
                                                       : CNetSocketFactory::CreateTCPStream());

    // The block is the connection's, not the stream's: it goes back to the
    // server with the connection.
    Handle block = server->TakeSpareOutput();
    if (block == nullptr) block = XNewHandle(2048);
    XThrowIfNULL(block);
    try {
        itsOutput = CHandleStream::OpenOutputStream(block, 2048);
    } catch (...) {
        XDisposeHandle(block);
        throw;
    }
    itsOutput->SetBlockSize(4096);
    itsLineMode = kLineModeLine;
    itsChunkSize = 0;
    itsConnectTimeout = kDefaultConnectTimeout;
    itsConnectedTick = 0;
    itsIdleTicks = 0;
    itsLastChange = XTickCount();
    itsIdleCount = 0;
}

CLineStream* CStreamConnection::NewLineStream(CNetStream* stream) {
    XAssertText(stream, "stream");
    CLineStream* lineStream = new (std::nothrow) CLineStream;
    if (lineStream == nullptr) {
        stream->Dispose();
        XThrow(kErrMemFull);
    }
    try {
        lineStream->Init(stream);
    } catch (...) {
        lineStream->Dispose();
        throw;
    }
    if (lineStream->Result() != 0) {
        SInt16 error = lineStream->Result();
        lineStream->Dispose();
        XThrow(error);
    }
    return lineStream;
}

void CStreamConnection::SetSecureConnectionDesired(Boolean secure) {
    if (!secure) XImpossible();
    XAssert(itsState == kStreamDisconnected);
    CLineStream* lineStream = NewLineStream(CNetSocketFactory::CreateSecureStream());
    if (itsStream != nullptr) itsStream->Dispose();
    itsStream = lineStream;
}

void CStreamConnection::SetAcceptSelfSigned(Boolean accept) {
    XAssert(itsStream);
    CStreamSSL* tls = dynamic_cast<CStreamSSL*>(itsStream->GetNetStream());
    if (tls != nullptr) tls->GetSocket()->SetAcceptSelfSigned(accept);
}

void CStreamConnection::Dispose() {
    if (itsStream != nullptr) {
        itsStream->Dispose();
        itsStream = nullptr;
    }
    if (itsOutput != nullptr) {
        Handle block = itsOutput->GetBufferHandle();
        CObject::ForgetCObject(&itsOutput);
        itsServer->KeepSpareOutput(block);
    }
    delete[] itsInputLine;
    itsInputLine = nullptr;
    CCollaborator::Dispose();
}

void CStreamConnection::BroadcastChange(SInt32 reason, void* info) {
    if (itsServer != nullptr) itsServer->ProviderChanged(this, reason, info);
    CCollaborator::BroadcastChange(reason, info);
}

// ---------------------------------------------------------------------------
// Opening and closing

void CStreamConnection::ConnectTo(const unsigned char* host, UInt16 port) {
    XAssert(itsState == kStreamDisconnected);
    XAssert(itsStream != NULL);
    char name[256];
    UString::CopyPStringToC(host, name);
    SInt16 error = itsStream->Connect(name, port, TRUE, 4096);
    if (error != 0) {
        NotifyConnectFailure();
        return;
    }
    itsState = kStreamConnecting;
    UpdateLastChange();
}

SInt16 CStreamConnection::Listen(UInt16 port) {
    XAssert(itsStream != NULL);
    SInt16 error = itsStream->Connect("", port, FALSE, 4096);
    if (error == 0) itsState = kStreamListening;
    return error;
}

void CStreamConnection::OrderlyClose() {
    if (itsState != kStreamConnected) return;
    itsState = kStreamClosing;
    UpdateLastChange();
}

void CStreamConnection::Close() {
    if (itsState == kStreamDisconnected) return;
    itsStream->Release();
    itsState = kStreamDisconnected;
}

// ---------------------------------------------------------------------------
// The poll

namespace {

// A connected stream whose poll found nothing new is not read again in
// the same turn: every turn of a long reply would otherwise cost a read
// that finds nothing. A listening stream is: a client's first bytes may
// come just after its connection.
class HeldReads {
public:
    HeldReads(CLineStream* stream, StreamConnState state) : itsStream(stream) {
        Boolean connected = state == kStreamConnected || state == kStreamClosing;
        SInt32 before = stream->GetBufferedCount();
        SInt16 result = stream->Poll();
        stream->HoldReads(connected && result == 0 && stream->GetBufferedCount() == before);
    }
    ~HeldReads() { itsStream->HoldReads(FALSE); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

private:
    CLineStream* itsStream;
};

}  // namespace

void CStreamConnection::Poll() {
    XAssert(itsStream != NULL);
    HeldReads held(itsStream, itsState);
    switch (itsState) {
        case kStreamListening: {
            // A client may have sent its request and closed before this
            // poll: it is accepted all the same, and the next poll delivers
            // what it sent before reporting the disconnect.
            Boolean connected = itsStream->Connected();
            if (connected || (itsStream->Disconnected() && itsStream->OnceConnected())) {
                itsState = kStreamConnected;
                itsConnectedTick = XTickCount();
                itsAccepted = TRUE;
                UpdateLastChange();
                // Beyond the server's caps: already closed, and no one to tell.
                if (!itsServer->TakeClient(this)) break;
                NotifyAccepted();
                // A client's first bytes usually come with its connection:
                // they are read in this turn, not the next. The stream was
                // just found connected; asking again would cost a look at
                // the socket per client, and a client that has closed since
                // is seen on the next poll.
                if (itsState == kStreamConnected) {
                    PollConnectedStream(connected);
                    FinishClosing();
                }
            } else if (itsStream->Disconnected()) {
                itsState = kStreamDisconnected;
                NotifyAccepted();
                NotifyDisconnected();
            }
            break;
        }
        case kStreamConnecting: {
            Boolean connected = itsStream->Connected();
            Boolean disconnected = !connected && itsStream->Disconnected();
            if (connected || (disconnected && itsStream->OnceConnected())) {
                itsState = kStreamConnected;
                itsConnectedTick = XTickCount();
                UpdateLastChange();
                NotifyConnected();
            } else if (disconnected) {
                itsState = kStreamDisconnected;
                NotifyConnectFailure();
            } else if (itsConnectTimeout != 0) {
                CheckConnectTimeout();
            }
            break;
        }
        case kStreamConnected:
            PollConnectedStream();
            // A reply that went out whole ends the connection in this turn.
            FinishClosing();
            break;
        case kStreamDisconnected:
            // Once more, so the server counts and removes it in this poll.
            NotifyMiscFailure();
            break;
        case kStreamClosing:
            PollConnectedStream();
            FinishClosing();
            break;
        case kStreamDisconnecting:
            CheckIdle();
            if (itsStream->Disconnected()) {
                itsState = kStreamDisconnected;
                NotifyDisconnected();
            } else {
                // Whatever still arrives is discarded.
                itsStream->Getline(itsInputLine);
            }
            break;
    }
}

void CStreamConnection::AddWaits(XWaitSet& wait) {
    XAssert(itsStream != NULL);
    switch (itsState) {
        case kStreamDisconnected:
            wait.WakeNow();
            return;
        case kStreamListening:
            break;
        case kStreamConnecting:
            if (itsConnectTimeout != 0) wait.WakePast(itsLastChange + itsConnectTimeout);
            break;
        case kStreamConnected:
            if (UInt32 ready = InputWaitsUntil()) {
                // The stream's descriptor would wake the loop at every byte
                // the peer sends meanwhile: output still owed is looked at
                // soon instead.
                wait.WakeAt(ready);
                if (AmountOfPendingData() > 0 || itsStream->IsWriting()) wait.WakeSoon();
                if (itsIdleTicks != 0) wait.WakePast(itsLastChange + itsIdleTicks);
                if (itsHasDeadline) wait.WakePast(itsDeadline);
                return;
            }
            if (itsMoreInput || (AmountOfPendingData() > 0 && !itsStream->IsWriting())) wait.WakeNow();
            if (itsHasDeadline) wait.WakePast(itsDeadline);
            break;
        case kStreamClosing:
            // Either the rest of the output goes or the stream is closed.
            if (itsMoreInput || !itsStream->IsWriting()) wait.WakeNow();
            break;
        case kStreamDisconnecting:
            break;
    }
    if (itsIdleTicks != 0 && itsState != kStreamListening && itsState != kStreamConnecting)
        wait.WakePast(itsLastChange + itsIdleTicks);
    itsStream->GetNetStream()->AddWaits(wait, itsState == kStreamListening || itsState == kStreamConnecting);
}

void CStreamConnection::PollConnectedStream(Boolean knownConnected) {
    if (itsInputEnded || InputWaitsUntil() != 0) {
        // Nothing more to read, or not yet: the output goes on.
    } else if (knownConnected || itsStream->Connected()) {
        itsAnswerEarly = TRUE;
        ReadInput(10);
    } else {
        // Deliver what arrived before the end; an incomplete unit is lost.
        itsAnswerEarly = FALSE;
        ReadInput(65535);
        // A hook closed it: the next poll reports that.
        if (itsState == kStreamDisconnected) return;
        // The peer may only have ended its sending side and still read: a
        // reply under way goes out, then the connection closes (a peer
        // that is gone altogether makes the writes fail, which ends it as
        // well). With nothing to send, the end is the disconnect.
        if (itsState != kStreamClosing && AmountOfPendingData() == 0 && !itsStream->IsWriting()) {
            itsState = kStreamDisconnected;
            NotifyDisconnected();
            return;
        }
        itsInputEnded = TRUE;
        OrderlyClose();
    }
    CheckDeadline();
    if (itsState == kStreamDisconnected) return;
    CheckIdle();
    if (!itsStream->IsWriting()) WriteOutput();
}

void CStreamConnection::FinishClosing() {
    if (itsState != kStreamClosing || itsStream->IsWriting() || AmountOfPendingData() > 0) return;
    itsStream->Disconnect();
    itsState = kStreamDisconnecting;
    // A plain stream is closed at once: reported now, not at the next turn.
    if (itsStream->Disconnected()) {
        itsState = kStreamDisconnected;
        NotifyDisconnected();
    }
}

void CStreamConnection::CheckIdle() {
    // Closing counts: a peer that stops reading a long reply would
    // otherwise hold the connection for ever.
    if (itsIdleTicks == 0 ||
        (itsState != kStreamConnected && itsState != kStreamClosing && itsState != kStreamDisconnecting))
        return;
    if (!RTickCount::IsPast(itsLastChange + itsIdleTicks)) return;
    NotifyIdle(itsIdleCount);
    itsIdleCount++;
    itsLastChange = XTickCount();
}

void CStreamConnection::SetDeadline(UInt32 ticks) {
    itsDeadline = XTickCount() + ticks;
    // 0 reads as "never set", which is always past.
    if (itsDeadline == 0) itsDeadline = 1;
    itsHasDeadline = TRUE;
}

void CStreamConnection::CheckDeadline() {
    if (!itsHasDeadline || itsState != kStreamConnected || !RTickCount::IsPast(itsDeadline)) return;
    itsHasDeadline = FALSE;
    NotifyDeadline();
}

UInt32 CStreamConnection::InputWaitsUntil() {
    UInt32 ready = GetInputReadyTick();
    if (ready == 0 || static_cast<SInt32>(XTickCount() - ready) >= 0) return 0;
    return ready;
}

void CStreamConnection::CheckConnectTimeout() {
    XAssert(itsConnectTimeout);
    if (itsState != kStreamConnecting) return;
    if (!RTickCount::IsPast(itsLastChange + itsConnectTimeout)) return;
    Close();
    itsState = kStreamDisconnected;
    NotifyConnectFailure();
}

void CStreamConnection::UpdateLastChange() {
    itsLastChange = XTickCount();
    itsIdleCount = 0;
}

void CStreamConnection::CheckConnectRetry() {
    itsState = kStreamDisconnected;
    NotifyConnectFailure();
}

Boolean CStreamConnection::SentNothingYet() const { return !itsStream->HasReceived(); }

void CStreamConnection::LookForInput() {
    if (itsState != kStreamConnected) return;
    const Boolean received = itsStream->HasReceived();
    const UInt32 last = itsStream->GetLastReceived();
    const SInt32 buffered = itsStream->GetBufferedCount();
    itsStream->Poll();
    if (itsStream->HasReceived() != received || itsStream->GetLastReceived() != last ||
        itsStream->GetBufferedCount() > buffered)
        itsMoreInput = TRUE;
}

UInt32 CStreamConnection::GetQuietTicks() const {
    if (itsConnectedTick == 0) return 0;
    return XTickCount() - (itsStream->HasReceived() ? itsStream->GetLastReceived() : itsConnectedTick);
}

UInt32 CStreamConnection::GetTicksConnected() const {
    return itsConnectedTick == 0 ? 0 : XTickCount() - itsConnectedTick;
}

// ---------------------------------------------------------------------------
// Input

void CStreamConnection::ReadInput(SInt32 count) {
    itsMoreInput = FALSE;
    Boolean answered = FALSE;
    Boolean wasClosing = itsState == kStreamClosing;
    for (SInt32 i = 0; i < count; i++) {
        // The unit before may have made the peer wait.
        if (i > 0 && InputWaitsUntil() != 0) return;
        // The answer to the unit before goes out before the stream is read
        // again: a peer waiting for it (a mail server, a client) starts on
        // it without waiting for this poll to end. Once per poll, so the
        // write budget of a poll at most doubles; never once the stream
        // has ended.
        if (itsAnswerEarly && i > 0 && !answered && AmountOfPendingData() > 0) {
            answered = TRUE;
            FlushOutput();
        }
        Boolean delivered;
        if (itsChunkSize > 0) {
            delivered = ReadInputChunk();
        } else {
            switch (itsLineMode) {
                case kLineModeRaw:
                    delivered = ReadInputData();
                    break;
                case kLineModeLine:
                    delivered = ReadInputLine();
                    break;
                case kLineModeBER:
                    delivered = ReadInputBER();
                    break;
                case kLineModeHTML:
                    delivered = ReadInputHTML();
                    break;
                default:
                    delivered = FALSE;
                    break;
            }
        }
        // A hook may have closed the connection or handed it back. One
        // that began closing wants no more input: asking the stream again
        // would only cost a read that finds nothing.
        if (!delivered || itsState == kStreamDisconnected || (itsState == kStreamClosing && !wasClosing)) return;
    }
    // Every unit asked for came: more may be buffered, which no descriptor
    // shows.
    itsMoreInput = TRUE;
}

namespace {

// No unit yet: silently false. An error: logged, false.
Boolean Delivered(SInt16 result, const char* what) {
    if (result == 0) return TRUE;
    if (result != CLineStream::kNoUnitYet) gDebug->Printf(what, SInt32(result));
    return FALSE;
}

}  // namespace

Boolean CStreamConnection::ReadInputLine() {
    if (!Delivered(itsStream->Getline(itsInputLine), "CLineStream::Getline() returned err = %d\r")) return FALSE;
    UpdateLastChange();
    NotifyReceivedLine(itsInputLine);
    return TRUE;
}

Boolean CStreamConnection::ReadInputData() {
    SInt32 count = itsInputLineSize;
    if (!Delivered(itsStream->Read(itsInputLine, &count), "CLineStream::Read() returned err = %d\r")) return FALSE;
    if (count <= 0) return FALSE;
    UpdateLastChange();
    NotifyReceivedData(itsInputLine, SInt16(std::min<SInt32>(count, 32767)));
    return TRUE;
}

Boolean CStreamConnection::ReadInputChunk() {
    SInt16 size = itsChunkSize;
    if (!Delivered(itsStream->Getchunk(itsInputLine, size), "CLineStream::Getchunk() returned err = %d\r"))
        return FALSE;
    itsChunkSize = 0;
    UpdateLastChange();
    NotifyReceivedData(itsInputLine, size);
    return TRUE;
}

Boolean CStreamConnection::ReadInputBER() {
    SInt32 count = itsInputLineSize;
    if (!Delivered(itsStream->GetchunkBER(itsInputLine, &count), "CLineStream::GetchunkBER() returned err = %d\r"))
        return FALSE;
    UpdateLastChange();
    NotifyReceivedData(itsInputLine, SInt16(std::min<SInt32>(count, 32767)));
    return TRUE;
}

Boolean CStreamConnection::ReadInputHTML() {
    if (!Delivered(itsStream->GetlineHTML(itsInputLine), "CLineStream::GetlineHTML() returned err = %d\r"))
        return FALSE;
    UpdateLastChange();
    NotifyReceivedLine(itsInputLine);
    return TRUE;
}

void CStreamConnection::GrowInputLine(SInt32 size) {
    if (itsInputLineSize >= size) return;
    char* bigger = new (std::nothrow) char[size_t(size)];
    XThrowIfNULL(bigger);
    delete[] itsInputLine;
    itsInputLine = bigger;
    itsInputLineSize = size;
}

void CStreamConnection::RequestChunk(SInt32 count) {
    // The count usually comes from the peer (a content length).
    if (count < 1 || count > kStreamConnMaxLineSize) XThrow(kErrParam);
    if (itsInputLineSize < count) {
        GrowInputLine(count + 1);
        itsStream->ResizeLineBuffer(count + 2);
    }
    // The chunk can only be read once the buffer holds it.
    if (itsStream->GetLineBufferLen() < count) XThrow(kErrMemFull);
    itsChunkSize = SInt16(count);
}

void CStreamConnection::SetMaxLineLength(SInt32 length) {
    itsStream->SetMaxLineLength(length);
    // Room for the longest form line with its end and the NUL.
    GrowInputLine(itsStream->GetMaxLineLength() + 4);
}

// ---------------------------------------------------------------------------
// Output

void CStreamConnection::WriteStr(const unsigned char* data) {
    XAssert(data != NULL);
    WriteBytes(data + 1, data[0]);
}

void CStreamConnection::WriteBytes(const void* data, SInt32 len) {
    if (len > 0) itsOutput->Put(data, len);
    UpdateLastChange();
}

SInt32 CStreamConnection::AmountOfPendingData() { return itsOutput->Size() - std::min(itsDrained, itsOutput->Size()); }

void CStreamConnection::FlushOutput() {
    if ((itsState == kStreamConnected || itsState == kStreamClosing) && !itsStream->IsWriting()) WriteOutput();
}

void CStreamConnection::WriteOutput() {
    SInt32 size = itsOutput->Size();
    // Whatever shortened the output under the drained bytes: they are gone.
    itsDrained = std::min(itsDrained, size);
    SInt32 n = size - itsDrained;
    if (n <= 0) {
        if (itsState != kStreamClosing) DropDrainedOutput();
        NotifyNeedMoreData();
        return;
    }
    // One poll writes at most this much, so one connection cannot hold
    // up the others.
    n = std::min(n, kMaxWritePerPoll);
    // The reply's last bytes, the connection closing behind them (this
    // poll closes it, FinishClosing): they may leave with its end.
    const Boolean last = itsState == kStreamClosing && AmountOfPendingData() == n;
    Handle h = itsOutput->GetBufferHandle();
    {
        SKHandleLock lock(h);
        itsStream->Write(*h + itsDrained, n, !last);
        NotifySentData(*h + itsDrained, n);
    }
    UpdateLastChange();
    itsDrained += n;
    // Moving the rest to the front after every piece would copy a large
    // reply over and over and shrink its block each time. The written
    // bytes are dropped once all is written, or once they are many and
    // outweigh what is left (output that keeps coming never drains). A
    // closing connection's reply that went out whole stays: its block
    // goes with the connection, and shrinking it first would only cost.
    if ((itsDrained == size && itsState != kStreamClosing) ||
        (itsDrained >= kMostDrainedOutput && itsDrained >= size - itsDrained))
        DropDrainedOutput();
}

void CStreamConnection::DropDrainedOutput() {
    if (itsDrained == 0) return;
    itsOutput->ThrowAway(itsDrained);
    itsDrained = 0;
}

// ---------------------------------------------------------------------------
// Notifications

void CStreamConnection::NotifyAccepted() { BroadcastChange(streamConnectionAccepted, nullptr); }
void CStreamConnection::NotifyConnected() { BroadcastChange(streamConnectionConnected, nullptr); }
void CStreamConnection::NotifyConnectFailure() { BroadcastChange(streamConnectionFailure, nullptr); }
void CStreamConnection::NotifyReceivedLine(char* line) { BroadcastChange(streamConnectionReceivedLine, line); }

void CStreamConnection::NotifyReceivedData(void* data, SInt16 length) {
    ReceivedDataInfo info{data, length};
    BroadcastChange(streamConnectionReceivedData, &info);
}

void CStreamConnection::NotifyDisconnected() { BroadcastChange(streamConnectionDisconnected, nullptr); }
void CStreamConnection::NotifyMiscFailure() { BroadcastChange(streamConnectionDisconnected, nullptr); }
void CStreamConnection::NotifyIdle(UInt16) { BroadcastChange(streamConnectionIdle, nullptr); }

void CStreamConnection::NotifyDeadline() {
    Close();
    NotifyDisconnected();
}

// ---------------------------------------------------------------------------
// Forwarded

void CStreamConnection::SetRejectTelnetOptions(Boolean reject) {
    XAssert(itsStream);
    itsStream->SetRejectTelnetOptions(reject);
}

void CStreamConnection::SetAcceptCRDelimiter(Boolean accept) {
    XAssert(itsStream);
    itsStream->SetAcceptCRDelimiter(accept);
}

Boolean CStreamConnection::IsSecureConnection() { return CNetSocketFactory::IsSecureStream(itsStream->GetNetStream()); }

SInt16 CStreamConnection::GetStreamError() { return itsStream->Result(); }

SInt32 CStreamConnection::GetAcceptError() {
    return itsState == kStreamListening ? itsStream->GetNetStream()->GetAcceptError() : 0;
}

UInt32 CStreamConnection::GetRemoteAddress() {
    XAssert(itsStream);
    return itsStream->RemoteAddr();
}

UInt16 CStreamConnection::GetRemotePort() {
    XAssert(itsStream);
    return itsStream->RemotePort();
}

UInt32 CStreamConnection::GetLocalAddress() { return itsStream->LocalAddr(); }
UInt16 CStreamConnection::GetLocalPort() { return itsStream->LocalPort(); }

void CStreamConnection::GetTCPState(unsigned char* text) {
    CNetStream* stream = itsStream->GetNetStream();
    XAssert(stream);
    stream->GetTCPState(text);
}

UInt32 CStreamConnection::GetTCPConnectMilliseconds() {
    CNetStream* stream = itsStream->GetNetStream();
    XAssert(stream);
    return stream->GetConnectMilliseconds();
}

UInt32 CStreamConnection::GetTCPActiveMilliseconds() {
    CNetStream* stream = itsStream->GetNetStream();
    XAssert(stream);
    return stream->GetActiveMilliseconds();
}

// ---------------------------------------------------------------------------
// Listings

Boolean CStreamConnection::GetListenerPrintableName(unsigned char* name, unsigned char* address) {
    if (itsState != kStreamListening) return FALSE;
    UString::Print(name, "<listener>");
    UInt16 port = GetLocalPort();
    if (port == 0)
        UString::Print(address, "<n/a>");
    else
        UString::Printf(address, "<server-port %lu>", UInt32(port));
    return TRUE;
}

void CStreamConnection::GetPrintableAddress(unsigned char* address) {
    Str255 ip;
    CNodeAddr::IP2String(GetRemoteAddress(), ip);
    UString::Printf(address, "%#s:%lu", ip, UInt32(GetRemotePort()));
    if (itsState == kStreamClosing || itsState == kStreamDisconnecting || itsState == kStreamDisconnected)
        UString::Concatf(address, "(d)");
}
