// The URL transfer service's address texts and the request it sends,
// without a network: what it takes, what it refuses, and the bytes of the
// request.
#include <gtest/gtest.h>

#include <string>

#include "XPlatform.h"
#include "XURLAccess.h"

namespace {

SInt32 Refusal(const std::string& url) {
    try {
        XURLAccess access(url);
    } catch (const XPlatform_Exception& e) {
        return e.code;
    }
    return 0;
}

TEST(XURLAccess, ReadsHostPortAndPathAndRefusesTheRest) {
    struct Case {
        const char* url;
        const char* host;
        UInt16 port;
        const char* path;
    } good[] = {
        {"https://10.1.2.3/index.html", "10.1.2.3", 443, "/index.html"},
        {"https://www.example.test:8443/a?b=c", "www.example.test", 8443, "/a?b=c"},
        {"https://10.1.2.3", "10.1.2.3", 443, ""},
        {"https://host:1", "host", 1, ""},
    };
    for (const Case& c : good) {
        XURLAccess access(c.url);
        EXPECT_EQ(access.GetHost(), c.host) << c.url;
        EXPECT_EQ(access.GetPort(), c.port) << c.url;
        EXPECT_EQ(access.GetPath(), c.path) << c.url;
    }
    for (const char* bad : {"http://10.1.2.3/", "https://", "https:///x", "https://a b/", "https://host:0/",
                            "https://host:65536/", "https://host:/", "https://host:123456/", "https://host/a b",
                            "https://host/a\r\nX-Evil: 1", "https://user@host/", "https://host\x80/"})
        EXPECT_EQ(Refusal(bad), XURLAccess::kURLInvalidURLError) << bad;
}

TEST(XURLAccess, TheRequestCarriesItsProperties) {
    XURLAccess get("https://www.example.test/page");
    get.SetProperty(XURLAccess::kUserAgent, "Topowatcher/9.1", 15);
    EXPECT_EQ(get.BuildRequest(),
              "GET /page HTTP/1.1\r\nHost: www.example.test\r\nUser-Agent: Topowatcher/9.1\r\n"
              "Accept: */*\r\nConnection: close\r\n\r\n");

    XURLAccess post("https://10.0.0.1:8443");
    post.SetProperty(XURLAccess::kUserName, "probe", 5);
    post.SetProperty(XURLAccess::kPassword, "s3cret word", 11);
    post.SetProperty(XURLAccess::kRequestMethod, "POST", 4);
    post.SetProperty(XURLAccess::kRequestBody, "", 0);
    EXPECT_EQ(post.BuildRequest(),
              "POST / HTTP/1.1\r\nHost: 10.0.0.1:8443\r\nAuthorization: Basic cHJvYmU6czNjcmV0IHdvcmQ=\r\n"
              "Accept: */*\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST(XURLAccess, RefusesValuesThatWouldBreakTheRequest) {
    XURLAccess access("https://host/");
    struct Case {
        const char* name;
        std::string value;
    } cases[] = {
        {XURLAccess::kUserAgent, "x\r\nX-Evil: 1"}, {XURLAccess::kUserName, "a:b"},
        {XURLAccess::kUserName, "a\nb"},            {XURLAccess::kRequestMethod, "GET /x"},
        {XURLAccess::kRequestMethod, ""},           {"URLSomethingElse", "x"},
    };
    for (const Case& c : cases) {
        SInt32 code = 0;
        try {
            access.SetProperty(c.name, c.value.data(), SInt32(c.value.size()));
        } catch (const XPlatform_Exception& e) {
            code = e.code;
        }
        EXPECT_EQ(code, XURLAccess::kURLPropertyError) << c.name << " " << c.value;
    }
    EXPECT_EQ(access.BuildRequest().find("Evil"), std::string::npos);
    EXPECT_EQ(access.GetCurrentState(), XURLAccess::kURLNullState);
}

}  // namespace
