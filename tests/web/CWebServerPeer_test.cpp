// The web server against real clients on loopback: curl for the pages,
// statuses and credentials, a Python raw socket for malformed, oversized
// and silent requests, openssl s_client and curl for TLS.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CHandleStream.h"
#include "CUsersAndGroupsDatabase.h"
#include "CWebConnection.h"
#include "CWebServer.h"
#include "support/FakeTicks.h"
#include "support/LoginFailuresMade.h"
#include "support/WebWorld.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "UTQGlobals.h"
#include "XGraphics.h"
#include "XDateClock.h"
#include "XDateTime.h"
#include "XWaitSet.h"

namespace {

using webtest::WebWorld;

const std::vector<std::pair<StreamAccess, std::string>> kLoopbackOnly = {{kAllow, "127.0.0.1"},
                                                                         {kDeny, "*.*.*.*"}};

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Raw(WebWorld& w, const std::string& mode, const std::string& bytes = "") {
    std::vector<std::string> argv{"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/raw_client.py",
                                  std::to_string(w.itsPort), mode};
    if (!bytes.empty()) argv.push_back(Hex(bytes));
    return w.Run(argv, 70000);
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

}  // namespace

TEST(CWebServerPeer, PagesRedirectsAndCredentials) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    w.Users()->AddUser("ann"_p, "s3cret"_p);
    w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
    w.Users()->AddUser("bob"_p, "pw"_p);
    w.Start(kLoopbackOnly);

    // "/" leads to the guest index page, for everyone the server admits.
    std::string root = w.Curl({"-u", "ann:s3cret", w.URL("/")});
    EXPECT_EQ(StatusLine(root), "HTTP/1.1 301 Moved Permanently") << root;
    EXPECT_TRUE(Holds(root, "Location: " + w.URL("/~guest/!index.html") + "\r\n")) << root;
    EXPECT_TRUE(Holds(root, "<H2>Moved</H2>")) << root;
    std::string anonymous = w.Curl({w.URL("/")});
    EXPECT_EQ(StatusLine(anonymous), "HTTP/1.1 301 Moved Permanently") << anonymous;

    std::string page = w.Curl({w.URL("/~guest/index.html")});
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << page;
    for (const char* line : {"\r\nDate: ", "\r\nServer: Topowatcher/", "\r\nConnection: close\r\n",
                             "\r\nContent-type: text/html\r\n\r\n"})
        EXPECT_TRUE(Holds(page, line)) << line << page;
    EXPECT_FALSE(Holds(page, "Content-Length")) << page;
    // The page in its template, its directive lines gone.
    EXPECT_TRUE(Holds(page, "<H1>Welcome to Topowatcher</H1>")) << page;
    EXPECT_TRUE(Holds(page, "<BODY>")) << page;
    EXPECT_FALSE(Holds(page, "#title")) << page;

    std::string locked = w.Curl({w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(locked), "HTTP/1.1 401 Unauthorized") << locked;
    EXPECT_TRUE(Holds(locked, "\r\nWWW-Authenticate: Basic realm=\"Topowatcher\"\r\n")) << locked;
    EXPECT_TRUE(Holds(locked, "<H2>Unauthorized</H2>")) << locked;

    std::string admin = w.Curl({"-u", "ann:s3cret", w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(admin), "HTTP/1.1 200 OK") << admin;
    EXPECT_TRUE(Holds(admin, "<H1>Test Page</H1>")) << admin;
    std::string wrong = w.Curl({"-u", "ann:S3cret", w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(wrong), "HTTP/1.1 401 Unauthorized") << wrong;
    EXPECT_TRUE(Holds(wrong, "<H2>Bad Password</H2>")) << wrong;
    // A user who is no web administrator gets no admin pages.
    std::string user = w.Curl({"-u", "bob:pw", w.URL("/~admin/test.html")});
    EXPECT_TRUE(Holds(user, "<H2>Unauthorized</H2>")) << user;
    // The admin index redirects inside the folder to its status page.
    std::string index = w.Curl({"-u", "ann:s3cret", w.URL("/~admin/!index.html")});
    EXPECT_TRUE(Holds(index, "<H1>Server Status</H1>")) << index;
    // Pictures are served byte for byte, as GIF.
    std::string gif = w.Curl({w.URL("/~image/!status_okay.gif")});
    EXPECT_TRUE(Holds(gif, "Content-type: image/gif\r\n\r\nGIF89a")) << gif;

    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 () Guest Read-only -- GET /~guest/index.html"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 (ann) User Read-write -- GET /~admin/test.html"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 (ann) Rejected Password -- GET /~admin/test.html"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 () Guest Read-only -- GET /~guest/!index.html"));
    EXPECT_TRUE(WebWorld::Logged("****|Starting web server on port " + std::to_string(w.itsPort)));
}

// A guesser on the web pages: once the address has failed three times, a
// request with credentials is answered, and its credentials looked at,
// only when the address's wait is over, however long the connection's
// idle time-out; the right password then passes its user from there. Requests
// without credentials do not wait. A wrong password is counted for the
// summary line instead of a line of its own.
TEST(CWebServerPeer, CredentialsFromAGuessingAddressWaitForTheirAnswer) {
    TQ_REQUIRE_TOOL("curl");
    tqtest::FakeTicks ticks(1000);
    tqtest::LoginFailuresMade record;
    const UInt32 loopback = 0x7F000001;
    WebWorld w;
    w.Users()->AddUser("ann"_p, "s3cret"_p);
    w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
    w.Start(kLoopbackOnly);
    for (const char* guess : {"a", "b", "c"}) {
        std::string wrong = w.Curl({"-u", std::string("ann:") + guess, w.URL("/~admin/test.html")});
        EXPECT_TRUE(Holds(wrong, "<H2>Bad Password</H2>")) << wrong;
    }
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 60u);
    EXPECT_EQ(StatusLine(w.Curl({w.URL("/~guest/index.html")})), "HTTP/1.1 200 OK");
    // Five more at the other servers: a wait longer than the idle time-out.
    for (int i = 0; i < 5; i++) gLoginFailures->NoteFailure(loopback, "ann"_p, "tlnt"_p);
    ASSERT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback), 1920u);
    ASSERT_GT(1920u, CWebConnection::kIdleTicks);

    tqtest::PeerProcess client({"curl", "-sS", "-D-", "--max-time", "30", "-u", "ann:s3cret", w.URL("/~admin/test.html")});
    w.PollFor(300);
    const UInt32 now = XTickCount() - ticks.At(0);
    ticks.Set(now + 1919);
    w.PollFor(300);
    EXPECT_TRUE(client.Running());
    EXPECT_EQ(client.Output(), "");
    ticks.Set(now + 1920);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client.Running() && std::chrono::steady_clock::now() < end) w.PollFor(20);
    EXPECT_EQ(StatusLine(client.Output()), "HTTP/1.1 200 OK") << client.Output();
    EXPECT_EQ(gLoginFailures->GetFailures(loopback), 8);
    EXPECT_EQ(tqtest::LoginFailuresMade::WaitOf(loopback, "ANN"_p), 0u);
    for (const std::string& line : webtest::EventLines()) EXPECT_FALSE(Holds(line, "Rejected Password")) << line;
    EXPECT_TRUE(WebWorld::Logged("http|1 failed log-in from 127.0.0.1"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 (ann) User Read-write -- GET /~admin/test.html"));
}

// The built-in pictures as a browser gets them: each decoded by Pillow,
// of its format and size, with its colours where they tell what it shows
// (a status picture its state's colour, the acknowledged forms hollow).
// A PNG goes to a client that does not name image/png as image/x-png.
TEST(CWebServerPeer, BuiltInPicturesAreServedAsDrawn) {
    TQ_REQUIRE_TOOL("curl");
    struct Pixel {
        int x, y, r, g, b, a;  // a 0: clear, its colour not compared
    };
    struct Picture {
        const char* path;
        const char* type;
        const char* format;
        int width, height;
        std::vector<Pixel> pixels;
    };
    const Pixel kClear{0, 0, 0, 0, 0, 0};
    auto disc = [&](int r, int g, int b, bool ack) {
        Pixel centre = ack ? Pixel{6, 6, 255, 255, 254, 255} : Pixel{6, 6, r, g, b, 255};
        return std::vector<Pixel>{kClear, {2, 6, r, g, b, 255}, centre};
    };
    const std::vector<Pixel> broken = {{16, 16, 200, 0, 0, 255}, {2, 16, 232, 232, 232, 255}, {0, 16, 96, 96, 96, 255}};
    const std::vector<Picture> pictures = {
        {"/~image/!blank.gif", "image/gif", "GIF", 1, 1, {kClear}},
        {"/~image/!wspace.gif", "image/gif", "GIF", 1, 1, {kClear}},
        {"/~image/!wspace5.gif", "image/gif", "GIF", 5, 1, {kClear, {4, 0, 0, 0, 0, 0}}},
        {"/~image/!jpegerror.jpg", "image/jpeg", "JPEG", 32, 32, broken},
        {"/~image/!pngerror.png", "image/x-png", "PNG", 32, 32, broken},
        {"/~image/!status_okay.gif", "image/gif", "GIF", 12, 12, disc(0, 176, 0, false)},
        {"/~image/!status_warning.gif", "image/gif", "GIF", 12, 12, disc(255, 204, 0, false)},
        {"/~image/!status_warning_ack.gif", "image/gif", "GIF", 12, 12, disc(255, 204, 0, true)},
        {"/~image/!status_alarm.gif", "image/gif", "GIF", 12, 12, disc(255, 128, 0, false)},
        {"/~image/!status_alarm_ack.gif", "image/gif", "GIF", 12, 12, disc(255, 128, 0, true)},
        {"/~image/!status_down.gif", "image/gif", "GIF", 12, 12, disc(224, 0, 0, false)},
        {"/~image/!status_down_ack.gif", "image/gif", "GIF", 12, 12, disc(224, 0, 0, true)},
        {"/~image/!status_unknown.gif", "image/gif", "GIF", 12, 12, disc(144, 144, 144, false)},
        {"/~image/fade.gif", "image/gif", "GIF", 16, 16, {{8, 0, 176, 192, 216, 255}, {8, 15, 232, 238, 246, 255}}},
        {"/~image/fade2.gif", "image/gif", "GIF", 16, 16, {{8, 0, 208, 220, 236, 255}, {8, 15, 246, 249, 252, 255}}},
        {"/~image/stop_icon.gif", "image/gif", "GIF", 16, 16,
         {kClear, {8, 2, 220, 0, 0, 255}, {8, 7, 255, 255, 254, 255}}},
        {"/~image/topowatcher_app_icon.gif", "image/gif", "GIF", 32, 32, {kClear, {1, 16, 40, 120, 200, 255}}},
        {"/~image/topowatcher_doc_icon.gif", "image/gif", "GIF", 32, 32,
         {{2, 16, 0, 0, 0, 0}, {6, 28, 240, 240, 240, 255}}},
        {"/~image/MadeWithTopowatcher.gif", "image/gif", "GIF", 88, 31,
         {{0, 0, 20, 60, 100, 255}, {85, 28, 40, 120, 200, 255}}},
        {"/~image/webglobalheader.gif", "image/gif", "GIF", 400, 20,
         {{300, 10, 51, 102, 153, 255}, {300, 19, 102, 153, 204, 255}}},
        {"/favicon.ico", "image/vnd.microsoft.icon", "ICO", 16, 16, {kClear, {1, 8, 40, 120, 200, 255}}},
    };
    WebWorld w;
    w.Users()->AddUser("ann"_p, "pw"_p);
    w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
    w.Start(kLoopbackOnly);
    const std::string file = w.Scratch("picture");
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.path);
        // The image folder is open to guests; the top folder asks for a login.
        std::vector<std::string> args{"-o", file, w.URL(p.path)};
        if (!std::string_view(p.path).starts_with("/~image/")) args.insert(args.begin(), {"-u", "ann:pw"});
        std::string reply = w.Curl(args);
        EXPECT_TRUE(Holds(reply, "HTTP/1.1 200 OK\r\n")) << reply;
        EXPECT_TRUE(Holds(reply, std::string("Content-type: ") + p.type + "\r\n")) << reply;
        std::string command = "/usr/bin/python3 " TQ_TEST_DATA_DIR "/read_picture.py '" + file + "'";
        for (const Pixel& px : p.pixels) command += tqtest::Cat(" ", std::to_string(px.x), ",", std::to_string(px.y));
        std::istringstream decoded(tqtest::RunOracle(command));
        std::string format;
        int width = 0, height = 0;
        decoded >> format >> width >> height;
        EXPECT_EQ(format, p.format);
        EXPECT_EQ(width, p.width);
        EXPECT_EQ(height, p.height);
        // JPEG keeps colours only near what was drawn.
        const int slack = format == "JPEG" ? 24 : 0;
        for (const Pixel& px : p.pixels) {
            int r = -1, g = -1, b = -1, a = -1;
            decoded >> r >> g >> b >> a;
            SCOPED_TRACE(std::to_string(px.x) + "," + std::to_string(px.y));
            EXPECT_EQ(a, px.a);
            if (px.a == 0) continue;
            EXPECT_NEAR(r, px.r, slack);
            EXPECT_NEAR(g, px.g, slack);
            EXPECT_NEAR(b, px.b, slack);
        }
    }
}

// The header's times are the second the reply was written, formatted
// again whenever the second changes (forwards or back).
TEST(CWebServerPeer, EveryReplyCarriesTheSecondItWasWritten) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    w.Start(kLoopbackOnly);
    static UInt32 sNow = 0;
    XDateClock previous = XSetDateClock([]() -> UInt32 { return sNow; });
    const std::pair<UInt32, std::string> kSeconds[] = {{1047042309, "Fri, 7 Mar 2003 13:05:09 GMT"},
                                                       {1047042309, "Fri, 7 Mar 2003 13:05:09 GMT"},
                                                       {1047042310, "Fri, 7 Mar 2003 13:05:10 GMT"},
                                                       {1072915199, "Wed, 31 Dec 2003 23:59:59 GMT"},
                                                       {1047042309, "Fri, 7 Mar 2003 13:05:09 GMT"}};
    for (const auto& [seconds, text] : kSeconds) {
        sNow = seconds;
        std::string page = w.Curl({w.URL("/~guest/index.html")});
        for (const char* name : {"Date", "Last-Modified", "Expires"})
            EXPECT_TRUE(Holds(page, "\r\n" + std::string(name) + ": " + text + "\r\n")) << name << " " << text << page;
    }
    XSetDateClock(previous);
}

TEST(CWebServerPeer, GuestsByAddressAndRefusedSources) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    w.Users()->AddUser("ops"_p, "x"_p);
    w.Users()->AddUserToGroup("ops"_p, "Administrators"_p);
    w.Users()->SetUserGuestList("ops"_p, "127.0.0.1"_p);
    w.Users()->AddUser("viewer"_p, "x"_p);
    w.Users()->SetUserGuestList("viewer"_p, "127.0.0.2"_p);
    w.Start({{kAllow, "127.0.0.1-2"}, {kDeny, "*.*.*.*"}});

    // An administrator known by address is served read-write, no password.
    std::string admin = w.Curl({w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(admin), "HTTP/1.1 200 OK") << admin;
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 (ops) Guest Read-write -- GET /~admin/test.html"));
    // A guest who is not gets 401 there; and on "/" (no map lets him in).
    std::string viewer = w.Curl({"--interface", "127.0.0.2", w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(viewer), "HTTP/1.1 401 Unauthorized") << viewer;

    // A refused address: the public pages, else 403, and no header read.
    std::string refused = w.Curl({"--interface", "127.0.0.3", w.URL("/~admin/test.html")});
    EXPECT_EQ(StatusLine(refused), "HTTP/1.1 403 Forbidden") << refused;
    EXPECT_TRUE(Holds(refused, "<H2>Forbidden</H2>")) << refused;
    std::string open = w.Curl({"--interface", "127.0.0.3", w.URL("/~guest/index.html")});
    EXPECT_EQ(StatusLine(open), "HTTP/1.1 200 OK") << open;
    std::string rootRefused = w.Curl({"--interface", "127.0.0.3", w.URL("/")});
    EXPECT_EQ(StatusLine(rootRefused), "HTTP/1.1 403 Forbidden") << rootRefused;
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.3 () Rejected Source -- GET /~admin/test.html"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.3 () Guest Read-only -- GET /~guest/index.html"));
}

TEST(CWebServerPeer, MalformedRequestsGetTheirStatus) {
    WebWorld w;
    w.Start(kLoopbackOnly);
    struct Case {
        std::string request;
        const char* status;
        const char* body;
    } cases[] = {
        {"FOO / HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented", "<H1>501 Not Implemented</H1>"},
        {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", "<H1>505"},
        {"GET /~guest/index.html\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", "<H1>505"},
        {"HEAD /~guest/index.html HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "<H1>Welcome to Topowatcher</H1>"},
        {"POST /~guest/index.html HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", "HTTP/1.1 404 Not Found",
         "Not implemented."},  // the rest of the body comes in a second piece
        {"GET http://example.org/~guest/index.html?x=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "Welcome"},
        {"\r\n\r\nGET /~guest/index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "Welcome"},
    };
    for (const Case& c : cases) {
        std::string request = c.request;
        if (Holds(request, "POST")) request += "cde";
        std::string reply = Raw(w, "send", request);
        EXPECT_EQ(StatusLine(reply), c.status) << c.request << reply;
        EXPECT_TRUE(Holds(reply, c.body)) << c.request << reply;
    }
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Unknown HTTP Command: FOO"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Unknown HTTP Version: HTTP/2.0"));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Missing HTTP Version."));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 () PENDING -- POST /~guest/index.html"));

    // Control bytes of the request never reach the log as such: here those
    // of the user name ("\x1b[2J\rline:pw").
    std::string evil = Raw(w, "send", "GET /~guest/x HTTP/1.1\r\nAuthorization: Basic G1sySg1saW5lOnB3\r\n\r\n");
    EXPECT_EQ(StatusLine(evil), "HTTP/1.1 404 Not Found") << evil;
    bool found = false;
    for (const std::string& line : webtest::EventLines()) {
        if (!Holds(line, "GET /~guest/x")) continue;
        found = true;
        for (char c : line) EXPECT_FALSE((unsigned char)c < 32) << line;
    }
    EXPECT_TRUE(found);
}

// Nothing a client sends reaches a reply's header as a control byte: a
// target or host holding one is refused, "Location:" is written only on a
// redirect and escaped there.
TEST(CWebServerPeer, RequestBytesNeverReachAReplyHeader) {
    WebWorld w;
    w.Users()->AddUser("ann"_p, "pw"_p);
    w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
    w.Start(kLoopbackOnly);
    const std::string ann = "Authorization: Basic YW5uOnB3\r\n";  // "ann:pw"
    const std::string bad[] = {
        "GET /foo\rSet-Cookie:x=1 HTTP/1.0\r\n\r\n",
        "GET /foo\rSet-Cookie:x=1 HTTP/1.0\r\n" + ann + "\r\n",
        "GET /~guest/index.html HTTP/1.0\r\nHost: h\x01Set-Cookie:x=1\r\n\r\n",
        "GET /foo HTTP/1.0\r\nHost: h\x7FSet-Cookie:x=1\r\n" + ann + "\r\n",
    };
    for (const std::string& request : bad) {
        std::string reply = Raw(w, "send", request);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 400 Bad Request") << request << reply;
        EXPECT_TRUE(Holds(reply, "<H1>400 Bad Request</H1>")) << reply;
        EXPECT_FALSE(Holds(reply, "Set-Cookie")) << reply;
        EXPECT_FALSE(Holds(reply, "Location")) << reply;
    }
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Bad Request: a control byte in the request line."));
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Bad Request: a control byte in the Host header."));

    // A refusal of a rewritten path names no place to go; its realm, a
    // map's name, neither ends its line nor its quoted text.
    std::string locked = Raw(w, "send", "GET /foo HTTP/1.0\r\nHost: h\r\n\r\n");
    EXPECT_EQ(StatusLine(locked), "HTTP/1.1 401 Unauthorized") << locked;
    EXPECT_FALSE(Holds(locked, "Location")) << locked;
    w.itsApp.AddDoc("Lab\r\nSet-Cookie: \"x\\");
    std::string realm = Raw(w, "send", "GET /Lab%0D%0ASet-Cookie%3A%20%22x%5C/document/_/x.html HTTP/1.0\r\n\r\n");
    EXPECT_EQ(StatusLine(realm), "HTTP/1.1 401 Unauthorized") << realm;
    EXPECT_TRUE(Holds(realm, "\r\nWWW-Authenticate: Basic realm=\"Lab  Set-Cookie: 'x' - Topowatcher\"\r\n")) << realm;
    // A redirect's place is escaped where a byte may not stand in a URL;
    // a path the client escaped itself stays as it came. Its host is the
    // client's only when that names a host (with a port or not), else the
    // address and port the client reached, also with no "Host:" at all.
    const std::string reached = "http://127.0.0.1:" + std::to_string(w.itsPort);
    // The longest hosts kept: 246 bytes, and a name of 253 with a port.
    const std::string labels = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + ".";
    const std::string long246 = labels + std::string(54, 'd'), long259 = labels + std::string(61, 'd') + ":65535";
    struct Moved {
        std::string path, host, location;
    } moves[] = {
        {"/caf\x8E\"<x>", "h\xE9:81", reached + "/caf%8E%22%3Cx%3E/document/~/!index.html"},
        {"/caf\x8E\"<x>", "h.example:81", "http://h.example:81/caf%8E%22%3Cx%3E/document/~/!index.html"},
        {"/Main%20Map", "127.0.0.1", "http://127.0.0.1/Main%20Map/document/~/!index.html"},
        {"/Main%20Map", "evil.example/x?", reached + "/Main%20Map/document/~/!index.html"},
        {"/Main%20Map", "evil.example:80@x", reached + "/Main%20Map/document/~/!index.html"},
        {"/Main%20Map", "", reached + "/Main%20Map/document/~/!index.html"},
        {"/Main%20Map", long246, "http://" + long246 + "/Main%20Map/document/~/!index.html"},
        {"/Main%20Map", long259, "http://" + long259 + "/Main%20Map/document/~/!index.html"},
    };
    for (const Moved& m : moves) {
        const std::string host = m.host.empty() ? "" : "Host: " + m.host + "\r\n";
        std::string reply = Raw(w, "send", "GET " + m.path + " HTTP/1.0\r\n" + host + ann + "\r\n");
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 301 Moved Permanently") << reply;
        EXPECT_TRUE(Holds(reply, "\r\nLocation: " + m.location + "\r\n")) << reply;
    }
}

TEST(CWebServerPeer, AClientThatEndsItsSendingSideGetsItsReply) {
    WebWorld w;
    w.Start(kLoopbackOnly);
    std::string page = Raw(w, "half", "GET /~guest/index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << page;
    EXPECT_TRUE(Holds(page, "<H1>Welcome to Topowatcher</H1>")) << page;
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 () Guest Read-only -- GET /~guest/index.html"));
    // A request cut short by the end gets no answer.
    std::string cut = Raw(w, "half", "GET /~guest/index.html HTTP/1.1\r\n");
    EXPECT_FALSE(Holds(cut, "HTTP/1.1")) << cut;
    EXPECT_TRUE(Holds(cut, "[closed after 0.")) << cut;
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 -- Disconnected before response was sent."));
}

// The waits of the main loop's turns: their time-outs and what poll()
// answered.
std::vector<std::pair<int, int>> gWaits;
int RecordWait(pollfd* fds, nfds_t count, int ms) {
    int ready = poll(fds, count, ms);
    gWaits.push_back({ms, ready});
    return ready;
}

TEST(CWebServerPeer, ABurstOfClientsIsServedAndEveryStepWakesTheMainLoop) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    tqtest::RunProgram({"mkdir", "-p", w.WebPages() + "/~GuestHTML"});
    tqtest::WriteFileBytes(w.WebPages() + "/MIMETYPES", "txt text/plain\n");
    tqtest::WriteFileBytes(w.WebPages() + "/~GuestHTML/page.txt", std::string(1000, 'p'));
    w.Start(kLoopbackOnly);
    // The server core's rows, so the loop waits on what the server names.
    gWebServer = w.itsServer;
    CWebServer::InstallInServerCore();
    // Twelve fetches at once, more than twice the listeners ready.
    constexpr int kClients = 12;
    std::vector<std::string> argv{"curl", "-sS", "--max-time", "20", "-Z", "--parallel-immediate",
                                  "--parallel-max", std::to_string(kClients), "-w", "%{http_code} %{size_download}\n"};
    for (int i = 0; i < kClients; i++) {
        argv.insert(argv.end(), {"-o", "/dev/null", w.URL("/~guest/page.txt")});
    }
    auto served = [] {
        return std::count(webtest::EventLines().begin(), webtest::EventLines().end(),
                          "http|HTTP   - 127.0.0.1 () Guest Read-only -- GET /~guest/page.txt");
    };
    gWaits.clear();
    XWaitSet::PollFunction previous = XWaitSet::SetPollFunction(RecordWait);
    tqtest::PeerProcess curl(argv);
    // The daemon's loop: a wait on what the server core names (here up to
    // 10 s), then a poll; until every request was answered and closed.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((served() < kClients || w.itsServer->GetNumConnections() > 6) && std::chrono::steady_clock::now() < end) {
        XWaitSet wait(XTickCount(), 600);
        UTQGlobals::AddWaits(wait);
        wait.Wait();
        w.itsServer->Poll();
    }
    XWaitSet::SetPollFunction(previous);
    UTQGlobals::InstallSubsystem(UTQGlobals::kWebServer, {});
    UTQGlobals::InstallSubsystem(UTQGlobals::kWebFileDatabase, {});
    gWebServer = nullptr;
    auto curlEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (curl.Running() && std::chrono::steady_clock::now() < curlEnd) usleep(10000);
    std::string out = curl.Output();
    // Each fetch got the whole page (the output also holds curl's meter).
    size_t whole = 0;
    for (size_t at = out.find("200 1000\n"); at != std::string::npos; at = out.find("200 1000\n", at + 1)) whole++;
    EXPECT_EQ(whole, size_t(kClients)) << out;
    EXPECT_EQ(served(), kClients);
    // Every wait ended because a socket was ready, or was no wait at all:
    // none ran out its time waiting for a tick.
    for (auto [ms, ready] : gWaits) EXPECT_FALSE(ms > 0 && ready == 0) << "a wait of " << ms << " ms ran out";
}

TEST(CWebServerPeer, PathsNeverReachFilesOutsideTheFolders) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    w.Users()->AddUser("ann"_p, "pw"_p);
    w.Users()->AddUserToGroup("ann"_p, "Administrators"_p);
    w.Start(kLoopbackOnly);
    for (const std::string& path :
         {std::string("/~guest/..%2F..%2F..%2F..%2Fetc%2Fpasswd"), std::string("/~guest/../../../../etc/passwd"),
          std::string("/~guest/%2e%2e/%2e%2e/etc/passwd"), std::string("/~guest/index.html%00"),
          std::string("/~guest/index.html%00.gif"), std::string("/..%2F..%2Fetc%2Fpasswd/a/b/c"),
          "/~guest/" + std::string(300, 'a') + ".html", std::string("/%2e%2e/document/_/passwd")}) {
        std::string reply = w.Curl({"--path-as-is", "-u", "ann:pw", w.URL(path)});
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 404 Not Found") << path << reply;
        EXPECT_FALSE(Holds(reply, "root:")) << path;
        EXPECT_TRUE(Holds(reply, "Not Found</H2>") || Holds(reply, "Invalid Path")) << path << reply;
    }
}

TEST(CWebServerPeer, AbusiveClientsAreClosedWhileOthersAreServed) {
    WebWorld w;
    w.Start(kLoopbackOnly);
    tqtest::PeerProcess silent({"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/raw_client.py",
                                std::to_string(w.itsPort), "silent"});
    std::string longLine = Raw(w, "send", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n");
    EXPECT_TRUE(Holds(longLine, "[closed after")) << longLine;
    EXPECT_FALSE(Holds(longLine, "HTTP/1.1")) << longLine;
    std::string headers = "GET /~guest/index.html HTTP/1.1\r\n";
    for (int i = 0; i < 200; i++) headers += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    std::string many = Raw(w, "send", headers + "\r\n");
    EXPECT_FALSE(Holds(many, "HTTP/1.1")) << many;
    std::string big = Raw(w, "send", "POST /~guest/index.html HTTP/1.1\r\nContent-Length: 16385\r\n\r\nxyz");
    EXPECT_FALSE(Holds(big, "HTTP/1.1")) << big;
    // Meanwhile the silent client holds its connection, and others are
    // served.
    EXPECT_TRUE(silent.Running()) << longLine << many << big;
    std::string served = Raw(w, "send", "GET /~guest/index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(StatusLine(served), "HTTP/1.1 200 OK");
    // The silent one is dropped when its request is not there 10 s on.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    while (silent.Running() && std::chrono::steady_clock::now() < end) {
        w.itsServer->Poll();
        usleep(1000);
    }
    EXPECT_FALSE(silent.Running());
    EXPECT_TRUE(Holds(silent.Output(), "[closed after 1")) << silent.Output();
}

TEST(CWebServerPeer, ARequestThatTricklesInIsCutTenSecondsAfterTheConnect) {
    struct Case {
        const char* name;
        std::string head, trickle;
    } cases[] = {
        {"the header", "GET /~guest/index.html HTTP/1.1\r\n", "X-Slow: " + std::string(60, 'a')},
        {"a POST's body", "POST /~guest/index.html HTTP/1.1\r\nContent-Length: 200\r\n\r\n",
         std::string(150, 'b')},
    };
    for (const Case& c : cases) {
        tqtest::FakeTicks ticks(5000);
        WebWorld w;
        w.Start(kLoopbackOnly);
        int client = tqtest::ConnectLoopbackTcp(w.itsPort);
        ASSERT_GE(client, 0);
        send(client, c.head.data(), c.head.size(), MSG_NOSIGNAL);
        w.PollFor(100);
        // A byte every 10 ticks: the idle time never runs out.
        bool closed = false;
        UInt32 at = 0;
        for (char byte : c.trickle) {
            at += 10;
            ticks.Set(at);
            send(client, &byte, 1, MSG_NOSIGNAL);
            w.PollFor(3);
            char got;
            ssize_t n = recv(client, &got, 1, MSG_DONTWAIT);
            closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            if (closed) break;
        }
        EXPECT_TRUE(closed) << c.name;
        EXPECT_GT(at, CWebConnection::kRequestTicks) << c.name;
        EXPECT_LE(at, CWebConnection::kRequestTicks + 10) << c.name;
        close(client);
    }
}

TEST(CWebServerPeer, ACrowdOfSlowClientsFromOneAddressLeavesTheServerToOthers) {
    TQ_REQUIRE_TOOL("curl");
    // As a daemon whose open-file limit is that of a login session.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        WebWorld w;
        w.Start({{kAllow, "127.0.0.1-2"}, {kDeny, "*.*.*.*"}});
        tqtest::PeerProcess crowd({"/usr/bin/python3", std::string(TQ_TEST_DATA_DIR) + "/slow_crowd.py",
                                   std::to_string(w.itsPort), "127.0.0.2", "2000", "30"});
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Holds(crowd.Output(), "opened") && crowd.Running() && std::chrono::steady_clock::now() < end)
            w.PollFor(20);
        ASSERT_TRUE(Holds(crowd.Output(), "opened 2000")) << crowd.Output();
        w.PollFor(2000);
        EXPECT_LE(w.itsServer->CountClients(0x7F000002), CStreamServer::kDefaultMostClientsPerAddress);
        std::string page = w.Curl({w.URL("/~guest/index.html")});
        EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << page;
        EXPECT_TRUE(crowd.Running());
        crowd.Stop();
        // The refusals were a line, not a line each.
        size_t refusals = std::count_if(webtest::EventLines().begin(), webtest::EventLines().end(),
                                        [](const std::string& l) { return Holds(l, " refused "); });
        EXPECT_EQ(refusals, 1u);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
}

TEST(CWebServerPeer, AClientThatStopsReadingAStreamedFileIsClosedAfterTheIdleTime) {
    tqtest::FakeTicks ticks;
    WebWorld w;
    std::string pages = w.WebPages();
    ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", pages + "/~GuestImages"}), 0);
    const size_t size = 8 << 20;
    tqtest::WriteFileBytes(pages + "/~GuestImages/large.png", std::string(size, 'p'));
    w.Start(kLoopbackOnly);

    // A client with a small window that asks for the file and reads none.
    int client = socket(AF_INET, SOCK_STREAM, 0);
    int window = 4096;
    setsockopt(client, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(w.itsPort);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // "ann:pw"
    std::string request = "GET /~image/large.png HTTP/1.1\r\nAuthorization: Basic YW5uOnB3\r\n\r\n";
    send(client, request.data(), request.size(), 0);
    w.PollFor(1000);
    // Others are served meanwhile.
    std::string page = w.Curl({w.URL("/~guest/index.html")});
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << page;

    // The telnet listing: the listeners, a client that has not spoken yet,
    // and the stalled one, closing.
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    w.PollFor(300);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 1024);
    w.itsServer->DoCmdWho(out);
    Handle listing = out->GetStreamHandle();
    std::string text(*listing, size_t(XGetHandleSize(listing)));
    out->Dispose();
    auto pad = [](std::string field, size_t width) {
        return field.append(width > field.size() ? width - field.size() : 0, ' ');
    };
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &length);
    std::vector<std::string> rows;
    for (size_t at = 0; at < text.size();) {
        size_t next = text.find("\r\n", at);
        ASSERT_NE(next, std::string::npos) << text;
        rows.push_back(text.substr(at, next - at));
        at = next + 2;
    }
    ASSERT_GE(rows.size(), 3u) << text;
    EXPECT_EQ(rows[0], "ID       USER         REMOTE ADDRESS           IN    OUT    LOGIN@");
    const std::string rest = "      0      0    -                    GetTCPState()";
    const std::string listener =
        pad("<listener>", 12) + " " + pad("<server-port " + std::to_string(w.itsPort) + ">", 20) + rest;
    const std::string stalled =
        pad("ann", 12) + " " + pad("127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "(d)", 20) + rest;
    int listeners = 0, stalledRows = 0, others = 0;
    for (size_t i = 1; i < rows.size(); i++) {
        // The row number in hexadecimal, then the row.
        ASSERT_GT(rows[i].size(), 9u) << rows[i];
        char id[32];
        snprintf(id, sizeof id, "%-8zx ", i);
        EXPECT_EQ(rows[i].substr(0, 9), id) << text;
        std::string row = rows[i].substr(9);
        if (row == listener)
            listeners++;
        else if (row == stalled)
            stalledRows++;
        else if (row.substr(0, 23) == pad("<Unknown>", 12) + " 127.0.0.1:" && Holds(row, rest))
            others++;
        else
            ADD_FAILURE() << row;
    }
    EXPECT_GE(listeners, 1);
    EXPECT_EQ(stalledRows, 1);
    EXPECT_EQ(others, 1) << text;
    close(silent);

    ticks.Set(CWebConnection::kIdleTicks + 1);
    w.PollFor(200);
    // What the network held still arrives, then the end: never the whole
    // file.
    size_t received = 0;
    bool ended = false;
    std::vector<char> buffer(1 << 16);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < end) {
        w.itsServer->Poll();
        ssize_t n = recv(client, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0)
            received += size_t(n);
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            ended = true;
        else
            usleep(500);
    }
    close(client);
    EXPECT_TRUE(ended);
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, size);
}

TEST(CWebServerPeer, WebPagesFolderFilesAndMaps) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    // A folder of the operator's own: a guest index without a version
    // (beats the built-in), a large binary file, a link to a system file, a
    // MIME table and a map folder.
    std::string pages = w.WebPages();
    ASSERT_EQ(tqtest::RunProgram({"mkdir", "-p", pages + "/~GuestHTML", pages + "/~GuestImages", pages + "/Ops"}), 0);
    tqtest::WriteFileBytes(pages + "/~GuestHTML/!index.html", "#title \"Home\"\n<P>our index</P>\n");
    std::string picture;
    for (int i = 0; picture.size() < 20000; i++) picture += char(i * 7 + (i >> 8));
    tqtest::WriteFileBytes(pages + "/~GuestImages/big.png", picture);
    ASSERT_EQ(symlink("/etc/passwd", (pages + "/~GuestHTML/passwd.html").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (pages + "/~GuestImages/passwd.png").c_str()), 0);
    tqtest::WriteFileBytes(pages + "/MIMETYPES", "txt text/plain\npdf, application/pdf\n");
    tqtest::WriteFileBytes(pages + "/~GuestHTML/notes.txt", "plain ${nothing} text\n");
    tqtest::WriteFileBytes(pages + "/Ops/map.html", "#title \"Ops map\"\n<P>ops page</P>\n");
    w.Start(kLoopbackOnly);
    webtest::WebDoc* doc = w.itsApp.AddDoc("Main Map");
    doc->itsWeb->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "ann"_p, FALSE);
    w.Users()->AddUser("ann"_p, "pw"_p);
    w.Users()->SetUserGuestList("ann"_p, "127.0.0.1"_p);

    std::string root = w.Curl({w.URL("/")});
    EXPECT_TRUE(Holds(root, "Location: " + w.URL("/~guest/!index.html") + "\r\n")) << root;
    std::string index = w.Curl({w.URL("/~guest/!index.html")});
    EXPECT_TRUE(Holds(index, "<P>our index</P>")) << index;

    std::string file = w.Scratch("big.out");
    w.Curl({"-o", file, w.URL("/~image/big.png")});
    EXPECT_EQ(tqtest::RunProgram({"cmp", file, pages + "/~GuestImages/big.png"}), 0);
    for (const char* link : {"/~guest/passwd.html", "/~image/passwd.png"}) {
        std::string reply = w.Curl({w.URL(link)});
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 404 Not Found") << reply;
        EXPECT_FALSE(Holds(reply, "root:")) << reply;
    }
    std::string text = w.Curl({w.URL("/~guest/notes.txt")});
    EXPECT_TRUE(Holds(text, "Content-type: text/plain\r\n\r\nplain (NOT_FOUND: nothing) text")) << text;

    // The map's pages: its own folder when it names one, else PerMapHTML.
    std::string map = w.Curl({w.URL("/Main%20Map/document/_/!index.html")});
    EXPECT_EQ(StatusLine(map), "HTTP/1.1 200 OK") << map;
    EXPECT_TRUE(WebWorld::Logged("http|HTTP   - 127.0.0.1 (ann) Guest Read-only -- GET /Main%20Map/document/_/!index.html"));
    doc->SetWebFolderName("Ops"_p);
    std::string ops = w.Curl({w.URL("/Main%20Map/document/_/map.html")});
    EXPECT_TRUE(Holds(ops, "<P>ops page</P>")) << ops;
    // A map whose folder names a built-in one gets the per-map pages: its
    // readers see no administrator's or guest's page through it.
    struct Builtin {
        const char* folder;
        const char* file;
    } builtins[] = {{"admin", "test.html"}, {"ADMIN", "test.html"}, {"Guest", "index.html"}, {"image", "!blank.gif"}};
    for (const Builtin& b : builtins) {
        doc->SetWebFolderName(tqtest::MakeP(b.folder).data());
        std::string reply = w.Curl({w.URL(std::string("/Main%20Map/document/_/") + b.file)});
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 404 Not Found") << b.folder << reply;
        EXPECT_TRUE(Holds(reply, "<H2>Template Not Found</H2>")) << b.folder << reply;
    }
    doc->SetWebFolderName("Ops"_p);
    std::string moved = w.Curl({w.URL("/Main%20Map")});
    EXPECT_TRUE(Holds(moved, "Location: " + w.URL("/Main%20Map/document/~/!index.html") + "\r\n")) << moved;
    struct Case {
        const char* path;
        const char* page;
    } cases[] = {
        {"/Other/document/_/!index.html", "Document Not Found"},
        {"/Main%20Map/gizmo/_/!index.html", "Class Not Found"},
        {"/Main%20Map/device/1.2.3.4:ping/!device.html", "Instance Not Found"},
        {"/Main%20Map/document/_/nothing.html", "Template Not Found"},
        {"/Main%20Map/document/_/*nothing", "Method Not Found"},
    };
    w.Users()->AddUser("boss"_p, "pw"_p);
    w.Users()->AddGroup("FullWebAccess"_p);
    w.Users()->AddUserToGroup("boss"_p, "FullWebAccess"_p);
    for (const Case& c : cases) {
        std::string reply = w.Curl({"-u", "boss:pw", w.URL(c.path)});
        EXPECT_EQ(StatusLine(reply), "HTTP/1.1 404 Not Found") << c.path << reply;
        EXPECT_TRUE(Holds(reply, std::string("<H2>") + c.page + "</H2>")) << c.path << reply;
    }
}

TEST(CWebServerPeer, MapPicturesAndTheErrorPicture) {
    TQ_REQUIRE_TOOL("curl");
    WebWorld w;
    w.Start(kLoopbackOnly);
    webtest::WebDoc* doc = w.itsApp.AddDoc("Main");
    doc->itsWeb->AddPermission(kAllow, "*.*.*.*"_p, TRUE, kUser, "ann"_p, FALSE);
    w.Users()->AddUser("ann"_p, "pw"_p);
    // The map draws nothing of its own: the picture is whatever surface
    // is current, as the map's picture is while it is written.
    doc->itsStarMethod = [](CWebStream* stream, const unsigned char*) {
        stream->WritePictureAsPng(nullptr, FALSE);
        return TRUE;
    };
    XGraphics* saved = gXGraphics;
    std::string url = w.URL("/Main/document/_/*map.png");
    std::string out = w.Scratch("picture.out");

    // A surface: its pixels as PNG, its size in the header chunk.
    // A client that names image/png gets that type, others image/x-png.
    gXGraphics = new XGraphics(7, 5);
    std::string reply = w.Curl({"-u", "ann:pw", "-H", "Accept: image/png", "-o", out, url});
    EXPECT_TRUE(Holds(reply, "HTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_TRUE(Holds(reply, "Content-type: image/png\r\n")) << reply;
    std::string png = tqtest::ReadFileBytes(out);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(Hex(png.substr(16, 8)), "0000000700000005");
    delete gXGraphics;

    // No surface, and a surface PNG cannot hold (libpng refuses rows above
    // a million pixels after the header was written): the error picture,
    // byte for byte, and for the failure an event line.
    LongRect wide = {0, 0, 0, 1000000};
    for (bool none : {true, false}) {
        gXGraphics = none ? nullptr : new XGraphics(&wide);
        reply = w.Curl({"-u", "ann:pw", "-o", out, url});
        EXPECT_TRUE(Holds(reply, "HTTP/1.1 200 OK\r\n")) << reply;
        EXPECT_TRUE(Holds(reply, "Content-type: image/x-png\r\n")) << reply;
        EXPECT_EQ(tqtest::RunProgram({"cmp", out, w.WebPages() + "/~GuestImages/!pngerror.png"}), 0) << none;
        delete gXGraphics;
    }
    EXPECT_EQ(std::count_if(webtest::EventLines().begin(), webtest::EventLines().end(),
                            [](const std::string& line) {
                                return line.starts_with("http|HTTP   - ERROR: Unable to create 1000001 x 1 PNG image.");
                            }),
              1);
    gXGraphics = saved;
}

TEST(CWebServerPeer, TLSServesTheSamePages) {
    TQ_REQUIRE_TOOL("curl");
    TQ_REQUIRE_TOOL("openssl");
    WebWorld w;
    std::string ca = w.InstallCertificate();
    w.Start(kLoopbackOnly, true);
    Str255 url;
    w.itsServer->GetURL(url);
    EXPECT_EQ(tqtest::P(url).substr(0, 8), "https://");
    EXPECT_TRUE(Holds(tqtest::P(url), ":" + std::to_string(w.itsPort))) << tqtest::P(url);
    std::string page = w.Curl({"--cacert", ca, w.URL("/~guest/index.html", true)});
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << page;
    EXPECT_TRUE(Holds(page, "<H1>Welcome to Topowatcher</H1>")) << page;
    std::string sclient = w.Run({"sh", "-c",
                                 "printf 'GET /~guest/index.html HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet "
                                 "-connect 127.0.0.1:" + std::to_string(w.itsPort) + " 2>/dev/null"});
    EXPECT_TRUE(Holds(sclient, "HTTP/1.1 200 OK")) << sclient;
    EXPECT_TRUE(Holds(sclient, "<H1>Welcome to Topowatcher</H1>")) << sclient;
    std::string old = w.Run({"sh", "-c",
                             "printf 'GET / HTTP/1.0\\r\\n\\r\\n' | openssl s_client -tls1_1 -quiet -connect 127.0.0.1:" +
                                 std::to_string(w.itsPort) + " 2>&1; echo status=$?"});
    EXPECT_FALSE(Holds(old, "HTTP/1.1")) << old;
    EXPECT_FALSE(Holds(old, "status=0")) << old;
    EXPECT_TRUE(WebWorld::Logged("****|Starting secure web server on port " + std::to_string(w.itsPort)));
}
