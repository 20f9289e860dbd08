// One outgoing SMTP connection of the mail service (CMailServer) to its
// primary (server 1) or backup (server 2) server, with the queue of
// messages for that server. The stream base connects, reads reply lines
// and writes; this class runs the dialogue: greeting, EHLO (AUTH CRAM-MD5
// when offered, else AUTH PLAIN, when the server text has credentials) or
// HELO after a refused EHLO, then MAIL, RCPT for each recipient, DATA and
// the message for each queued message, QUIT when the queue is empty.
//
// Failures go to the service's failure reports (one event line each): a
// refused greeting, EHLO, HELO, MAIL FROM or authentication ends the
// dialogue with QUIT; a refused recipient loses only that recipient; a
// refused DATA or a message no recipient was accepted for is dropped with
// RSET. 421 is never acted on: the server closes. Every message still
// queued, and one whose dialogue was cut off, is reported as not sent when
// the connection is disposed.
//
// Replies are bounded: a line longer than the 4096-byte input line, or
// more than 100 continuation lines in one reply, end the connection with
// the step's failure line. No reply for 4 minutes: the service's idle
// line.
//
// Credentials never appear in a trace or log line: the 0x40 trace shows
// "AUTH PLAIN ****" and the CRAM-MD5 response as "****". The CRAM-MD5
// digest is sent in lower-case hexadecimal (RFC 2195). Credentials whose
// Base64 form is longer than 255 bytes are refused with one event line.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "CStreamConnection.h"
#include "UMailText.h"

class CMailServer;

// The messages waiting for one connection, first in, first out.
class CMailQueue : public CObject {
public:
    struct Message {
        std::vector<std::string> recipients;  // bracketed addresses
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

class CMailConnection : public CStreamConnection {
public:
    enum SendingState : SInt32 {
        kWaitForGreeting = 1,
        kWaitForEHLOReply = 2,
        kWaitForHELOReply = 3,
        kWaitForMAILReply = 4,
        kWaitForRCPTReply = 5,
        kWaitForDATAReply = 6,
        kWaitForMesgReply = 7,
        kWaitForQUITReply = 8,
        kWaitForRSETReply = 9,
        kWaitForRSETHELOReply = 10,
        kWaitForAUTH_PLAINReply = 11,
        kWaitForAUTH_CRAM_MD5Challenge = 12,
        kWaitForAUTH_CRAM_MD5Reply = 13
    };
    enum : UInt32 { kAuthPLAIN = 1, kAuthLOGIN = 2, kAuthCRAM_MD5 = 4 };
    static constexpr UInt32 kIdleTicks = 14400;
    static constexpr SInt32 kMaxReplyLine = 4096;
    static constexpr SInt32 kMaxContinuationLines = 100;
    static constexpr size_t kMaxCommandLine = 253;
    static constexpr UInt32 kDebugTraceSMTP = 0x40;

    void IStreamConnection(CStreamServer* server) override;
    // Reports every message not sent, then closes.
    void Dispose() override;
    void NotifyReceivedLine(char* line) override;
    void NotifyConnected() override;

    // 0 queued (also when no usable address remains: nothing is queued);
    // the stream's error when the connection already failed; 1 when the
    // destinations or the subject exceed 240 characters; -108 out of memory.
    SInt16 EnqueueMessage(const unsigned char* destinations, const unsigned char* subject, const void* body,
                          SInt32 bodyLength);
    // Takes over other's queue when this connection is sound and its own
    // queue is empty; else the stream's error, or -1 (own messages).
    SInt16 EnqueueMessages(CMailConnection* other);

    CMailServer* GetMailServer() const;
    SInt32 GetServerID() const { return itsServerID; }
    void SetServerID(SInt32 id) { itsServerID = id; }
    SendingState GetSendingState() const { return itsState; }
    UInt32 GetOfferedAuth() const { return itsOfferedAuth; }
    SInt32 GetQueuedCount() const { return itsQueue->GetCount(); }

    // "CODE" of a reply line and its continuation mark; 0 (final) for a
    // line that has no code.
    static SInt32 GetServerCode(const char* line, Boolean* continued);
    // The CRAM-MD5 response to a Base64 challenge: Base64 of
    // "user <32 lower-case hex digits>".
    static std::string CramMD5Response(const std::string& user, const std::string& password,
                                       const std::string& challengeBase64);

    // The name this machine gives in EHLO and HELO: the connection's own
    // address as an address literal ("[127.0.0.1]"), found without waiting
    // on a name service.
    void GetMyDomainName(std::string* name);

protected:
    ~CMailConnection() override = default;

private:
    void HandleFinalReply(SInt32 code, const char* line);
    void NoteAuthLine(const char* line);
    void CheckAuthentication();
    void CheckMailQueue();
    void NextRecipient();
    void UnexpectedReply(const char* step, SInt32 code);
    // Ends the dialogue after a reply that cannot be read.
    void BadReply(SInt32 code);
    const char* StepName() const;

    void WriteSMTPCommand(const std::string& command, const std::string& argument, const char* traceAs = nullptr);
    void WriteSMTPLine(const std::string& line);
    void Trace(const std::string& text);
    void SendEHLO();
    void SendHELO();
    void SendAUTH_PLAIN();
    void SendAUTH_CRAM_MD5();
    void SendCRAMResponse(const char* line);
    void SendMAIL();
    void SendRCPT();
    void SendDATA();
    void SendMesg();
    void SendRSET();
    void SendRSETHELO();
    void SendQUIT();
    void ReportUnsent(const CMailQueue::Message& message);

    SInt32 itsServerID = 0;
    SendingState itsState = kWaitForGreeting;
    CMailQueue* itsQueue = nullptr;
    std::vector<std::string> itsRecipients;
    size_t itsNextRecipient = 0;
    SInt32 itsAcceptedRecipients = 0;
    std::string itsCurrentRecipient;
    Boolean itsHasMessage = FALSE;
    CMailQueue::Message itsMessage;
    UInt32 itsOfferedAuth = 0;
    SInt32 itsContinuations = 0;
    UInt32 itsCutCount = 0;
    std::string itsDomainName;
};
