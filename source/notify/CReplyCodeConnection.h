// The client side of a line-based dialogue with numbered replies, shared
// by the SMTP (CMailConnection) and SNPP (CSNPPPageConnection)
// connections: the reply reader with its bounds, the command writer with
// its redacting trace, and the queue of messages whose loss is reported.
// The subclass owns the states and decides what each reply means.
//
// Replies (RReplyCodeReader): continuation lines go to HandleContinuation,
// the final line of each reply to HandleReply; a final 421 goes nowhere
// (the server closes). A reply that cannot be read (a line over the bound,
// which the line stream is set to notice, or too many continuation lines)
// ends the dialogue: one failure line for the step (unless QUIT was
// already sent), then the connection closes at once.
//
// Commands (WriteCommand): one line and CR LF. A line holding CR or LF is
// never written: it would be two commands to the server. The writer
// refuses it with a debug line and ends the dialogue as above. A line
// longer than the subclass's bound is cut to it. With debug switch 0x40
// each command is traced as "Sent: ..." (or as the caller's redacted form)
// and each line received as "Recv'd:  ...".
//
// The queue: messages wait first in, first out; the one in progress is
// kept apart. When the connection is disposed, the one in progress (unless
// the subclass dropped it after reporting it) and every one still queued
// are each reported through ReportUnsent: nothing is lost silently.
// Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "CStreamConnection.h"
#include "RReplyCodeReader.h"

// The messages waiting for one connection, first in, first out.
class CMailQueue : public CObject {
public:
    struct Message {
        std::vector<std::string> recipients;  // bracketed addresses, or the pager id
        std::string data;                     // the whole text after DATA
    };
    void IMailQueue() {}
    void AddMessage(Message message) { itsMessages.push_back(std::move(message)); }
    // False when empty.
    Boolean NextMessage(Message* message);
    SInt32 GetCount() const { return SInt32(itsMessages.size()); }
    void Swap(CMailQueue* other) { itsMessages.swap(other->itsMessages); }

protected:
    ~CMailQueue() override = default;

private:
    std::deque<Message> itsMessages;
};

class CReplyCodeConnection : public CStreamConnection {
public:
    static constexpr UInt32 kIdleTicks = 14400;
    static constexpr SInt32 kMaxReplyLine = RReplyCodeReader::kMaxReplyLine;
    static constexpr SInt32 kMaxContinuationLines = RReplyCodeReader::kMaxContinuationLines;
    static constexpr UInt32 kDebugTrace = 0x40;

    void IStreamConnection(CStreamServer* server) override;
    // Reports the message in progress and every queued one, then closes.
    void Dispose() override;
    void NotifyReceivedLine(char* line) override;

    SInt32 GetQueuedCount() const { return itsQueue != nullptr ? itsQueue->GetCount() : 0; }

protected:
    ~CReplyCodeConnection() override = default;

    // What the protocol supplies.
    virtual void HandleReply(SInt32 code, const char* line) = 0;
    virtual void HandleContinuation(SInt32, const char*) {}
    // The step whose reply is awaited, as failure lines name it.
    virtual const char* StepName() const = 0;
    // One failure line for the step and its reply code.
    virtual void ReportFailure(const char* step, SInt32 code) = 0;
    // One line for a message that was not sent.
    virtual void ReportUnsent(const CMailQueue::Message& message) = 0;
    // QUIT was sent: failures are no longer reported.
    virtual Boolean IsQuitting() const = 0;
    virtual void SetQuitting() = 0;

    // "SMTP", "SNPP": the debug lines' prefix. maxCommandLine: the longest
    // command line without its CR LF (0: no bound).
    void SetProtocol(const char* name, size_t maxCommandLine);
    // True when written. traceAs: the trace shows this in place of the
    // line (secrets). cut: false for a line that must go whole or not at
    // all (the caller bounds it).
    Boolean WriteCommand(const std::string& line, const char* traceAs = nullptr, Boolean cut = TRUE);
    // One failure line for the current step (none once quitting), then the
    // connection closes.
    void EndDialogue(SInt32 code);
    static Boolean Tracing();

    // The next queued message becomes the one in progress; false when the
    // queue is empty (nothing is then in progress).
    Boolean TakeNextMessage();
    // The message in progress is done with (sent, or reported already).
    void DropMessage();

    CMailQueue* itsQueue = nullptr;
    Boolean itsHasMessage = FALSE;
    CMailQueue::Message itsMessage;

private:
    RReplyCodeReader itsReader;
    UInt32 itsCutCount = 0;
    const char* itsProtocol = "";
    size_t itsMaxCommandLine = 0;
};
