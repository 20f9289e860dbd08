// What the GUI knows of the system, and the system font its text draws in.
#include "TCLSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "XGraphics.h"
#include "support/QtTestInput.h"

namespace {

std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The record is made once: a fixed modern system with every capability,
// the toolkit's version as the toolbox's, and the network version set
// later shown in the version form.
TEST(GUISystem, TheRecordIsMadeOnceWithAModernSystemAndTheToolkitsVersion) {
    const TCLSystemInfo* info = TCLSystem::Initialize(FourCC("TQts"));
    EXPECT_EQ(TCLSystem::Initialize(FourCC("Othr")), info);
    EXPECT_EQ(TCLSystem::GetInfo(), info);
    EXPECT_EQ(info->systemVersion, 0x1049u);
    EXPECT_EQ(info->sciValue, 1);
    for (Boolean has : {info->hasColorQuickDraw, info->hasDragManager, info->hasAppearance,
                        info->hasAppearanceNoCompat, info->hasWindowManager, info->hasMenuManager,
                        info->hasControlManager})
        EXPECT_TRUE(has);
    EXPECT_FALSE(TCLSystem::HasApplicationMenu());
    Str255 text;
    TCLSystem::GetCarbonVersionStr(text);
    std::string qt = tqtest::OracleLine("qtpaths6 --qt-version");
    if (qt.size() > 2 && qt.substr(qt.size() - 2) == ".0") qt.resize(qt.size() - 2);  // "6.5.0" reads "6.5"
    EXPECT_EQ(Text(text), qt);
    TCLSystem::SetNetworkVersion(0x02106010);  // 2.1b16
    TCLSystem::GetNetworkVersionStr(text);
    EXPECT_EQ(Text(text), "2.1b16");
}

// Family 0 draws in the system font's family and size 0 at its size;
// (0, 12) until it is set.
TEST(GUISystem, TheSystemFontIsWhatFamilyAndSizeZeroDrawIn) {
    qttest::Source();
    const unsigned char* sample = reinterpret_cast<const unsigned char*>("\x0EWide Words 123");
    auto width = [&](SInt16 family, SInt16 size) {
        XGraphics port(10, 10);
        port.FontFamily(family);
        port.FontSize(size);
        return port.GetStringWidth(sample);
    };
    SInt16 family = -1, size = -1;
    TCLGetSystemFont(&family, &size);
    EXPECT_EQ(family, 0);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(width(0, 0), width(1, 12));
    TCLSetSystemFont(4, 10);
    TCLGetSystemFont(&family, &size);
    EXPECT_EQ(family, 4);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(width(0, 0), width(4, 10));
    EXPECT_NE(width(0, 0), width(1, 12));
    TCLSetSystemFont(0, 12);
    EXPECT_EQ(width(0, 0), width(1, 12));
}

}  // namespace
