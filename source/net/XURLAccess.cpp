/*
 * Runs one HTTPS exchange as a state machine that never waits for a reply: the constructor splits
 * the address, SetProperty collects request parts, and Open links the object into a shared list
 * and starts the connect. From then on Idle or Advance drives it, through Connecting, which writes
 * the request, to Reading, which feeds socket bytes to the reply reader. The reader hands decoded
 * body bytes back through Body into itsPiece, and Finished turns its verdict into the next state.
 * GetBuffer and ReleaseBuffer must alternate with idling, since a held piece stops reading.
 * Failures end in Fail, which drops the socket.
 */
#include "XURLAccess.h"

#include <cstring>

#include "CNodeAddr.h"
#include "UBase64.h"
#include "XDateTime.h"
#include "XPlatform.h"
#include "XSocketSSL.h"

// Head of a doubly linked list threaded through the transfers themselves; an object joins in Open
// and leaves only in its destructor, so finished and failed ones stay linked.
XURLAccess* XURLAccess::cOpen = nullptr;

namespace {

// The first character outside this set ends the host. "user@host" therefore stops at the "@", and
// the rest fails the path test; "[::1]" gives an empty host and is refused too.
Boolean IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Visible ASCII only: a blank, a control or a line end would change the
// request line.
Boolean IsVisible(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return FALSE;
    return TRUE;
}

// Header values may hold blanks and bytes above ASCII, never controls.
Boolean IsHeaderSafe(const std::string& s) {
    for (char c : s) {
        // Where plain char is signed, a byte such as 0xE4 would be negative and count as a control
        // without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7F) return FALSE;
    }
    return TRUE;
}

Boolean IsToken(const std::string& s) {
    // An empty method would leave the request line starting with a blank.
    if (s.empty()) return FALSE;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return FALSE;
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// The address and its properties

XURLAccess::XURLAccess(const std::string& url) : itsURL(url) {
    static const char kScheme[] = "https://";
    if (url.compare(0, sizeof kScheme - 1, kScheme) != 0) XThrow(kURLInvalidURLError);
    size_t at = sizeof kScheme - 1;
    const size_t hostStart = at;
    while (at < url.size() && IsHostChar(url[at])) ++at;
    itsHost = url.substr(hostStart, at - hostStart);
    // Open relies on this limit: the host must fit a Str255 behind its length byte.
    if (itsHost.empty() || itsHost.size() > 253) XThrow(kURLInvalidURLError);
    if (at < url.size() && url[at] == ':') {
        UInt32 port = 0;
        const size_t digits = ++at;
        // Five digits at most keep the sum far from overflow. "65536" is read whole and refused by
        // the range test; "123456" stops at 12345, and the "6" left over is refused as the start
        // of a path.
        while (at < url.size() && url[at] >= '0' && url[at] <= '9' && at - digits < 5)
            port = port * 10 + UInt32(url[at++] - '0');
        if (at == digits || port == 0 || port > 0xFFFF) XThrow(kURLInvalidURLError);
        itsPort = UInt16(port);
    }
    itsPath = url.substr(at);
    if (!itsPath.empty() && itsPath[0] != '/' && itsPath[0] != '?') XThrow(kURLInvalidURLError);
    if (!IsVisible(itsPath)) XThrow(kURLInvalidURLError);
}

XURLAccess::~XURLAccess() {
    // A transfer that was never opened has no links and is not the head, so nothing changes here.
    if (itsPrev) itsPrev->itsNext = itsNext;
    else if (cOpen == this) cOpen = itsNext;
    if (itsNext) itsNext->itsPrev = itsPrev;
}

void XURLAccess::SetProperty(const char* name, const void* value, SInt32 length) {
    if (itsState != kURLNullState) XThrow(kURLStateError);
    if (length < 0 || (length > 0 && value == nullptr)) XThrow(kURLPropertyError);
    const std::string v(static_cast<const char*>(value), size_t(length));
    if (strcmp(name, kUserAgent) == 0) {
        if (!IsHeaderSafe(v)) XThrow(kURLPropertyError);
        itsUserAgent = v;
    } else if (strcmp(name, kUserName) == 0) {
        // Basic credentials cannot carry a colon in the user name.
        if (!IsHeaderSafe(v) || v.find(':') != std::string::npos) XThrow(kURLPropertyError);
        itsUserName = v;
    } else if (strcmp(name, kPassword) == 0) {
        // Taken without a check, since it goes out only inside the Base64 text and not as raw
        // header bytes.
        itsPassword = v;
    } else if (strcmp(name, kRequestMethod) == 0) {
        if (!IsToken(v)) XThrow(kURLPropertyError);
        itsMethod = v;
    } else if (strcmp(name, kRequestBody) == 0) {
        itsBody = v;
        // Kept apart from itsBody so that an empty body still sends its Content-Length of 0. The
        // method is not touched: a caller wanting POST must set it too.
        itsHasBody = TRUE;
    } else {
        XThrow(kURLPropertyError);
    }
}

std::string XURLAccess::BuildRequest() const {
    // Appended piece by piece: g++ 12 warns, wrongly, of an overlapping
    // copy in "/" + path or ":" + port (-Wrestrict in an optimised build).
    std::string r = itsMethod + " ";
    if (itsPath.empty() || itsPath[0] != '/') r += '/';
    r += itsPath + " HTTP/1.1\r\nHost: " + itsHost;
    if (itsPort != 443) {
        r += ':';
        r += std::to_string(itsPort);
    }
    r += "\r\n";
    if (!itsUserAgent.empty()) r += "User-Agent: " + itsUserAgent + "\r\n";
    if (!itsUserName.empty()) {
        const std::string credentials = itsUserName + ":" + itsPassword;
        std::string encoded(size_t(UBase64::LengthAsBase64(SInt32(credentials.size()))), '\0');
        const SInt32 n = UBase64::EncodeBase64(credentials.data(), SInt32(credentials.size()), encoded.data(),
                                               SInt32(encoded.size()));
        // The buffer was sized by estimate; cut it to the count the encoder reports.
        encoded.resize(size_t(n > 0 ? n : 0));
        r += "Authorization: Basic " + encoded + "\r\n";
    }
    // Asking the peer to close after its reply lets the disconnect mark the end of a body sent
    // without a length.
    r += "Accept: */*\r\nConnection: close\r\n";
    if (itsHasBody)
        r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(itsBody.size()) +
             "\r\n";
    r += "\r\n";
    if (itsHasBody) r += itsBody;
    return r;
}

const char* XURLAccess::StateName(SInt32 state) {
    switch (state) {
        case kURLNullState: return "kURLNullState";
        case kURLInitiatingState: return "kURLInitiatingState";
        case kURLLookingUpHostState: return "kURLLookingUpHostState";
        case kURLConnectingState: return "kURLConnectingState";
        case kURLResourceFoundState: return "kURLResourceFoundState";
        case kURLDownloadingState: return "kURLDownloadingState";
        case kURLDataAvailableState: return "kURLDataAvailableState";
        case kURLTransactionCompleteState: return "kURLTransactionCompleteState";
        case kURLErrorOccurredState: return "kURLErrorOccurredState";
        case kURLAbortingState: return "kURLAbortingState";
        case kURLCompletedState: return "kURLCompletedState";
        case kURLUploadingState: return "kURLUploadingState";
        default: return "unknown";
    }
}

// ---------------------------------------------------------------------------
// The fetch

SInt32 XURLAccess::Open() {
    if (itsState != kURLNullState) return kURLStateError;
    itsNext = cOpen;
    if (cOpen) cOpen->itsPrev = this;
    cOpen = this;
    itsStartTick = XTickCount();
    itsState = kURLConnectingState;
    itsSocket = std::make_unique<XSocketSSL>();
    UInt32 dotted = 0;
    const Boolean hostIsAddress = CNodeAddr::IsIPAddress(itsHost.c_str(), &dotted);
    // A dotted host is checked as the address connected to; a name is sent
    // and checked.
    if (!hostIsAddress) itsSocket->SetVerifyHostName(itsHost);
    try {
        // A set connect address changes only where the socket goes; the Host line and the name
        // check still use itsHost.
        if (itsConnectAddress != 0) {
            itsSocket->Open(itsConnectAddress, itsPort);
        } else if (hostIsAddress) {
            itsSocket->Open(dotted, itsPort);
        } else {
            Str255 name;
            name[0] = UInt8(itsHost.size());
            memcpy(name + 1, itsHost.data(), itsHost.size());
            itsSocket->Open(name, itsPort);
        }
    } catch (const XPlatform_Exception&) {
        // Open still returns 0 in this case; the caller learns of the failure from the state and
        // GetError.
        Fail(kURLServerNotAccepting, "connect failed");
    }
    return 0;
}

void XURLAccess::Idle() {
    // The next link is read after Advance, so no transfer may be destroyed while it is being
    // advanced.
    for (XURLAccess* t = cOpen; t; t = t->itsNext) t->Advance();
}

void XURLAccess::Advance() {
    switch (itsState) {
        case kURLConnectingState:
            Connecting();
            break;
        case kURLDownloadingState:
        case kURLDataAvailableState:
            Reading();
            break;
        default:
            return;
    }
    // The state is tested again because the step above may have completed or failed the transfer,
    // and a timeout must not overwrite that. A piece left unreleased too long also runs into this
    // limit.
    if ((itsState == kURLConnectingState || itsState == kURLDownloadingState || itsState == kURLDataAvailableState) &&
        RTickCount::IsPast(itsStartTick + kFetchTicks))
        Fail(kURLTimedOutError, "the fetch took too long");
}

void XURLAccess::Connecting() {
    if (itsSocket->IsConnected()) {
        const std::string request = BuildRequest();
        itsSocket->Write(request.data(), SInt32(request.size()));
        itsState = kURLDownloadingState;
        // Part of the reply may already be there, so reading starts without waiting for the next
        // idle.
        Reading();
        return;
    }
    if (itsSocket->IsDisconnected()) {
        // Tells a refused TCP connect from a session that broke off later, during TLS.
        if (itsSocket->GetSSLState() == XSocketSSL::kTCPConnectFailed)
            Fail(kURLServerNotAccepting, "the connection was refused");
        else
            Fail(kURLSecurityError, itsSocket->GetVerifyFailure().empty()
                                        ? std::string("the TLS session failed")
                                        : "the server's certificate was refused: " + itsSocket->GetVerifyFailure());
        return;
    }
    if (RTickCount::IsPast(itsStartTick + kConnectTicks)) Fail(kURLTimedOutError, "no connection");
}

void XURLAccess::Reading() {
    // One piece at a time: the peer waits while it is out.
    if (!itsPiece.empty()) return;
    // Must come before the read: Finished has already released the socket once the body is whole.
    if (itsBodyWhole) {
        itsState = kURLCompletedState;
        return;
    }
    unsigned char buffer[kReadPiece];
    const SInt32 n = itsSocket->Read(buffer, kReadPiece);
    RHTTPReplyReader::Result result;
    // Bytes are taken before the disconnect is looked at, so the tail of a reply is still read
    // after the peer has closed. Without bytes or a disconnect there is simply nothing to do yet.
    if (n > 0) {
        result = itsReader.Feed(buffer, n, this);
    } else if (itsSocket->IsDisconnected()) {
        result = itsReader.End();
    } else {
        return;
    }
    Finished(result);
}

void XURLAccess::Finished(RHTTPReplyReader::Result result) {
    const SInt32 status = itsReader.GetStatusCode();
    // Tested before the reader's error, so a 401 with a damaged body still reports the
    // authentication error. HeaderDone keeps a half-read header from being judged.
    if (itsReader.HeaderDone() && (status == 401 || status == 407)) {
        itsPiece.clear();
        Fail(kURLAuthenticationError, "the server asks for credentials");
        return;
    }
    if (result == RHTTPReplyReader::kError) {
        // The same feed may have delivered body bytes before the fault was met; they are dropped.
        // Pieces released earlier have already reached the caller.
        itsPiece.clear();
        Fail(kURLProtocolError, "bad reply: " + itsReader.GetErrorText());
        return;
    }
    if (result == RHTTPReplyReader::kComplete) {
        itsBodyWhole = TRUE;
        itsSocket.reset();
    }
    // When a feed brought only header bytes, neither case applies and the state stays
    // kURLDownloadingState.
    if (!itsPiece.empty()) itsState = kURLDataAvailableState;
    else if (itsBodyWhole) itsState = kURLCompletedState;
}

void XURLAccess::Body(const unsigned char* data, SInt32 length) {
    // Appends, so several calls during one feed join into a single piece.
    itsPiece.append(reinterpret_cast<const char*>(data), size_t(length));
}

Boolean XURLAccess::GetBuffer(const unsigned char** data, SInt32* size) {
    *data = nullptr;
    *size = 0;
    // The state test matters after a timeout or Abort, when itsPiece may still hold bytes. The
    // pointer handed out leads into itsPiece itself and ends with ReleaseBuffer.
    if (itsState != kURLDataAvailableState || itsPiece.empty()) return FALSE;
    *data = reinterpret_cast<const unsigned char*>(itsPiece.data());
    *size = SInt32(itsPiece.size());
    return TRUE;
}

void XURLAccess::ReleaseBuffer() {
    itsPiece.clear();
    // After a failure only the piece is dropped; the error state stays.
    if (itsState == kURLDataAvailableState) itsState = itsBodyWhole ? kURLCompletedState : kURLDownloadingState;
}

void XURLAccess::Abort() {
    // A first error is kept. Aborting before Open also ends in the error state, so a later Open
    // returns kURLStateError.
    if (itsState == kURLCompletedState || itsState == kURLErrorOccurredState) return;
    Fail(kURLAbortedError, "aborted");
}

void XURLAccess::Fail(SInt32 error, const std::string& why) {
    itsError = error;
    itsErrorText = why;
    itsState = kURLErrorOccurredState;
    itsSocket.reset();
}
