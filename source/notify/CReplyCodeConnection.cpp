/*
 * Runs the client side of a numbered-reply dialogue: each received line is read as part of a reply
 * and passed to the subclass, which answers through WriteCommand and gets its work from
 * TakeNextMessage. The message in progress is held apart from the queue, and itsHasMessage tells
 * whether itsMessage counts. Unreadable replies and refused commands both end in EndDialogue.
 * IStreamConnection must run before a message can be taken, since it makes the queue.
 */
#include "CReplyCodeConnection.h"

#include <algorithm>

#include "CLineStream.h"
#include "UString.h"
#include "XApplicationFlags.h"

// ---------------------------------------------------------------------------
// The queue

Boolean CMailQueue::NextMessage(Message* message) {
    if (itsMessages.empty()) return FALSE;
    *message = std::move(itsMessages.front());
    itsMessages.pop_front();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Life

void CReplyCodeConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    itsQueue = New<CMailQueue>(&CMailQueue::IMailQueue);
    // Lines up to the bound arrive whole; a longer one is noticed by the
    // cut count and makes its reply unreadable.
    SetMaxLineLength(kMaxReplyLine);
    SetIdleTicks(kIdleTicks);
    itsReader.Reset();
    // The current count is the baseline, so only cuts made from here on mark a line as cut.
    itsCutCount = GetLineStream() != nullptr ? GetLineStream()->GetCutCount() : 0;
    itsHasMessage = FALSE;
    itsMessage = {};
}

void CReplyCodeConnection::Dispose() {
    // ReportUnsent belongs to the subclass, so whatever it uses must still be valid when a
    // subclass's Dispose calls this one.
    if (itsQueue != nullptr) {
        // A message whose dialogue was cut off did not go out either.
        if (itsHasMessage) ReportUnsent(itsMessage);
        DropMessage();
        CMailQueue::Message message;
        while (itsQueue->NextMessage(&message)) ReportUnsent(message);
        CObject::ForgetCObject(&itsQueue);
    }
    CStreamConnection::Dispose();
}

void CReplyCodeConnection::SetProtocol(const char* name, size_t maxCommandLine) {
    itsProtocol = name;
    itsMaxCommandLine = maxCommandLine;
}

Boolean CReplyCodeConnection::Tracing() { return (gDebugFlags & kDebugTrace) != 0; }

// ---------------------------------------------------------------------------
// Replies

void CReplyCodeConnection::NotifyReceivedLine(char* line) {
    CStreamConnection::NotifyReceivedLine(line);
    if (GetStreamState() == kStreamDisconnected) return;
    if (Tracing()) gDebug->Printf("Recv'd:  %s\r", line);
    UInt32 cuts = GetLineStream() != nullptr ? GetLineStream()->GetCutCount() : itsCutCount;
    // A count that moved since the last line, say from 2 to 3, marks this line as cut; storing it
    // at once keeps the next line from being marked too.
    Boolean cut = cuts != itsCutCount;
    itsCutCount = cuts;
    RReplyCodeReader::Line reply = itsReader.Take(line, cut);
    switch (reply.kind) {
        case RReplyCodeReader::kUnreadable:
            EndDialogue(reply.code);
            break;
        case RReplyCodeReader::kContinued:
            HandleContinuation(reply.code, line);
            break;
        case RReplyCodeReader::kFinal:
            if (reply.code != 421) HandleReply(reply.code, line);
            break;
    }
}

void CReplyCodeConnection::EndDialogue(SInt32 code) {
    // The report comes before SetQuitting, which would silence it; a second call then closes
    // without another failure line.
    if (!IsQuitting()) ReportFailure(StepName(), code);
    SetQuitting();
    Close();
}

// ---------------------------------------------------------------------------
// Commands

Boolean CReplyCodeConnection::WriteCommand(const std::string& command, const char* traceAs, Boolean cut) {
    if (command.find_first_of("\r\n") != std::string::npos) {
        gDebug->Printf("%s: a command line holding CR or LF was refused.\r", itsProtocol);
        EndDialogue(0);
        return FALSE;
    }
    std::string line = command;
    // The bound leaves out the CR LF added below: with a bound of 10, a 12-byte command is cut to
    // 10 and 12 bytes are written.
    if (cut && itsMaxCommandLine > 0 && line.size() > itsMaxCommandLine) {
        gDebug->Printf("%s: command line too long; cut.\r", itsProtocol);
        line.resize(itsMaxCommandLine);
    }
    if (Tracing()) {
        const std::string shown = traceAs != nullptr ? std::string(traceAs) : line;
        Str255 p;
        // The Pascal string holds at most 255 bytes, so a longer command is shortened in the trace
        // but not in what is sent.
        UString::CopyFromVoidPtr(shown.data(), SInt32(std::min<size_t>(shown.size(), 255)), p);
        gDebug->Printf("Sent: %#s\r", p);
    }
    line += "\r\n";
    WriteBytes(line.data(), SInt32(line.size()));
    return TRUE;
}

// ---------------------------------------------------------------------------
// The message in progress

Boolean CReplyCodeConnection::TakeNextMessage() {
    // A message still in progress is discarded here without a report, even when the queue turns
    // out to be empty.
    DropMessage();
    if (itsQueue == nullptr || !itsQueue->NextMessage(&itsMessage)) return FALSE;
    itsHasMessage = TRUE;
    return TRUE;
}

void CReplyCodeConnection::DropMessage() {
    itsHasMessage = FALSE;
    itsMessage = {};
}
