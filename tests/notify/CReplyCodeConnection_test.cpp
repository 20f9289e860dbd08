// The command writer of the reply-code dialogue, on connections of both
// protocols that have no socket: what it writes, what it refuses, and
// how a refusal ends the dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHandleStream.h"
#include "CMailConnection.h"
#include "CMailServer.h"
#include "CSNPPPageConnection.h"
#include "CSNPPPageServer.h"
#include "NotifyFixture.h"
#include "XApplicationFlags.h"
#include "XMemory.h"

namespace {

// The connections with their writer in reach.
class MailProbe : public CMailConnection {
public:
    using CReplyCodeConnection::WriteCommand;
};
class PageProbe : public CSNPPPageConnection {
public:
    using CReplyCodeConnection::WriteCommand;
};

std::string Output(CStreamConnection* c) {
    Handle h = c->GetOutputStream()->GetBufferHandle();
    return std::string(*h, size_t(c->GetOutputStream()->Size()));
}

class ReplyCodeConnectionTest : public tqtest::NotifyFixture {};

TEST_F(ReplyCodeConnectionTest, ACommandLineHoldingCROrLFIsNeverWritten) {
    CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
    CSNPPPageServer* pager = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
    const std::string refused[] = {"RCPT TO:<a@x>\r\nRSET", "MAIL FROM:<a@x>\n", "\rQUIT", "PAGE 1\nSEND"};
    for (const std::string& line : refused) {
        auto* smtp = new MailProbe;
        smtp->IStreamConnection(mail);
        auto* snpp = new PageProbe;
        snpp->IStreamConnection(pager);
        tqtest::CapturingDebug debug;
        EXPECT_FALSE(smtp->WriteCommand(line));
        EXPECT_FALSE(snpp->WriteCommand(line));
        EXPECT_EQ(Output(smtp), "");
        EXPECT_EQ(Output(snpp), "");
        // The dialogue is over: no other command follows, and the step's
        // failure is one event line of each service.
        EXPECT_EQ(smtp->GetSendingState(), CMailConnection::kWaitForQUITReply);
        EXPECT_EQ(snpp->GetSendingState(), CSNPPPageConnection::kWaitForQUITReply);
        std::vector<std::string> lines = TakeLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("SMTP Failure: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("SNPP Failure: "), std::string::npos) << lines[1];
        EXPECT_NE(debug.itsText.find("SMTP: a command line holding CR or LF was refused."), std::string::npos);
        EXPECT_NE(debug.itsText.find("SNPP: a command line holding CR or LF was refused."), std::string::npos);
        smtp->Dispose();
        snpp->Dispose();
    }
    pager->Dispose();
    mail->Dispose();
}

TEST_F(ReplyCodeConnectionTest, CommandsGoOutWholeOrCutAndTheTraceShowsTheRedactedForm) {
    CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
    CSNPPPageServer* pager = New<CSNPPPageServer>(&CSNPPPageServer::ISNPPPageServer);
    auto* smtp = new MailProbe;
    smtp->IStreamConnection(mail);
    auto* snpp = new PageProbe;
    snpp->IStreamConnection(pager);
    const UInt32 flags = gDebugFlags;
    gDebugFlags |= CReplyCodeConnection::kDebugTrace;
    tqtest::CapturingDebug debug;
    const std::string longLine = "MESS " + std::string(300, 'm');
    EXPECT_TRUE(smtp->WriteCommand("AUTH PLAIN c2VjcmV0", "AUTH PLAIN ****"));
    EXPECT_TRUE(smtp->WriteCommand(longLine));
    EXPECT_TRUE(smtp->WriteCommand(longLine, nullptr, FALSE));
    EXPECT_TRUE(snpp->WriteCommand(longLine));
    gDebugFlags = flags;
    // SMTP lines are cut to 253 bytes unless the caller bounds them; SNPP
    // lines are bounded by their makers.
    EXPECT_EQ(Output(smtp), "AUTH PLAIN c2VjcmV0\r\n" + longLine.substr(0, 253) + "\r\n" + longLine + "\r\n");
    EXPECT_EQ(Output(snpp), longLine + "\r\n");
    EXPECT_NE(debug.itsText.find("Sent: AUTH PLAIN ****\r"), std::string::npos) << debug.itsText;
    EXPECT_EQ(debug.itsText.find("c2VjcmV0"), std::string::npos) << debug.itsText;
    EXPECT_TRUE(TakeLines().empty());
    smtp->Dispose();
    snpp->Dispose();
    pager->Dispose();
    mail->Dispose();
}

}  // namespace
