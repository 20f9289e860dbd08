// The log-in of an outgoing connection (type "LOGI", persistent): the same
// challenge and response as clients use. KC_login with the user; a 301
// challenge is answered with KC_authenticate, the MD5 of "response:" +
// user + password + challenge in hexadecimal; 200 ends it logged in, 201
// (the server knows the user by address) ends it without a password. Any
// other answer refuses it: KC_quit is sent and the request stays not done,
// so the requests waiting for it never start; they learn why from the
// state when the server closes the connection.
//
// The password is kept only to answer the challenge; it is never written
// to a debug line. Main thread only.
#pragma once

#include "CTarnClient.h"

class CTarnClientLogin : public CTarnClient {
public:
    static constexpr SInt32 kMaxName = 63;
    enum LoginState : SInt16 {
        kNotStarted = 0,
        kLoginSent = 1,
        kAuthenticateSent = 2,
        kRefused = 3,
        kWrongPassword = 4,
        kLoggedInNoPassword = 5,
        kLoggedIn = 6
    };

    void ITarnClientLogin(const unsigned char* user, const unsigned char* password);
    void Dispose() override;

    void StartClient(CTarnConnection* connection) override;
    void DoTarnResponse(CTarnEvent* event) override;

    // The user in any case (or the name a 201 returned), the password
    // exactly.
    Boolean IsUserNameAndPassword(const unsigned char* user, const unsigned char* password) const;
    Boolean IsHandshakeValid() const { return itsState > kLoginSent; }
    Boolean IsUserNameValid() const { return itsState > kRefused; }
    Boolean IsPasswordValid() const { return itsState > kWrongPassword; }
    LoginState GetState() const { return itsState; }
    void GetUserName(unsigned char* user) const;

    void SendLogin();
    void SendAuthenticate(const unsigned char* challenge);
    void SendQuit();

protected:
    ~CTarnClientLogin() override = default;

private:
    unsigned char itsUser[kMaxName + 1] = {0};
    unsigned char itsPassword[kMaxName + 1] = {0};
    unsigned char itsReturnedName[kMaxName + 1] = {0};
    LoginState itsState = kNotStarted;
};
