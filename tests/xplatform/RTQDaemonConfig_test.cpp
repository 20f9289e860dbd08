#include "RTQDaemonConfig.h"

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "XMemory.h"
#include "XPlatform.h"

namespace {

// Puts a configuration in place for one test and takes it away again; the
// program's path is set to a known one and restored.
class DaemonConfigTest : public testing::Test {
protected:
    void SetUp() override {
        savedName = XGetApplicationName(FALSE);
        ASSERT_EQ(gDaemonConfig, nullptr);  // nothing makes one outside the daemon
        gDaemonConfig = &config;
    }
    void TearDown() override {
        gDaemonConfig = nullptr;
        SetProgram(savedName.c_str());
    }
    static void SetProgram(const char* path) {
        const char* argv[] = {path, nullptr};
        XPlatformParseArguments(1, argv);
    }
    RTQDaemonConfig config;
    std::string savedName;
};

TEST_F(DaemonConfigTest, FontFolderInBothForms) {
    SetProgram("/usr/sbin/topowatcherd");
    // By default in the default settings folder.
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/usr/sbin/Topowatcher Settings/Fonts");
    config.SetFontFolder("/usr/share/topowatcher/Fonts");
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/usr/share/topowatcher/Fonts");
    char* copy = const_cast<char*>(XGetSystemFontDir(TRUE));
    EXPECT_NE(copy, XGetSystemFontDir(FALSE));
    EXPECT_STREQ(copy, "/usr/share/topowatcher/Fonts");
    EXPECT_EQ(XGetPtrSize(copy), SInt32(strlen(copy) + 1));
    XDisposePtr(copy);
}

TEST_F(DaemonConfigTest, RelativePathsAreTakenFromTheProgramsFolder) {
    // Set before the program's folder is known, as the daemon does.
    config.SetAuthSockDaemon("topowatcherauthd");
    config.SetFontFolder("Topowatcher Settings/Fonts");
    SetProgram("/opt/tw/topowatcherd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/opt/tw/topowatcherauthd");
    EXPECT_STREQ(XGetSystemFontDir(FALSE), "/opt/tw/Topowatcher Settings/Fonts");
    // Completed once: a later move of the program does not move them.
    SetProgram("/usr/sbin/topowatcherd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/opt/tw/topowatcherauthd");

    SetProgram("/topowatcherd");  // a folder that already ends with "/"
    config.SetAuthSockDaemon("bin/authd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/bin/authd");
    config.SetAuthSockDaemon("/usr/libexec/topowatcherauthd");
    EXPECT_STREQ(config.GetAuthSockDaemon(), "/usr/libexec/topowatcherauthd");
    config.SetAuthSockDaemon("");
    EXPECT_EQ(config.GetAuthSockDaemon(), nullptr);  // the default path applies
}

TEST_F(DaemonConfigTest, TextThatCannotBeAPathIsRefused) {
    config.SetFontFolder("/fonts");
    EXPECT_XTHROW(config.SetFontFolder(std::string(70000, 'f').c_str()), kErrParam);
    EXPECT_STREQ(config.GetFontFolder(), "/fonts");
    SetProgram("/opt/tw/topowatcherd");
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
    EXPECT_XTHROW(config.SetGroup(std::string(256, 'g').c_str()), kErrParam);
    EXPECT_STREQ(config.GetGroup(), "monitor");
    config.SetGroup(std::string(255, 'g').c_str());
    EXPECT_EQ(strlen(config.GetGroup()), 255u);
}

TEST(DaemonConfig, FontFolderNeedsTheConfiguration) {
    ASSERT_EQ(gDaemonConfig, nullptr);
    EXPECT_ASSERTION(XGetSystemFontDir(FALSE), "gDaemonConfig");
}

}  // namespace
