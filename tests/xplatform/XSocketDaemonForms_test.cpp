/*
 * Checks which port names become device paths, which devices count as modem lines, where the
 * helper program is looked for, and that one address query ends in an assertion. Expected values
 * are literal tables, except for the list of serial ports, which a shell command works out on the
 * same machine. The helper path belongs to the class and not to an object, so its test has to see
 * the default before anything sets another path.
 */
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
    // A bare name gets /dev/ put in front, and an absolute path is taken as it stands, even with
    // ".." in it. Relative names that are empty, dots or climb upwards are refused.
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
        // The path is allocated for the caller. Freeing the null of a refused name does nothing,
        // so one call serves both branches.
        free(path);
    }

    // The serial ports with a device behind them, as the shell sees them.
    std::string expected = tqtest::RunOracle(
        "for d in /sys/class/tty/ttyS* /sys/class/tty/ttyUSB* /sys/class/tty/ttyACM*; do "
        "[ -e \"$d/device\" ] && echo /dev/${d##*/}; done | LC_ALL=C sort");
    // The order has to match as well: plain byte order, in which ttyS10 comes before ttyS2.
    CArray* devices = XSocketSerial::EnumDevices();
    std::string listed;
    // CArray counts its items from 1, so the last index is the item count itself.
    for (SInt32 i = 1; i <= devices->GetNumItems(); ++i) {
        Str255 name;
        devices->GetArrayItem(name, i);
        listed += tqtest::P(name) + "\n";
    }
    CObject::ForgetCObject(&devices);
    EXPECT_EQ(listed, expected);
}

// Which devices the modem worker may open: those of the kernel's serial
// and pseudo-terminal slave drivers, by major number and minor range.
TEST(XSocketDaemonForms, OnlySerialAndPtySlaveDriversAreModemLines) {
    // Each line gives a driver's name, node, major number, minor number or range, and type. The
    // last two are malformed, one with too few fields and one with a major that is not a number;
    // they must be skipped without spoiling the rest.
    const std::string drivers =
        "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
        "/dev/console         /dev/console    5       1 system:console\n"
        "/dev/ptmx            /dev/ptmx       5       2 system\n"
        "serial               /dev/ttyS       4 64-111 serial\n"
        "usbserial            /dev/ttyUSB   188 0-511 serial\n"
        "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
        "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
        "unknown              /dev/tty        4 1-63 console\n"
        "broken line\n"
        "odd                  /dev/odd      7x 0 serial\n";
    // Ranges include both ends: 4:111 passes and 4:112 does not. 4:5 has the major of the serial
    // line but falls in the console's range, and 128:3 is a pseudo-terminal master. 7:0 must not
    // match the line with "7x".
    const struct {
        UInt32 major, minor;
        bool modem;
    } cases[] = {
        {4, 64, true},   {4, 111, true},  {4, 112, false}, {4, 5, false},   {188, 0, true}, {188, 512, false},
        {136, 3, true},  {128, 3, false}, {5, 0, false},   {5, 1, false},   {5, 2, false},  {1, 3, false},
        {10, 130, false}, {7, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(XSocketSerial::IsSerialTerminal(c.major, c.minor, drivers)), c.modem)
            << c.major << ":" << c.minor;
    // Without a driver table nothing is a modem line, not even the pair accepted above.
    EXPECT_FALSE(XSocketSerial::IsSerialTerminal(4, 64, ""));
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
    // Emptied after the call to show that the setter took a copy of the text and does not look at
    // this string again.
    other.SetLength(0);
    XSocketUtils::GetAuthDaemonPathName(&path);
    EXPECT_STREQ(path.GetCStr(), "/srv/helper");
    EXPECT_ASSERTION(XSocketUtils::GetAuthDaemonPathName(nullptr), "fullPath");
}

TEST(XSocketDaemonForms, EthernetAddressByIoctlIsNeverRead) {
    unsigned char address[6];
    // Filled with a value other than zero, so the zeros found below prove that the address was
    // cleared before the assertion ended the call.
    memset(address, 0xAA, sizeof address);
    EXPECT_ASSERTION(XSocketInterfaces::GetEthernetAddressIOCTL(address), "_IMPOSSIBLE_");
    for (unsigned char b : address) EXPECT_EQ(b, 0);
}

}  // namespace
