/*
 * Runs the log-in dialogue as a small state machine driven by the server's replies. StartClient
 * sends the user name, and DoTarnResponse either finishes or answers a challenge and waits for one
 * more reply. Success sets the done flag, which makes the list start the waiting requests. The
 * numeric order of the states matters, because the header's validity tests compare with "greater
 * than".
 */
#include "CTarnClientLogin.h"

#include <cstring>
#include <string>

#include "CTarnConnection.h"
#include "CTarnEvent.h"
#include "UString.h"
#include "UTarnEscape.h"

void CTarnClientLogin::ITarnClientLogin(const unsigned char* user, const unsigned char* password) {
    // Persistent, so the finished log-in stays in the list for later requests by the same user.
    ITarnClient(kTypeLogin, TRUE);
    UString::CopyPString(user, itsUser, kMaxName);
    UString::CopyPString(password, itsPassword, kMaxName);
    itsState = kNotStarted;
}

void CTarnClientLogin::Dispose() {
    memset(itsPassword, 0, sizeof itsPassword);
    CTarnClient::Dispose();
}

Boolean CTarnClientLogin::IsUserNameAndPassword(const unsigned char* user, const unsigned char* password) const {
    // The returned name counts only when it is set; otherwise an empty user would match a log-in
    // that got no name.
    Boolean sameUser = UString::EqualsCaseInsens(user, itsUser) ||
                       (itsReturnedName[0] != 0 && UString::EqualsCaseInsens(user, itsReturnedName));
    return sameUser && UString::EqualsExactMatch(password, itsPassword);
}

void CTarnClientLogin::GetUserName(unsigned char* user) const { UString::CopyPString(itsUser, user); }

void CTarnClientLogin::StartClient(CTarnConnection*) {
    SendLogin();
    itsState = kLoginSent;
}

void CTarnClientLogin::SendLogin() {
    Write(StartCommand("KC_login") + " user='" + UTarnEscape::Escaped(itsUser) + "'/>");
}

void CTarnClientLogin::SendAuthenticate(const unsigned char* challenge) {
    Str255 hex;
    // The hash takes the user name as it is; only the copy written into the attribute is escaped.
    CTarnConnection::ChallengeResponse(itsUser, itsPassword, challenge, hex);
    Write(StartCommand("KC_authenticate") + " user='" + UTarnEscape::Escaped(itsUser) + "'>" +
          std::string(reinterpret_cast<const char*>(hex + 1), hex[0]) + "</KC_authenticate>");
}

void CTarnClientLogin::SendQuit() { Write(StartCommand("KC_quit") + "/>"); }

void CTarnClientLogin::DoTarnResponse(CTarnEvent* event) {
    SInt32 code = 0;
    // A missing or unreadable code becomes 0, which matches no case below and ends as a refusal.
    if (event->GetParamCount() < 1 || !event->GetNthParamNumber(1, &code)) code = 0;
    Str255 text = {0};
    if (event->GetParamCount() >= 2) event->GetNthParam(2, text);
    // A challenge is answered only once: a second one arrives in kAuthenticateSent and falls
    // through to kRefused.
    if (itsState == kLoginSent && code == kTarnRespAuthRequired) {
        // The challenge as the server wrote it, without white space.
        UString::RemoveWhiteSpace(text);
        SendAuthenticate(text);
        itsState = kAuthenticateSent;
        return;
    }
    if (itsState == kLoginSent && code == kTarnRespOkayWithName) {
        UString::CopyPString(text, itsReturnedName, kMaxName);
        SetDone(TRUE);
        itsState = kLoggedInNoPassword;
        return;
    }
    if (code == kTarnRespOkay) {
        SetDone(TRUE);
        if (itsState == kLoginSent) itsState = kLoggedInNoPassword;
        if (itsState == kAuthenticateSent) itsState = kLoggedIn;
        return;
    }
    // A bad-password code counts as a wrong password only after KC_authenticate; straight after
    // KC_login it is a plain refusal.
    if (itsState == kLoginSent)
        itsState = kRefused;
    else if (itsState == kAuthenticateSent)
        itsState = code == kTarnRespBadPassword ? kWrongPassword : kRefused;
    SendQuit();
}
