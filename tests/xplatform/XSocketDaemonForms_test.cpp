#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CArray.h"
#include "TestSupport.h"
#include "XSocketInterfaces.h"
#include "XSocketSerial.h"
#include "XSocketUtils.h"
#include "XString.h"

namespace {

TEST(XSocketDaemonForms, SerialPortIDsArePathsAndThePortsAreTheKernels) {
    struct Case {
        const char* id;
        const char* path;  // NULL: refused
    } cases[] = {
        {"/dev/ttyS0", "/dev/ttyS0"}, {"ttyUSB1", "/dev/ttyUSB1"}, {"/tmp/x/../y", "/tmp/x/../y"},
        {"", nullptr},           {"..", nullptr},            {".", nullptr},
        {"tty/../../etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        char* path = XSocketSerial::GetDevicePathFromName(nullptr, tqtest::MakeP(c.id).data());
        if (c.path == nullptr) {
            EXPECT_EQ(path, nullptr) << c.id;
        } else {
            ASSERT_NE(path, nullptr) << c.id;
            EXPECT_STREQ(path, c.path);
        }
        free(path);
    }

    // The serial ports with a device behind them, as the shell sees them.
    std::string expected = tqtest::RunOracle(
        "for d in /sys/class/tty/ttyS* /sys/class/tty/ttyUSB* /sys/class/tty/ttyACM*; do "
        "[ -e \"$d/device\" ] && echo /dev/${d##*/}; done | LC_ALL=C sort");
    CArray* devices = XSocketSerial::EnumDevices();
    std::string listed;
    for (SInt32 i = 1; i <= devices->GetNumItems(); ++i) {
        Str255 name;
        devices->GetArrayItem(name, i);
        listed += tqtest::P(name) + "\n";
    }
    CObject::ForgetCObject(&devices);
    EXPECT_EQ(listed, expected);
}

TEST(XSocketDaemonForms, HelperPathIsTheConfiguredOneElseTheInstalledOne) {
    XString path(256);
    XSocketUtils::GetAuthDaemonPathName(&path);
    EXPECT_STREQ(path.GetCStr(), "/usr/local/bin/topowatcherauthd");
    XSocketUtils::SetAuthDaemonPathName("/opt/tw/topowatcherauthd");
    XSocketUtils::GetAuthDaemonPathName(&path);
    EXPECT_STREQ(path.GetCStr(), "/opt/tw/topowatcherauthd");
    XString other("/srv/helper");
    XSocketUtils::SetAuthDaemonPathName(&other);
    other.SetLength(0);
    XSocketUtils::GetAuthDaemonPathName(&path);
    EXPECT_STREQ(path.GetCStr(), "/srv/helper");
    EXPECT_ASSERTION(XSocketUtils::GetAuthDaemonPathName(nullptr), "fullPath");
}

TEST(XSocketDaemonForms, EthernetAddressByIoctlIsNeverRead) {
    unsigned char address[6];
    memset(address, 0xAA, sizeof address);
    EXPECT_ASSERTION(XSocketInterfaces::GetEthernetAddressIOCTL(address), "_IMPOSSIBLE_");
    for (unsigned char b : address) EXPECT_EQ(b, 0);
}

}  // namespace
