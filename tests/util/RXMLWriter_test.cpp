#include "RXMLWriter.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "RXMLParser.h"
#include "TestSupport.h"
#include "UString.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::Hex;
using tqtest::P;

// What `write` puts on a fresh stream through an XML writer.
std::string Written(const std::function<void(RXMLWriter&)>& write) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RXMLWriter xml(out);
    write(xml);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

std::string Contents(Handle h) { return std::string(*h, size_t(XGetHandleSize(h))); }

bool HaveXmllint() { return access("/usr/bin/xmllint", X_OK) == 0 || system("command -v xmllint >/dev/null 2>&1") == 0; }

TEST(RXMLWriter, EscapesCharacterDataAndElementValues) {
    struct Case {
        std::string in, pcdata, element;
    } cases[] = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;", "a&lt;b &amp; 'c'"},
        {"\"q\" > x", "&quot;q&quot; &gt; x", "\"q\" > x"},
        {"", "", ""},
        {"&&", "&amp;&amp;", "&amp;&amp;"},
        // Element content may not hold "]]>": only that '>' is replaced.
        {"a]]>b]>c]] >", "a]]&gt;b]&gt;c]] &gt;", "a]]&gt;b]>c]] >"},
        // No character-set conversion: Mac Roman bytes and controls pass,
        // but for a carriage return in element content (a parser would
        // read it as a line feed). Character data keeps it for the styled
        // text writer, which reads the line ends.
        {std::string("\x8E\xDB\t\r\n", 5), std::string("\x8E\xDB\t\r\n", 5), std::string("\x8E\xDB\t&#13;\n", 9)},
    };
    for (const Case& c : cases) {
        SInt32 len = SInt32(c.in.size());
        EXPECT_EQ(Written([&](RXMLWriter& x) { x.WritePCData(c.in.data(), len); }), c.pcdata) << c.in;
        EXPECT_EQ(Written([&](RXMLWriter& x) { x.WriteElementValue(c.in.data(), len); }), c.element) << c.in;

        // The handle forms write the same and leave the handle as it was.
        Handle h = XNewHandle(c.in.data(), len);
        XHandleState before = XLockHandle(h);
        XRestoreHandle(h, before);
        EXPECT_EQ(Written([&](RXMLWriter& x) { x.WritePCData(h); }), c.pcdata);
        EXPECT_EQ(Written([&](RXMLWriter& x) { x.WriteElementValue(h); }), c.element);
        EXPECT_EQ(XLockHandle(h), before);
        XRestoreHandle(h, before);

        // EncodeElementValue makes the handle what WriteElementValue writes.
        RXMLWriter::EncodeElementValue(h);
        EXPECT_EQ(Contents(h), c.element);
        XDisposeHandle(h);
    }
}

TEST(RXMLWriter, EncodeElementValueWorstCaseAndFailures) {
    std::string worst(1000, '<');
    worst += "&";
    Handle h = XNewHandle(worst.data(), SInt32(worst.size()));
    RXMLWriter::EncodeElementValue(h);
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "&lt;";
    expected += "&amp;";
    EXPECT_EQ(Contents(h), expected);
    XDisposeHandle(h);

    EXPECT_ASSERTION(RXMLWriter::EncodeElementValue(nullptr), "h");

    // A text whose worst case cannot be held fails as out of memory and
    // stays as it was. Only its first page is ever touched.
    const SInt32 huge = 0x7FFFFFFF / 5 + 16;
    Handle big = XNewHandle(huge);
    ASSERT_NE(big, nullptr);
    (*big)[0] = '<';
    (*big)[1] = 'x';
    EXPECT_XTHROW(RXMLWriter::EncodeElementValue(big), kErrMemFull);
    EXPECT_EQ(XGetHandleSize(big), huge);
    EXPECT_EQ((*big)[0], '<');
    XDisposeHandle(big);
}

TEST(RXMLWriter, WritesHexAndTheHeader) {
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x9C};
    EXPECT_EQ(Written([&](RXMLWriter& x) { x.WriteHexValue(bytes, 2); }), "0AFF");
    Handle h = XNewHandle(bytes, 4);
    EXPECT_EQ(Written([&](RXMLWriter& x) { x.WriteHexValue(h); }), "0AFF009C");
    XDisposeHandle(h);
    EXPECT_EQ(Written([&](RXMLWriter& x) { x.WriteHexValue(bytes, 0); }), "");
    EXPECT_EQ(Written([](RXMLWriter& x) { x.WriteHeader(); }), "<?xml version='1.0' encoding='iso-8859-1' ?>");
    EXPECT_ASSERTION(RXMLWriter(nullptr), "stream");
}

TEST(RXMLWriter, EncodeStringMakesAttributeText) {
    auto encode = [](const std::string& s) {
        std::vector<unsigned char> p = MakeP(s);
        RXMLWriter::EncodeString(p.data());
        return P(p.data());
    };
    EXPECT_EQ(encode("\x8E\xDB"), "\xE9&#x20ac;");
    EXPECT_EQ(encode("<a href=\"x\" b='y'>&"), "&lt;a href=&quot;x&quot; b=&apos;y&apos;&gt;&amp;");
    EXPECT_EQ(encode(""), "");

    // Every Mac Roman character against Python's codec.
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c) all += char(c);
    std::string ours;
    for (size_t i = 0; i < all.size(); i += 16) ours += encode(all.substr(i, 16));
    std::string expected = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys\n"
        "t = bytes(range(0x20, 0x100)).decode('mac_roman')\n"
        "e = {'<': '&lt;', '>': '&gt;', '&': '&amp;', '\\\"': '&quot;', \\\"'\\\": '&apos;'}\n"
        "out = b''.join(e[ch].encode() if ch in e else (ch.encode('latin-1') if ord(ch) < 256 else ('&#x%04x;' % ord(ch)).encode()) for ch in t)\n"
        "print(out.hex())\"");
    EXPECT_EQ(Hex(ours) + "\n", expected);

    // The cut at 255 never splits a reference: what does not fit whole is
    // left out, so the value stays well-formed.
    EXPECT_EQ(encode(std::string(51, '&')), [] {
        std::string s;
        for (int i = 0; i < 51; ++i) s += "&amp;";
        return s;
    }());
    EXPECT_EQ(encode(std::string(254, 'a') + "&b"), std::string(254, 'a'));
    EXPECT_EQ(encode(std::string(250, 'a') + "\xDB" + "b"), std::string(250, 'a'));
    EXPECT_EQ(encode(std::string(247, 'a') + "\xDB" + "b"), std::string(247, 'a') + "&#x20ac;");
}

// A document made the way the system's callers make theirs: attribute
// values through EncodeString between apostrophes, element text through
// WriteElementValue or WritePCData.
std::string BuildDocument(const std::vector<std::string>& names, const std::string& text) {
    return Written([&](RXMLWriter& x) {
        CStream* s = x.GetStream();
        x.WriteHeader();
        s->Printf("\r<doc>\r");
        for (const std::string& name : names) {
            std::vector<unsigned char> p = MakeP(name);
            RXMLWriter::EncodeString(p.data());
            s->Printf("<item name='%#s'>", p.data());
            x.WriteElementValue(text.data(), SInt32(text.size()));
            s->Printf("</item><pc>");
            x.WritePCData(text.data(), SInt32(text.size()));
            s->Printf("</pc>\r");
        }
        s->Printf("</doc>\r");
    });
}

TEST(RXMLWriter, DocumentsAreWellFormedAndReadBack) {
    // Attribute values over every printable Mac Roman character; element
    // text with every markup character in every position that matters.
    std::vector<std::string> names;
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F) all += char(c);
    for (size_t i = 0; i < all.size(); i += 20) names.push_back(all.substr(i, 20));
    names.push_back("");
    names.push_back("' onload='x");
    const std::string text = "<tag a=\"1\" b='2'>&amp; ]]> ]]]>> x > y & z <![CDATA[ ]] >";

    std::string doc = BuildDocument(names, text);
    tqtest::TempDir dir;
    std::string file = dir.File("doc.xml");
    tqtest::WriteFileBytes(file, doc);

    if (HaveXmllint()) {
        EXPECT_EQ(tqtest::RunOracle("xmllint --noout '" + file + "' 2>&1; echo rc=$?"), "rc=0\n");
    }

    // Python reads back exactly what was encoded: the names as Mac Roman,
    // the text in both elements unchanged.
    std::string expected;
    for (const std::string& name : names) expected += Hex(name) + " " + Hex(text) + " " + Hex(text) + "\n";
    std::string got = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "kids = list(root)\n"
        "for item, pc in zip(kids[0::2], kids[1::2]):\n"
        "    print(item.get('name').encode('mac_roman').hex(), (item.text or '').encode('latin-1').hex(), (pc.text or '').encode('latin-1').hex())\n"
        "\" '" + file + "'");
    EXPECT_EQ(got, expected);

    if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
}

// The system's own parser reads the body back. It passes bytes through as
// they come and converts only references to Mac Roman, so characters
// written as Latin-1 bytes come back as those bytes.
std::string AsParsed(const std::string& macRoman) {
    std::string out;
    for (unsigned char c : macRoman) {
        UInt16 u = UString::MacRomanToUnicode(c);
        out += char(u < 0x100 ? u : c);
    }
    return out;
}

class Collect : public RXMLParser::ContentHandler {
public:
    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        if (P(name) == "item") itsNames.push_back(P(attrs->GetAttrValue("name"_p)));
        if (P(name) == "i")
            for (const unsigned char* a : {"a"_p, "b"_p}) itsAttrs.push_back(P(attrs->GetAttrValue(a)));
        itsText.clear();
    }
    void EndElement(const unsigned char* name) override {
        if (P(name) != "doc") itsTexts.push_back(itsText);
    }
    void Characters(char* data, SInt32 length) override { itsText.append(data, size_t(length)); }
    void Error(const char* message) override { itsError = message; }
    std::vector<std::string> itsNames, itsTexts, itsAttrs;
    std::string itsText, itsError;
};

TEST(RXMLWriter, TheSystemsParserReadsTheBodyBack) {
    std::vector<std::string> names = {"Caf\x8E \xDB 100 <&>'\"", "\xA5\xC7\xC8", std::string(31, '\xDB')};
    const std::string text = "a < b && c ]]> \xA5 \"'";
    std::string doc = BuildDocument(names, text);
    size_t body = doc.find("<doc>");
    ASSERT_NE(body, std::string::npos);
    std::string rest = doc.substr(body);

    Collect handler;
    RXMLParser parser(&handler, kXMLParseDocInit);
    parser.Parse(rest.data(), SInt32(rest.size()));
    EXPECT_EQ(handler.itsError, "");
    ASSERT_EQ(handler.itsNames.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(handler.itsNames[i], AsParsed(names[i]));
    EXPECT_EQ(handler.itsTexts, std::vector<std::string>(2 * names.size(), text));
}

// Line ends and tabs in outside text (a message template's CR lines, a DNS
// name with CR LF from a hostile server) read back exactly through a
// conforming parser (Python's), which normalises raw ones: in attribute
// values from EncodeString and EncodeStringASCII, in element text from
// WriteElementValue and EncodeElementValue; the system's own parser reads
// the same references back too.
TEST(RXMLWriter, LineEndsAndTabsReadBackExactlyThroughAConformingParser) {
    const std::vector<std::string> texts = {"a\rb", "a\r\nb", "\r\n", "a\nb\tc", "\r\r\n\n", "x <&> \t 'q' \"q\""};
    std::string doc = "<doc>";
    for (const std::string& t : texts) {
        std::vector<unsigned char> attr = MakeP(t), ascii = MakeP(t);
        RXMLWriter::EncodeString(attr.data());
        RXMLWriter::EncodeStringASCII(ascii.data());
        Handle h = XNewHandle(t.data(), SInt32(t.size()));
        RXMLWriter::EncodeElementValue(h);
        doc += "<i a='" + P(attr.data()) + "' b=\"" + P(ascii.data()) + "\">" +
               Written([&](RXMLWriter& x) { x.WriteElementValue(t.data(), SInt32(t.size())); }) + "</i><e>" +
               Contents(h) + "</e>";
        XDisposeHandle(h);
    }
    doc += "</doc>";
    tqtest::TempDir dir;
    const std::string file = dir.File("ends.xml");
    tqtest::WriteFileBytes(file, doc);
    std::string expected;
    for (const std::string& t : texts) expected += Hex(t) + " " + Hex(t) + " " + Hex(t) + " " + Hex(t) + "\n";
    EXPECT_EQ(tqtest::RunOracle("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as ET\n"
                                "kids = list(ET.parse(sys.argv[1]).getroot())\n"
                                "for i, e in zip(kids[0::2], kids[1::2]):\n"
                                "    print(*[s.encode('latin-1').hex() for s in (i.get('a'), i.get('b'), i.text or '', e.text or '')])\n"
                                "\" '" + file + "'"),
              expected)
        << doc;

    Collect handler;
    RXMLParser parser(&handler, kXMLParseDocInit);
    parser.Parse(doc.data(), SInt32(doc.size()));
    EXPECT_EQ(handler.itsError, "");
    ASSERT_EQ(handler.itsAttrs.size(), 2 * texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(handler.itsAttrs[2 * i], texts[i]);
        EXPECT_EQ(handler.itsAttrs[2 * i + 1], texts[i]);
        EXPECT_EQ(handler.itsTexts[2 * i], texts[i]);
        EXPECT_EQ(handler.itsTexts[2 * i + 1], texts[i]);
    }
}

}  // namespace
