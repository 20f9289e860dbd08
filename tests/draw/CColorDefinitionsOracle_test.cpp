// The colour table's XML form read by others: xmllint checks the document,
// and Python's XML reader of the stored preference 2012 finds the same 20
// colours as the table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CColorDefinitions.h"
#include "TestSupport.h"
#include "XMemory.h"
#include "support/SettingsFolder.h"

namespace {

using tqtest::SettingsFolder;

// Each output line is the name and three decimal numbers parted by single spaces, the print
// default, so the test can build the same text and compare whole strings. A failed assert ends the
// script with an error.
const char* const kReader = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'colortable', root.tag
for c in root:
    assert c.tag == 'color'
    print(c.get('name'), int(c.get('r')), int(c.get('g')), int(c.get('b')))
)";

}  // namespace

TEST(CColorDefinitionsOracle, StoredXMLIsWellFormedAndReadsBackTheSameColours) {
    SettingsFolder settings;
    CColorDefinitions* table = New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
    // The three components differ, so a swapped pair would show: code 9 gives 0x9999, 0x7878,
    // 0x5A63, stored as 153, 120, 90. From code 16 on red wraps in 16 bits (0x11110 becomes
    // 0x1110), which does no harm here.
    for (SInt16 code = 9; code <= 20; ++code) {
        RGBColor c = {UInt16(code * 0x1111), UInt16(0xFFFF - code * 0x0F0F), UInt16(code * 0x0A0B)};
        table->SetColor(code, &c);
    }
    table->SaveToPrefs();
    Handle stored = settings.Prefs()->GetPrefHandle(CColorDefinitions::kPrefXML);
    ASSERT_NE(stored, nullptr);
    std::string xml(*stored, size_t(XGetHandleSize(stored)));
    // The string already holds a copy of the bytes, so the handle can go.
    XDisposeHandle(stored);
    std::string file = settings.Scratch("colors.xml");
    tqtest::WriteFileBytes(file, xml);
    tqtest::RunOracle("xmllint --noout '" + file + "'");
    tqtest::WriteFileBytes(settings.Scratch("read.py"), kReader);
    std::string lines = tqtest::RunOracle("/usr/bin/python3 '" + settings.Scratch("read.py") + "' '" + file + "'");

    std::string expected;
    for (SInt16 code = 0; code <= 20; ++code) {
        const char* name = CColorDefinitions::LookupColorName(code);
        // Code 2 has the empty name and no element in the XML, which leaves 20 of the 21 codes
        // from 0 to 20.
        if (!name[0]) continue;
        const RGBColor* c = table->GetColor(code);
        // The XML keeps just the high byte of a component, hence the shift.
        expected += std::string(name) + " " + std::to_string(c->red >> 8) + " " + std::to_string(c->green >> 8) + " " +
                    std::to_string(c->blue >> 8) + "\n";
    }
    EXPECT_EQ(lines, expected);
    std::istringstream count(lines);
    int n = 0;
    for (std::string line; std::getline(count, line);) ++n;
    EXPECT_EQ(n, 20);
    table->Dispose();
}
