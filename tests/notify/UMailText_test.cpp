// The text forms of outgoing mail: server texts, address reduction, reply
// codes, the header and the body as they go on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMailConnection.h"
#include "CMailServer.h"
#include "CSMTPMailNotifier.h"
#include "TestSupport.h"
#include "UMailText.h"

using tqtest::P;

namespace {

// The host is what follows the last "@", and the password is what follows the first ":" before it.
// So "a@b:c@mail" gives host "mail", user "a@b" and password "c", and a password may itself hold a
// colon. Without an "@" the whole text is the host.
TEST(UMailText, ServerTextsSplitIntoHostUserAndPassword) {
    struct Case {
        const char* text;
        const char* host;
        const char* user;
        const char* password;
    } cases[] = {
        {"mail.example.test", "mail.example.test", "", ""},
        {"tim:pa:ss@mail", "mail", "tim", "pa:ss"},
        {"a@b:c@mail", "mail", "a@b", "c"},
        {"justuser@mail", "mail", "justuser", ""},
        {"@mail", "mail", "", ""},
    };
    for (const Case& c : cases) {
        Str255 host, user, password;
        CMailServer::ParseServerAddr(tqtest::MakeP(c.text).data(), host, user, password);
        EXPECT_EQ(P(host), c.host) << c.text;
        EXPECT_EQ(P(user), c.user) << c.text;
        EXPECT_EQ(P(password), c.password) << c.text;
    }
}

// The text inside angle brackets wins if there is any. Comments in parentheses, nested ones too,
// blanks and control characters are dropped, and each character is cut to seven bits, so 0xE1
// becomes 0x61, "a". A result without an "@" is reduced to "<>".
TEST(UMailText, AddressesReduceToTheirBracketedForm) {
    struct Case {
        const char* text;
        const char* reduced;
    } cases[] = {
        {"ops@example.test", "<ops@example.test>"},
        {"Second Person <second@example.test>", "<second@example.test>"},
        {" ops (the (night) team) @ example.test ", "<ops@example.test>"},
        {"<a\r\nRCPT TO:evil@x>", "<aRCPTTO:evil@x>"},
        {"\xE1@x", "<a@x>"},
        // Mac Roman letters whose low seven bits are CR, LF and a blank are
        // dropped as those, never sent as them.
        {"ops@example.com\x8D\x8ARSET\x8D\x8AMAIL\xA0" "FROM:evil@x.test", "<ops@example.comRSETMAILFROM:evil@x.test>"},
        {"j\x8Ager@example.test", "<jger@example.test>"},
        {"<a\xA0(c\x8D)@x>", "<a@x>"},
        {"a", "<>"},
        {"   ", "<>"},
        {"<>", "<>"},
        {"", "<>"},
    };
    for (const Case& c : cases) EXPECT_EQ(UMailText::CopyEmailAddress(c.text), c.reduced) << c.text;
    // Entries that reduce to "<>" are left out of the list, which here removes the two blank ones,
    // the "<>" and the "c" that has no "@".
    EXPECT_EQ(UMailText::CopyEmailAddressList("a@x,, ,b@y,<>,c"),
              (std::vector<std::string>{"<a@x>", "<b@y>"}));
}

// Every place an address is stored refuses one that is not printable
// ASCII, and leaves what it held.
TEST(UMailText, AddressesOutsidePrintableASCIIAreNeverStored) {
    // The explicit length of 4 keeps the embedded NUL in the last string; without it the text
    // would end after "a".
    const std::string bad[] = {"ops@example.com\x8D\x8ARSET", "j\x8Ager@example.test", "a\r\nb@x", "a\tb@x",
                               "a\x7F@x", std::string("a\0@x", 4)};
    CMailServer* mail = New<CMailServer>(&CMailServer::IMailServer);
    CSMTPMailNotifier* notifier = New<CSMTPMailNotifier>(&CSMTPMailNotifier::ISMTPMailNotifier);
    ASSERT_TRUE(mail->SetEmailAddress("Watcher <w@x.test>"_p));
    ASSERT_TRUE(mail->SetErrorsTo("postmaster@x.test"_p));
    // The tilde is 0x7E, the highest printable ASCII code, and is accepted, while the 0x7F in the
    // list above is refused.
    ASSERT_TRUE(notifier->SetEmailAddress("ops@x.test, ~night@x.test"_p));
    for (const std::string& address : bad) {
        EXPECT_FALSE(UMailText::IsStorableAddress(address));
        std::vector<unsigned char> p = tqtest::MakeP(address);
        EXPECT_FALSE(mail->SetEmailAddress(p.data()));
        EXPECT_FALSE(mail->SetErrorsTo(p.data()));
        EXPECT_FALSE(notifier->SetEmailAddress(p.data()));
    }
    Str255 text;
    mail->GetEmailAddress(text);
    EXPECT_EQ(P(text), "Watcher <w@x.test>");
    mail->GetErrorsTo(text);
    EXPECT_EQ(P(text), "postmaster@x.test");
    notifier->GetEmailAddress(text);
    EXPECT_EQ(P(text), "ops@x.test, ~night@x.test");
    notifier->Dispose();
    mail->Dispose();
}

// The answer is the base64 form of the user name, a blank and the hex HMAC-MD5 of the decoded
// challenge, keyed with the password. The challenge is passed in still base64-encoded, as a server
// sends it.
TEST(UMailText, CramMD5AnswersTheExampleOfItsRFC) {
    // RFC 2195: challenge <1896.697170952@postoffice.reston.mci.net>.
    EXPECT_EQ(CMailConnection::CramMD5Response("tim", "tanstaaftanstaaf",
                                               "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+"),
              "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}

TEST(UMailText, HeaderLinesCannotBeForgedAndStayShort) {
    UMailText::Header h;
    h.date = "Tue, 14 Nov 2023 22:13:20 +0000";
    h.from = "w@x";
    h.to = "a@b";
    // The CR, the tab and 0x8A, which is a line feed in its low seven bits, each come out as a
    // blank, so the "Bcc:" and "Cc:" stay inside the subject. The literal is split after \x8A
    // because the C of "Cc" would otherwise be read as another hex digit.
    h.subject = "one\rBcc: evil@x\ttab\x8A" "Cc: y";
    // The empty entry ends the mailer lines, so what follows it is not written. An empty line in
    // the output would close the header early and push the rest into the body.
    h.mailerLines = {"X-Mailer: Topowatcher", "", "X-Never: shown"};
    EXPECT_EQ(UMailText::CreateMesgHeader(h),
              "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nFrom: w@x\r\nTo: a@b\r\n"
              "Subject: one Bcc: evil@x tab Cc: y\r\nX-Mailer: Topowatcher\r\n\r\n");
    h.subject = std::string(300, 's');
    h.mailerLines.clear();
    std::string header = UMailText::CreateMesgHeader(h);
    size_t at = header.find("Subject: ");
    // "Subject: " takes 9 of the 253 characters, so 244 of the 300 are kept.
    EXPECT_EQ(header.find("\r\n", at) - at, 253u);
}

// CR, LF and CRLF each become one CRLF. A long line breaks after its last blank, or at 80
// characters if it has none, and a run of blanks may pass 80 but is cut at 120. A period that
// starts a line is doubled because a lone one ends an SMTP message. The low seven bits count: 0xAE
// is 0x2E, a period, and is doubled too.
TEST(UMailText, BodiesWrapAtEightyWithCRLFAndDoubledPeriods) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {".", ".."},
        {".a\r.\rb", "..a\r\n..\r\nb"},
        {"a\r\nb\nc\r", "a\r\nb\r\nc\r\n"},
        {std::string(100, 'w'), std::string(80, 'w') + "\r\n" + std::string(20, 'w')},
        {std::string(75, 'a') + " " + std::string(10, 'b'), std::string(75, 'a') + " \r\n" + std::string(10, 'b')},
        {std::string(130, ' ') + "x", std::string(120, ' ') + "\r\n" + std::string(10, ' ') + "x"},
        {"\xAE\xFF", "..\x7F"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UMailText::CreateMesgBody(c.in.data(), SInt32(c.in.size())), c.out) << c.in;
    // A null pointer with length 0 is a valid empty body.
    EXPECT_EQ(UMailText::CreateMesgBody(nullptr, 0), "");
}

}  // namespace
