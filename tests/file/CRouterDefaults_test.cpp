// The three defaults holders over the preference store, with the shipped
// defaults appended to this test program as to the daemon.
#include "CRouterDefaults.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "CNetworkPaneDefaults.h"
#include "CResFile.h"
#include "CRouterPaneDefaults.h"
#include "CTQPrefs.h"
#include "RTQDaemonConfig.h"
#include "TestSupport.h"

namespace {

using tqtest::P;

// Drives the class-level values of the three holders through start, load, set and save, comparing
// them with what the preference store keeps. Open() makes the store in gPrefs, LoadAll() copies
// preferences from it into the holders, and setters write both back to it. The holders' values are
// statics, so they outlive the store and the single test; several tests therefore overwrite one
// before loading, to prove that the load replaced it. Look() flattens a pane holder into one
// string so that a single comparison covers all seven values.
template <class Holder>
std::string Look() {
    Str255 format;
    Holder::GetDefaultLabelFormatString(format);
    // The order is shape, colour, font, size, style, position, then the quoted format; the
    // expected strings below depend on it.
    return std::to_string(Holder::GetDefaultVertexShape()) + "," + std::to_string(Holder::GetDefaultVertexColor()) +
           "," + std::to_string(Holder::GetDefaultLabelFont()) + "," + std::to_string(Holder::GetDefaultLabelSize()) +
           "," + std::to_string(Holder::GetDefaultLabelStyle()) + "," +
           std::to_string(Holder::GetDefaultLabelPosition()) + ",\"" + P(format) + "\"";
}

void LoadAll() {
    CRouterDefaults::LoadPrefSettings();
    CRouterPaneDefaults::LoadPrefSettings();
    CNetworkPaneDefaults::LoadPrefSettings();
}

class DefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is set and the configuration installed before any store opens, so Open()
        // finds its files in this test's own directory.
        config.SetSettingsFolder(dir.File("settings").c_str());
        RTQDaemonConfig::Install(&config);
    }
    void TearDown() override {
        // The store goes first, while its configuration is still installed and its directory still
        // exists.
        Close();
        RTQDaemonConfig::Install(nullptr);
    }
    // `defaults` NULL: the program's own resources, the shipped defaults.
    void Open(const XFile* defaults) {
        gPrefs = New<CTQPrefs>(&CTQPrefs::ITQPrefs, defaults);
    }
    void Close() { CObject::ForgetCObject(&gPrefs); }

    tqtest::TempDir dir;
    RTQDaemonConfig config;
};

TEST_F(DefaultsTest, StartValuesHoldUntilTheShippedDefaultsLoad) {
    // These are the statics' initial values, so the check holds only if nothing in this process
    // has loaded preferences before it.
    EXPECT_EQ(Look<CRouterPaneDefaults>(), "-1,1,3,9,0,5,\"\"");
    EXPECT_EQ(Look<CNetworkPaneDefaults>(), "-2,1,3,9,0,5,\"\"");
    EXPECT_EQ(P(CRouterDefaults::GetDefaultCommunity(nullptr)), "");

    // The load is expected to bring back the same numbers as at the start, so without these two
    // 77s a load that did nothing would pass.
    CRouterPaneDefaults::cDefaultVertexShape = 77;
    CNetworkPaneDefaults::cDefaultLabelSize = 77;
    Open(nullptr);
    LoadAll();
    // A new device is labelled with its DNS name, SNMP name or address.
    EXPECT_EQ(Look<CRouterPaneDefaults>(), "-1,1,3,9,0,5,\"${NICKNAME}\"");
    EXPECT_EQ(Look<CNetworkPaneDefaults>(), "-2,1,3,9,0,5,\"\"");
    EXPECT_EQ(P(CRouterDefaults::GetDefaultCommunity(nullptr)), "public");
}

TEST_F(DefaultsTest, WhatIsStoredNowhereReadsZeroOrEmpty) {
    XFile empty(dir.File("empty").c_str());
    // Nothing is put in this resource file, so neither the store nor the defaults behind it can
    // supply a value.
    CResFile* res = CResFile::OpenOutputFile(&empty, FourCC("????"), FourCC("rsrc"));
    res->Dispose();
    Open(&empty);
    // Sets the length byte of the Pascal string, so the load must reset it to 0 to pass.
    CRouterDefaults::cDefaultCommunity[0] = 3;
    LoadAll();
    EXPECT_EQ(Look<CRouterPaneDefaults>(), "0,0,0,0,0,0,\"\"");
    EXPECT_EQ(Look<CNetworkPaneDefaults>(), "0,0,0,0,0,0,\"\"");
    EXPECT_EQ(CRouterDefaults::cDefaultCommunity[0], 0);
}

// Each setter changes its own preference at once and no other; the next
// run loads what was set.
TEST_F(DefaultsTest, SettersStoreTheirPreferenceAtOnce) {
    Open(nullptr);
    LoadAll();
    struct Setter {
        SInt16 number;
        std::function<void(SInt16)> set;
    };
    std::vector<Setter> setters = {
        {1029, CRouterPaneDefaults::SetDefaultVertexShape},   {1030, CRouterPaneDefaults::SetDefaultVertexColor},
        {1031, CRouterPaneDefaults::SetDefaultLabelFont},     {1032, CRouterPaneDefaults::SetDefaultLabelSize},
        {1033, CRouterPaneDefaults::SetDefaultLabelStyle},    {1034, CRouterPaneDefaults::SetDefaultLabelPosition},
        {1036, CNetworkPaneDefaults::SetDefaultVertexShape},  {1037, CNetworkPaneDefaults::SetDefaultVertexColor},
        {1038, CNetworkPaneDefaults::SetDefaultLabelFont},    {1039, CNetworkPaneDefaults::SetDefaultLabelSize},
        {1040, CNetworkPaneDefaults::SetDefaultLabelStyle},   {1041, CNetworkPaneDefaults::SetDefaultLabelPosition},
    };
    std::vector<SInt16> before;
    // Element n - 1029 holds preference n. The range includes 1035, a format string, which the
    // numeric setters must leave alone.
    for (SInt16 n = 1029; n <= 1041; ++n) before.push_back(gPrefs->GetPrefShort(n));
    for (const Setter& s : setters) {
        // Gives each preference its own value, from 10297 for 1029 to 10417 for 1041, all within
        // SInt16, so a setter writing to the wrong number shows up.
        SInt16 value = SInt16(s.number * 10 + 7);
        s.set(value);
        for (SInt16 n = 1029; n <= 1041; ++n) {
            // Relies on the setters being listed in ascending order. After 1036 is set, 1029 to
            // 1034 and 1036 hold new values, while 1035 and 1037 to 1041 keep their old ones.
            bool setSoFar = n <= s.number && n != 1035;
            EXPECT_EQ(gPrefs->GetPrefShort(n), setSoFar ? SInt16(n * 10 + 7) : before[size_t(n - 1029)])
                << "after setting " << s.number << ", preference " << n;
        }
    }
    CRouterPaneDefaults::SetDefaultLabelFormatString("%n"_p);
    CNetworkPaneDefaults::SetDefaultLabelFormatString("%a net"_p);
    Str255 s;
    gPrefs->GetPrefString(1035, s);
    EXPECT_EQ(P(s), "%n");
    gPrefs->GetPrefString(1042, s);
    EXPECT_EQ(P(s), "%a net");

    Close();
    // Spoils one static, so the 10317 expected below must come from the reopened store and not
    // from the earlier setter call.
    CRouterPaneDefaults::cDefaultLabelFont = 0;
    Open(nullptr);
    LoadAll();
    EXPECT_EQ(Look<CRouterPaneDefaults>(), "10297,10307,10317,10327,10337,10347,\"%n\"");
    EXPECT_EQ(Look<CNetworkPaneDefaults>(), "10367,10377,10387,10397,10407,10417,\"%a net\"");
    EXPECT_ASSERTION(CRouterPaneDefaults::SetDefaultLabelFormatString(nullptr), "str");
}

TEST_F(DefaultsTest, TheCommunityIsStoredButNeverLogged) {
    tqtest::CapturingDebug debug;
    // Without a store the community is only held.
    CRouterDefaults::SetDefaultCommunity("early"_p);
    // With no store open, neither the load nor the save may disturb the held value.
    CRouterDefaults::LoadPrefSettings();
    CRouterDefaults::SavePrefSettings();
    EXPECT_EQ(P(CRouterDefaults::GetDefaultCommunity(nullptr)), "early");

    Open(nullptr);
    CRouterDefaults::LoadPrefSettings();
    Str255 out;
    const unsigned char* stored = CRouterDefaults::GetDefaultCommunity(out);
    // The result points at the holder's own buffer, while a non-null argument also receives a
    // copy.
    EXPECT_EQ(stored, CRouterDefaults::cDefaultCommunity);
    EXPECT_EQ(P(out), "public");
    CRouterDefaults::SetDefaultCommunity("s3cret"_p);
    Str255 s;
    gPrefs->GetPrefString(CRouterDefaults::kPrefDefaultCommunity, s);
    EXPECT_EQ(P(s), "s3cret");
    // The shut-down stores it again.
    gPrefs->SetPrefString(CRouterDefaults::kPrefDefaultCommunity, "other"_p);
    // The store was just changed behind the holder's back, so reading "s3cret" again proves that
    // the save writes the held value.
    CRouterDefaults::SavePrefSettings();
    gPrefs->GetPrefString(CRouterDefaults::kPrefDefaultCommunity, s);
    EXPECT_EQ(P(s), "s3cret");
    Close();
    // Searched after Close(), so text logged while the store shuts down is covered too.
    for (const char* secret : {"early", "public", "s3cret"})
        EXPECT_EQ(debug.itsText.find(secret), std::string::npos) << debug.itsText;
}

}  // namespace
