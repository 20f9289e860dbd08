// The resolver's name servers from planted resolv.conf files.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CNetworkServicesX.h"
#include "TestSupport.h"
#include "XSocketInterfaces.h"

namespace {

std::vector<UInt32> Parse(const std::string& text, SInt32 max = 4) {
    UInt32 found[8] = {};
    SInt32 n = XSocketInterfaces::ParseResolverConf(text.data(), text.size(), found, max);
    return std::vector<UInt32>(found, found + n);
}

class ResolverConf : public testing::Test {
protected:
    // The path is shared by the whole process. /dev/null names no servers, so later tests depend
    // neither on a deleted folder nor on the machine's own file.
    void TearDown() override { XSocketInterfaces::SetResolverConfPath("/dev/null"); }
    std::vector<UInt32> Read(const std::string& path) {
        XSocketInterfaces::SetResolverConfPath(path.c_str());
        UInt32 found[4] = {};
        SInt32 n = XSocketInterfaces::GetDNSList(found, 4);
        return std::vector<UInt32>(found, found + n);
    }
    tqtest::TempDir dir;
};

TEST(ResolverConfText, NameserverLinesAsTheResolverReadsThem) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<UInt32> servers;
    } cases[] = {
        {"two servers", "nameserver 10.1.1.1\nnameserver 10.2.2.2\n", {0x0A010101, 0x0A020202}},
        {"comments", "# nameserver 10.9.9.9\n; nameserver 10.8.8.8\nnameserver 10.1.1.1 # the office\n", {0x0A010101}},
        {"other keywords, a tab, CR LF",
         "search example.com\r\noptions ndots:2 edns0\r\ndomain example.com\r\nnameserver\t10.3.3.3\r\n", {0x0A030303}},
        // IPv6 servers take places among the three the resolver reads.
        {"IPv6", "nameserver ::1\nnameserver fe80::1%eth0\nnameserver 10.1.1.1\nnameserver 10.2.2.2\n", {0x0A010101}},
        {"the local stub", "nameserver 127.0.0.53\noptions edns0 trust-ad\nsearch .\n", {0x7F000035}},
        {"not a nameserver line",
         " nameserver 10.1.1.1\nnameservers 10.1.1.2\nnameserver 10.1.1\nnameserver 300.1.1.1\nnameserver\n"
         "nameserver \nNAMESERVER 10.1.1.3\nnameserver 10.1.1.5x\nnameserver 10.1.1.4",
         {0x0A010104}},
        {"empty", "", {}},
        {"a NUL ends the line as the resolver reads it",
         std::string("nameserver 10.1.1.1\0junk\nnameserver 10.1.1.2\n", 45), {0x0A010101, 0x0A010102}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.servers) << c.what;
    // The caller's limit holds too: with room for two, the third server is left out, and with room
    // for none nothing is written.
    EXPECT_EQ(Parse("nameserver 10.1.1.1\nnameserver 10.1.1.2\nnameserver 10.1.1.3\n", 2),
              (std::vector<UInt32>{0x0A010101, 0x0A010102}));
    EXPECT_EQ(Parse("nameserver 10.1.1.1\n", 0), std::vector<UInt32>{});
}

TEST_F(ResolverConf, TheFileOrNothingWhenItIsMissingOrNoRegularFile) {
    std::string conf = dir.File("resolv.conf");
    tqtest::WriteFileBytes(conf, "nameserver 10.4.4.4\nnameserver 10.5.5.5\n");
    // The servers keep the order of their lines, which is the order in which they are to be asked.
    EXPECT_EQ(Read(conf), (std::vector<UInt32>{0x0A040404, 0x0A050505}));

    // The platform object gives the same.
    CNetworkServicesX* services = New<CNetworkServicesX>(&CNetworkServicesX::INetworkServicesX);
    UInt32 dns[4] = {};
    EXPECT_EQ(services->GetDNSServerList(dns, 4), 2);
    EXPECT_EQ(dns[1], 0x0A050505u);
    // The test made the object and has to release it.
    CObject::ForgetCObject(&services);

    EXPECT_EQ(Read(dir.File("missing")), std::vector<UInt32>{});
    // A folder exists but is no regular file, so it gives an empty list just like the missing one.
    EXPECT_EQ(Read(dir.Path()), std::vector<UInt32>{});
    // A FIFO with no writer would block an ordinary open.
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // That this call returns at all is half of the check, since nobody ever opens the other end.
    EXPECT_EQ(Read(fifo), std::vector<UInt32>{});
}

}  // namespace
