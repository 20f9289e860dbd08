// A remote-access connection that never connected, with an event of its
// own, for driving the dispatcher and the writers directly: what is written
// for it stays in its output (Output and Command take it away), and files it
// queues stay queued.
#pragma once

#include <string>
#include <vector>

#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CTarnDispatcher.h"
#include "CTarnEvent.h"
#include "TestSupport.h"
#include "UTarnTables.h"
#include "XMemory.h"

namespace tarntest {

class Unconnected {
public:
    Unconnected() {
        itsServer = New<CStreamServer>(&CStreamServer::IStreamServer);
        itsConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, itsServer);
        itsEvent = New<CTarnEvent>(&CTarnEvent::ITarnEvent, itsConnection);
    }
    ~Unconnected() {
        itsEvent->Dispose();
        if (gTarnDispatcher) gTarnDispatcher->CloseAll(itsConnection);
        itsConnection->Dispose();
        itsServer->Dispose();
    }
    Unconnected(const Unconnected&) = delete;
    Unconnected& operator=(const Unconnected&) = delete;
    // Logged in at base level as the user, an administrator or not.
    void LogIn(const unsigned char* user, Boolean admin) {
        itsConnection->SetBaseUserName(user);
        itsConnection->SetAdminConnection(admin);
        itsConnection->SetAuthLevel(kTarnAuthLevelBase);
    }
    // The output written so far, taken away.
    std::string Output() { return tqtest::TakeStreamText(itsConnection->GetOutputStream()); }
    // The command with its parameters through the dispatcher; the output
    // it left (taken away).
    std::string Command(UInt32 code, const std::vector<std::string>& params) {
        gTarnDispatcher->DoTarnEvent(Event(code, params));
        return Output();
    }
    // The same as the message reader hands it over: to the connection,
    // which answers log-in and log-out itself and hands the rest on.
    std::string Received(UInt32 code, const std::vector<std::string>& params) {
        itsConnection->DoTarnEvent(Event(code, params));
        return Output();
    }
    // A log-in as a client makes it: KC_login for a challenge, then
    // KC_authenticate with the response for the password; the output of
    // the authenticate. A super-user session is handed no challenge by
    // KC_login, so there the connection makes one directly.
    std::string Authenticate(const std::string& user, const std::string& password);
    CStreamServer* itsServer;
    CTarnConnection* itsConnection;
    CTarnEvent* itsEvent;
    UInt32 itsID = 0;

private:
    CTarnEvent* Event(UInt32 code, const std::vector<std::string>& params) {
        itsEvent->Reset();
        itsEvent->SetEventID(++itsID);
        itsEvent->SetEventCode(code);
        for (const std::string& p : params) itsEvent->AddParam(p.data(), SInt32(p.size()));
        return itsEvent;
    }
};

// A reply as a connection writes it; the plain one when the text is empty.
inline std::string Reply(UInt32 id, int code, const std::string& text) {
    std::string head = "<KR id='" + std::to_string(id) + "' response='" + std::to_string(code) + "'";
    return text.empty() ? head + "/>" : head + ">" + text + "</KR>";
}

inline std::string Unconnected::Authenticate(const std::string& user, const std::string& password) {
    Str255 challenge;
    if (itsConnection->GetAuthLevel() == kTarnAuthLevelSuper) {
        itsConnection->GenerateUniqueChallenge();
        itsConnection->GetChallenge(challenge);
    } else {
        const std::string reply = Received(KC_login, {user});
        itsConnection->GetChallenge(challenge);
        EXPECT_EQ(reply, Reply(itsID, 301, tqtest::P(challenge)));
    }
    Str255 response;
    CTarnConnection::ChallengeResponse(tqtest::MakeP(user).data(), tqtest::MakeP(password).data(), challenge, response);
    return Received(KC_authenticate, {user, tqtest::P(response)});
}

}  // namespace tarntest
