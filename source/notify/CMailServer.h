// The program's one SMTP mail service (gMailServer; also the bug-report
// facility's gMailSender). A stream server that never listens: SendMail
// queues a message on the open connection to the primary server, or on a
// new one; a connection delivers its whole queue in one dialogue and
// quits. When the primary server cannot be reached, the waiting messages
// move to a connection to the backup server. Every delivery failure is one
// "ERR!" event line.
//
// Server texts are "host" or "user:password@host" (the host after the last
// "@", the user name before the first ":" of the rest). The port is the
// same for both servers (25 unless SetEmailPort). Settings: sender 1019,
// errors-to 1020, primary 1018, backup 2100 (string preferences).
//
// Sender and errors-to hold printable ASCII only: the setters refuse
// anything else, and a stored one that is not is read as empty.
//
// The server texts hold secrets: no debug, trace or event line ever shows
// more than the host part.
//
// cInMailServerSubsystem is true while Poll or SendMail runs (and put back
// to its earlier value when they return or unwind), so that a failure
// inside the mail code never mails a report of itself. Main thread only.
#pragma once

#include <string>

#include "CStreamServer.h"
#include "UMailText.h"
#include "XMailSender.h"

class CMailConnection;

class CMailServer : public CStreamServer, public XMailSender {
public:
    enum : SInt16 { kPrefServer = 1018, kPrefSender = 1019, kPrefErrorsTo = 1020, kPrefBackupServer = 2100 };
    enum : UInt16 { kDefaultPort = 25 };

    void IMailServer();
    void Dispose() override;

    void LoadPrefSettings() override;
    void SavePrefSettings() override;
    void Poll() override;
    // A backup connection waiting to be listed is taken in at once.
    void AddWaits(XWaitSet& wait) override;
    void ConnectionFailure(CStreamConnection* connection) override;
    void ConnectionIdle(CStreamConnection* connection) override;
    CStreamConnection* AllocStreamConnection() override;

    // 0 queued; -1 not set up or no destination; else the connection's
    // error (see CMailConnection::EnqueueMessage).
    SInt32 SendMail(const unsigned char* destinations, const unsigned char* subject, const char* body,
                    SInt32 length) override;
    Boolean IsMailServerConfigured() override { return itsServer[0] > 0; }
    Boolean IsSenderConfigured() override { return itsSender[0] > 0; }
    Boolean IsPasswordAvailable(SInt32 serverID) const;

    // serverID 2: the pending backup connection if any; else the first
    // connection of that server not waiting for the QUIT reply.
    CMailConnection* FindMailConnection(SInt32 serverID);

    void GetEmailAddress(unsigned char* out) const;
    // False, with the setting unchanged, for an address that is not
    // printable ASCII (UMailText::IsStorableAddress).
    Boolean SetEmailAddress(const unsigned char* text);
    void GetErrorsTo(unsigned char* out) const;
    Boolean SetErrorsTo(const unsigned char* text);
    void GetMailServerAddr(unsigned char* out) const;
    void SetMailServerAddr(const unsigned char* text);
    void GetBackupMailServerAddr(unsigned char* out) const;
    void SetBackupMailServerAddr(const unsigned char* text);
    // serverID 1 the primary, any other the backup; hostOnly: its host.
    void GetMailServerAddr(SInt32 serverID, unsigned char* out, Boolean hostOnly) const;
    UInt16 GetEmailPort() const { return itsEmailPort; }
    void SetEmailPort(UInt16 port) { itsEmailPort = port; }

    // Splits a server text; user and password may both be NULL.
    static void ParseServerAddr(const unsigned char* text, unsigned char* host, unsigned char* user,
                                unsigned char* password);
    void GetUserPassword(SInt32 serverID, std::string* user, std::string* password) const;

    // Failure reports, each one "ERR!" line naming the connection's host.
    void MailFromFailed(CMailConnection* connection, const std::string& sender, SInt32 reply);
    void RcptUnknown(CMailConnection* connection, const std::string& recipient, SInt32 reply);
    void OtherFailure(CMailConnection* connection, const std::string& recipient, const char* what, SInt32 reply);
    void AuthFailed(CMailConnection* connection, const std::string& user, SInt32 reply);
    void CredentialsTooLong(CMailConnection* connection);
    void HandleFailedConnection(CMailConnection* connection);

    // The sender reduced to "<address>", "<>" when nothing remains.
    std::string GetReversePath() const;
    // The header texts of a new message.
    void FillHeader(UMailText::Header* header) const;

    static Boolean InMailServerSubsystem() { return cInMailServerSubsystem; }
    // Installs the service as a subsystem of the server core.
    static void InstallInServerCore();

protected:
    ~CMailServer() override = default;

private:
    void GetHost(CMailConnection* connection, unsigned char* host) const;
    CMailConnection* NewMailConnection(SInt32 serverID);

    Str255 itsServer = {0};
    Str255 itsBackupServer = {0};
    Str255 itsSender = {0};
    Str255 itsErrorsTo = {0};
    UInt16 itsEmailPort = kDefaultPort;
    CMailConnection* itsPendingBackup = nullptr;
};

extern CMailServer* gMailServer;
