// Outside text in remote-access replies: what the escaper writes stands in
// an attribute with either quote and in element text, and a conforming
// parser (Python's) reads it back byte for byte, line ends and tabs too.
#include "UTarnEscape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

TEST(UTarnEscape, TextReadsBackExactlyInAttributesAndElements) {
    // A DNS name with CR LF from a hostile server, a template's CR lines,
    // markup that would close an attribute or open an element.
    const std::vector<std::string> texts = {"host\r\nevil='1'", "line 1\rline 2\r", "a\tb\nc", "<x a=\"1\" b='2'>&amp;",
                                            ""};
    std::string doc = "<doc>";
    for (const std::string& t : texts) {
        const std::string e = UTarnEscape::Escaped(t);
        doc += "<i a='" + e + "' b=\"" + e + "\">" + e + "</i>";
    }
    doc += "</doc>";
    tqtest::TempDir dir;
    const std::string file = dir.File("reply.xml");
    tqtest::WriteFileBytes(file, doc);
    std::string expected;
    for (const std::string& t : texts) expected += tqtest::Hex(t) + " " + tqtest::Hex(t) + " " + tqtest::Hex(t) + "\n";
    EXPECT_EQ(tqtest::RunOracle("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as ET\n"
                                "for i in ET.parse(sys.argv[1]).getroot():\n"
                                "    print(*[s.encode('latin-1').hex() for s in (i.get('a'), i.get('b'), i.text or '')])\n"
                                "\" '" + file + "'"),
              expected)
        << doc;
    // Length-prefixed text the same way.
    EXPECT_EQ(UTarnEscape::Escaped("\r\n<"_p), "&#13;&#10;&lt;");
}

}  // namespace
