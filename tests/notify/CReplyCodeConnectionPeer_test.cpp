// The reply-code dialogue that the SMTP and SNPP connections share, run
// against scripted servers of both protocols on 127.0.0.1 with one table
// of hostile replies to the step that accepts a recipient (RCPT TO, PAGE):
// each must be read as the refusal or the unreadable reply it is, never as
// the acceptance a truncation or a stray line would make of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CMailServer.h"
#include "CSNPPPageServer.h"
#include "NotifyFixture.h"
#include "SmtpPeer.h"
#include "SnppPeer.h"
#include "XMailSender.h"

namespace {

class ReplyCodePeerTest : public tqtest::NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        itsMail = New<CMailServer>(&CMailServer::IMailServer);
        ASSERT_TRUE(itsMail->SetEmailAddress("watcher@example.test"_p));
        itsMail->SetMailServerAddr("127.0.0.1"_p);
        itsPager = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsPager);
        CObject::ForgetCObject(&itsMail);
        NotifyFixture::TearDown();
    }
    // Polls both services until neither has a connection (false after 15 s).
    bool PollUntilDrained() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (itsMail->GetNumConnections() > 0 || itsPager->GetNumConnections() > 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            itsMail->Poll();
            itsPager->Poll();
            usleep(1000);
        }
        return true;
    }
    std::vector<std::string> Failures() {
        std::vector<std::string> errors;
        for (const std::string& l : TakeLines())
            if (l.rfind("ERR!", 0) == 0) errors.push_back(l);
        return errors;
    }

    CMailServer* itsMail = nullptr;
    CSNPPPageServer* itsPager = nullptr;
};

TEST_F(ReplyCodePeerTest, HostileRepliesToARecipientAreReadAlikeBySMTPAndSNPP) {
    // An over-long line whose last 255-byte piece would start "250 OK"
    // (what a reader that cuts lines at 255 keeps of it).
    const std::string cutToAccept = "550 " + std::string(255 * 20 - 4, 'x') + "250 OK";
    std::string manyLines;
    for (int i = 0; i < 101; ++i) manyLines += "250-more|";
    struct Case {
        const char* name;
        std::string reply;  // lines separated by "|"
        bool delivered;
        SInt32 code;  // of the first failure line
    } cases[] = {
        {"a multi-line acceptance", "250-fine|250 OK", true, 0},
        {"a refusal longer than 255 bytes that ends in 250 OK", "550 " + std::string(300, 'n') + " 250 OK", false,
         550},
        {"a line over the bound", cutToAccept, false, 0},
        {"a continuation line looks like acceptance", "250-looks fine|550 no", false, 550},
        {"a refusal in two lines is one reply", "550-no such user|550 really not", false, 550},
        {"too many continuation lines", manyLines + "250 OK", false, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tqtest::SmtpPeer smtp(std::vector<std::string>{"RCPT=" + c.reply});
        tqtest::SnppPeer snpp(std::vector<std::string>{"PAGE=" + c.reply});
        ASSERT_TRUE(smtp.Ok()) << smtp.Output();
        ASSERT_TRUE(snpp.Ok()) << snpp.Output();
        itsMail->SetEmailPort(smtp.Port());
        ASSERT_EQ(itsMail->SendMail("ops@example.test"_p, "s"_p, "mail text", 9), 0);
        const std::string pager = "ops@127.0.0.1:" + std::to_string(snpp.Port());
        ASSERT_EQ(itsPager->SendPage(tqtest::MakeP(pager).data(), "page text", 9), 0);
        ASSERT_TRUE(PollUntilDrained()) << smtp.Output() << snpp.Output();

        const std::string smtpSaw = smtp.Output(), snppSaw = snpp.Output();
        EXPECT_EQ(smtpSaw.find("C: DATA") != std::string::npos, c.delivered) << smtpSaw;
        EXPECT_EQ(snppSaw.find("LINE DATA") != std::string::npos, c.delivered) << snppSaw;
        std::vector<std::string> failures = Failures();
        if (c.delivered) {
            EXPECT_TRUE(failures.empty()) << failures[0];
            continue;
        }
        const std::string code = "Reply = " + std::to_string(c.code) + ")";
        for (const char* protocol : {"SMTP Failure: ", "SNPP Failure: "}) {
            std::string first;
            for (const std::string& f : failures)
                if (first.empty() && f.find(protocol) != std::string::npos) first = f;
            ASSERT_FALSE(first.empty()) << protocol;
            EXPECT_EQ(first.compare(first.size() - code.size(), code.size(), code), 0) << first;
        }
    }
}

}  // namespace
