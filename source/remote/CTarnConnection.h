// One connection of the remote-access protocol: accepted by gTarnServer from
// a client, or opened by it towards another server. Owned by the server,
// which disposes it after it reported itself disconnected.
//
// Every received block goes to the connection's reader (RTarnXmlHandler).
// The connection answers the commands about itself (version, log-in,
// log-out, authenticate, quit, the property "version") and hands every
// other command of a logged-in client to gTarnDispatcher; a client that is
// not logged in gets 301 for a command and nothing for an edit. Replies and
// updates go to the output in order; queued files go out as Base64 data
// replies, each exactly where it was queued among the replies (what was
// written after it waits until it is sent), a block of at most 8190 source
// bytes a write straight to the socket, so the ordinary output never holds
// file data. A file that cannot be opened sends an empty data reply. Each
// turn hands the socket all the output it takes, not one piece.
//
// The wire is ASCII: every byte above 0x7F that goes out becomes a
// character reference (RXMLWriter::WriteASCII). Texts handed to KRMessage
// must already have their markup escaped (RXMLWriter::EncodeStringASCII).
//
// Bounds, each ending the connection with a goodbye "Protocol Error: ...":
// a message of more than 1 MB (16 MB for file and clipboard content) or an
// eleventh parameter (an orderly close after the goodbye); pending output
// above 8 MB that the socket will not take (a client that does not read:
// what it owes is dropped, the goodbye handed to the socket and the
// connection closed at once, so the others are not held up). After
// KU_Goodbye nothing more is written and the input is ignored.
//
// Identities: each connection has a serial number from a counter, never
// reused in a run; listings and searches use it, never an address.
//
// Log-in: a challenge is the first 22 characters of the Base64 of an MD5
// over a fixed text, a counter, both addresses, a random number from
// getrandom() and the serial; it serves one attempt. The response is the
// MD5 of "response:" + user + password + challenge in hexadecimal. A user
// without a password is refused, except the local administrator
// (CUsersAndGroups::IsLocalAdmin) from 127.0.0.1. The administrator right
// is the base user's or the super-user's, as the session holds them now:
// set again at every log-in and log-out, never kept from an earlier user.
//
// Failed authentications (an unknown user, a wrong response) go to the
// shared record of failed log-ins (CLoginFailures) for the user they
// name, a right one trusts the user from the address. While the client's
// address waits there (unless a user logged in rightly from it), a client
// not yet logged in reads nothing; an authenticate whose user waits there
// (one that came anyway: sent behind another in the same block, from an
// address a user logged in rightly from, or a super-user log-in) is
// refused unread with 305 "Too many failed log-ins; try again later.". The
// third failed authentication of a connection ends it with the goodbye
// "Too many failed log-ins.".
//
// Idle: after 7200 ticks without traffic an accepted client gets
// KU_version, after another 7200 the goodbye "Connection idle for too
// long." and the close.
//
// Before a log-in: an accepted client must be logged in within 600 ticks
// of its connect (again after it logged out), else it gets the goodbye
// "Log-in time expired." and the close. A log-in for which the server has
// no session's place (CStreamServer::HasRoomForSession: the most users, a
// user's or an address's share, the place kept for an administrator)
// ends the connection (CTarnServer::RefuseUser) before the credentials
// are looked at. File and clipboard content is read only from
// a logged-in client: before, such a message is skipped unread, held to the
// 1 MB bound of the others, and answered as any command (301).
//
// Held commands: a command that ends later than its call (a device added
// by a host name waits for the name's look-up) holds the connection; the
// commands and edits that come after it wait, in order, and are carried
// out when it lets go (Release), so a save sent behind an add saves what
// the add made. At most kMaxHeldCommands commands of kMaxHeldBytes in all
// wait; one more ends the connection with the goodbye "Protocol Error: too
// many commands waiting". Replies and updates of outgoing connections are
// never held.
//
// Broadcasts to its own dependents (not to the server): 8 data received and
// 9 data sent (info: a ReceivedDataInfo), 10 accepted, 11 disconnected.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "CStreamConnection.h"
#include "RTarnXmlHandler.h"

class CTarnClient;
class CTarnClientList;
class CTarnEvent;
class CTarnUpdate;
class CStreamAccessList;

enum TarnAuthLevel : SInt32 { kTarnAuthLevelNone = 0, kTarnAuthLevelBase = 1, kTarnAuthLevelSuper = 2 };

class CTarnConnection : public CStreamConnection, public RTarnEventTarget {
public:
    enum : SInt32 { kTarnDataReceived = 8, kTarnDataSent = 9, kTarnAccepted = 10, kTarnDisconnected = 11 };
    static constexpr UInt32 kIdleTicks = 7200;
    static constexpr UInt32 kVersion04 = 4;
    static constexpr UInt32 kVersion05 = 5;
    static constexpr SInt32 kMaxMessage = 1 << 20;
    static constexpr SInt32 kMaxFileMessage = 16 << 20;
    static constexpr SInt32 kMaxPendingOutput = 8 << 20;
    static constexpr SInt32 kDataBlock = 8190;
    static constexpr SInt32 kChallengeLength = 22;

    void IStreamConnection(CStreamServer* server) override;
    void Dispose() override;

    enum : SInt32 { kTarnUpdateChange = 0x1010010 };
    // An update of an object the connection has open (kTarnUpdateChange,
    // info the CTarnUpdate) goes to DoTarnUpdate.
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // Writes the update for this receiver; nothing once the output closed.
    void DoTarnUpdate(CTarnUpdate* update);

    // RTarnEventTarget: a finished message, a parse error.
    void DoTarnEvent(CTarnEvent* event) override;
    void DoTarnError(const char* text) override;
    Boolean TakesFileContent() override { return IsLoggedIn(); }

    // Replies. Each writes only while the output is open.
    void KROkay(CTarnEvent* event);
    void KROkayWithVersion(CTarnEvent* event);
    void KROkayWithNewName(CTarnEvent* event, const unsigned char* name);
    // 301 without text for a command; nothing for anything else.
    void KRAuthRequired(CTarnEvent* event);
    void KRUnknown(CTarnEvent* event);
    void KRMessage(CTarnEvent* event, SInt32 code, const unsigned char* text);
    void KRMessageC(CTarnEvent* event, SInt32 code, const char* text);
    void KROpen(CTarnEvent* event, SInt32 code);
    void KRClose();
    // The reason is escaped here; the output closes behind it.
    void KU_Goodbye(const char* reason);
    // Accepted connections only.
    void KU_Version();
    // Bytes for the wire (high bytes become references); nothing once the
    // output is closed.
    void WriteTarn(const void* bytes, SInt32 len);
    void WriteTarnC(const char* text);
    Boolean IsOutputOpen() const { return itsOutputOpen; }

    // Files sent as data replies, in order, after the output queued before
    // each. The connection owns the path's file only in that it reads it.
    void QueueDataSource(UInt32 id, const unsigned char* name, const std::string& path);
    Boolean CanSetDataSource() const { return itsDataFd < 0; }

    // The access decision for an object with its own list; see the log-in
    // levels.
    Boolean IsAccessPermitted(CStreamAccessList* list, Boolean* readWrite, unsigned char* userName);
    void GetBaseUserName(unsigned char* name) const;
    void SetBaseUserName(const unsigned char* name);
    Boolean IsBaseUserName(const unsigned char* name) const;
    void GetSuperUserName(unsigned char* name) const;
    void SetSuperUserName(const unsigned char* name);
    Boolean IsSuperUserName(const unsigned char* name) const;
    Boolean GetAdminName(unsigned char* name) const;
    void GetPrintableName(unsigned char* name, unsigned char* addressText);
    void GetClientID(unsigned char* id) const;
    void SetClientID(const unsigned char* id);
    void TarnConnectionCloseAll();
    // "127.0.0.1" for a client at 127.0.0.1, else this end's address.
    void GetLocalhostText(unsigned char* text);
    // The application and system versions, "/daemon", escaped.
    static void GetServerVersion(unsigned char* text);

    UInt32 GetProtocolVersion() const { return itsProtocolVersion; }
    TarnAuthLevel GetAuthLevel() const { return itsAuthLevel; }
    Boolean IsLoggedIn() const { return itsAuthLevel != kTarnAuthLevelNone; }
    void SetAuthLevel(TarnAuthLevel level) { itsAuthLevel = level; }
    UInt32 GetBytesSent() const { return itsBytesSent; }
    UInt32 GetBytesReceived() const { return itsBytesReceived; }
    UInt32 GetAcceptTime() const { return itsAcceptTime; }
    Boolean IsAdminConnection() const { return itsAdmin; }
    void SetAdminConnection(Boolean admin) { itsAdmin = admin; }
    Boolean IsCompressionEnabled() const { return itsCompression; }
    void SetCompressionEnabled(Boolean on) { itsCompression = on; }
    Boolean IsIncomingConnection() const { return itsAcceptTime != 0; }
    Boolean IsOutgoingConnection() const { return itsAcceptTime == 0; }
    UInt32 GetSerial() const { return itsSerial; }
    CTarnClientList* GetClientList() const { return itsClientList; }
    // A request of ours on an outgoing connection (see CTarnClientList).
    void AddTarnClient(CTarnClient* client, CTarnClient* prerequisite);
    // The challenge last sent (empty once used).
    void GetChallenge(unsigned char* text) const;

    // Where challenges take their random number (getrandom unless a test
    // fixes it) and the class-wide counter, for the pinned test vector.
    using RandomSource = UInt32 (*)();
    static void SetRandomSource(RandomSource source);
    static void SetUniqueIndex(UInt32 index);
    void GenerateUniqueChallenge();
    Boolean ValidChallengeResponse(const unsigned char* response, const unsigned char* user,
                                   const unsigned char* password);
    // The response to a challenge as clients compute it (32 lower-case
    // hexadecimal digits), for this server's check and its own log-ins.
    static void ChallengeResponse(const unsigned char* user, const unsigned char* password,
                                  const unsigned char* challenge, unsigned char* hex);

    // See "Held commands" above. Release carries out the waiting commands
    // until one of them holds the connection again.
    static constexpr SInt32 kMaxHeldCommands = 256;
    static constexpr SInt64 kMaxHeldBytes = kMaxFileMessage;
    void Hold() { itsHeld = TRUE; }
    void Release();
    SInt32 CountHeldCommands() const { return SInt32(itsHeldCommands.size()); }

    // The stream layer's hooks.
    void WriteOutput() override;
    SInt32 AmountOfPendingData() override;
    void NotifyAccepted() override;
    void NotifyConnected() override;
    void NotifyConnectFailure() override;
    void NotifyReceivedData(void* data, SInt16 length) override;
    void NotifyDisconnected() override;
    void NotifyMiscFailure() override;
    void NotifyIdle(UInt16 count) override;
    void NotifyDeadline() override;
    void NotifySentData(void* data, SInt32 length) override;
    // Incoming and not logged in: the tick the address waits for after
    // failed log-ins.
    UInt32 GetInputReadyTick() override;
    // An incoming connection logged in; its user is the base user.
    Boolean IsSession() override { return IsIncomingConnection() && IsLoggedIn(); }
    void GetSessionUser(unsigned char* user) override;

    static constexpr SInt32 kMaxFailedAuthentications = 3;
    SInt32 GetFailedAuthentications() const { return itsFailedAuthentications; }

protected:
    ~CTarnConnection() override = default;

private:
    struct QueuedData {
        UInt32 id;
        Str255 name;
        std::string path;
        // The ordinary output produced before it, counted from the start.
        UInt64 mark;
    };

    void DoTarnVersion(CTarnEvent* event);
    void DoTarnLogin(CTarnEvent* event);
    void DoTarnLogout(CTarnEvent* event);
    void DoTarnAuthenticate(CTarnEvent* event);
    void DoTarnQuit(CTarnEvent* event);
    void DoTarnGetProperty(CTarnEvent* event);
    void DoTarnOther(CTarnEvent* event);
    // A command or edit as it comes, once nothing holds it.
    void DoTarnCommand(CTarnEvent* event);
    // A copy of the command waits behind the one that holds the connection.
    void HoldCommand(CTarnEvent* event);
    // A log-in step of a client not logged in, for which the server has no
    // session's place (by the name it logs in as, or the guest of the
    // address for a log-in without one): refused (true), the connection
    // ends. Nothing of the credential is looked at.
    Boolean RefusedForUsers(CTarnEvent* event);
    Boolean IsPermittedUser(const unsigned char* user);
    // The administrator flag for the users the session holds now.
    void UpdateAdminRight();
    Boolean LoginByAddress(CTarnEvent* event, const unsigned char* user);
    void SendChallenge(CTarnEvent* event);
    void UserAccess(const unsigned char* user, CStreamAccessList* list, Boolean* permitted, Boolean* readWrite);
    // A failed authenticate, answered with the code and text; counted for
    // the address unless it was refused unread.
    // countedFor: the user the failure is counted for, or NULL when none
    // was looked at.
    void AuthenticationFailed(CTarnEvent* event, SInt32 code, const char* text, const unsigned char* countedFor);
    // Ends a connection whose peer broke a bound.
    void Cut(const char* reason);
    void CheckPendingOutput();
    // Up to `most` bytes of the ordinary output to the socket; the count.
    SInt32 WriteOrdinary(SInt32 most);
    void WriteDirect(const void* bytes, SInt32 len);
    void StartQueuedTransfer();
    void SendDataBlock();
    void EndTransfer();
    void Disconnected();

    std::unique_ptr<RTarnXmlHandler> itsHandler;
    CTarnClientList* itsClientList = nullptr;
    UInt32 itsProtocolVersion = kVersion05;
    UInt32 itsSerial = 0;
    unsigned char itsChallenge[32] = {0};
    Str255 itsClientID = {0};
    Str255 itsBaseUser = {0};
    Str255 itsSuperUser = {0};
    TarnAuthLevel itsAuthLevel = kTarnAuthLevelNone;
    SInt32 itsFailedAuthentications = 0;
    Boolean itsAdmin = FALSE;
    Boolean itsCompression = TRUE;
    Boolean itsOutputOpen = TRUE;
    Boolean itsDisconnectedOnce = FALSE;
    UInt32 itsBytesSent = 0;
    UInt32 itsBytesReceived = 0;
    UInt32 itsAcceptTime = 0;
    SInt64 itsMessageBytes = 0;
    // Ordinary output bytes sent (or dropped) so far: where each queued
    // file stands in the output.
    UInt64 itsOutputConsumed = 0;
    // The file being sent, and what is left of it.
    int itsDataFd = -1;
    SInt64 itsDataLeft = 0;
    std::deque<QueuedData> itsDataQueue;
    // Commands waiting behind one that holds the connection, owned.
    Boolean itsHeld = FALSE;
    std::deque<CTarnEvent*> itsHeldCommands;
    SInt64 itsHeldBytes = 0;
};
