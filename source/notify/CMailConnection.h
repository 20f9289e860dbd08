// One outgoing SMTP connection of the mail service (CMailServer) to its
// primary (server 1) or backup (server 2) server, with the queue of
// messages for that server. The stream base connects; the reply-code base
// reads the replies, writes the commands and keeps the queue (see
// CReplyCodeConnection for the bounds and what is never written); this
// class runs the dialogue: greeting, EHLO (AUTH CRAM-MD5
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
// A reply that cannot be read ends the connection with the step's failure
// line. No reply for 4 minutes: the service's idle line. Command lines are
// cut to 253 bytes.
//
// Credentials never appear in a trace or log line: the 0x40 trace shows
// "AUTH PLAIN ****" and the CRAM-MD5 response as "****". The CRAM-MD5
// digest is sent in lower-case hexadecimal (RFC 2195). Credentials whose
// Base64 form is longer than 255 bytes are refused with one event line.
#pragma once

#include <string>
#include <vector>

#include "CReplyCodeConnection.h"
#include "UMailText.h"

class CMailServer;

class CMailConnection : public CReplyCodeConnection {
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
    static constexpr size_t kMaxCommandLine = 253;
    static constexpr UInt32 kDebugTraceSMTP = kDebugTrace;

    void IStreamConnection(CStreamServer* server) override;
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

    void HandleReply(SInt32 code, const char* line) override;
    void HandleContinuation(SInt32 code, const char* line) override;
    const char* StepName() const override;
    void ReportFailure(const char* step, SInt32 code) override;
    void ReportUnsent(const CMailQueue::Message& message) override;
    Boolean IsQuitting() const override { return itsState == kWaitForQUITReply; }
    void SetQuitting() override { itsState = kWaitForQUITReply; }

private:
    void NoteAuthLine(const char* line);
    void CheckAuthentication();
    void CheckMailQueue();
    void NextRecipient();
    // Writes the command; the state follows only when it was written.
    void Send(const std::string& command, SendingState next, const char* traceAs = nullptr);
    void SendEHLO();
    void SendHELO();
    void SendAUTH_PLAIN();
    void SendCRAMResponse(const char* line);
    void SendMAIL();
    void SendRCPT();
    void SendMesg();

    SInt32 itsServerID = 0;
    SendingState itsState = kWaitForGreeting;
    std::vector<std::string> itsRecipients;
    size_t itsNextRecipient = 0;
    SInt32 itsAcceptedRecipients = 0;
    std::string itsCurrentRecipient;
    UInt32 itsOfferedAuth = 0;
    std::string itsDomainName;
};
