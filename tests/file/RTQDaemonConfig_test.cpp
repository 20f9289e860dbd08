/*
 * Checks how the daemon's configuration takes its settings, from setters or from a parsed file,
 * and how the platform layer reads them back through the installed object. The fixture's tests
 * install a configuration and choose the program's path, because relative paths are completed from
 * that program's folder. The other tests mostly use a local configuration, fed from a file in a
 * temporary directory and run over tables of cases. The installed configuration and the program's
 * path are shared by the whole process, so a test that changes them has to put them back. A
 * recurring rule is that a refused value leaves the last good one in force.
 */
#include "RTQDaemonConfig.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "USharedAccess.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Puts a configuration in place for one test and takes it away again; the
// program's path is set to a known one and restored.
class DaemonConfigTest : public testing::Test {
protected:
    void SetUp() override {
        // Held as a std::string of its own, so the text outlives the program paths the test sets
        // afterwards.
        savedName = XGetApplicationName(FALSE);
        ASSERT_EQ(gDaemonConfig, nullptr);  // nothing makes one outside the daemon
        RTQDaemonConfig::Install(&config);
    }
    void TearDown() override {
        // Must come before the fixture is destroyed: config is a member, and the global pointers
        // would otherwise outlast it.
        RTQDaemonConfig::Install(nullptr);
        SetProgram(savedName.c_str());
    }
    static void SetProgram(const char* path) {
        // Laid out like the argv of main: one argument, then the closing null pointer.
        const char* argv[] = {path, nullptr};
        XPlatformParseArguments(1, argv);
    }
    // The framework builds a new fixture for each test, so every test starts from the default
    // settings.
    RTQDaemonConfig config;
    std::string savedName;
};

TEST_F(DaemonConfigTest, FontFolderInBothForms) {
    SetProgram("/usr/sbin/topowatcherd");
    // By default in the default settings folder.
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/usr/sbin/Topowatcher Settings/Fonts");
    config.SetFontFolder("/usr/share/topowatcher/Fonts");
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/usr/share/topowatcher/Fonts");
    // TRUE asks for a copy the caller owns, FALSE for the shared text. The copy's block holds the
    // text and its final zero, here 28 + 1 = 29 bytes, and goes back through XDisposePtr, which is
    // why the const is cast away.
    char* copy = const_cast<char*>(XGetSystemFontDir(TRUE));
    EXPECT_NE(copy, XGetSystemFontDir(FALSE));
    EXPECT_STREQ(copy, "/usr/share/topowatcher/Fonts");
    EXPECT_EQ(XGetPtrSize(copy), SInt32(strlen(copy) + 1));
    XDisposePtr(copy);
}

TEST_F(DaemonConfigTest, RelativePathsAreTakenFromTheProgramsFolder) {
    // Set before the program's folder is known, as the daemon does.
    config.SetAuthSockDaemon("topowatcherauthd");
    // Kept as given for now; the folder is put in front when the path is read, so it is the
    // program path set on the next line that counts.
    config.SetFontFolder("Topowatcher Settings/Fonts");
    SetProgram("/opt/tw/topowatcherd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/opt/tw/topowatcherauthd");
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/opt/tw/Topowatcher Settings/Fonts");
    // Completed once: a later move of the program does not move them.
    SetProgram("/usr/sbin/topowatcherd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/opt/tw/topowatcherauthd");

    SetProgram("/topowatcherd");  // a folder that already ends with "/"
    config.SetAuthSockDaemon("bin/authd");
    // The folder is "/" itself, so joining must not add a second slash: "//bin/authd" would fail
    // here.
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/bin/authd");
    config.SetAuthSockDaemon("/usr/libexec/topowatcherauthd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/usr/libexec/topowatcherauthd");
    config.SetAuthSockDaemon("");
    EXPECT_EQ(config.GetAuthSockDaemon(), nullptr);  // the default path applies
}

TEST_F(DaemonConfigTest, TextThatCannotBeAPathIsRefused) {
    config.SetFontFolder("/fonts");
    EXPECT_XTHROW(config.SetFontFolder(std::string(70000, 'f').c_str()), kErrParam);
    // The refused text has not touched the earlier setting.
    EXPECT_STREQ(config.GetFontFolder(), "/fonts");
    SetProgram("/opt/tw/topowatcherd");
    // The setter accepts these 65530 characters, but completing them with "/opt/tw/" adds 8 and
    // gives 65538, which is too long. The error therefore comes from the getter, so callers must
    // expect reading a path to throw as well.
    config.SetFontFolder(std::string(65530, 'f').c_str());  // fits, but not in the folder
    EXPECT_XTHROW(config.GetFontFolder(), kErrParam);
}

TEST_F(DaemonConfigTest, SettingsFolderDefaultsToTheProgramsFolderAndGroupToNone) {
    SetProgram("/opt/tw/topowatcherd");
    EXPECT_STREQ(config.GetSettingsFolder(), "/opt/tw/Topowatcher Settings");
    EXPECT_STREQ(config.GetGroup(), "");
    config.SetSettingsFolder("/var/lib/topowatcher");
    EXPECT_STREQ(config.GetSettingsFolder(), "/var/lib/topowatcher");
    config.SetSettingsFolder("settings");
    EXPECT_STREQ(config.GetSettingsFolder(), "/opt/tw/settings");
    config.SetGroup("monitor");
    EXPECT_STREQ(config.GetGroup(), "monitor");
    // 255 characters is the longest group name: 256 throws and leaves "monitor" in place, while
    // 255 is stored uncut below.
    EXPECT_XTHROW(config.SetGroup(std::string(256, 'g').c_str()), kErrParam);
    EXPECT_STREQ(config.GetGroup(), "monitor");
    config.SetGroup(std::string(255, 'g').c_str());
    EXPECT_EQ(strlen(config.GetGroup()), 255u);
}

// A port is a decimal number from 1 to 65535. Leading zeros neither make it octal nor count
// against its length, so 0000022 is 22 and not 18, and a number too big for 64 bits must be
// refused rather than wrap round into range. One bad item refuses the whole list.
TEST(DaemonConfig, PortListsAreNumbersBetweenBlanksAndCommas) {
    struct {
        const char* text;
        bool ok;
        std::vector<UInt16> ports;
    } cases[] = {
        {"23, 68 80,123\t161 ,162", true, {23, 68, 80, 123, 161, 162}},
        {" 443\r", true, {443}},
        {"65535,1,0000022", true, {65535, 1, 22}},
        {"", true, {}},
        {" , ", true, {}},
        {"0", false, {}},
        {"65536", false, {}},
        {"99999999999999999999", false, {}},
        {"-22", false, {}},
        {"22x", false, {}},
        {"22;23", false, {}},
        {"0x16", false, {}},
    };
    for (const auto& c : cases) {
        // The 7 shows what happens to the caller's vector: a good list replaces it rather than
        // adding to it, and a bad list leaves it alone.
        std::vector<UInt16> ports = {7};
        EXPECT_EQ(RTQDaemonConfig::ParsePortList(c.text, &ports), c.ok) << c.text;
        EXPECT_EQ(ports, c.ok ? c.ports : std::vector<UInt16>{7}) << c.text;
    }
}

// Two readers take the same text, ReadPrivilegedPorts from an open stream and ParseConfigFile from
// a path, and they have to agree on which ports are privileged.
TEST(DaemonConfig, PrivilegedPortsKeyAndTheHelpersReadingOfIt) {
    tqtest::TempDir dir;
    std::string path = dir.File("topowatcherd.conf");
    struct {
        std::string text;
        // True once at least one good list was read, even one without ports. When false, the
        // helper's vector stays as it was, while the daemon keeps its defaults, so ports then
        // holds the defaults.
        bool found;
        std::vector<UInt16> ports;  // what the daemon keeps
    } cases[] = {
        {"User nobody\n", false, RTQDaemonConfig::kDefaultPrivilegedPorts},
        {"PrivilegedPorts 22, 443 # ssh\r\nprivilegedports \"53\"\n", true, {53}},
        // A bad list is passed over: the last good one counts.
        {"PrivilegedPorts 443\nPrivilegedPorts 22 x\nPrivilegedPorts\n", true, {443}},
        {"PrivilegedPorts \"\"\n", true, {}},
        {"  PrivilegedPorts\t99\n#PrivilegedPorts 22\nPrivilegedPortsX 22\n", true, {99}},
        // The tail of a long line is never read as a line of its own.
        {"#" + std::string(5000, ' ') + "PrivilegedPorts 22\n", false, RTQDaemonConfig::kDefaultPrivilegedPorts},
        {"PrivilegedPorts 7", true, {7}},  // no final line feed
    };
    for (const auto& c : cases) {
        tqtest::WriteFileBytes(path, c.text);
        FILE* file = fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::vector<UInt16> read = {1};
        EXPECT_EQ(RTQDaemonConfig::ReadPrivilegedPorts(file, &read), c.found) << c.text;
        fclose(file);
        EXPECT_EQ(read, c.found ? c.ports : std::vector<UInt16>{1}) << c.text;
        if (c.text.size() > 4000) continue;  // the daemon's reader has its own limit
        // A new object for each case, so that ports from an earlier row cannot pass for the
        // defaults.
        RTQDaemonConfig config;
        config.ParseConfigFile(path.c_str());
        EXPECT_EQ(config.GetPrivilegedPorts(), c.ports) << c.text;
    }
}

// Writes the text as the configuration file, parses it and answers what
// the parser reported on standard error.
std::string ParseReportingErrors(const std::string& path, const std::string& text, RTQDaemonConfig* config) {
    tqtest::WriteFileBytes(path, text);
    // Capturing has to start before the parse and end with the matching Get call, since Google
    // Test allows only one capture of standard error at a time.
    testing::internal::CaptureStderr();
    config->ParseConfigFile(path.c_str());
    return testing::internal::GetCapturedStderr();
}

// The 256 sockets take consecutive ports from the base up. The highest base is 65280, as 65280 +
// 255 = 65535; from 65300 the last would be 65555, which is no port. Without an accepted value the
// base stays 0.
TEST(DaemonConfig, AppleTalkOverUDPNamesTheStandInsBasePort) {
    tqtest::TempDir dir;
    std::string path = dir.File("topowatcherd.conf");
    struct {
        std::string text;
        UInt16 base;
        std::string message;
    } cases[] = {
        {"User nobody\n", 0, ""},
        {"AppleTalkOverUDP 30000\n", 30000, ""},
        {"appletalkoverudp \"65280\"\n", 65280, ""},
        {"AppleTalkOverUDP 65300\n", 0, "AppleTalkOverUDP base port 65300 is above 65280: no room for 256 sockets\n"},
        {"AppleTalkOverUDP 30000\nAppleTalkOverUDP 70000\n", 30000, "bad port for AppleTalkOverUDP: 70000\n"},
        {"AppleTalkOverUDP 1 2\n", 0, "bad port for AppleTalkOverUDP: 1 2\n"},
        {"AppleTalkOverUDP\n", 0, "no argument to AppleTalkOverUDP\n"},
    };
    for (const auto& c : cases) {
        RTQDaemonConfig config;
        // The whole output is compared, so an extra message fails the case just as a missing one
        // does.
        EXPECT_EQ(ParseReportingErrors(path, c.text, &config), c.message) << c.text;
        EXPECT_EQ(config.GetAppleTalkOverUDP(), c.base) << c.text;
    }
}

TEST(DaemonConfig, LocalAdminIsYesInAnyCaseAndAKeyWithoutValueChangesNothing) {
    tqtest::TempDir dir;
    std::string path = dir.File("topowatcherd.conf");
    struct {
        std::string text;
        bool local;
        std::string message;
    } cases[] = {
        {"LocalAdmin yes\n", true, ""},
        {"localadmin YES\n", true, ""},
        {"LocalAdmin no\n", false, ""},
        {"LocalAdmin yes\nLocalAdmin\n", true, "no argument to LocalAdmin\n"},
        {"LocalAdmin\n", false, "no argument to LocalAdmin\n"},
    };
    for (const auto& c : cases) {
        RTQDaemonConfig config;
        EXPECT_EQ(ParseReportingErrors(path, c.text, &config), c.message) << c.text;
        EXPECT_EQ(bool(config.IsLocalAdmin()), c.local) << c.text;
    }
}

TEST(DaemonConfig, ConfigurationFileIsKeptAsAnAbsolutePath) {
    tqtest::TempDir dir;
    tqtest::WriteFileBytes(dir.File("a.conf"), "");
    // A link's relative target is looked up from the link's own folder, so this one works from any
    // working directory.
    ASSERT_EQ(symlink("a.conf", dir.File("link.conf").c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    RTQDaemonConfig config;
    EXPECT_STREQ(config.GetConfigFile(), "");
    config.ParseConfigFile("link.conf");
    // Going back before the path is checked proves it was made absolute during the parse:
    // "link.conf" could not be found from here.
    ASSERT_EQ(chdir(cwd), 0);
    // The expected path is the link's target, not the link. Given a null buffer, realpath
    // allocates the result, hence the free below.
    char* real = realpath(dir.File("a.conf").c_str(), nullptr);
    EXPECT_STREQ(config.GetConfigFile(), real);
    free(real);
}

TEST(DaemonConfig, LongLinesAreRefusedWholeWithTheirLineNumber) {
    tqtest::TempDir dir;
    // "PidFile /" is 9 characters, and 9 + 490 = 499.
    std::string longest = "PidFile /" + std::string(490, 'p');  // 499 characters: fits
    std::string text = longest + "\n" +
                       // The tail of this comment starts at character 500.
                       "#" + std::string(498, '-') + "PidFile /tmp/from-a-comment.pid\n" + "Bogus\n" +
                       "PidFile " + std::string(600, 'q') + "\n" + "Group\n";
    tqtest::WriteFileBytes(dir.File("tq.conf"), text);
    RTQDaemonConfig config;
    testing::internal::CaptureStderr();
    config.ParseConfigFile(dir.File("tq.conf").c_str());
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages,
              "line 2 is longer than 499 characters, ignored\n"
              "Unrecognized cmd: Bogus (line 3)\n"
              "line 4 is longer than 499 characters, ignored\n"
              "no argument to Group\n");
    EXPECT_EQ(std::string(config.GetPidFile()), longest.substr(8));

    // Parsing again with the same object starts the line count afresh and lets the new PidFile
    // replace the old; within the file the later of the two wins.
    tqtest::WriteFileBytes(dir.File("tq.conf"), "PidFile /run/a.pid\r\n#" + std::string(600, '#') + "\nPidFile /run/b.pid\r");
    testing::internal::CaptureStderr();
    config.ParseConfigFile(dir.File("tq.conf").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 2 is longer than 499 characters, ignored\n");
    EXPECT_STREQ(config.GetPidFile(), "/run/b.pid");  // a last line loses its carriage return
}

TEST(DaemonConfig, FontFolderNeedsTheConfiguration) {
    ASSERT_EQ(gDaemonConfig, nullptr);
    EXPECT_ASSERTION(XGetSystemFontDir(FALSE), "gDaemonConfig");
}

// The configuration installed is the one the platform layer reads: its
// group decides the modes of what is made, its font folder is the
// system's; installing none takes both away again.
TEST(DaemonConfig, TheInstalledConfigurationIsThePlatformLayers) {
    ASSERT_EQ(gDaemonConfig, nullptr);
    RTQDaemonConfig config;
    // Takes the group the test itself runs as, so no particular group name has to exist on the
    // machine.
    config.SetGroup(getgrgid(getegid())->gr_name);
    config.SetFontFolder("/opt/fonts");
    RTQDaemonConfig::Install(&config);
    EXPECT_EQ(gDaemonConfig, &config);
    EXPECT_EQ(gConfigReader, &config);
    // With a group set, its members may read and write what is made (0660); without one, only the
    // owner may (0600, below).
    EXPECT_EQ(USharedAccess::FileMode(), 0660);
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/opt/fonts");
    // Also needed because config is local: both global pointers must be cleared before it goes out
    // of scope.
    RTQDaemonConfig::Install(nullptr);
    EXPECT_EQ(gDaemonConfig, nullptr);
    EXPECT_EQ(gConfigReader, nullptr);
    EXPECT_EQ(USharedAccess::FileMode(), 0600);
    EXPECT_ASSERTION(XGetSystemFontDir(FALSE), "gDaemonConfig");
}

}  // namespace
