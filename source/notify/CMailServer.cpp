/*
 * Holds the mail settings, opens the SMTP connections and writes their failure lines to the log.
 * SendMail queues a message on a primary connection that is not yet quitting, or opens one; when a
 * primary fails to connect, its queue is offered to a backup connection if a backup server is set.
 * A new backup waits in itsPendingBackup, outside the connection list, until Poll has finished the
 * base class's pass. Server texts have the form user:password@host and are split whenever a part
 * is needed.
 */
#include "CMailServer.h"

#include <cstring>
#include <new>

#include "CInternetDispatcher.h"
#include "CList.h"
#include "CMailConnection.h"
#include "CTQPrefs.h"
#include "UResource.h"
#include "UString.h"
#include "UTQGlobals.h"
#include "XDateTime.h"
#include "XWaitSet.h"

CMailServer* gMailServer = nullptr;

namespace {

// Sets the subsystem flag for a scope and puts the earlier value back,
// also when the scope is left by an exception.
class SKInMailServer {
public:
    // Scopes may nest: a SendMail made while Poll runs puts back TRUE, so the rest of Poll still
    // counts as inside the mail service.
    SKInMailServer() : itsWas(XMailSender::cInMailServerSubsystem) { XMailSender::cInMailServerSubsystem = TRUE; }
    ~SKInMailServer() { XMailSender::cInMailServerSubsystem = itsWas; }
    SKInMailServer(const SKInMailServer&) = delete;
    SKInMailServer& operator=(const SKInMailServer&) = delete;

private:
    Boolean itsWas;
};

constexpr SInt16 kMailerStrings = 320;

Str255 kEmptyP = {0};

// A Pascal string has one length byte, so a text of 300 bytes keeps its first 255.
void ToP(const std::string& text, unsigned char* out) {
    UString::CopyFromVoidPtr(text.data(), SInt32(std::min<size_t>(text.size(), 255)), out);
}

// Without a dispatcher the line is lost silently. "%#s" in the formats takes a Pascal string,
// which is why callers convert their texts first.
template <typename... Args>
void LogFailure(const char* format, const Args&... args) {
    if (gInternetDispatcher) gInternetDispatcher->CustomLogPrintf("ERR!"_p, format, args...);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CMailServer::IMailServer() {
    IStreamServer();
    UString::CopyCStringToP("SMTP", itsServerKind, 255);
    itsEmailPort = kDefaultPort;
    // A zero length byte is the empty string. Set before loading, because LoadPrefSettings returns
    // early without preferences and would leave these undefined.
    itsServer[0] = itsBackupServer[0] = itsSender[0] = itsErrorsTo[0] = 0;
    itsPendingBackup = nullptr;
    LoadPrefSettings();
}

void CMailServer::Dispose() {
    // A waiting backup is not in the connection list, so it is disposed here. It goes first, while
    // this server and its settings can still serve the reports of its unsent messages.
    if (itsPendingBackup != nullptr) {
        itsPendingBackup->Dispose();
        itsPendingBackup = nullptr;
    }
    CStreamServer::Dispose();
}

void CMailServer::LoadPrefSettings() {
    if (gPrefs == nullptr) return;
    gPrefs->GetPrefString(kPrefSender, itsSender);
    gPrefs->GetPrefString(kPrefErrorsTo, itsErrorsTo);
    // A preferences file edited by hand is outside input too.
    for (unsigned char* address : {itsSender, itsErrorsTo})
        if (!UMailText::IsStorableAddress(address)) {
            gDebug->Printf("CMailServer::LoadPrefSettings: address refused: %s\r", UMailText::kNotStorableText);
            // A refused address counts as not set. Without a sender, SendMail returns -1; an empty
            // errors-to address does not stop the mail.
            address[0] = 0;
        }
    gPrefs->GetPrefString(kPrefServer, itsServer);
    gPrefs->GetPrefString(kPrefBackupServer, itsBackupServer);
}

void CMailServer::SavePrefSettings() {
    if (gPrefs == nullptr) return;
    gPrefs->SetPrefString(kPrefSender, itsSender);
    gPrefs->SetPrefString(kPrefErrorsTo, itsErrorsTo);
    gPrefs->SetPrefString(kPrefServer, itsServer);
    gPrefs->SetPrefString(kPrefBackupServer, itsBackupServer);
}

// Makes the connections of this server CMailConnection objects, which the static casts in this
// file and in GetMailServer depend on.
CStreamConnection* CMailServer::AllocStreamConnection() { return new (std::nothrow) CMailConnection; }

// ---------------------------------------------------------------------------
// Settings

void CMailServer::GetEmailAddress(unsigned char* out) const { UString::CopyPString(itsSender, out); }
Boolean CMailServer::SetEmailAddress(const unsigned char* text) {
    // A refused text leaves the earlier address in force.
    if (!UMailText::IsStorableAddress(text)) return FALSE;
    UString::CopyPString(text, itsSender, 255);
    return TRUE;
}
void CMailServer::GetErrorsTo(unsigned char* out) const { UString::CopyPString(itsErrorsTo, out); }
Boolean CMailServer::SetErrorsTo(const unsigned char* text) {
    if (!UMailText::IsStorableAddress(text)) return FALSE;
    UString::CopyPString(text, itsErrorsTo, 255);
    return TRUE;
}
void CMailServer::GetMailServerAddr(unsigned char* out) const { UString::CopyPString(itsServer, out); }
void CMailServer::SetMailServerAddr(const unsigned char* text) { UString::CopyPString(text, itsServer, 255); }
void CMailServer::GetBackupMailServerAddr(unsigned char* out) const { UString::CopyPString(itsBackupServer, out); }
void CMailServer::SetBackupMailServerAddr(const unsigned char* text) {
    UString::CopyPString(text, itsBackupServer, 255);
}

// An ID other than 1 selects the backup. With hostOnly FALSE the result includes the user name and
// password, so text for a log line or for connecting is fetched with TRUE.
void CMailServer::GetMailServerAddr(SInt32 serverID, unsigned char* out, Boolean hostOnly) const {
    const unsigned char* text = serverID == 1 ? itsServer : itsBackupServer;
    if (hostOnly)
        ParseServerAddr(text, out, nullptr, nullptr);
    else
        UString::CopyPString(text, out);
}

void CMailServer::ParseServerAddr(const unsigned char* text, unsigned char* host, unsigned char* user,
                                  unsigned char* password) {
    std::string all = UString::PToStd(text);
    // Split at the last '@' and then at the first ':', so a user name may contain '@' and a
    // password may contain both. "a@b:c:d@host" gives host "host", user "a@b" and password "c:d".
    size_t at = all.rfind('@');
    std::string credentials = at == std::string::npos ? std::string() : all.substr(0, at);
    ToP(at == std::string::npos ? all : all.substr(at + 1), host);
    // Callers that want just the host pass NULL for the other two.
    if (user == nullptr || password == nullptr) return;
    size_t colon = credentials.find(':');
    // Without a colon the count is npos, so the whole text before '@' is the user and the password
    // is empty.
    ToP(credentials.substr(0, colon), user);
    ToP(colon == std::string::npos ? std::string() : credentials.substr(colon + 1), password);
}

Boolean CMailServer::IsPasswordAvailable(SInt32 serverID) const {
    const unsigned char* text = serverID == 1 ? itsServer : itsBackupServer;
    // The '@' alone decides: "ann@host" counts as having credentials, with an empty password.
    return UString::PToStd(text).find('@') != std::string::npos;
}

void CMailServer::GetUserPassword(SInt32 serverID, std::string* user, std::string* password) const {
    // The parser needs somewhere to put the host, which is not used here.
    Str255 host, u, p;
    ParseServerAddr(serverID == 1 ? itsServer : itsBackupServer, host, u, p);
    *user = UString::PToStd(u);
    *password = UString::PToStd(p);
    memset(p, 0, sizeof p);
}

// The envelope gets the address that UMailText takes from the sender text, while FillHeader passes
// the whole text on for the From line.
std::string CMailServer::GetReversePath() const { return UMailText::CopyEmailAddress(UString::PToStd(itsSender)); }

void CMailServer::FillHeader(UMailText::Header* header) const {
    Str255 date;
    // EnqueueMessage calls this, so the date is the time of queueing, not of delivery.
    XDateTime(XDateTime::kNow).GetString_RFC822(date);
    header->date = UString::PToStd(date);
    header->from = UString::PToStd(itsSender);
    header->errorsTo = UString::PToStd(itsErrorsTo);
    header->mailerLines.clear();
    SInt16 count = UResource::GetIndStringCount(kMailerStrings);
    // String lists count from 1. The first empty string ends the lines, and no more than ten are
    // taken.
    for (SInt16 i = 1; i <= count && i <= 10; ++i) {
        Str255 line;
        UResource::GetIndString(line, kMailerStrings, i);
        if (line[0] == 0) break;
        header->mailerLines.push_back(UString::PToStd(line));
    }
}

// ---------------------------------------------------------------------------
// Sending

SInt32 CMailServer::SendMail(const unsigned char* destinations, const unsigned char* subject, const char* body,
                             SInt32 length) {
    SKInMailServer inMail;
    // The settings are checked before a connection is looked for, so a refused call opens none.
    if (itsServer[0] == 0) {
        gDebug->Printf("SendMail: No mail server configured.\r");
        return -1;
    }
    if (destinations == nullptr || destinations[0] == 0) {
        gDebug->Printf("SendMail: Destination email address is empty.\r");
        return -1;
    }
    if (itsSender[0] == 0) {
        gDebug->Printf("SendMail: Source email address is empty.\r");
        return -1;
    }
    // A connection still in its greeting or busy with another message will do, since the message
    // just joins its queue. If connecting has already failed, EnqueueMessage returns that error.
    CMailConnection* connection = FindMailConnection(1);
    if (connection == nullptr) connection = NewMailConnection(1);
    // A missing body has length 0 whatever the caller passed.
    return connection->EnqueueMessage(destinations, subject ? subject : kEmptyP, body, body ? length : 0);
}

CMailConnection* CMailServer::NewMailConnection(SInt32 serverID) {
    Str255 host;
    GetMailServerAddr(serverID, host, TRUE);
    CMailConnection* connection = static_cast<CMailConnection*>(NewConnection());
    // Must come before ConnectTo: a failure report uses the ID to name the host and to decide
    // whether a backup may take over.
    connection->SetServerID(serverID);
    if (serverID == 1) {
        itsConnections->Append(connection);
    } else {
        // Held back for Poll to append, so that the list does not grow during the base class's
        // pass. There is one place for a waiting backup, so an earlier one is given up first.
        CObject::ForgetCObject(&itsPendingBackup);
        itsPendingBackup = connection;
    }
    connection->ConnectTo(host, itsEmailPort);
    return connection;
}

CMailConnection* CMailServer::FindMailConnection(SInt32 serverID) {
    // A waiting backup is not in the list and has to be looked for separately; without this a
    // second one would replace it.
    if (serverID == 2 && itsPendingBackup != nullptr) return itsPendingBackup;
    for (SInt32 i = 1; i <= itsConnections->GetNumItems(); ++i) {
        CMailConnection* c = static_cast<CMailConnection*>(itsConnections->NthItem(i));
        // A connection that has sent QUIT takes no further message, so it is passed over and a new
        // one is opened.
        if (c->GetServerID() == serverID && c->GetSendingState() != CMailConnection::kWaitForQUITReply) return c;
    }
    return nullptr;
}

void CMailServer::Poll() {
    SKInMailServer inMail;
    CStreamServer::Poll();
    if (itsPendingBackup != nullptr) {
        // The list takes over the connection, and the pointer is cleared so that Dispose does not
        // dispose it a second time.
        itsConnections->Append(itsPendingBackup);
        itsPendingBackup = nullptr;
    }
}

void CMailServer::AddWaits(XWaitSet& wait) {
    // A backup outside the list needs the next Poll to append it, so the loop must not sleep
    // first.
    if (itsPendingBackup != nullptr) wait.WakeNow();
    CStreamServer::AddWaits(wait);
}

// ---------------------------------------------------------------------------
// Failures

void CMailServer::GetHost(CMailConnection* connection, unsigned char* host) const {
    GetMailServerAddr(connection->GetServerID() == 1 ? 1 : 2, host, TRUE);
}

// Logs the failure against this host first, then tries to pass the queue on.
void CMailServer::ConnectionFailure(CStreamConnection* connection) {
    CMailConnection* mail = static_cast<CMailConnection*>(connection);
    Str255 host;
    GetHost(mail, host);
    LogFailure("SMTP Failure: Can't connect to \"%#s\". Error = %d", host, SInt32(connection->GetStreamError()));
    HandleFailedConnection(mail);
}

void CMailServer::HandleFailedConnection(CMailConnection* connection) {
    // A failed backup has no further server to turn to, so its messages stay with it and are
    // reported unsent on disposal.
    if (connection->GetServerID() != 1 || itsBackupServer[0] == 0) return;
    CMailConnection* backup = FindMailConnection(2);
    if (backup == nullptr) backup = NewMailConnection(2);
    // The backup takes the queue if it is sound and has no messages of its own. Otherwise the
    // messages stay with the failed connection, which reports them when it is disposed.
    backup->EnqueueMessages(connection);
}

void CMailServer::ConnectionIdle(CStreamConnection* connection) {
    Str255 host;
    GetHost(static_cast<CMailConnection*>(connection), host);
    // The 4 minutes here are just text: the caller measures the time, and the two must agree.
    LogFailure("SMTP Failure: Server connection to \"%#s\" idle for more than 4 minutes.  Disconnecting...", host);
    connection->Close();
}

void CMailServer::MailFromFailed(CMailConnection* connection, const std::string& sender, SInt32 reply) {
    Str255 host, who;
    GetHost(connection, host);
    ToP(sender, who);
    LogFailure("SMTP Failure: Server \"%#s\" won't accept mail from %#s.  (Reply = %d)", host, who, reply);
}

void CMailServer::RcptUnknown(CMailConnection* connection, const std::string& recipient, SInt32 reply) {
    Str255 host, who;
    GetHost(connection, host);
    ToP(recipient, who);
    // 530 means a login is required. It can follow when CheckAuthentication went on without one,
    // so the line points to the credentials rather than to the recipient.
    if (reply == 530)
        LogFailure("SMTP Failure: Server \"%#s\" requires authentication to send email to recipient %#s.  "
                   "(Reply = %d)",
                   host, who, reply);
    else
        LogFailure("SMTP Failure: Server \"%#s\" rejected recipient %#s.  (Reply = %d)", host, who, reply);
}

// The recipient can be one address or the comma list from ReportUnsent, of which ToP keeps 255
// bytes. Reply 0 with step "none" means that no server reply belongs to the failure.
void CMailServer::OtherFailure(CMailConnection* connection, const std::string& recipient, const char* what,
                               SInt32 reply) {
    Str255 host, who, step;
    GetHost(connection, host);
    ToP(recipient, who);
    UString::CopyCStringToP(what, step, 255);
    LogFailure("SMTP Failure: Server \"%#s\" failed when sending mail to %#s.  Mail not sent. (%#s Reply = %d)",
               host, who, step, reply);
}

// Takes the user name without the password, so the log line cannot show it.
void CMailServer::AuthFailed(CMailConnection* connection, const std::string& user, SInt32 reply) {
    Str255 host, who;
    GetHost(connection, host);
    ToP(user, who);
    LogFailure("SMTP Failure: Server \"%#s\" failed to authenticate user \"%#s\".  Mail not sent. (Reply = %d)", host,
               who, reply);
}

void CMailServer::CredentialsTooLong(CMailConnection* connection) {
    Str255 host;
    GetHost(connection, host);
    LogFailure("SMTP Failure: The user name and password for server \"%#s\" are too long to send.  Mail not sent.",
               host);
}

// ---------------------------------------------------------------------------
// Start-up

void CMailServer::InstallInServerCore() {
    UTQGlobals::Subsystem steps;
    steps.make = [] {
        // The server is made and initialised before gMailSender points to it, so senders do not
        // reach a half-built one.
        gMailServer = New<CMailServer>(&CMailServer::IMailServer);
        gMailSender = gMailServer;
    };
    steps.poll = [] {
        if (gMailServer) gMailServer->Poll();
    };
    // A server's reply wakes the loop at once.
    steps.addWaits = [](XWaitSet& wait) {
        if (gMailServer) gMailServer->AddWaits(wait);
    };
    steps.dispose = [] {
        // Cleared before the server is disposed, so that nothing reached during the disposal can
        // send through it.
        gMailSender = nullptr;
        CObject::ForgetCObject(&gMailServer);
    };
    UTQGlobals::InstallSubsystem(UTQGlobals::kMailServer, steps);
}
