// The connection's log-in arithmetic: the challenge and its one-time
// response, checked against Python's hashlib, the access decision of the
// log-in levels, and the administrator right after sequences of log-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CHandleStream.h"
#include "CNodeAddr.h"
#include "CStreamAccessList.h"
#include "CStreamServer.h"
#include "CTarnConnection.h"
#include "CUsersAndGroups.h"
#include "TestSupport.h"
#include "UString.h"
#include "support/TarnDispatch.h"

namespace {

// Exercises a log-in connection directly, with no socket behind it. A small helper owns a server
// and a connection for the challenge and access tests, while the administrator test sends whole
// commands through the dispatch support. The last two tests use a derived connection whose state
// is forced to connected: bytes are fed in as if received, and the replies are read back from its
// output stream. Connections are disposed of before the server they were made with, and the random
// source and the installed user database are reset because they are set for the class, not for one
// object.
class Unconnected {
public:
    Unconnected() {
        itsServer = New<CStreamServer>(&CStreamServer::IStreamServer);
        itsConnection = New<CTarnConnection>(&CTarnConnection::IStreamConnection, itsServer);
    }
    // The connection goes before the server it was made with. The random source belongs to the
    // class, so clearing it here keeps a fixed number from reaching later tests in the same
    // process.
    ~Unconnected() {
        itsConnection->Dispose();
        itsServer->Dispose();
        CTarnConnection::SetRandomSource(nullptr);
    }
    CStreamServer* itsServer;
    CTarnConnection* itsConnection;
};

// Users who are members of nothing but themselves.
class SelfOnlyUsers : public CUsersAndGroups {
public:
    // A permission entry for "reader" thus applies to the user of that name alone, in upper or
    // lower case.
    Boolean IsGroupMember(const unsigned char* user, const unsigned char* group) override {
        return UString::EqualsCaseInsens(user, group);
    }
    Boolean IdentifyGuest(UInt32, unsigned char*) override { return FALSE; }
    Boolean AuthenticateUser(const unsigned char*, const unsigned char*) override { return FALSE; }
    Boolean GetPassword(const unsigned char*, unsigned char*) override { return FALSE; }
    Handle BuildGroupList() override { return nullptr; }
    Handle BuildUserList() override { return nullptr; }

protected:
    ~SelfOnlyUsers() override = default;
};

// The code is wrapped in single quotes, so it must hold none itself; the snippets below use double
// quotes for their Python strings.
std::string Python(const std::string& code) { return tqtest::OracleLine("python3 -c '" + code + "'"); }

}  // namespace

// Fixes every input of the digest that can vary, rebuilds the digest in Python, then spends the
// challenge once by a failed attempt and once by a successful one.
TEST(CTarnConnection, TheChallengeIsPinnedAndServesOneAttempt) {
    Unconnected c;
    CTarnConnection::SetRandomSource([]() -> UInt32 { return 0x0A0B0C0D; });
    // The counter steps before it is used, so starting from 0 the digest holds 0x6D2B79F5 and not
    // 0.
    CTarnConnection::SetUniqueIndex(0);
    c.itsConnection->GenerateUniqueChallenge();
    Str255 challenge;
    c.itsConnection->GetChallenge(challenge);
    // Fixed text, counter after its step, client and server address, the
    // random number as an address, the serial: MD5, Base64, 22 characters.
    Str255 remote, local;
    CNodeAddr::IP2String(c.itsConnection->GetRemoteAddress(), remote);
    CNodeAddr::IP2String(c.itsConnection->GetLocalAddress(), local);
    // An MD5 digest has 16 bytes, which Base64 writes as 24 characters ending in two padding
    // signs; cutting at 22 drops just the padding.
    std::string expected = Python(
        "import hashlib,base64,struct;"
        "d=hashlib.md5(b\"tqRemote!\"+struct.pack(\">I\",0x6D2B79F5)+b\"" + tqtest::P(remote) + "\"+b\"" +
        tqtest::P(local) + "\"+b\"10.11.12.13\""
        "+struct.pack(\">I\"," + std::to_string(c.itsConnection->GetSerial()) + ")).digest();"
        "print(base64.b64encode(d).decode()[:22])");
    EXPECT_EQ(tqtest::P(challenge), expected);

    // User name, password and challenge follow the prefix without separators, and the digest is
    // compared as upper-case hex.
    std::string response =
        Python("import hashlib;print(hashlib.md5(b\"response:bobs3cret" + expected + "\").hexdigest().upper())");
    // The response is the right one for "s3cret", so the attempt fails on the password handed in
    // and on nothing else.
    EXPECT_FALSE(c.itsConnection->ValidChallengeResponse(tqtest::MakeP(response).data(), "bob"_p, "wrong"_p));
    // The failed attempt used the challenge up.
    c.itsConnection->GetChallenge(challenge);
    // The first byte of a Str255 is its length, so 0 means an empty challenge.
    EXPECT_EQ(challenge[0], 0);

    // With the same counter, random number, addresses and serial the challenge comes out as
    // before, so the response worked out above fits again.
    CTarnConnection::SetUniqueIndex(0);
    c.itsConnection->GenerateUniqueChallenge();
    EXPECT_TRUE(c.itsConnection->ValidChallengeResponse(tqtest::MakeP(response).data(), "bob"_p, "s3cret"_p));
    // A success uses the challenge up as well: the same response is refused the second time.
    EXPECT_FALSE(c.itsConnection->ValidChallengeResponse(tqtest::MakeP(response).data(), "bob"_p, "s3cret"_p));

    // Without the fixed number, challenges differ.
    CTarnConnection::SetRandomSource(nullptr);
    Str255 first, second;
    c.itsConnection->GenerateUniqueChallenge();
    c.itsConnection->GetChallenge(first);
    c.itsConnection->GenerateUniqueChallenge();
    c.itsConnection->GetChallenge(second);
    EXPECT_EQ(first[0], CTarnConnection::kChallengeLength);
    EXPECT_NE(tqtest::P(first), tqtest::P(second));
}

// One list with a read-only and a read-write user is asked about each mix of log-in level, base
// user and super-user.
TEST(CTarnConnection, AccessFollowsTheLogInLevels) {
    Unconnected c;
    // The class has no initializer of its own, so an empty one is passed to New.
    SelfOnlyUsers* users = New<SelfOnlyUsers>([](SelfOnlyUsers*) {});
    CUsersAndGroups::Install(users);
    CStreamAccessList* list = New<CStreamAccessList>(&CStreamAccessList::IStreamAccessList);
    // Starts from no entries, so that just the two permissions below decide.
    list->EmptyContents();
    list->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "reader"_p, FALSE);
    list->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "writer"_p, TRUE);
    // At level none the names count for nothing, even "writer". At the super level the read-write
    // right wins whichever of the two names holds it, and the name reported is the one that gave
    // the access: base "reader" with super "writer" gives "writer", with super "nobody" it gives
    // "reader".
    struct Case {
        TarnAuthLevel level;
        const char* base;
        const char* super;
        bool permitted;
        bool readWrite;
        const char* name;
    } cases[] = {
        {kTarnAuthLevelNone, "writer", "", false, false, ""},
        {kTarnAuthLevelBase, "reader", "", true, false, "reader"},
        {kTarnAuthLevelBase, "nobody", "", false, false, ""},
        {kTarnAuthLevelSuper, "writer", "reader", true, true, "writer"},
        {kTarnAuthLevelSuper, "reader", "writer", true, true, "writer"},
        {kTarnAuthLevelSuper, "reader", "nobody", true, false, "reader"},
        {kTarnAuthLevelSuper, "nobody", "reader", true, false, "reader"},
        {kTarnAuthLevelSuper, "nobody", "nobody2", false, false, ""},
    };
    // All rows share one connection, so each sets the level and both names; a name left over from
    // the row before could grant access.
    for (const Case& k : cases) {
        c.itsConnection->SetAuthLevel(k.level);
        c.itsConnection->SetBaseUserName(tqtest::MakeP(k.base).data());
        c.itsConnection->SetSuperUserName(tqtest::MakeP(k.super).data());
        // Starting from TRUE, a refused or read-only row passes only if the call itself writes
        // FALSE.
        Boolean readWrite = TRUE;
        Str255 name;
        EXPECT_EQ(bool(c.itsConnection->IsAccessPermitted(list, &readWrite, name)), k.permitted) << k.base << k.super;
        EXPECT_EQ(bool(readWrite), k.readWrite) << k.base << k.super;
        EXPECT_EQ(tqtest::P(name), k.name) << k.base << k.super;
    }
    list->Dispose();
    // Uninstalled before it is disposed of, so that the installed pointer does not outlive its
    // object.
    CUsersAndGroups::Install(nullptr);
    users->Dispose();
}

// Plays sequences of log-ins and log-outs and asks for the administrator after each sequence; each
// step's reply is checked too, so a step that failed cannot pass for a right that was lost.
TEST(CTarnConnection, TheAdministratorRightFollowsTheUsersTheSessionHoldsNow) {
    tarntest::TarnWorld w;
    for (const char* admin : {"ann", "eve"}) tarntest::AddUser(w, admin, true);
    for (const char* user : {"carl", "dave"}) tarntest::AddUser(w, user, false);
    // The users who are no administrators are let in by a map's list.
    webtest::WebDoc* doc = w.itsApp.AddDoc("Net");
    for (const char* user : {"carl", "dave"})
        doc->itsTarn->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, tqtest::MakeP(user).data(), FALSE);
    w.Start(tarntest::kLoopback);
    Str255 version;
    // A successful log-in answers with the server's version, so it is part of the expected reply.
    CTarnConnection::GetServerVersion(version);

    // Steps: "name" logs in with the password "pw" (the first as the base
    // user, the others as super-users), "name/password" fails with another,
    // "-name" logs out.
    struct Row {
        const char* what;
        // A session holds one base user and one super-user. In "carl", "eve", "dave" the last
        // takes eve's place, and the right goes with her; in "carl", "eve", "-carl" eve moves down
        // to be the base user and keeps it.
        std::vector<std::string> steps;
        const char* admin;  // the administrator name after them; "" none
    } rows[] = {
        {"a user", {"carl"}, ""},
        {"an administrator", {"eve"}, "eve"},
        {"an administrator over a user", {"carl", "eve"}, "eve"},
        {"a user over an administrator", {"eve", "carl"}, "eve"},
        {"a second super-user who is none", {"carl", "eve", "dave"}, ""},
        {"a second super-user who is one", {"carl", "dave", "ann"}, "ann"},
        {"a wrong password changes nothing", {"carl", "eve/wrong"}, ""},
        {"the super-user gone", {"carl", "eve", "-eve"}, ""},
        {"the base user gone, the administrator now the base", {"carl", "eve", "-carl"}, "eve"},
        {"the administrator gone from under a user", {"eve", "carl", "-eve"}, ""},
        {"logged out, then a user", {"eve", "-eve", "carl"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // This is the helper of the dispatch support, not the class of the same name above. A new
        // one for each row keeps log-ins from carrying over.
        tarntest::Unconnected c;
        for (const std::string& step : row.steps) {
            const size_t slash = step.find('/');
            std::string reply, expected;
            if (step[0] == '-') {
                reply = c.Received(KC_logout, {step.substr(1)});
                expected = tarntest::Reply(c.itsID, 200, "");
            } else if (slash == std::string::npos) {
                reply = c.Authenticate(step, "pw");
                // The command number is read after the command was sent, when it already stands at
                // that command's own id.
                expected = tarntest::Reply(c.itsID, 200, tqtest::P(version));
            } else {
                reply = c.Authenticate(step.substr(0, slash), step.substr(slash + 1));
                expected = tarntest::Reply(c.itsID, 305, "Invalid Password.");
            }
            EXPECT_EQ(reply, expected) << step;
        }
        Str255 name;
        // The name is looked at only when the call says there is one.
        const bool named = c.itsConnection->GetAdminName(name);
        EXPECT_EQ(bool(c.itsConnection->IsAdminConnection()), row.admin[0] != 0);
        EXPECT_EQ(named ? tqtest::P(name) : "", row.admin);
    }
}

namespace {

// A connection that counts as connected without a socket: what it writes
// stays in its output.
class Connected : public CTarnConnection {
public:
    void MarkConnected() { itsState = kStreamConnected; }
    // The length comes from the stream and not from the handle, whose block may be larger than
    // what was written. Nothing is taken out, so later calls return the earlier replies again.
    std::string Output() {
        Handle h = GetOutputStream()->GetBufferHandle();
        return std::string(*h, size_t(GetOutputStream()->Size()));
    }
    // The receiving call takes a 16-bit length, so long input must be cut up: 10000 bytes arrive
    // as 4096, 4096 and 1808. Commands may therefore be split at any byte.
    void Feed(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            std::string piece = bytes.substr(at, 4096);
            NotifyReceivedData(piece.data(), SInt16(piece.size()));
        }
    }

protected:
    ~Connected() override = default;
};

}  // namespace

TEST(CTarnConnection, MessagesBeyondTheirBoundEndTheConnection) {
    // A file is held to 16 MB once its client is logged in, to the 1 MB of
    // every other message before.
    struct Case {
        std::string head, tail;
        // The sizes lie on either side of 1048576 and 16777216 bytes, far enough away that the
        // tags around the filler do not matter.
        size_t size;
        bool loggedIn, cut;
    } cases[] = {
        {"<KC_nametoaddr id='1'>", "</KC_nametoaddr>", 1000000, false, false},
        {"<KC_nametoaddr id='1'>", "</KC_nametoaddr>", 1100000, false, true},
        {"<KC_importmap id='1'><zip name='m'>", "</zip></KC_importmap>", 1000000, false, false},
        {"<KC_importmap id='1'><zip name='m'>", "</zip></KC_importmap>", 1100000, false, true},
        {"<KC_importmap id='1'><zip name='m'>", "</zip></KC_importmap>", 16000000, true, false},
        {"<KC_importmap id='1'><zip name='m'>", "</zip></KC_importmap>", 17000000, true, true},
    };
    CStreamServer* server = New<CStreamServer>(&CStreamServer::IStreamServer);
    for (const Case& c : cases) {
        auto* connection = New<Connected>(&Connected::IStreamConnection, server);
        connection->MarkConnected();
        if (c.loggedIn) connection->SetAuthLevel(kTarnAuthLevelBase);
        // The short command behind the long one shows whether the connection still reads on: it is
        // answered after an accepted message and ignored after a cut.
        connection->Feed(c.head + std::string(c.size, 'A') + c.tail + "<KC_version id='2'>0.4</KC_version>");
        std::string out = connection->Output();
        const std::string version = "<KR id='2' response='200'>0.4</KR>";
        // After a cut the farewell is the whole output. For a logged-in client only the end is
        // compared, because the import's own reply comes first; the min keeps the start of the
        // substring from falling below zero when the output is short.
        if (c.cut)
            EXPECT_EQ(out, "<KU_goodbye>Protocol Error: message too large</KU_goodbye>") << c.size;
        else if (!c.loggedIn)
            EXPECT_EQ(out, "<KR id='1' response='301'/>" + version) << c.size;
        else
            EXPECT_EQ(out.substr(out.size() - std::min(out.size(), version.size())), version) << c.size << out;
        connection->Dispose();
    }
    server->Dispose();
}

// A held connection keeps the commands that come, in order, and carries
// them out when it is let go; one command beyond the bound ends it.
TEST(CTarnConnection, CommandsWaitBehindAHoldAndGoOnInOrderWhenItEnds) {
    CStreamServer* server = New<CStreamServer>(&CStreamServer::IStreamServer);
    auto version = [](int id, const char* text) {
        return "<KC_version id='" + std::to_string(id) + "'>" + text + "</KC_version>";
    };
    auto* connection = New<Connected>(&Connected::IStreamConnection, server);
    connection->MarkConnected();
    connection->Hold();
    connection->Feed(version(1, "0.4") + version(2, "0.5"));
    EXPECT_EQ(connection->Output(), "");
    EXPECT_EQ(connection->CountHeldCommands(), 2);
    // The waiting commands are carried out within this call, since the output is checked with no
    // further step.
    connection->Release();
    EXPECT_EQ(connection->Output(),
              "<KR id='1' response='200'>0.4</KR><KR id='2' response='200'>0.5</KR>");
    EXPECT_EQ(connection->CountHeldCommands(), 0);
    // Let go, it answers at once.
    connection->Feed(version(3, "0.4"));
    // A search and not a comparison, because the output still holds the first two replies.
    EXPECT_NE(connection->Output().find("<KR id='3' response='200'>0.4</KR>"), std::string::npos);
    connection->Dispose();

    connection = New<Connected>(&Connected::IStreamConnection, server);
    connection->MarkConnected();
    connection->Hold();
    std::string many;
    // Fills the queue exactly to its bound, which must still be accepted without a word.
    for (int n = 1; n <= CTarnConnection::kMaxHeldCommands; n++) many += version(n, "0.4");
    connection->Feed(many);
    EXPECT_EQ(connection->Output(), "");
    connection->Feed(version(0, "0.4"));
    EXPECT_EQ(connection->Output(), "<KU_goodbye>Protocol Error: too many commands waiting</KU_goodbye>");
    // Letting go of a connection that has ended must not run the commands that were waiting, so
    // the farewell stays the only output.
    connection->Release();
    EXPECT_EQ(connection->Output(), "<KU_goodbye>Protocol Error: too many commands waiting</KU_goodbye>");
    connection->Dispose();
    server->Dispose();
}
