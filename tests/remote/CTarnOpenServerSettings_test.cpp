// The settings editor's lock, step by step, through connections that never
// connected: one administrator at a time holds it, every request of anyone
// else is refused, and it ends with its holder's administrator session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTarnDispatcher.h"
#include "support/TarnDispatch.h"
#include "support/TarnWorld.h"

namespace {

using namespace tarntest;

TEST(CTarnOpenServerSettings, OneAdministratorHoldsTheEditorAndLosesItWithHisAdministratorSession) {
    TarnWorld w;
    for (const char* admin : {"ann", "bob", "eve"}) AddUser(w, admin, true);
    for (const char* user : {"carl", "dave"}) AddUser(w, user, false);
    // dave, no administrator, is let in by a map's list.
    w.itsApp.AddDoc("Net")->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "dave"_p, FALSE);
    w.Start(kLoopback);
    Unconnected ann, bob, carl, eve, bobAndEve, eveThenDave;
    ann.LogIn("ann"_p, TRUE);
    bob.LogIn("bob"_p, TRUE);
    carl.LogIn("carl"_p, FALSE);
    // Super-users on top of a session: eve over carl, who is no
    // administrator, and over bob, who is one.
    for (Unconnected* c : {&eve, &bobAndEve}) {
        c->LogIn(c == &eve ? "carl"_p : "bob"_p, TRUE);
        c->itsConnection->SetSuperUserName("eve"_p);
        c->itsConnection->SetAuthLevel(kTarnAuthLevelSuper);
    }
    eveThenDave.LogIn("carl"_p, FALSE);
    Str255 version;
    CTarnConnection::GetServerVersion(version);

    enum : UInt32 {
        kLogout = 0x10002,
        kSetProperty = 0x10006,
        kOpen = 0x10007,
        kClose = 0x10008,
        kCloseFileList = 0x10010,
        kImportMap = 0x1002A,
        // Not a code: the step logs in as the user with the password.
        kAuthenticate = 0
    };
    const std::string denied = "Permission denied.", notOpen = "Server settings not open.",
                      noList = "File list is not open.";
    struct Step {
        Unconnected* who;
        UInt32 code;
        std::vector<std::string> params;
        int response;
        std::string text;
    };
    const Step steps[] = {
        {&carl, kOpen, {}, 401, denied},
        {&ann, kOpen, {}, 200, ""},
        {&bob, kOpen, {}, 402, "Server settings is already locked by ann."},
        {&ann, kOpen, {}, 402, "Server settings is already locked by ann."},
        // Nobody but the holder reaches the editor, an administrator no
        // more than a user.
        {&bob, kSetProperty, {"pref.dns.mininterval", "5"}, 401, denied},
        {&carl, kSetProperty, {"pref.dns.mininterval", "5"}, 401, denied},
        {&bob, kCloseFileList, {}, 401, denied},
        {&bob, kImportMap, {"Lab"}, 401, "Denied access to import; server settings open by someone else."},
        {&bob, kClose, {}, 401, denied},
        {&ann, kCloseFileList, {}, 200, noList},
        // The holder's log-out ends the lock.
        {&ann, kLogout, {"ann"}, 200, ""},
        {&bob, kOpen, {}, 200, ""},
        {&bob, kClose, {}, 200, ""},
        {&bob, kClose, {}, 401, denied},
        {&carl, kSetProperty, {"pref.dns.mininterval", "5"}, 407, notOpen},
        // Held under the super-user's name; his log-out leaves carl, who
        // is no administrator: the editor goes with the rights.
        {&eve, kOpen, {}, 200, ""},
        {&bob, kOpen, {}, 402, "Server settings is already locked by eve."},
        {&eve, kLogout, {"eve"}, 200, ""},
        {&eve, kCloseFileList, {}, 407, notOpen},
        {&eve, kSetProperty, {"pref.dns.mininterval", "5"}, 407, notOpen},
        {&bob, kOpen, {}, 200, ""},
        {&bob, kClose, {}, 200, ""},
        // Held under bob's name, which the session keeps.
        {&bobAndEve, kOpen, {}, 200, ""},
        {&bobAndEve, kLogout, {"eve"}, 200, ""},
        {&bobAndEve, kCloseFileList, {}, 200, noList},
        {&bobAndEve, kClose, {}, 200, ""},
        // Held under the super-user's name, whom a second super-user who
        // is no administrator replaces: the editor goes with her rights.
        {&eveThenDave, kAuthenticate, {"eve", "pw"}, 200, tqtest::P(version)},
        {&eveThenDave, kOpen, {}, 200, ""},
        {&eveThenDave, kAuthenticate, {"dave", "pw"}, 200, tqtest::P(version)},
        {&eveThenDave, kSetProperty, {"pref.dns.mininterval", "5"}, 407, notOpen},
        {&eveThenDave, kOpen, {}, 401, denied},
        {&bob, kOpen, {}, 200, ""},
        {&bob, kClose, {}, 200, ""},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        const std::string reply = step.code == kAuthenticate ? step.who->Authenticate(step.params[0], step.params[1])
                                                             : step.who->Received(step.code, step.params);
        EXPECT_EQ(reply, Reply(step.who->itsID, step.response, step.text));
    }
}

}  // namespace
