#include "RTQMLWriter.h"

#include <cstdio>
#include <string>

#include "CHandleStream.h"
#include "RXMLWriter.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::Hex;
using tqtest::P;

// The transfer form of `text`, and in `scratch` what became of the copy
// handed over.
std::string Transfer(const std::string& text, std::string* scratch = nullptr) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RTQMLWriter tqml(out);
    std::string copy = text;
    tqml.ModifyWrite(copy.data(), SInt32(copy.size()));
    if (scratch) *scratch = copy;
    Handle h = out->GetStreamHandle();
    std::string result(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return result;
}

TEST(RTQMLWriter, WritesTheTransferForm) {
    std::string scratch;
    EXPECT_EQ(Transfer("a\\b\r\xC7" "B\xC8", &scratch), "a\\\\b\n\\B\\");
    EXPECT_EQ(scratch, "a\\b\n\\B\\");  // rewritten in place as it went
    EXPECT_EQ(Transfer("\xDB"), "\\x20AC");
    EXPECT_EQ(Transfer("\x8E"), "\xE9");
    EXPECT_EQ(Transfer("\xB2" "1\xB3x\xF0\\\\"), "\\1\\x\\xF8FF\\\\\\\\");
    EXPECT_EQ(Transfer(""), "");
    EXPECT_EQ(Transfer("plain text\n"), "plain text\n");

    Handle h = XNewHandle("x\xC7\r\xA5", 4);
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RTQMLWriter tqml(out);
    tqml.ModifyWrite(h);
    Handle result = out->GetStreamHandle();
    EXPECT_EQ(std::string(*result, size_t(XGetHandleSize(result))), "x\\\n\\x2022");
    EXPECT_ASSERTION(tqml.ModifyWrite(nullptr, 1), "data");
    EXPECT_ASSERTION(tqml.ModifyWrite(Handle(nullptr)), "data");
    CObject::ForgetCObject(&out);
    XDisposeHandle(h);
    EXPECT_ASSERTION(RTQMLWriter(nullptr), "stream");
}

TEST(RTQMLWriter, HighBytesAgreeWithPython) {
    std::string ours;
    for (int c = 0x80; c <= 0xFF; ++c) {
        const unsigned char* text = RTQMLWriter::GetTQMLChar(static_cast<unsigned char>(c));
        ours += Hex(P(text)) + "\n";
    }
    std::string expected = tqtest::RunOracle(
        "/usr/bin/python3 -c \"\n"
        "for b in range(0x80, 0x100):\n"
        "    u = ord(bytes([b]).decode('mac_roman'))\n"
        "    print((bytes([u]) if u < 256 else ('\\\\\\\\x%04X' % u).encode()).hex())\n"
        "\"");
    EXPECT_EQ(ours, expected);
}

// The remote-access way: the text escaped as character data into a scratch
// stream, and the scratch text written in transfer form inside an element.
// The document is well-formed, and a client reading it as ISO-8859-1 and
// undoing the transfer form gets the original characters back, with the
// brackets as backslashes. (Two brackets in a row would read back as one
// literal backslash: the form cannot tell them apart.)
TEST(RTQMLWriter, InsideAnXMLDocument) {
    std::string text;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0xB2 && c != 0xB3 && c != 0xC7 && c != 0xC8) text += char(c);
    text += "\r\xC7" "B1\xC8" "Alarm <now> & 'then' \\ done";

    CHandleStream* scratch = CHandleStream::OpenOutputStream(nullptr, 2048);
    RXMLWriter(scratch).WritePCData(text.data(), SInt32(text.size()));
    Handle escaped = scratch->GetStreamHandle();

    CHandleStream* doc = CHandleStream::OpenOutputStream(nullptr, 2048);
    RXMLWriter xml(doc);
    xml.WriteHeader();
    doc->Printf("<description>");
    RTQMLWriter(doc).ModifyWrite(escaped);
    doc->Printf("</description>");
    Handle h = doc->GetStreamHandle();
    std::string bytes(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&doc);
    CObject::ForgetCObject(&scratch);

    tqtest::TempDir dir;
    std::string file = dir.File("d.xml");
    tqtest::WriteFileBytes(file, bytes);
    if (system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(tqtest::RunOracle("xmllint --noout '" + file + "' 2>&1; echo rc=$?"), "rc=0\n");
    }

    std::string expected;
    for (unsigned char c : text) {
        bool bracket = c == 0xC7 || c == 0xC8 || c == 0xB2 || c == 0xB3;
        expected += bracket ? '\\' : char(c);
    }
    std::string got = tqtest::RunOracle(
        "/usr/bin/python3 -c \"import sys, re, xml.etree.ElementTree as ET\n"
        "t = ET.parse(sys.argv[1]).getroot().text\n"
        "t = re.sub(r'\\\\\\\\(x[0-9A-F]{4}|.)', lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) == 5 else "
        "('\\\\\\\\' if m.group(1) == '\\\\\\\\' else '\\\\\\\\' + m.group(1)), t)\n"
        "print(t.replace('\\\\n', '\\\\r').encode('mac_roman').hex())\n"
        "\" '" + file + "'");
    EXPECT_EQ(got, Hex(expected) + "\n");
}

}  // namespace
