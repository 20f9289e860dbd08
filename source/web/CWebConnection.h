// One HTTP client of the web server: reads one request, works out what the
// client may see, answers through a CWebReplyStream and CWebDispatcher,
// writes one "http" event line and closes. Owned by its CWebServer.
//
// Authorisation levels (the event line shows the name):
//   0 UNKNOWN, 2 Rejected Source: 403 "!forbidden.html"
//   1 PENDING: a POST, answered 404 "Not implemented." after its body
//   3 Rejected Guest, 4 Rejected User: 401 "!unauthorized.html" (4 on "/"
//     first tries the user's home map)
//   5 Rejected Password: 401 "!bad_password.html"
//   6 Guest Read-only, 7 Guest Read-write, 8 User Read-only,
//   9 User Read-write: the page
// The initial level comes from the request line (public pages of /~guest/
// and /~image/ are level 6 for everyone; the server's access list; a guest
// by address and its rights), the final one from the Basic credentials
// when the reply starts.
//
// A client whose address the server's list refuses (SetRefusedSource, at
// accept) may send one request line within 10 s: it gets the public file it
// names or the 403 page, and the connection closes without a header line
// being read. Every client is dropped after 30 s without traffic, one whose
// request (the header, and a POST's body) is not whole 10 s after it
// connected however it trickles in, and one whose request breaks the
// reader's bounds (CHTTPRequest); each is closed without an answer. A
// request whose target or "Host:" holds a control byte is answered 400 "Bad
// Request" (CHTTPRequest::kBadRequest), with no other header line. Control
// bytes of the method, path and user name are blanked
// before they reach the event log.
//
// The Basic credentials of a GET, POST or HEAD are looked at once, whatever
// the page (unless the password is empty, which is never right), and that
// look goes to the shared record of failed log-ins (CLoginFailures): a
// wrong one counted there gets no event line of its own, a right one
// trusts its user from the address. Every level worked out for the
// request, its own and those of the other paths a page asks about
// (MayRead: the maps a guest index lists, the files it includes), uses
// that one result, so no page tells a right password from a wrong one
// without the look being counted. While the user waits there from the
// address, a request with credentials is answered, and its credentials
// looked at, only once the wait is over; the connection waits that long,
// however long its idle time-out.
#pragma once

#include "CHTTPRequest.h"
#include "CStreamConnection.h"

class CWebReplyStream;

class CWebConnection : public CStreamConnection {
public:
    enum WebAuthLevel : SInt32 {
        kAuthUnknown = 0,
        kAuthPending = 1,
        kAuthRejectedSource = 2,
        kAuthRejectedGuest = 3,
        kAuthRejectedUser = 4,
        kAuthRejectedPassword = 5,
        kAuthGuestReadOnly = 6,
        kAuthGuestReadWrite = 7,
        kAuthUserReadOnly = 8,
        kAuthUserReadWrite = 9
    };
    enum WebState : SInt32 { kReadHeader = 0, kResponseSent = 1, kReadPostData = 2, kPostComplete = 3 };
    static constexpr UInt32 kIdleTicks = 30 * 60;
    static constexpr UInt32 kRefusedIdleTicks = 10 * 60;
    static constexpr UInt32 kRequestTicks = 10 * 60;
    static constexpr SInt32 kMaxPostBody = 16384;

    void IStreamConnection(CStreamServer* server) override;
    void Dispose() override;
    SInt32 AmountOfPendingData() override;
    void NotifyReceivedData(void* data, SInt16 length) override;
    void NotifyDisconnected() override;
    void NotifyNeedMoreData() override;
    void NotifyIdle(UInt16 count) override;
    void NotifyAccepted() override;
    void NotifyDeadline() override;
    // The answer that waits for its address, once the wait is over.
    void Poll() override;
    void AddWaits(XWaitSet& wait) override;

    // The server's list refused the client's address.
    void SetRefusedSource();

    void GetArgument(unsigned char* out) const;
    void GetParams(unsigned char* out) const;
    void GetUserName(unsigned char* out) const;
    void GetUserPassword(unsigned char* out) const;
    const std::string& GetHostName() const { return itsRequest.itsHostName; }
    Boolean GetReadWrite() const { return itsAuthLevel == kAuthGuestReadWrite || itsAuthLevel == kAuthUserReadWrite; }
    Boolean GetSecureServer() const;
    UInt32 GetFlags() const { return itsRequest.itsFlags; }
    const CHTTPRequest& GetRequest() const { return itsRequest; }
    WebAuthLevel GetAuthLevel() const { return itsAuthLevel; }
    // Works out the level for another path; true at levels 6 to 9.
    Boolean CheckAuthLevelReadOnly(const unsigned char* argument);
    // Whether the connection, as it stands, may read another path (levels
    // 6 to 9 for it); its own level, user and flags stay as they are.
    Boolean MayRead(const unsigned char* argument);
    // The connection sends the file's bytes from the descriptor (a
    // duplicate it owns) after everything else.
    void SetDataSource(int fd, SInt64 size);
    // "<listener>" and "<server-port N>" for a listener; else the user (or
    // "<Unknown>") and "address:port", with "(d)" once closing.
    void GetPrintableName(unsigned char* name, unsigned char* address);

    static void AuthLevelToString(SInt32 level, unsigned char* out);

protected:
    ~CWebConnection() override = default;

private:
    void HandleLine(const std::string& line);
    void HeaderEnded();
    // The request's Basic credentials are looked at: it carries some with a
    // password and is a GET, POST or HEAD of an address whose header is
    // read.
    Boolean LooksAtCredentials() const;
    // The one look, counted in the record of failed log-ins; every level
    // worked out for the request (its own, MayRead's) uses its result.
    void CheckCredentials();
    void Answer();
    void InitAuthLevel(const unsigned char* argument);
    void UpdateAuthLevel(const unsigned char* argument);
    // Both steps for another path, the credentials' user kept.
    void LevelFor(const unsigned char* argument);
    void SendHTTPResponse(SInt32 error);
    void SendError(SInt32 code);
    void SendRedirect();
    void SendPage(const unsigned char* page);
    void SendUnauthorized(const unsigned char* page);
    // Starts reading a POST body (true), or refuses it.
    Boolean BeginPostBody();
    void LogRequest();
    // "Bad Request: a control byte in the <where>." for the client.
    void LogBadRequest(const char* where);
    void LogLine(const char* format, const std::string& text);
    void FinishPost();

    CHTTPRequest itsRequest;
    WebAuthLevel itsAuthLevel = kAuthUnknown;
    WebState itsWebState = kReadHeader;
    CWebReplyStream* itsWebStream = nullptr;
    Boolean itsRefusedSource = FALSE;
    std::string itsBody;
    int itsDataFd = -1;
    SInt64 itsDataOffset = 0;
    SInt64 itsDataLeft = 0;
    // The answer waits for this tick (0: it does not).
    UInt32 itsAnswerTick = 0;
    Boolean itsPasswordValid = FALSE;
    Boolean itsCredentialsFailed = FALSE;
};
