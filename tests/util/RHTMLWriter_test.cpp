#include "RHTMLWriter.h"

#include <cstdio>
#include <functional>
#include <string>

#include "CHandleStream.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

std::string Written(const std::function<void(RHTMLWriter&)>& write) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RHTMLWriter html(out);
    write(html);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

std::string Html(const std::string& text) {
    return Written([&](RHTMLWriter& w) { w.Write(text.data(), SInt32(text.size())); });
}

TEST(RHTMLWriter, EscapesTextThroughTheTable) {
    EXPECT_EQ(Html("a\rb"), "a<BR>b");
    EXPECT_EQ(Html("\xA5"), "&#42;");
    EXPECT_EQ(Html("\xB2"), "&#60;=");
    EXPECT_EQ(Html("x\xB3y"), "x=&#62;y");
    EXPECT_EQ(Html("<a href=\"x\">&amp;</a>\t\n"), "&#60;a href=&#34;x&#34;&#62;&#38;amp;&#60;/a&#62;&#09;&#10;");
    EXPECT_EQ(Html(""), "");

    // Of the ASCII bytes only these seven change.
    std::string changed;
    for (int c = 0; c < 0x80; ++c)
        if (RHTMLWriter::cCompleteISOCharSet[c]) changed += char(c);
    EXPECT_EQ(changed, "\t\n\r\"&<>");

    Handle h = XNewHandle("caf\x8E\r", 5);
    EXPECT_EQ(Written([&](RHTMLWriter& w) { w.Write(h); }), "caf&#233;<BR>");
    XDisposeHandle(h);
    EXPECT_EQ(Written([](RHTMLWriter& w) { w.WriteHTML("<B>&nbsp;</B>"_p); }), "<B>&nbsp;</B>");
    EXPECT_ASSERTION(RHTMLWriter(nullptr), "stream");
}

// Bytes 0x80-0xFF against Python's codecs: the Latin-1 number when Latin-1
// has the character, else its Windows-1252 number, the bullet as an
// asterisk, the section sign when neither has it; the markup brackets 0xB2
// and 0xB3 as "<=" and "=>".
TEST(RHTMLWriter, HighBytesAgreeWithTheCodecs) {
    std::string ours;
    for (int c = 0x80; c <= 0xFF; ++c) ours += Html(std::string(1, char(c))) + "\n";
    std::string expected = tqtest::RunOracle(
        "/usr/bin/python3 -c \"\n"
        "for b in range(0x80, 0x100):\n"
        "    ch = bytes([b]).decode('mac_roman')\n"
        "    if b == 0xB2: print('&#60;='); continue\n"
        "    if b == 0xB3: print('=&#62;'); continue\n"
        "    if ch == '\\u2022': n = 42\n"
        "    elif ord(ch) < 256: n = ord(ch)\n"
        "    else:\n"
        "        try: n = ch.encode('cp1252')[0]\n"
        "        except UnicodeEncodeError: n = 167\n"
        "    print('&#%d;' % n)\n"
        "\"");
    EXPECT_EQ(ours, expected);
}

}  // namespace
