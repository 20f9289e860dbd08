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

TEST(XSocketDaemonForms, SerialPortNamesArePaths) {
    char* path = XSocketSerial::GetDevicePathFromName(nullptr, "/dev/ttyS0"_p);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/dev/ttyS0");
    free(path);
    EXPECT_ASSERTION(XSocketSerial::GetDevicePathFromName(nullptr, ""_p), "name[0] > 0");

    CArray* devices = XSocketSerial::EnumDevices();
    ASSERT_EQ(devices->GetNumItems(), 1);
    Str255 name;
    devices->GetArrayItem(name, 1);
    EXPECT_EQ(tqtest::P(name), "Unsupported?");
    CObject::ForgetCObject(&devices);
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
