// The URL transfer service: one HTTPS fetch of an address text
// ("https://host[:port][/path]") over the TLS socket, advanced only when
// the owner idles the service (Idle gives time to every transfer), its
// progress read back as a state, as the URL probes expect of the
// platform's service.
//
// States: kURLNullState until Open; kURLConnectingState until the TLS
// session is up and the request sent; kURLDownloadingState while the
// reply comes; kURLDataAvailableState while a piece of the decoded body
// waits for GetBuffer/ReleaseBuffer (no more is read from the peer until
// it is released, so at most one piece is held); kURLCompletedState once
// the body is whole and released; kURLErrorOccurredState with GetError
// otherwise. Nothing of the body is kept beyond the piece.
//
// Properties (SetProperty, before Open): kUserAgent, kUserName and
// kPassword (Basic credentials), kRequestMethod and kRequestBody. Values
// that would break the request (line ends, controls, a method that is not
// a token, a user name with a colon) are refused with kURLPropertyError.
// The password is never logged.
//
// The peer is the connect address when one is set (SetConnectAddress),
// else the URL's host (a dotted address, or a name looked up). The URL's
// host goes into the Host line and, unless it is a dotted address, is sent
// as server name and must be named by the server's certificate; the
// certificate must chain to the system's trust store or the
// "Certificates" folder (XSocketSSL).
//
// Errors (GetError): kURLServerNotAccepting when the connect is refused or
// fails, kURLAuthenticationError for a 401 or 407 reply, kURLSecurityError
// when the TLS session fails (a refused certificate among others; the
// reason is in GetErrorText), kURLProtocolError for a reply that is not
// HTTP, has a header line over 8 KB, a bad chunk size or ends early,
// kURLTimedOutError when the session is not up within kConnectTicks or the
// whole fetch takes over kFetchTicks (on the tick clock), kURLAbortedError
// after Abort. Other statuses deliver their body like 200.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "RHTTPReplyReader.h"
#include "XTypes.h"

class XSocketSSL;

class XURLAccess final : private RHTTPReplyReader::BodySink {
public:
    enum State : SInt32 {
        kURLNullState = 0,
        kURLInitiatingState = 1,
        kURLLookingUpHostState = 2,
        kURLConnectingState = 3,
        kURLResourceFoundState = 4,
        kURLDownloadingState = 5,
        kURLTransactionCompleteState = 6,
        kURLErrorOccurredState = 7,
        kURLAbortingState = 8,
        kURLCompletedState = 9,
        kURLUploadingState = 10,
        kURLDataAvailableState = 21
    };
    enum : SInt32 {
        kURLInvalidURLError = -30770,
        kURLProtocolError = -30771,
        kURLSecurityError = -30772,
        kURLTimedOutError = -30773,
        kURLServerNotAccepting = -30775,
        kURLAuthenticationError = -30776,
        kURLPropertyError = -30777,
        kURLAbortedError = -30778,
        kURLStateError = -30779
    };
    static constexpr UInt32 kConnectTicks = 30 * 60;
    static constexpr UInt32 kFetchTicks = 120 * 60;
    static constexpr SInt32 kReadPiece = 16384;

    static constexpr const char* kUserAgent = "URLHTTPUserAgent";
    static constexpr const char* kUserName = "URLUserName";
    static constexpr const char* kPassword = "URLPassword";
    static constexpr const char* kRequestMethod = "URLHTTPRequestMethod";
    static constexpr const char* kRequestBody = "URLHTTPRequestBody";

    // Throws kURLInvalidURLError for a text that is not an https address
    // of a host name or dotted address, an optional port of 1 to 65535 and
    // a path of visible characters.
    explicit XURLAccess(const std::string& url);
    ~XURLAccess();
    XURLAccess(const XURLAccess&) = delete;
    XURLAccess& operator=(const XURLAccess&) = delete;

    // Throws kURLPropertyError for an unknown name or a refused value, and
    // kURLStateError once open.
    void SetProperty(const char* name, const void* value, SInt32 length);
    void SetConnectAddress(UInt32 address) { itsConnectAddress = address; }
    // Starts the fetch: 0, or kURLStateError when it was opened before.
    SInt32 Open();
    // Gives time to every open transfer.
    static void Idle();
    // Advances this transfer only.
    void Advance();

    State GetCurrentState() const { return itsState; }
    SInt32 GetError() const { return itsError; }
    const std::string& GetErrorText() const { return itsErrorText; }
    // The waiting piece of the body; false when there is none.
    Boolean GetBuffer(const unsigned char** data, SInt32* size);
    void ReleaseBuffer();
    void Abort();

    const std::string& GetHost() const { return itsHost; }
    UInt16 GetPort() const { return itsPort; }
    const std::string& GetPath() const { return itsPath; }
    // The request as it goes out.
    std::string BuildRequest() const;
    // The state's name ("kURLCompletedState"), "unknown" for another value.
    static const char* StateName(SInt32 state);

private:
    void Body(const unsigned char* data, SInt32 length) override;
    void Fail(SInt32 error, const std::string& why);
    void Connecting();
    void Reading();
    void Finished(RHTTPReplyReader::Result result);

    std::string itsURL;
    std::string itsHost;
    std::string itsPath;
    UInt16 itsPort = 443;
    UInt32 itsConnectAddress = 0;
    std::string itsUserAgent;
    std::string itsUserName;
    std::string itsPassword;
    std::string itsMethod = "GET";
    std::string itsBody;
    Boolean itsHasBody = FALSE;

    State itsState = kURLNullState;
    SInt32 itsError = 0;
    std::string itsErrorText;
    std::unique_ptr<XSocketSSL> itsSocket;
    RHTTPReplyReader itsReader;
    std::string itsPiece;  // body waiting for GetBuffer
    Boolean itsBodyWhole = FALSE;
    UInt32 itsStartTick = 0;

    XURLAccess* itsNext = nullptr;
    XURLAccess* itsPrev = nullptr;
    static XURLAccess* cOpen;
};
