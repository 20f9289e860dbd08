// The mail service against real SMTP servers on 127.0.0.1: aiosmtpd
// delivering into a maildir (with AUTH PLAIN and CRAM-MD5), and a scripted
// peer for the error states of the dialogue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CMailConnection.h"
#include "CMailServer.h"
#include "CSMTPMailNotifier.h"
#include "NotifyFixture.h"
#include "SmtpPeer.h"
#include "UTQGlobals.h"
#include "XApplicationFlags.h"
#include "XDateTime.h"
#include "XWaitSet.h"

using tqtest::P;

namespace {

class MailPeerTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        itsMail = New<CMailServer>(&CMailServer::IMailServer);
        gMailServer = itsMail;
        gMailSender = itsMail;
        itsMail->SetEmailAddress("Topowatcher <watcher@example.test>"_p);
    }
    void TearDown() override {
        gMailSender = nullptr;
        gMailServer = nullptr;
        CObject::ForgetCObject(&itsMail);
        NotifyFixture::TearDown();
    }
    void UseServer(const std::string& text, UInt16 port) {
        itsMail->SetMailServerAddr(tqtest::MakeP(text).data());
        itsMail->SetEmailPort(port);
    }
    SInt32 Send(const std::string& to, const std::string& subject, const std::string& body) {
        return itsMail->SendMail(tqtest::MakeP(to).data(), tqtest::MakeP(subject).data(), body.data(),
                                 SInt32(body.size()));
    }
    // Polls the service until `done` holds (false after 15 s).
    bool PollUntil(const std::function<bool()>& done, int ms = 15000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            itsMail->Poll();
            usleep(1000);
        }
        return true;
    }
    bool Drained() { return itsMail->GetNumConnections() == 0; }
    // The "ERR!" lines so far.
    std::vector<std::string> Failures() {
        std::vector<std::string> errors;
        for (const std::string& l : TakeLines())
            if (l.rfind("ERR!", 0) == 0) errors.push_back(l.substr(l.find("SMTP")));
        return errors;
    }

    CMailServer* itsMail = nullptr;
};

std::string HeaderNames(const std::string& mail) {
    std::string names;
    size_t at = 0;
    while (at < mail.size() && mail[at] != '\n') {
        size_t colon = mail.find(':', at), end = mail.find('\n', at);
        names += mail.substr(at, colon - at) + ";";
        at = end + 1;
    }
    return names;
}

TEST_F(MailPeerTest, MessagesReachAiosmtpdFormattedAndShareOneDialogue) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    UseServer("127.0.0.1", peer.Port());
    itsMail->SetErrorsTo("postmaster@example.test"_p);

    const std::string word(100, 'w');
    const std::string body = "First line\r.hidden dot\r..two dots\r" + word + "\r\xE9t\xE9 line\nbare LF\r\nend";
    ASSERT_EQ(Send("ops@example.test, Second Person <second@example.test>", "Down: router\x8A" "Bcc: x", body),
              0);
    ASSERT_EQ(Send("ops@example.test", "second message", "two"), 0);
    EXPECT_EQ(Send("ops@example.test", std::string(241, 's'), "too long"), 1);
    ASSERT_TRUE(PollUntil([&] { return peer.NewMail().size() == 2 && Drained(); })) << peer.Output();

    std::vector<std::string> mail = peer.NewMail();
    std::sort(mail.begin(), mail.end(), [](const std::string& a, const std::string& b) {
        return a.find("second message") > b.find("second message");
    });
    ASSERT_NE(mail[1].find("Subject: second message"), std::string::npos);
    const std::string& m = mail[0];
    EXPECT_EQ(HeaderNames(m), "Date;From;To;Subject;Errors-to;X-Mailer;X-Peer;X-MailFrom;X-RcptTo;") << m;
    // (aiosmtpd's parser writes each header again with a blank after the
    // colon; the scripted peer shows the line as sent.)
    EXPECT_NE(m.find("\nErrors-to: postmaster@example.test\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\nX-Mailer: Topowatcher\n"), std::string::npos);
    EXPECT_NE(m.find("\nX-RcptTo: ops@example.test, second@example.test\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\nX-MailFrom: watcher@example.test\n"), std::string::npos) << m;
    // The byte that would be LF with its top bit cleared is a blank: no
    // forged header line.
    EXPECT_NE(m.find("\nSubject: Down: router Bcc: x\n"), std::string::npos) << m;
    EXPECT_EQ(m.find("\nBcc:"), std::string::npos);
    const std::string sent = m.substr(m.find("\n\n") + 2);
    EXPECT_EQ(sent, "First line\n.hidden dot\n..two dots\n" + std::string(80, 'w') + "\n" + std::string(20, 'w') +
                        "\niti line\nbare LF\nend\n")
        << sent;
    // Both in one dialogue: aiosmtpd names the same client port in each.
    auto peerOf = [](const std::string& text) {
        size_t at = text.find("X-Peer: ");
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(peerOf(mail[0]), peerOf(mail[1]));
    EXPECT_TRUE(Failures().empty());
}

// The waits of the main loop's turns: their time-outs and what poll()
// answered.
std::vector<std::pair<int, int>> gWaits;
int RecordWait(pollfd* fds, nfds_t count, int ms) {
    int ready = poll(fds, count, ms);
    gWaits.push_back({ms, ready});
    return ready;
}

TEST_F(MailPeerTest, EveryReplyOfTheServerWakesTheMainLoop) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    UseServer("127.0.0.1", peer.Port());
    CMailServer::InstallInServerCore();
    for (int i = 1; i <= 3; i++) ASSERT_EQ(Send("ops@example.test, night@example.test", "s", "b"), 0);
    // The daemon's loop: a wait on what the server core names (here up to
    // 10 s), then a poll.
    gWaits.clear();
    XWaitSet::PollFunction previous = XWaitSet::SetPollFunction(RecordWait);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Drained() && std::chrono::steady_clock::now() < end) {
        XWaitSet wait(XTickCount(), 600);
        UTQGlobals::AddWaits(wait);
        wait.Wait();
        itsMail->Poll();
    }
    XWaitSet::SetPollFunction(previous);
    UTQGlobals::InstallSubsystem(UTQGlobals::kMailServer, {});
    ASSERT_TRUE(Drained());
    EXPECT_EQ(peer.NewMail().size(), 3u);
    // Every wait ended because a socket was ready, or was no wait at all:
    // none ran out its time waiting for a tick.
    SInt32 woken = 0;
    for (auto [ms, ready] : gWaits) {
        EXPECT_FALSE(ms > 0 && ready == 0) << "a wait of " << ms << " ms ran out";
        woken += ready > 0;
    }
    // (A reply that comes while the poll still reads is taken at once, so
    // there are at most as many wake-ups as replies.)
    EXPECT_GT(woken, 0);
}

TEST_F(MailPeerTest, ANotificationGoesOutThroughItsRecipientsNotifier) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::TempDir dir;
    tqtest::SmtpPeer peer(dir.File("maildir"));
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    UseServer("127.0.0.1", peer.Port());
    CSMTPMailNotifier* notifier = New<CSMTPMailNotifier>(&CSMTPMailNotifier::ISMTPMailNotifier);
    notifier->SetDefaultEmailSubject();
    notifier->SetDefaultEmailMessage();
    SInt16 why = 0;
    EXPECT_FALSE(notifier->IsConfigured(&why));
    EXPECT_EQ(why, CSMTPMailNotifier::kMessageNoAddress);
    notifier->SetEmailAddress("ops@example.test"_p);
    EXPECT_TRUE(notifier->IsConfigured(&why));
    EXPECT_EQ(notifier->Notify("Ops"_p, nullptr), 0);
    ASSERT_TRUE(PollUntil([&] { return peer.NewMail().size() == 1 && Drained(); })) << peer.Output();
    const std::string m = peer.NewMail()[0];
    EXPECT_NE(m.find("\nSubject: TEST: <Device Name>\n"), std::string::npos) << m;
    EXPECT_NE(m.find("\nEvent: TEST\nName: <Device Name>\n"), std::string::npos) << m;
    notifier->Dispose();
    itsMail->SetMailServerAddr(""_p);
    EXPECT_EQ(Send("ops@example.test", "s", "b"), -1);
}

TEST_F(MailPeerTest, AuthenticationWithPlainAndCramMD5KeepsTheSecretsOutOfEveryLog) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::TempDir dir;
    // The user and password of the example in RFC 2195.
    const std::string user = "tim", password = "tanstaaftanstaaf";
    tqtest::CapturingDebug debug;
    const UInt32 flags = gDebugFlags;
    gDebugFlags |= CMailConnection::kDebugTraceSMTP;
    struct Case {
        bool cram;
        std::string password;
        std::string peerSays;
        bool delivered;
    } cases[] = {
        {true, password, "AUTH CRAM-MD5 ok tim b913a602c7eda7a495b4e6e7334d3890", true},
        {false, password, "AUTH PLAIN ok tim", true},
        {false, "wrong:pass", "AUTH PLAIN bad tim", false},
        {true, "wrong", "AUTH CRAM-MD5 bad tim", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peerSays);
        tqtest::TempDir box;
        tqtest::SmtpPeer peer(box.File("maildir"), user, password, c.cram);
        ASSERT_TRUE(peer.Ok()) << peer.Output();
        UseServer(user + ":" + c.password + "@127.0.0.1", peer.Port());
        ASSERT_EQ(Send("ops@example.test", "auth", "hello"), 0);
        ASSERT_TRUE(PollUntil([&] { return Drained(); })) << peer.Output();
        EXPECT_NE(peer.Output().find(c.peerSays), std::string::npos) << peer.Output();
        EXPECT_EQ(peer.NewMail().size(), c.delivered ? 1u : 0u);
        std::vector<std::string> failures = Failures();
        for (const std::string& f : failures) EXPECT_EQ(f.find(c.password), std::string::npos) << f;
        if (c.delivered) {
            EXPECT_TRUE(failures.empty());
        } else {
            ASSERT_EQ(failures.size(), 2u);
            EXPECT_EQ(failures[0],
                      "SMTP Failure: Server \"127.0.0.1\" failed to authenticate user \"tim\".  Mail not sent. "
                      "(Reply = 535)");
            EXPECT_EQ(failures[1], "SMTP Failure: Server \"127.0.0.1\" failed when sending mail to "
                                   "<ops@example.test>.  Mail not sent. (none Reply = 0)");
        }
    }
    gDebugFlags = flags;
    EXPECT_NE(debug.itsText.find("Sent: AUTH PLAIN ****\r"), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("Sent: AUTH CRAM-MD5\rRecv'd:  334 "), std::string::npos) << debug.itsText;
    EXPECT_NE(debug.itsText.find("Sent: ****\r"), std::string::npos);
    for (const std::string& secret : {password, std::string("wrong:pass"), std::string("dGlt"),
                                      std::string("b913a602c7eda7a495b4e6e7334d3890")})
        EXPECT_EQ(debug.itsText.find(secret), std::string::npos) << secret;
}

TEST_F(MailPeerTest, TheDialogueHandlesEachRefusalOfAScriptedServer) {
    TQ_REQUIRE_AIOSMTPD();
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::vector<std::string> sentVerbs;  // what the client sent, by verb
        std::vector<std::string> failures;
        std::string credentials = "";
    } cases[] = {
        {"AUTH followed by LOGIN and PLAIN gives AUTH PLAIN; AUTH= offers nothing",
         {"EHLO=250-peer|250-AUTH=CRAM-MD5|250 AUTH LOGIN PLAIN", "AUTH=235 ok"},
         {"EHLO", "AUTH PLAIN", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "QUIT"},
         {},
         "u:p@"},
        {"EHLO refused: RSET, then HELO whatever RSET answers",
         {"EHLO=500 what", "RSET=502 no", "*=421 closing soon|250 OK"},
         {"EHLO", "RSET", "HELO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "QUIT"},
         {}},
        {"a refused recipient loses only that recipient; 530 names authentication",
         {"RCPT=550 no such user", "RCPT=530 auth first", "RCPT=250 OK"},
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "QUIT"},
         {"SMTP Failure: Server \"127.0.0.1\" rejected recipient <a@example.test>.  (Reply = 550)",
          "SMTP Failure: Server \"127.0.0.1\" requires authentication to send email to recipient "
          "<b@example.test>.  (Reply = 530)"}},
        {"DATA refused: RSET and the next message",
         {"DATA=554 no data"},
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "RSET", "QUIT"},
         {"SMTP Failure: Server \"127.0.0.1\" failed when sending mail to <c@example.test>.  Mail not sent. (DATA "
          "Reply = 554)"}},
        {"MAIL FROM refused ends the dialogue",
         {"MAIL=553 not you"},
         {"EHLO", "MAIL", "QUIT"},
         {"SMTP Failure: Server \"127.0.0.1\" won't accept mail from <watcher@example.test>.  (Reply = 553)"}},
        {"a reply line longer than the input line ends the dialogue",
         {"EHLO=250-" + std::string(5000, 'x') + "|250 OK"},
         {"EHLO"},
         {"SMTP Failure: Server \"127.0.0.1\" failed when sending mail to .  Mail not sent. (EHLO Reply = 0)",
          "SMTP Failure: Server \"127.0.0.1\" failed when sending mail to "
          "<a@example.test>,<b@example.test>,<c@example.test>.  "
          "Mail not sent. (none Reply = 0)"}},
    };
    itsMail->SetErrorsTo("postmaster@example.test"_p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tqtest::SmtpPeer peer(c.rules);
        ASSERT_TRUE(peer.Ok()) << peer.Output();
        UseServer(c.credentials + "127.0.0.1", peer.Port());
        ASSERT_EQ(Send("a@example.test,, ,b@example.test,c@example.test", "s", "text"), 0);
        ASSERT_TRUE(PollUntil([&] { return Drained(); })) << peer.Output();
        std::vector<std::string> verbs;
        std::string out = peer.Output();
        for (size_t at = out.find("C: "); at != std::string::npos; at = out.find("\nC: ", at + 1)) {
            size_t start = out[at] == '\n' ? at + 4 : at + 3;
            std::string verb = out.substr(start, out.find_first_of(" :\n", start) - start);
            if (verb == "AUTH") verb = out.substr(start, out.find_first_of(":\n", start + 5) - start).substr(0, 10);
            if (verb == "EHLO" || verb == "HELO" || verb == "MAIL" || verb == "RCPT" || verb == "DATA" ||
                verb == "RSET" || verb == "QUIT" || verb.rfind("AUTH", 0) == 0)
                verbs.push_back(verb);
        }
        EXPECT_EQ(verbs, c.sentVerbs) << out;
        EXPECT_EQ(out.find("RCPT TO:<>"), std::string::npos);
        if (std::count(verbs.begin(), verbs.end(), "DATA") > 0 && c.failures.empty()) {
            EXPECT_NE(out.find("\nC: Subject: s\nC: Errors-to:postmaster@example.test\nC: X-Mailer: Topowatcher\nC: "
                               "\nC: text\nC: .\n"),
                      std::string::npos)
                << out;
        }
        EXPECT_EQ(Failures(), c.failures);
    }
}

// A stored recipient whose Mac Roman letters are CR, LF and a blank once
// their top bit goes: one RCPT TO at the server, never three commands.
TEST_F(MailPeerTest, ARecipientCannotAddCommandsToTheDialogue) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::SmtpPeer peer(std::vector<std::string>{});
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    UseServer("127.0.0.1", peer.Port());
    ASSERT_EQ(Send("ops@example.com\x8D\x8ARSET\x8D\x8AMAIL\xA0" "FROM:evil@x.test, j\x8Ager@example.test", "s",
                   "text"),
              0);
    ASSERT_TRUE(PollUntil([&] { return Drained(); })) << peer.Output();
    std::vector<std::string> sent;
    for (const std::string& l : tqtest::SplitLines(peer.Output()))
        if (l.rfind("C: ", 0) == 0 && l.find(':', 3) != std::string::npos && l.rfind("C: Date", 0) != 0)
            sent.push_back(l.substr(3));
    ASSERT_GE(sent.size(), 3u) << peer.Output();
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{"MAIL FROM:<watcher@example.test>",
                                        "RCPT TO:<ops@example.comRSETMAILFROM:evil@x.test>",
                                        "RCPT TO:<jger@example.test>"}))
        << peer.Output();
    EXPECT_EQ(peer.Output().find("C: RSET"), std::string::npos) << peer.Output();
    EXPECT_EQ(peer.Output().find("C: MAIL FROM:evil"), std::string::npos) << peer.Output();
}

TEST_F(MailPeerTest, ASilentServerIsDroppedAfterFourMinutes) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::SmtpPeer peer(std::vector<std::string>{"GREETING=SILENT"});
    ASSERT_TRUE(peer.Ok()) << peer.Output();
    UseServer("127.0.0.1", peer.Port());
    ASSERT_EQ(Send("a@example.test", "s", "text"), 0);
    CMailConnection* c = itsMail->FindMailConnection(1);
    ASSERT_TRUE(PollUntil([&] { return c->GetStreamState() == kStreamConnected; }));
    const UInt32 start = XTickCount();
    itsTicks.Set(start + CMailConnection::kIdleTicks - 1);
    for (int i = 0; i < 20; ++i) itsMail->Poll();
    EXPECT_TRUE(Failures().empty());
    itsTicks.Set(start + CMailConnection::kIdleTicks + 1);
    ASSERT_TRUE(PollUntil([&] { return Drained(); }));
    EXPECT_EQ(Failures(), (std::vector<std::string>{
                              "SMTP Failure: Server connection to \"127.0.0.1\" idle for more than 4 minutes.  "
                              "Disconnecting...",
                              "SMTP Failure: Server \"127.0.0.1\" failed when sending mail to <a@example.test>.  "
                              "Mail not sent. (none Reply = 0)"}));
}

TEST_F(MailPeerTest, AnUnreachablePrimaryHandsItsMailToTheBackup) {
    TQ_REQUIRE_AIOSMTPD();
    tqtest::TempDir dir;
    tqtest::SmtpPeer backup(dir.File("maildir"));
    ASSERT_TRUE(backup.Ok()) << backup.Output();
    // The primary's port is closed; both servers share the port setting,
    // so the backup is reached through another loopback address.
    UseServer("127.0.0.1", backup.Port());
    itsMail->SetMailServerAddr("127.0.0.3"_p);
    itsMail->SetBackupMailServerAddr("127.0.0.1"_p);
    ASSERT_EQ(Send("ops@example.test", "via backup", "text"), 0);
    ASSERT_TRUE(PollUntil([&] { return backup.NewMail().size() == 1 && Drained(); })) << backup.Output();
    std::vector<std::string> failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("SMTP Failure: Can't connect to \"127.0.0.3\". Error = ", 0), 0u) << failures[0];

    // Without a backup the mail is reported; a name that does not resolve
    // fails the same way with its own error.
    itsMail->SetBackupMailServerAddr(""_p);
    for (const char* host : {"127.0.0.3", "no-such-host.invalid"}) {
        itsMail->SetMailServerAddr(tqtest::MakeP(host).data());
        ASSERT_EQ(Send("ops@example.test", "lost", "text"), 0);
        CMailConnection* c = itsMail->FindMailConnection(1);
        ASSERT_TRUE(PollUntil([&] { return c->GetStreamState() == kStreamDisconnected; }, 30000)) << host;
        if (std::string(host) != "127.0.0.3") {
            EXPECT_EQ(Send("ops@example.test", "second", "text"), -23045);
        }
        ASSERT_TRUE(PollUntil([&] { return Drained(); }));
        failures = Failures();
        ASSERT_GE(failures.size(), 2u) << host;
        EXPECT_EQ(failures[0].rfind("SMTP Failure: Can't connect to \"" + std::string(host) + "\". Error = ", 0), 0u);
        EXPECT_EQ(failures[1], "SMTP Failure: Server \"" + std::string(host) +
                                   "\" failed when sending mail to <ops@example.test>.  Mail not sent. (none "
                                   "Reply = 0)");
    }
}

}  // namespace
