// One client of the telnet command server (gTelnetServer owns it and
// disposes it after it reported itself disconnected).
//
// A new connection refuses telnet option negotiation, reads lines of at
// most 4096 bytes and starts logged out: the server asks for a name, then
// for the password with the client's echo turned off (IAC WILL ECHO before
// "Password: ", IAC WONT ECHO after the answer); the password is never
// echoed, logged or kept. A client must be logged in within 10 s
// (kLogInTicks) of its connect, and again of each "Login incorrect.",
// whatever it sends meanwhile: else it gets "Log-in time expired." and is
// closed, so clients that never log in hold their few places briefly (see
// CTelnetServer). The third wrong log-in closes the connection too. Before
// the password is looked at, the server must have a session's place for
// the name (CTelnetServer::TakeSession). Each wrong or right password
// goes to the shared record of failed log-ins (CLoginFailures), for the
// name given; while the client's address waits there (unless a user
// logged in rightly from it), a connection that is not logged in reads no
// name line, and while the name waits there from the address, no password
// line, however many connections the client opens.
//
// Logged in, the connection runs commands (see CTelnetServer) and may keep
// one update going: a timed one that writes a report again every interval
// (an empty line writes it at once), or following a provider whose changes
// it writes: the event-line dispatcher (each new line), a device (its
// report at each poll), a network, or a remote-access connection (its
// traffic). Any non-empty line ends the update before it runs.
//
// Listings name connections by a serial number from a counter, never by an
// address. Main thread only.
#pragma once

#include <string>

#include "CStreamConnection.h"

class CStream;
class CTarnConnection;

class CTelnetConnection : public CStreamConnection {
public:
    // Writes a report for a timed update (provider may be NULL).
    typedef void (*UpdateFunc)(CCollaborator* provider, CStream* stream);

    static constexpr SInt32 kMaxNameLength = 63;
    static constexpr SInt16 kMaxFailedLogins = 2;
    static constexpr UInt32 kSecondPageTicks = 60;

    void IStreamConnection(CStreamServer* server) override;
    void Dispose() override;
    void Poll() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    // Logged out: the tick the address waits for after failed log-ins.
    UInt32 GetInputReadyTick() override;
    // The log-in time starts.
    void NotifyAccepted() override;
    // The log-in time is over: "Log-in time expired." and the close.
    void NotifyDeadline() override;
    Boolean IsSession() override { return itsLoggedIn; }
    void GetSessionUser(unsigned char* user) override;

    // The text resource, CR as CR LF and ${version} filled; -192 when the
    // program has no such text.
    void WriteResource(SInt16 textId);
    static void WriteText(SInt16 textId, CStream* stream);
    // "> " while connected.
    void WritePrompt();
    // "Name: ", or with a saved name the password prompt (echo off).
    void WriteLoginPrompt();
    void WriteTelnetCommand(UInt8 command, UInt8 option);
    // Text from outside, its control bytes replaced (see CTelnetResponse).
    void WriteSafe(const void* data, SInt32 len);

    // A line of a client that is not logged in: its name, then its
    // password. Writes the next prompt or, after a log-in, the welcome.
    void ReceivedLoginLine(const char* line);
    static Boolean Authenticate(const unsigned char* user, const unsigned char* password);

    void AsyncAutoUpdate(CCollaborator* provider);
    void TimedAutoUpdate(SInt32 seconds, UpdateFunc function, CCollaborator* provider);
    void CancelAutoUpdate();
    // Ends the automatic update from within the provider's broadcast,
    // leaving the dependency to the provider.
    void ForgetAutoUpdateProvider();
    Boolean IsAutoUpdate() const { return itsAsyncProvider != nullptr || itsUpdateFunc != nullptr; }
    Boolean IsTimedUpdate() const { return itsUpdateFunc != nullptr; }
    void AutoUpdateNow();
    // The second test page of PAGE, due kSecondPageTicks after the first.
    void ScheduleSecondPage();

    Boolean IsLoggedIn() const { return itsLoggedIn; }
    void SetLoggedIn(Boolean on);
    void GetSavedUserName(unsigned char* name) const;
    void SetSavedUserName(const unsigned char* name);
    SInt16 GetFailedLogins() const { return itsFailedLogins; }
    CCollaborator* GetFollowed() const { return itsAsyncProvider; }
    UInt32 GetSerial() const { return itsSerial; }
    // "<listener>" and the port, or the user ("<Unknown>" before log-in)
    // and the client's address.
    void GetPrintableName(unsigned char* name, unsigned char* address);

protected:
    ~CTelnetConnection() override = default;

private:
    void FollowTarn(CTarnConnection* tarn, SInt32 reason, void* info);

    SInt16 itsFailedLogins = 0;
    CCollaborator* itsAsyncProvider = nullptr;
    UInt32 itsUpdateTicks = 0;
    UpdateFunc itsUpdateFunc = nullptr;
    UInt32 itsNextUpdate = 0;
    Boolean itsLoggedIn = FALSE;
    Str255 itsSavedUserName = {0};
    UInt32 itsSerial = 0;
    Boolean itsSecondPageDue = FALSE;
    UInt32 itsSecondPageTick = 0;
};
