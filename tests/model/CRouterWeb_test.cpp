// The device's web methods through a recording web stream: its pop-up,
// its status picture, the acknowledge form (with the event line it
// writes) and the pages of the map's web folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CInternetDispatcher.h"
#include "FakeWebStream.h"
#include "support/LoggedMapFixture.h"

namespace {

using tqtest::FakeWebStream;
using tqtest::MakeP;
using tqtest::MapDevice;
using tqtest::P;

class CRouterWebTest : public tqtest::LoggedMapFixture {
protected:
    void SetUp() override {
        LoggedMapFixture::SetUp();
        itsDevice = Add("10.2.0.1");
        itsDevice->SetUserDefinedName("core"_p);
        itsWeb = New<FakeWebStream>(&FakeWebStream::IFakeWebStream);
    }
    void TearDown() override {
        CObject::ForgetCObject(&itsWeb);
        LoggedMapFixture::TearDown();
    }
    Boolean Method(const std::string& method) { return itsDevice->DoHTMLMethod(itsWeb, MakeP(method).data()); }
    // Reads back the title the device left on the stream, which shows how far a request got: a
    // refused name leaves an earlier title as it was.
    std::string Title() {
        Str255 title;
        itsWeb->GetTitle(title);
        return P(title);
    }

    MapDevice* itsDevice = nullptr;
    FakeWebStream* itsWeb = nullptr;
};

TEST_F(CRouterWebTest, ThePopUpIsTheLongTextAsHTML) {
    EXPECT_TRUE(Method("*PopupText.HTML"));
    const std::string body = itsWeb->Body();
    EXPECT_EQ(body.rfind("<pre>", 0), std::string::npos) << "a device's pop-up is not preformatted";
    EXPECT_NE(body.find("Device Information"), std::string::npos) << body;
    EXPECT_NE(body.find("10.2.0.1"), std::string::npos) << body;
    EXPECT_EQ(body.find('\xB2'), std::string::npos) << "the markup became HTML";
    EXPECT_TRUE(itsWeb->itsPages.empty());
}

TEST_F(CRouterWebTest, TheStatusPictureFollowsTheLevel) {
    // The device has not been polled yet, so its first picture is the unknown one. The second call
    // shows that method names match in either case.
    EXPECT_TRUE(Method("*status.gif"));
    itsDevice->SetStatusDOWN();
    // The picture is answered even when the image folder lacks it.
    itsWeb->itsMissing.insert("!status_down.gif");
    EXPECT_TRUE(Method("*STATUS.GIF"));
    EXPECT_EQ(itsWeb->itsImages, (std::vector<std::string>{"!status_unknown.gif", "!status_down.gif"}));
    EXPECT_TRUE(itsWeb->itsPages.empty());
}

// The parameter must be named message in full, in either case: msg and message2 do not count. In
// the last row the plus becomes a space and %21 an exclamation mark, so on+it%21 is stored as "on
// it!".
TEST_F(CRouterWebTest, AcknowledgingNeedsAWritableConnectionAndAMessage) {
    struct Case {
        const char* name;
        Boolean readWrite;
        const char* params;
        bool acked;
    } cases[] = {
        {"read-only", FALSE, "message=on+it", false},
        {"no message", TRUE, "msg=on+it&message2=x", false},
        {"no parameters", TRUE, "", false},
        {"read-write with message", TRUE, "x=1&MESSAGE=on+it%21", true},
    };
    for (const Case& c : cases) {
        // Each row starts from an unacknowledged DOWN device, or an earlier row's acknowledgement
        // could pass for its own. The log is cleared after these two calls so that lines they may
        // add are not counted.
        itsDevice->SetStatusDOWN();
        itsDevice->Unacknowledge();
        itsLog->itsLines.clear();
        itsWeb->itsPages.clear();
        itsWeb->itsReadWrite = c.readWrite;
        itsWeb->itsParams = c.params;
        EXPECT_TRUE(Method("*Acknowledge.CGI")) << c.name;
        EXPECT_EQ(bool(itsDevice->IsAcknowledged()), c.acked) << c.name;
        EXPECT_EQ(itsWeb->itsPages, std::vector<std::string>{"!device.html"}) << c.name;
        EXPECT_EQ(Title(), "core") << c.name;
        if (c.acked) {
            Str255 message;
            itsDevice->GetAckMessage(message);
            EXPECT_EQ(P(message), "on it!");
            ASSERT_EQ(itsLog->itsLines.size(), 1u);
            // Skips the first 14 characters, the width of the date and time that open an event
            // line.
            EXPECT_EQ(itsLog->itsLines[0].substr(14), "  ACK   core::  on it!");
        } else {
            EXPECT_TRUE(itsLog->itsLines.empty()) << c.name << ": " << itsLog->itsLines[0];
        }
    }
    // The page's answer is whether it was written.
    itsWeb->itsMissing.insert("!device.html");
    EXPECT_FALSE(Method("*acknowledge.cgi"));
}

TEST_F(CRouterWebTest, AnEscapedLineEndCannotStartAnEventLineOfItsOwn) {
    itsDevice->SetStatusDOWN();
    itsWeb->itsReadWrite = TRUE;
    itsWeb->itsParams = "message=ok%0D%0A12/13 07:00:00  UP    core::  fake%00";
    EXPECT_TRUE(Method("*acknowledge.cgi"));
    ASSERT_EQ(itsLog->itsLines.size(), 1u);
    // The decoded CR and LF have each become a space, which keeps the made-up UP text inside the
    // one ACK line; %00 stays undecoded as three characters.
    EXPECT_EQ(itsLog->itsLines[0].substr(14), "  ACK   core::  ok  12/13 07:00:00  UP    core::  fake%00");
}

TEST_F(CRouterWebTest, OtherMethodsArePagesOfTheMapsWebFolderOnly) {
    EXPECT_TRUE(Method("!device.html"));
    EXPECT_EQ(Title(), "core");
    itsWeb->itsMissing.insert("gone.html");
    EXPECT_FALSE(Method("gone.html"));
    // A slash, two dots in a row anywhere in the name, or an empty name is refused before the
    // title is touched. The dash put there first would be gone otherwise.
    for (const char* refused : {"../x", "..", "a/b.html", "/etc/passwd", "x..html", ""}) {
        itsWeb->SetTitle("-"_p);
        EXPECT_FALSE(Method(refused)) << refused;
        EXPECT_EQ(Title(), "-") << refused;
    }
    // gone.html is recorded although its answer was FALSE: the stream notes a request even when it
    // lacks the page, while refused names never reach it.
    EXPECT_EQ(itsWeb->itsPages, (std::vector<std::string>{"!device.html", "gone.html"}));
    EXPECT_TRUE(itsWeb->itsImages.empty());
    EXPECT_EQ(itsWeb->Body(), "");
}

}  // namespace
