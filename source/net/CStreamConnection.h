// One TCP connection of a stream server: incoming (a listening connection
// that a client was handed to) or outgoing (AddConnection). Owned by its
// CStreamServer, which disposes it on the server poll after it reported
// itself disconnected; subclasses must not keep pointers to it past
// ConnectionDisconnected.
//
// It owns a CLineStream over a CNetStream from the socket factory, an input
// line that receives each unit (cut by the line mode, or a requested chunk
// first) and an output stream of queued bytes. Everything happens in Poll,
// on the main thread, without waiting.
//
// Broadcasts (to the owning server's ProviderChanged first, then to its own
// dependents): 1 accepted, 2 connected, 3 connect failure, 4 received line
// (info: the NUL-terminated line), 5 received data (info: a
// ReceivedDataInfo), 6 disconnected (also for other failures), 7 idle.
//
// When the peer ends its input, what arrived is delivered; a reply that is
// queued or closing then still goes out before the connection closes,
// else the end is reported as the disconnect.
//
// The main loop sleeps between its turns on what AddWaits names: the
// stream's descriptor (a reply wakes the loop at once, not at its next
// tick), work at once where the connection has it without the descriptor
// showing it, and the idle and connect time-outs as ticks.
//
// A subclass may make its peer wait (GetInputReadyTick: a client whose
// address waits after failed log-ins): until that tick nothing is read,
// what the peer sends stays in the stream and the socket, the output still
// goes and the idle time-out still runs; the main loop wakes at the tick,
// not at the peer's bytes. It is asked before every unit, so the unit that
// starts a wait stops the reading behind it.
//
// Times are in ticks. With an idle time set, NotifyIdle repeats every idle
// period without traffic, also while closing (output the peer does not
// take is no traffic); an outgoing connection that does not connect
// within the connect time-out (7200 ticks unless changed; 0 never) fails.
// A deadline (SetDeadline) is not moved by traffic: once it passes while
// the connection is connected, NotifyDeadline is called once (by default
// the connection ends at once, reported as a disconnect).
//
// An accepted client is offered to the server (CStreamServer::TakeClient)
// before anything is notified: one the server's caps refuse is closed
// without a word and no hook hears of it.
#pragma once

#include "CCollaborator.h"

class XWaitSet;
class CHandleStream;
class CLineStream;
class CNetStream;
class CStreamServer;

enum StreamConnState : SInt32 {
    kStreamListening = 0,
    kStreamConnecting = 1,
    kStreamConnected = 2,
    kStreamDisconnected = 3,
    kStreamClosing = 4,
    kStreamDisconnecting = 5
};

enum : SInt32 {
    streamConnectionAccepted = 1,
    streamConnectionConnected = 2,
    streamConnectionFailure = 3,
    streamConnectionReceivedLine = 4,
    streamConnectionReceivedData = 5,
    streamConnectionDisconnected = 6,
    streamConnectionIdle = 7
};

struct ReceivedDataInfo {
    void* data;
    SInt16 length;
};

class CStreamConnection : public CCollaborator {
public:
    enum LineMode : SInt32 { kLineModeRaw = 0, kLineModeLine = 1, kLineModeBER = 2, kLineModeHTML = 3 };
    static constexpr SInt32 kStreamConnMaxLineSize = 16384;
    static constexpr SInt32 kInputLineSize = 4096;
    static constexpr SInt32 kMaxWritePerPoll = 32767;
    static constexpr UInt32 kDefaultConnectTimeout = 7200;
    // Bytes already written stay at the front of the output until all of
    // it is written, or until there are this many and they outweigh the
    // rest.
    static constexpr SInt32 kMostDrainedOutput = 1 << 20;
    // The time a client of a server that asks for a log-in (remote access,
    // telnet) has to log in: the deadline of a client not logged in.
    static constexpr UInt32 kLogInTicks = 600;

    // The stream is plain, or TLS when the server is secure. Throws -108
    // when memory runs out and the new line stream's result when not 0.
    virtual void IStreamConnection(CStreamServer* server);
    void Dispose() override;
    // To the server's ProviderChanged, then to the dependents.
    void BroadcastChange(SInt32 reason, void* info) override;

    // Only from kStreamDisconnected; a failure to start is reported through
    // NotifyConnectFailure.
    virtual void ConnectTo(const unsigned char* host, UInt16 port);
    // 0, or the error of opening the port.
    virtual SInt16 Listen(UInt16 port);
    // Only when connected: queued output is written, then the stream is
    // disconnected.
    virtual void OrderlyClose();
    // At once, without a notification.
    virtual void Close();
    virtual void Poll();
    // Work at once: disconnected (the next poll reports it), more input
    // buffered than the last poll delivered, queued output the stream can
    // take, closing; else the stream's waits and the time-out ticks. A
    // subclass that writes only on NotifyNeedMoreData adds its own.
    virtual void AddWaits(XWaitSet& wait);
    virtual void WriteOutput();
    virtual void ReadInput(SInt32 count);
    virtual Boolean ReadInputLine();
    virtual Boolean ReadInputData();
    virtual Boolean ReadInputChunk();
    virtual Boolean ReadInputBER();
    virtual Boolean ReadInputHTML();
    virtual SInt32 AmountOfPendingData();
    virtual void NotifyAccepted();
    virtual void NotifyConnected();
    virtual void NotifyConnectFailure();
    virtual void NotifyReceivedLine(char* line);
    virtual void NotifyReceivedData(void* data, SInt16 length);
    virtual void NotifyDisconnected();
    virtual void NotifyMiscFailure();
    virtual void NotifyIdle(UInt16 count);
    // The deadline passed; see the class comment.
    virtual void NotifyDeadline();
    virtual void NotifySentData(void*, SInt32) {}
    virtual void NotifyNeedMoreData() {}
    // The tick from which the peer's input may be read; 0 when it may now.
    virtual UInt32 GetInputReadyTick() { return 0; }
    // A logged-in session of its server (remote access, telnet): it holds
    // a place among the sessions, no longer one among the clients that
    // have not logged in (see RStreamPlaces). Never in the base class.
    virtual Boolean IsSession() { return FALSE; }
    // The user a session logged in as; empty for a connection that is none.
    virtual void GetSessionUser(unsigned char* user) { user[0] = 0; }
    // A look at the stream for bytes that came since the last poll (any it
    // finds are delivered by the next poll, at once), so that what
    // SentNothingYet and GetQuietTicks tell is fresh.
    void LookForInput();
    // The peer has sent nothing since it connected, by the bytes its
    // stream received.
    Boolean SentNothingYet() const;
    // The ticks since the peer's last bytes came, or since it connected
    // when it sent none; 0 before it connected.
    UInt32 GetQuietTicks() const;

    // Queues the characters of a length-prefixed string.
    void WriteStr(const unsigned char* text);
    // Queues bytes.
    void WriteBytes(const void* data, SInt32 len);
    void FlushOutput();
    void SetLineMode(LineMode mode) { itsLineMode = mode; }
    LineMode GetLineMode() const { return itsLineMode; }
    // The next unit is exactly count bytes (1 to 16384); a larger or
    // smaller count comes from a peer's numbers and is refused with -50.
    void RequestChunk(SInt32 count);
    // Lines up to this many bytes arrive whole (see CLineStream).
    void SetMaxLineLength(SInt32 length);
    void SetRejectTelnetOptions(Boolean reject);
    void SetAcceptCRDelimiter(Boolean accept);
    // Before connecting out: the connection speaks TLS (its line stream is
    // replaced by one over a new TLS stream). False is not allowed.
    void SetSecureConnectionDesired(Boolean secure);
    // For a TLS connection out, before connecting: a self-signed server
    // certificate is taken (a device with a certificate of its own making).
    void SetAcceptSelfSigned(Boolean accept);
    Boolean IsSecureConnection();

    CStreamServer* GetStreamServer() const { return itsServer; }
    StreamConnState GetStreamState() const { return itsState; }
    SInt16 GetStreamError();
    UInt32 GetRemoteAddress();
    UInt16 GetRemotePort();
    UInt32 GetLocalAddress();
    UInt16 GetLocalPort();
    void GetTCPState(unsigned char* text);
    // For the servers' connection listings: a listening connection is
    // "<listener>" at "<server-port N>" ("<n/a>" without a port) and
    // answers true; any other answers false and sets nothing.
    Boolean GetListenerPrintableName(unsigned char* name, unsigned char* address);
    // "a.b.c.d:port", with "(d)" once the connection is closing or gone.
    void GetPrintableAddress(unsigned char* address);
    UInt32 GetTCPConnectMilliseconds();
    UInt32 GetTCPActiveMilliseconds();
    // 0 before the connection was established.
    UInt32 GetTicksConnected() const;
    void UpdateLastChange();
    void CheckConnectRetry();

    // The queued output. Its front may still hold bytes already written
    // (AmountOfPendingData counts only the rest); whoever appends to it
    // or cuts back what it appended keeps to positions past them.
    CHandleStream* GetOutputStream() const { return itsOutput; }
    char* GetInputLine() const { return itsInputLine; }
    UInt32 GetIdleTicks() const { return itsIdleTicks; }
    void SetIdleTicks(UInt32 ticks) { itsIdleTicks = ticks; }
    // NotifyDeadline once `ticks` from now have passed, whatever the
    // traffic; ClearDeadline takes it back.
    void SetDeadline(UInt32 ticks);
    void ClearDeadline() { itsHasDeadline = FALSE; }
    Boolean HasDeadline() const { return itsHasDeadline; }
    // Handed a client by its listener (not a connection out).
    Boolean WasAccepted() const { return itsAccepted; }
    // A listening connection whose stream stopped accepting for want of
    // descriptors or memory: the error number; else 0.
    SInt32 GetAcceptError();
    UInt32 GetConnectTicks() const { return itsConnectTimeout; }
    void SetConnectTicks(UInt32 ticks) { itsConnectTimeout = ticks; }
    CLineStream* GetLineStream() const { return itsStream; }

protected:
    ~CStreamConnection() override = default;

    // knownConnected: the stream was found connected in this poll already.
    void PollConnectedStream(Boolean knownConnected = FALSE);
    // Closing with nothing left to send: the stream is disconnected (and
    // reported so when it ends at once).
    void FinishClosing();
    void CheckIdle();
    void CheckDeadline();
    void CheckConnectTimeout();
    // The tick from which input may be read while it is not yet reached;
    // else 0.
    UInt32 InputWaitsUntil();
    // Removes the written bytes from the front of the output.
    void DropDrainedOutput();
    // A line stream over a new, uninitialised network stream; throws the
    // line stream's result when it is not 0 (the stream is then gone).
    static CLineStream* NewLineStream(CNetStream* stream);
    // The input line grows to at least size bytes (-108 when it cannot).
    void GrowInputLine(SInt32 size);

    StreamConnState itsState = kStreamDisconnected;
    CStreamServer* itsServer = nullptr;
    char* itsInputLine = nullptr;
    SInt32 itsInputLineSize = 0;
    CLineStream* itsStream = nullptr;
    CHandleStream* itsOutput = nullptr;
    // The first itsDrained bytes of itsOutput were written to the stream.
    SInt32 itsDrained = 0;
    LineMode itsLineMode = kLineModeLine;
    SInt16 itsChunkSize = 0;
    UInt32 itsConnectTimeout = kDefaultConnectTimeout;
    UInt32 itsConnectedTick = 0;
    UInt32 itsIdleTicks = 0;
    UInt32 itsLastChange = 0;
    UInt16 itsIdleCount = 0;
    UInt32 itsDeadline = 0;
    Boolean itsHasDeadline = FALSE;
    Boolean itsAccepted = FALSE;
    // The peer ended its input while a reply was under way.
    Boolean itsInputEnded = FALSE;
    // The last ReadInput stopped at its count, not for want of a unit.
    Boolean itsMoreInput = FALSE;
    // ReadInput may write the answer to a unit before reading the next.
    Boolean itsAnswerEarly = FALSE;
};
