/*
 * Drives one request from its first bytes to the close. NotifyReceivedData cuts the input into
 * lines, HandleLine takes the request line and then the header lines, and HeaderEnded either
 * answers or leaves the answer to Poll. Answer looks at the credentials, then SendHTTPResponse
 * settles the level and writes the reply, so that order must stay. itsWebState decides what
 * incoming bytes mean and whether a deadline or a disconnect still matters, while itsAuthLevel
 * picks the reply. A POST takes a detour through BeginPostBody and FinishPost, and a file set with
 * SetDataSource is fed out in pieces by NotifyNeedMoreData.
 */
#include "CWebConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CHandleStream.h"
#include "CLoginFailures.h"
#include "CNodeAddr.h"
#include "CStreamAccessList.h"
#include "CWebDispatcher.h"
#include "CWebReplyStream.h"
#include "CWebServer.h"
#include "UServerLog.h"
#include "UString.h"
#include "XWaitSet.h"

namespace {

// Indexed by the numeric value of WebAuthLevel, so the order and the count of ten must match that
// enum and the bound in AuthLevelToString.
const char* const kAuthLevelNames[] = {"UNKNOWN",          "PENDING",         "Rejected Source", "Rejected Guest",
                                       "Rejected User",    "Rejected Password", "Guest Read-only", "Guest Read-write",
                                       "User Read-only",   "User Read-write"};

// Outside text for an event line: control bytes blanked, so a request
// cannot start a line of its own in a log.
void ForLog(const std::string& text, unsigned char* out) {
    // The length byte can count to 255, so longer text is cut: 300 bytes give a length of 255. The
    // caller's buffer needs 256 bytes.
    size_t len = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(len);
    memcpy(out + 1, text.data(), len);
    UString::BlankControlCharacters(out + 1, out[0]);
}

// The blanking is done on the copy, so the request's own path and user name keep their bytes for
// the access checks.
void ForLog(const unsigned char* text, unsigned char* out) {
    UString::CopyPString(text, out);
    UString::BlankControlCharacters(out + 1, out[0]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

void CWebConnection::IStreamConnection(CStreamServer* server) {
    CStreamConnection::IStreamConnection(server);
    // The connection cuts its own lines, so it can bound them.
    SetLineMode(kLineModeRaw);
    // The limit for an ordinary client, 1800 ticks. SetRefusedSource has to be called after this,
    // or its shorter limit would be overwritten here.
    SetIdleTicks(kIdleTicks);
}

void CWebConnection::Dispose() {
    // The descriptor is still open when the client goes before the whole file was sent. Setting it
    // to -1 keeps a second close away from a number that may by then belong to another file.
    if (itsDataFd >= 0) close(itsDataFd);
    itsDataFd = -1;
    CObject::ForgetCObject(&itsWebStream);
    CStreamConnection::Dispose();
}

// Besides shortening the idle time, the flag makes HandleLine answer right after the request line
// and makes LooksAtCredentials false, so no password from such a client is tried.
void CWebConnection::SetRefusedSource() {
    itsRefusedSource = TRUE;
    SetIdleTicks(kRefusedIdleTicks);
}

void CWebConnection::AuthLevelToString(SInt32 level, unsigned char* out) {
    out[0] = 0;
    // A level outside 0 to 9 leaves the empty string set above instead of reading past the table.
    if (level >= 0 && level <= 9) UString::CtoPcopy(kAuthLevelNames[level], out);
}

void CWebConnection::NotifyIdle(UInt16) {
    // A silent client, a POST without its body, a preconnect that never
    // speaks: the connection ends here.
    Close();
    // itsWebState is left as it is, so NotifyDisconnected still logs a client that was dropped
    // while its header was being read. One dropped during a POST body gets no such line.
    itsState = kStreamDisconnected;
    NotifyDisconnected();
}

void CWebConnection::NotifyAccepted() {
    // Traffic moves the idle time, not this: a request that trickles in a
    // byte at a time would otherwise hold its descriptor for ever.
    SetDeadline(kRequestTicks);
    CStreamConnection::NotifyAccepted();
}

void CWebConnection::NotifyDeadline() {
    // A deadline that comes once the reply has begun is ignored. A request whose answer waits for
    // itsAnswerTick is already in kResponseSent, so it is not cut off here either.
    if (itsWebState == kReadHeader || itsWebState == kReadPostData) NotifyIdle(0);
}

// ---------------------------------------------------------------------------
// Reading the request

void CWebConnection::NotifyReceivedData(void* data, SInt16 length) {
    // Body bytes bypass the line reader, since a body need not contain line ends.
    if (itsWebState == kReadPostData) {
        // A negative length counts as 0; converted straight to size_t it would become a huge size.
        itsBody.append(static_cast<const char*>(data), size_t(std::max<SInt16>(length, 0)));
        FinishPost();
        return;
    }
    // Bytes after the request are dropped: a connection serves one request, and a second one sent
    // behind it is not read.
    if (itsWebState != kReadHeader) return;
    itsRequest.Receive(data, size_t(std::max<SInt16>(length, 0)));
    std::string line;
    // Both conditions are tested again for each line because HandleLine can end the header, start
    // a POST body or close the stream. Whatever is left in the reader then must not be taken for
    // header lines.
    while (itsWebState == kReadHeader && GetStreamState() == kStreamConnected) {
        CHTTPRequest::Step step = itsRequest.NextLine(&line);
        if (step == CHTTPRequest::kNeedMore) break;
        if (step == CHTTPRequest::kOverflow) {
            // No answer: the client broke the bounds of a request.
            Close();
            // Set before NotifyDisconnected, which would otherwise find kReadHeader and log a
            // disconnect before the response.
            itsWebState = kResponseSent;
            itsState = kStreamDisconnected;
            NotifyDisconnected();
            return;
        }
        HandleLine(line);
    }
    // Read whole: the reply goes out at the pace the client reads it.
    if (itsWebState == kResponseSent) ClearDeadline();
}

void CWebConnection::HandleLine(const std::string& line) {
    // Tested before the kind, so a blank line ahead of the request line also goes to HeaderEnded,
    // which finds kNone and goes on reading.
    if (CHTTPRequest::EndsHeader(line)) {
        HeaderEnded();
        return;
    }
    // A kind other than kNone means the request line has been read, so this is a header line.
    // Later lines are still read after a bad request line, and the error goes out when the header
    // ends.
    if (itsRequest.itsKind != CHTTPRequest::kNone) {
        // Remembered so that the bad header is logged once, at the line that turns the request
        // bad, and not again for each line after it.
        const CHTTPRequest::Kind before = itsRequest.itsKind;
        itsRequest.ReadHeaderLine(line);
        if (before != CHTTPRequest::kBadRequest && itsRequest.itsKind == CHTTPRequest::kBadRequest)
            LogBadRequest("Host header");
        return;
    }
    itsRequest.ReadRequestLine(line);
    Str255 address, method;
    CNodeAddr::IP2String(GetRemoteAddress(), address);
    ForLog(itsRequest.itsMethod, method);
    // Malformed requests get their event line here, since LogRequest is not called for them.
    // Well-formed ones are logged when they are answered, with their final level.
    switch (itsRequest.itsKind) {
        case CHTTPRequest::kUnknownMethod:
            UServerLog::Printf("http"_p, "HTTP   - %#s -- Unknown HTTP Command: %#s", address, method);
            break;
        case CHTTPRequest::kBadVersion:
            if (itsRequest.itsVersion.empty()) {
                UServerLog::Printf("http"_p, "HTTP   - %#s -- Missing HTTP Version.", address);
            } else {
                Str255 version;
                ForLog(itsRequest.itsVersion, version);
                UServerLog::Printf("http"_p, "HTTP   - %#s -- Unknown HTTP Version: %#s", address, version);
            }
            break;
        case CHTTPRequest::kBadRequest:
            LogBadRequest("request line");
            break;
        default:
            break;
    }
    if (itsRequest.itsKind == CHTTPRequest::kGet || itsRequest.itsKind == CHTTPRequest::kPost ||
        itsRequest.itsKind == CHTTPRequest::kHead) {
        // The path is a Pascal string, so this tests for exactly "/". The flag must be set before
        // InitAuthLevel, which reads it for a guest known by address.
        if (itsRequest.itsArgument[0] == 1 && itsRequest.itsArgument[1] == '/')
            itsRequest.itsFlags |= CHTTPRequest::kFlagRoot;
        if (CWebDispatcher::IsRewrittenResource(itsRequest.itsArgument))
            itsRequest.itsFlags |= CHTTPRequest::kFlagRewritten;
        // A POST skips the lists. UpdateAuthLevel changes nothing but kAuthRejectedGuest, so the
        // pending level lasts until SendHTTPResponse starts on the body.
        if (itsRequest.itsKind == CHTTPRequest::kPost)
            itsAuthLevel = kAuthPending;
        else
            InitAuthLevel(itsRequest.itsArgument);
    }
    if (itsRefusedSource) {
        // A refused address reads no header: the public file or the 403.
        itsWebState = kResponseSent;
        // InitAuthLevel has already given a public path level 6, and that is the one case left
        // standing here. Each other path or kind ends as Rejected Source.
        if (itsRequest.itsKind == CHTTPRequest::kGet || itsRequest.itsKind == CHTTPRequest::kHead) {
            if (!CWebDispatcher::IsPublicResource(itsRequest.itsArgument)) itsAuthLevel = kAuthRejectedSource;
            // The flags of a rewrite would send a redirect, and a
            // redirect is not a public file.
            if ((itsRequest.itsFlags & CHTTPRequest::kFlagRewritten) != 0) itsAuthLevel = kAuthRejectedSource;
            itsRequest.itsFlags &= ~UInt32(CHTTPRequest::kFlagRewritten);
        } else {
            itsAuthLevel = kAuthRejectedSource;
        }
        // Error 0 goes in even for a malformed request line: the level is Rejected Source by then,
        // so the client gets the 403 page and not a 501 or 505.
        SendHTTPResponse(0);
        if (itsRequest.itsKind != CHTTPRequest::kBadVersion && itsRequest.itsKind != CHTTPRequest::kUnknownMethod &&
            itsRequest.itsKind != CHTTPRequest::kBadRequest)
            LogRequest();
    }
}

void CWebConnection::HeaderEnded() {
    // Set before anything is sent, so the loop in NotifyReceivedData stops after this line. Two
    // cases change it again: kNone goes back to reading, and BeginPostBody moves on to
    // kReadPostData.
    itsWebState = kResponseSent;
    switch (itsRequest.itsKind) {
        case CHTTPRequest::kNone:
            // Only blank lines so far.
            itsWebState = kReadHeader;
            return;
        case CHTTPRequest::kGet:
        case CHTTPRequest::kPost:
        case CHTTPRequest::kHead:
            // The assignment inside the condition is intended: a tick other than 0 is kept in
            // itsAnswerTick, where Poll and AddWaits find it. Without credentials to look at,
            // ReadyTick is not called and the answer goes out at once.
            if (LooksAtCredentials() && (itsAnswerTick = CLoginFailures::ReadyTick(GetRemoteAddress(), itsRequest.itsUserName)) != 0) {
                // The address waits after failed log-ins: the answer, and
                // with it the look at the credentials, waits in Poll, which
                // may take longer than the idle time-out allows.
                SetIdleTicks(0);
                return;
            }
            Answer();
            return;
        case CHTTPRequest::kBadVersion:
            SendHTTPResponse(505);
            return;
        case CHTTPRequest::kUnknownMethod:
            SendHTTPResponse(501);
            return;
        case CHTTPRequest::kBadRequest:
            // Whatever the request line earned, nothing of it is answered
            // (and no password is checked).
            itsAuthLevel = kAuthUnknown;
            // kAuthUnknown also stops UpdateAuthLevel, which SendHTTPResponse calls even for an
            // error, from working out a level.
            SendHTTPResponse(400);
            return;
    }
}

// ---------------------------------------------------------------------------
// Levels

void CWebConnection::InitAuthLevel(const unsigned char* argument) {
    // Comes before the server's access list, so a public page is readable even from an address the
    // list refuses.
    if (CWebDispatcher::IsPublicResource(argument)) {
        itsAuthLevel = kAuthGuestReadOnly;
        return;
    }
    CStreamAccessList* serverList = GetStreamServer()->GetServerAccessList();
    // A server without an access list refuses everyone here, as does a list that does not permit
    // the address.
    if (itsRefusedSource || serverList == nullptr || !serverList->IsPermitted(GetRemoteAddress())) {
        itsAuthLevel = kAuthRejectedSource;
        return;
    }
    // The one level that UpdateAuthLevel may still change. Each return below that leaves it in
    // place lets the credentials decide; a level set after this is final for the path.
    itsAuthLevel = kAuthRejectedGuest;
    Str255 guest;
    if (!CStreamAccessList::IsGuest(GetRemoteAddress(), guest)) return;
    // The guest's name takes the place of the user name, so the event line shows it. LevelFor has
    // to save the client's own name around this call for that reason.
    UString::CopyPString(guest, itsRequest.itsUserName, CHTTPRequest::kMaxCredential);
    if (CStreamAccessList::IsWebAdmin(itsRequest.itsUserName)) {
        itsAuthLevel = kAuthGuestReadWrite;
        return;
    }
    // "/" has no list of its own to ask. Rejected User makes SendHTTPResponse look for the guest's
    // home map and redirect there.
    if ((itsRequest.itsFlags & CHTTPRequest::kFlagRoot) != 0) {
        itsAuthLevel = kAuthRejectedUser;
        return;
    }
    // With no list for the path, or a list without the guest, the level stays Rejected Guest. A
    // guest permitted without write access gets level 6, one with it level 7.
    CStreamAccessList* mapList = CWebDispatcher::GetSpecificAccessList(argument);
    Boolean readWrite = FALSE;
    if (mapList != nullptr && mapList->IsPermitted(itsRequest.itsUserName, &readWrite))
        itsAuthLevel = readWrite ? kAuthGuestReadWrite : kAuthGuestReadOnly;
}

Boolean CWebConnection::LooksAtCredentials() const {
    // An empty password is never right: it tells nothing, and is not
    // looked at (a guest by address may send its name with none).
    return itsRequest.itsHasCredentials && itsRequest.itsPassword[0] != 0 && !itsRefusedSource &&
           (itsRequest.itsKind == CHTTPRequest::kGet || itsRequest.itsKind == CHTTPRequest::kPost ||
            itsRequest.itsKind == CHTTPRequest::kHead);
}

void CWebConnection::CheckCredentials() {
    // Returning here leaves itsPasswordValid FALSE, so a name sent without a password counts as
    // not proven in UpdateAuthLevel.
    if (!LooksAtCredentials()) return;
    itsPasswordValid = CStreamAccessList::IsValidPassword(itsRequest.itsUserName, itsRequest.itsPassword);
    if (itsPasswordValid)
        CLoginFailures::Succeeded(GetRemoteAddress(), itsRequest.itsUserName);
    else
        itsCredentialsFailed = CLoginFailures::Failed(GetRemoteAddress(), itsRequest.itsUserName, "http"_p);
}

void CWebConnection::UpdateAuthLevel(const unsigned char* argument) {
    // Leaves settled levels alone: a public page stays at level 6 even when the request carries a
    // wrong password.
    if (itsAuthLevel != kAuthRejectedGuest) return;
    const unsigned char* user = itsRequest.itsUserName;
    // The one look at the request's credentials (CheckCredentials), or
    // none: no password is ever tried here.
    const Boolean valid = itsPasswordValid;
    // A web administrator is not looked up in the path's list: a valid password gives level 9 for
    // any path that gets this far.
    if (CStreamAccessList::IsWebAdmin(user)) {
        itsAuthLevel = valid ? kAuthUserReadWrite : kAuthRejectedPassword;
        return;
    }
    CStreamAccessList* mapList = CWebDispatcher::GetSpecificAccessList(argument);
    Boolean readWrite = FALSE;
    // The list is asked before the password counts. A listed user with a wrong password gets 5,
    // with a right one 8 or 9; a user who is not listed gets 4 either way.
    if (mapList != nullptr && mapList->IsPermitted(user, &readWrite)) {
        if (!valid)
            itsAuthLevel = kAuthRejectedPassword;
        else
            itsAuthLevel = readWrite ? kAuthUserReadWrite : kAuthUserReadOnly;
        return;
    }
    itsAuthLevel = kAuthRejectedUser;
}

void CWebConnection::LevelFor(const unsigned char* argument) {
    // Saved because InitAuthLevel may write a guest's name over the one the client sent.
    Str31 user;
    UString::CopyPString(itsRequest.itsUserName, user);
    InitAuthLevel(argument);
    // Credentials the client sent replace a guest name, as they did for
    // the request itself.
    if (itsRequest.itsHasCredentials) UString::CopyPString(user, itsRequest.itsUserName);
    UpdateAuthLevel(argument);
}

Boolean CWebConnection::CheckAuthLevelReadOnly(const unsigned char* argument) {
    // The new level, and perhaps a guest's user name, stay in the connection afterwards. Use
    // MayRead to ask without changing them.
    LevelFor(argument);
    return itsAuthLevel >= kAuthGuestReadOnly && itsAuthLevel <= kAuthUserReadWrite;
}

Boolean CWebConnection::MayRead(const unsigned char* argument) {
    // LevelFor works on the connection's own members, so level, flags and user name are saved here
    // and put back before returning. A new member that the level code changes would have to join
    // them.
    const WebAuthLevel level = itsAuthLevel;
    const UInt32 flags = itsRequest.itsFlags;
    Str31 user;
    UString::CopyPString(itsRequest.itsUserName, user);
    // The path "/" of the request plays no part for another path.
    itsRequest.itsFlags &= ~UInt32(CHTTPRequest::kFlagRoot);
    LevelFor(argument);
    Boolean readable = itsAuthLevel >= kAuthGuestReadOnly && itsAuthLevel <= kAuthUserReadWrite;
    itsAuthLevel = level;
    itsRequest.itsFlags = flags;
    UString::CopyPString(user, itsRequest.itsUserName);
    return readable;
}

// ---------------------------------------------------------------------------
// The reply

void CWebConnection::SendPage(const unsigned char* page) { itsWebStream->WriteGuestResource(page); }

void CWebConnection::SendError(SInt32 code) {
    const char* text;
    switch (code) {
        case 400: text = "Bad Request"; break;
        case 404: text = "Not found"; break;
        case 500: text = "Internal Server Error"; break;
        case 501: text = "Not Implemented"; break;
        case 505: text = "HTTP Version Not Supported"; break;
        default: text = "Unknown Error"; break;
    }
    Str255 t;
    // The text is needed as a Pascal string, both for the header call and for the %#s in the page.
    UString::CtoPcopy(text, t);
    itsWebStream->WriteHTTPHeader_Error_HTML(code, t);
    itsWebStream->GetOutputStream()->Printf("<H1>%ld %#s</H1>\r", code, t);
}

void CWebConnection::SendRedirect() {
    itsWebStream->WriteHTTPHeader_Moved_HTML();
    SendPage("!moved.html"_p);
}

void CWebConnection::Answer() {
    // The look must come first, because SendHTTPResponse turns itsPasswordValid into the final
    // level. The log comes last, to show that level. For a POST the line may be written while the
    // body is still arriving.
    CheckCredentials();
    SendHTTPResponse(0);
    LogRequest();
}

void CWebConnection::Poll() {
    CStreamConnection::Poll();
    // The base class has just run and may have ended the connection, so the state is tested before
    // a late answer is written.
    if (itsAnswerTick == 0 || GetStreamState() != kStreamConnected) return;
    // Another client of the address may have failed meanwhile.
    UInt32 ready = CLoginFailures::ReadyTick(GetRemoteAddress(), itsRequest.itsUserName);
    if (ready != 0) {
        itsAnswerTick = ready;
        return;
    }
    // Cleared before answering, so that a later Poll does not answer again; a second reply would
    // fail the assertion in SendHTTPResponse.
    itsAnswerTick = 0;
    // HeaderEnded switched the idle time-out off for the wait; from here a silent client is
    // dropped again.
    SetIdleTicks(kIdleTicks);
    UpdateLastChange();
    Answer();
}

void CWebConnection::AddWaits(XWaitSet& wait) {
    CStreamConnection::AddWaits(wait);
    // A waiting client may send nothing more, so the wait needs this tick to wake it and let Poll
    // answer on time.
    if (itsAnswerTick != 0) wait.WakeAt(itsAnswerTick);
}

void CWebConnection::SendHTTPResponse(SInt32 error) {
    UpdateAuthLevel(itsRequest.itsArgument);
    // One reply stream per connection: a second call would lose the first stream.
    XAssert(itsWebStream == nullptr);
    itsWebStream = New<CWebReplyStream>(&CWebReplyStream::IWebReplyStream, this);
    try {
        // An error code decides the reply by itself; the level is then used for nothing but the
        // event line.
        if (error != 0) {
            SendError(error);
        } else {
            switch (itsAuthLevel) {
                case kAuthPending:
                    // Returning skips the OrderlyClose at the end, as FinishPost closes once the
                    // body is there. When the body is refused, the break leads to a close with
                    // nothing written.
                    if (itsRequest.itsKind == CHTTPRequest::kPost && BeginPostBody()) return;
                    break;
                case kAuthRejectedGuest:
                case kAuthRejectedUser: {
                    Str255 home;
                    // A rejected user who asked for "/" may still have a home map. Its path
                    // replaces the argument before SendRedirect, so the reply and the event line
                    // both refer to the home.
                    if (itsAuthLevel == kAuthRejectedUser && (itsRequest.itsFlags & CHTTPRequest::kFlagRoot) != 0 &&
                        CWebDispatcher::FindUserHome(itsRequest.itsUserName, home)) {
                        UString::CopyPString(home, itsRequest.itsArgument);
                        itsRequest.itsFlags |= CHTTPRequest::kFlagRewritten;
                        SendRedirect();
                        break;
                    }
                    SendUnauthorized("!unauthorized.html"_p);
                    break;
                }
                case kAuthRejectedPassword:
                    SendUnauthorized("!bad_password.html"_p);
                    break;
                case kAuthGuestReadOnly:
                case kAuthGuestReadWrite:
                case kAuthUserReadOnly:
                case kAuthUserReadWrite:
                    if (itsRequest.itsKind == CHTTPRequest::kPost) {
                        if (BeginPostBody()) return;
                        break;
                    }
                    // A rewritten path gets the redirect in place of the page, so the client has
                    // to ask again under the new path.
                    if ((itsRequest.itsFlags & CHTTPRequest::kFlagRewritten) != 0)
                        SendRedirect();
                    else
                        CWebDispatcher::GetWebResponse(itsRequest.itsArgument, itsWebStream, TRUE);
                    break;
                // Levels 0 and 2 end here, so a level that was never worked out is refused and not
                // served.
                default:
                    itsWebStream->WriteHTTPHeader_Forbidden_HTML();
                    SendPage("!forbidden.html"_p);
                    break;
            }
        }
    } catch (...) {
        // Any exception while replying ends here: the stream is reverted first, then a 500 goes
        // out on the same stream, and the orderly close below still follows.
        SInt32 code = XCaughtException();
        gDebug->Printf(" Exception caught in CWebConnection::SendHTTPResponse -- err = %ld\r", code);
        itsWebStream->RevertStream();
        SendError(500);
    }
    OrderlyClose();
}

Boolean CWebConnection::BeginPostBody() {
    // A body above the limit, or none at all, gets no answer.
    if (itsRequest.itsContentLength <= 0 || itsRequest.itsContentLength > kMaxPostBody) return FALSE;
    // The state must change before FinishPost, which does nothing in any other state.
    itsWebState = kReadPostData;
    // Body bytes often arrive together with the header and are still in the line reader. They are
    // taken over here, and FinishPost is called at once because no more data may follow.
    itsBody = itsRequest.TakeRest();
    FinishPost();
    return TRUE;
}

void CWebConnection::SendUnauthorized(const unsigned char* page) {
    Str255 realm;
    // The realm belongs to the path asked for, so the path must not change before this.
    CWebDispatcher::GetWebRealmName(itsRequest.itsArgument, realm);
    itsWebStream->WriteHTTPHeader_Unauthorized_HTML(realm);
    SendPage(page);
}

void CWebConnection::FinishPost() {
    if (itsWebState != kReadPostData) return;
    // Waits for more until the announced length is there: with 40 of 100 bytes it returns, and
    // NotifyReceivedData calls again after the next piece. Bytes beyond the length do no harm.
    if (SInt32(itsBody.size()) < itsRequest.itsContentLength) return;
    // From here further input is ignored. The deadline is cleared here because NotifyReceivedData
    // clears it for kResponseSent alone.
    itsWebState = kPostComplete;
    ClearDeadline();
    itsBody.clear();
    // The stream was made by SendHTTPResponse, which returned early and left it open for this
    // reply.
    itsWebStream->WriteHTTPHeader_NotFound_HTML();
    itsWebStream->GetOutputStream()->Printf("Not implemented.");
    OrderlyClose();
}

void CWebConnection::LogBadRequest(const char* where) {
    Str255 address;
    CNodeAddr::IP2String(GetRemoteAddress(), address);
    UServerLog::Printf("http"_p, "HTTP   - %#s -- Bad Request: a control byte in the %s.", address, where);
}

void CWebConnection::LogRequest() {
    // Counted for the failed log-ins' summary line instead, so a guesser
    // cannot fill the logs.
    if (itsCredentialsFailed) return;
    Str255 address, user, level, argument;
    CNodeAddr::IP2String(GetRemoteAddress(), address);
    // User name and path come from the client, so blanked copies are printed, not the originals.
    ForLog(itsRequest.itsUserName, user);
    AuthLevelToString(itsAuthLevel, level);
    ForLog(itsRequest.itsArgument, argument);
    const char* method = itsRequest.itsKind == CHTTPRequest::kGet    ? "GET"
                         : itsRequest.itsKind == CHTTPRequest::kPost ? "POST"
                         : itsRequest.itsKind == CHTTPRequest::kHead ? "HEAD"
                                                                      : "----";
    UServerLog::Printf("http"_p, "HTTP   - %#s (%#s) %#s -- %s %#s", address, user, level, method, argument);
}

// ---------------------------------------------------------------------------
// The data source and the end

void CWebConnection::SetDataSource(int fd, SInt64 size) {
    // One file per connection: a second source would lose the first descriptor and leave it open.
    XAssert(itsDataFd < 0);
    // A duplicate lets the caller close its own descriptor at any time. The close-on-exec flag
    // keeps the file from leaking into a program started later.
    itsDataFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (itsDataFd < 0) XThrow(SInt16(errno));
    itsDataOffset = 0;
    itsDataLeft = size;
}

void CWebConnection::NotifyNeedMoreData() {
    if (itsDataFd < 0) return;
    char buffer[8192];
    // At most one buffer per call, so a large file is never held whole in memory. A file of 20000
    // bytes goes out as 8192, 8192 and 3616.
    SInt64 want = std::min<SInt64>(itsDataLeft, SInt64(sizeof buffer));
    // A duplicated descriptor shares its file position with the original, so the read names its
    // own offset and leaves that position alone.
    ssize_t n = want > 0 ? pread(itsDataFd, buffer, size_t(want), off_t(itsDataOffset)) : 0;
    if (n > 0) {
        WriteBytes(buffer, SInt32(n));
        // Advances by what was really read, so a short read is simply continued by the next call.
        itsDataOffset += n;
        itsDataLeft -= n;
    }
    // The end, or a file that shrank or failed: what was sent is all.
    if (n <= 0 || itsDataLeft <= 0) {
        // The descriptor is released as soon as the last piece is handed over, and -1 makes later
        // calls return at once. A source of size 0 is closed on the first call.
        close(itsDataFd);
        itsDataFd = -1;
        itsDataLeft = 0;
    }
}

SInt32 CWebConnection::AmountOfPendingData() {
    // Counts the unread rest of the file as well as what the base class still holds. The sum is
    // made in 64 bits and capped at 0x7FFFFFFF, so a file of 3 GB does not turn negative.
    SInt64 pending = CStreamConnection::AmountOfPendingData() + (itsDataFd >= 0 ? itsDataLeft : 0);
    return SInt32(std::min<SInt64>(pending, 0x7FFFFFFF));
}

void CWebConnection::NotifyDisconnected() {
    // kReadHeader means that no reply was begun and no overflow found. Any other state was either
    // logged elsewhere or is left without a line.
    if (itsWebState == kReadHeader && GetRemoteAddress() != 0) {
        Str255 address;
        CNodeAddr::IP2String(GetRemoteAddress(), address);
        UServerLog::Printf("http"_p, "HTTP   - %#s -- Disconnected before response was sent.", address);
    }
    CStreamConnection::NotifyDisconnected();
}

// ---------------------------------------------------------------------------
// Accessors

void CWebConnection::GetArgument(unsigned char* out) const { UString::CopyPString(itsRequest.itsArgument, out); }

void CWebConnection::GetParams(unsigned char* out) const { UString::CopyPString(itsRequest.itsParams, out); }

void CWebConnection::GetUserName(unsigned char* out) const { UString::CopyPString(itsRequest.itsUserName, out); }

void CWebConnection::GetUserPassword(unsigned char* out) const {
    UString::CopyPString(itsRequest.itsPassword, out);
}


Boolean CWebConnection::GetSecureServer() const { return GetStreamServer()->IsSecureServer(); }

void CWebConnection::GetPrintableName(unsigned char* name, unsigned char* address) {
    // A listener fills in both strings itself, so the user name matters for client connections
    // alone.
    if (GetListenerPrintableName(name, address)) return;
    if (itsRequest.itsUserName[0] == 0)
        UString::Print(name, "<Unknown>");
    else
        ForLog(itsRequest.itsUserName, name);
    GetPrintableAddress(address);
}
