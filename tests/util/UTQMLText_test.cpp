#include "UTQMLText.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CHandleStream.h"
#include "RHTMLWriter.h"
#include "TestSupport.h"
#include "XMemory.h"

namespace {

using tqtest::MakeP;
using tqtest::P;

// Bracket characters of the markup, in Mac Roman.
const std::string kOpen = "\xC7";    // left guillemet
const std::string kClose = "\xC8";   // right guillemet
const std::string kOpen2 = "\xB2";   // less-or-equal
const std::string kClose2 = "\xB3";  // greater-or-equal

std::string Render(const std::string& tqml, Boolean pre = FALSE) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RHTMLWriter html(out);
    UTQMLText::ConvertToHTML(&html, tqml.data(), SInt32(tqml.size()), pre);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

std::string S(const std::string& commands) { return kOpen + commands + kClose; }

TEST(UTQMLText, RendersStylesAsHTML) {
    struct Case {
        std::string tqml, html;
    } cases[] = {
        {S("B1") + "Alarm", "<FONT COLOR=\"#FF0000\"><B>Alarm</B></FONT>"},
        {"plain a<b\r", "plain a&#60;b<BR>"},
        {"", ""},
        // Styles carry over; P clears bold, italic and underline only.
        {S("B") + "a" + S("I") + "b" + S("P") + "c", "<B>a</B><B><I>b</I></B>c"},
        {S("3BIU") + "1x" + S("p") + "y",
         "<FONT COLOR=\"#505050\"><B><U><I>1x</I></U></B></FONT><FONT COLOR=\"#505050\">y</FONT>"},
        {S("4") + "a" + S("5") + "b" + S("0") + "c",
         "<FONT COLOR=\"#4040EE\">a</FONT><FONT COLOR=\"#108010\">b</FONT>c"},
        // Letters in either case, the other bracket pair, mixed pairs.
        {kOpen2 + "bi" + kClose2 + "x" + kOpen + "P" + kClose2 + "y", "<B><I>x</I></B>y"},
        // Unknown commands, sizes and fonts change nothing in the HTML.
        {S("+-GMzZ ") + "x", "x"},
        // Closers outside a section are text.
        {"a" + kClose + "b" + kClose2, "a&#187;b=&#62;"},
        // A tag takes four bytes whatever they are, a closer included.
        {S("#ab") + "cdB" + kClose + "x", "<B>x</B>"},
        // Blue underlined text that is not a link loses its blue.
        {S("2U") + "Reset", "<FONT COLOR=\"#000000\"><U>Reset</U></FONT>"},
        {S("2") + "x", "<FONT COLOR=\"#0000FF\">x</FONT>"},
        // A section left open, or a tag cut short, runs to the end.
        {"a" + kOpen + "B", "a"},
        {"a" + kOpen + "#ab", "a"},
        {"a" + kOpen + "=x.html", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Render(c.tqml), c.html) << c.tqml;
    EXPECT_EQ(Render(S("B") + "x", TRUE), "<pre><B>x</B></pre>");
    EXPECT_EQ(Render("", TRUE), "<pre></pre>");
}

TEST(UTQMLText, LinksFromTargetsAndUnderlinedWords) {
    struct Case {
        std::string tqml, html;
    } cases[] = {
        // A target serves the next run only.
        {S("=status.html") + "here" + S("B") + "next", "<A HREF=\"status.html\">here</A><B>next</B>"},
        // Underlined words: looked up in string list 800 ignoring case,
        // else linked to themselves; Reset, or a word mapped to it, and
        // runs not starting with a letter are plain underlined text.
        {S("U") + "Reset", "<U>Reset</U>"},
        {S("U") + "Home", "<U>Home</U>"},
        {S("U") + "Manual", "<A HREF=\"Manual\">Manual</A>"},
        {S("U") + "STATUS", "<A HREF=\"status.html\">STATUS</A>"},
        {S("U") + "1st", "<U>1st</U>"},
        // The explicit target wins over the word's own.
        {S("U=a.html") + "Status", "<A HREF=\"a.html\">Status</A>"},
        // Nothing else opens inside a link.
        {S("1B=x") + "t", "<A HREF=\"x\">t</A>"},
        // Targets are escaped for the attribute they stand in.
        {S("=x\"><script>alert(1)</script>&") + "t",
         "<A HREF=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;\">t</A>"},
        {S("U") + "Help", "<A HREF=\"help.html?a=1&amp;b=&quot;2&quot;&lt;x&gt;\">Help</A>"},
        {S("U") + "x\"onclick=\"y", "<A HREF=\"x&quot;onclick=&quot;y\">x&#34;onclick=&#34;y</A>"},
        {S("=&#106;avascript:x") + "t", "<A HREF=\"&amp;#106;avascript:x\">t</A>"},
        // javascript: targets are not linked: the run keeps its style.
        {S("=javascript:alert(1)") + "t", "t"},
        {S("B=\x01 \tJaVa\tScR\nipt\r:x") + "t", "<B>t</B>"},
        {S("U") + "javascript:alert(1)", "<U>javascript:alert(1)</U>"},
        {S("U") + "Evil", "<U>Evil</U>"},
        // Only known schemes are linked; what has no scheme is relative.
        {S("=javascriptx:y") + "t", "t"},
        {S("=data:text/html,x") + "t", "t"},
        {S("=mailto:ops@example.com") + "t", "<A HREF=\"mailto:ops@example.com\">t</A>"},
        {S("=java script:y") + "t", "<A HREF=\"java script:y\">t</A>"},
        {S("=javascript") + "t", "<A HREF=\"javascript\">t</A>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Render(c.tqml), c.html) << c.tqml;

    // Targets and looked-up words are cut at 255 characters.
    std::string longTarget(300, 'a');
    EXPECT_EQ(Render(S("=" + longTarget) + "t"), "<A HREF=\"" + std::string(255, 'a') + "\">t</A>");
    EXPECT_EQ(Render(S("U") + longTarget), "<A HREF=\"" + std::string(255, 'a') + "\">" + longTarget + "</A>");
}

TEST(UTQMLText, SafeLinkTargets) {
    const char* unsafe[] = {"javascript:x", "JAVASCRIPT:", " \x01\x1F javascript:", "j\ta\nv\ra\tscript:x",
                            "data:text/html,x", "DaTa:x", "vbscript:x", "file:///etc/passwd", "c:x", "a+b.c-9:x",
                            "http2:x", "htt:x"};
    // Relative targets: no colon, or something other than a scheme before
    // it (a digit or sign first, a blank, a slash, "?" or "#").
    const char* safe[] = {"", "http://x/", "HTTPS://x/", "ftp://x/", "mailto:a@b", "TelNet://x", "h\tt\ntp://x",
                          " \x01http://x", "status.html", "javascrip", "javascript", "java script:",
                          "x javascript:", "\xA0javascript:", "\x7Fjavascript:", "./javascript:x", "/a:b", "?a:b",
                          "#a:b", "1a:b", "+a:b", ":x", "//host/x"};
    for (const char* s : unsafe) EXPECT_FALSE(UTQMLText::IsSafeLinkTarget(MakeP(s).data())) << s;
    for (const char* s : safe) EXPECT_TRUE(UTQMLText::IsSafeLinkTarget(MakeP(s).data())) << s;
}

TEST(UTQMLText, MapStringToURL) {
    std::vector<unsigned char> name = MakeP("sTaTuS");
    EXPECT_TRUE(UTQMLText::MapStringToURL(name.data()));
    EXPECT_EQ(P(name.data()), "status.html");
    // URLs are not names.
    name = MakeP("status.html");
    EXPECT_FALSE(UTQMLText::MapStringToURL(name.data()));
    EXPECT_EQ(P(name.data()), "status.html");
    name = MakeP("");
    EXPECT_FALSE(UTQMLText::MapStringToURL(name.data()));
}

TEST(UTQMLText, StyleElement) {
    UTQMLText::StyleElement style;
    EXPECT_EQ(style.itsFont, 4);
    EXPECT_EQ(style.itsTextSize, 9);
    EXPECT_TRUE(style.IsTextBlack());
    for (int i = 0; i < 3; ++i) style.IncreaseTextSize();
    EXPECT_EQ(style.itsTextSize, 24);
    for (int i = 0; i < 3; ++i) style.IncreaseTextSize();
    EXPECT_EQ(style.itsTextSize, 36);
    for (int i = 0; i < 5; ++i) style.DecreaseTextSize();
    EXPECT_EQ(style.itsTextSize, 9);
    style.DecreaseTextSize();
    EXPECT_EQ(style.itsTextSize, 9);

    style.SetTextColor({0, 0, 65535});
    EXPECT_TRUE(style.IsTextBlue());
    EXPECT_FALSE(style.IsTextBlack());
    RGBColor c;
    style.GetTextColor(&c);
    EXPECT_EQ(c.blue, 65535);
    style.SetTextColor({1, 0, 65535});
    EXPECT_FALSE(style.IsTextBlue());

    Str255 url;
    EXPECT_FALSE(style.GetURL(url));
    std::vector<unsigned char> target = MakeP("x.html");
    memcpy(style.itsLink, target.data(), target.size());
    EXPECT_TRUE(style.GetURL(url));
    EXPECT_EQ(P(url), "x.html");

    style.itsTextSize = 10;
    EXPECT_ASSERTION(style.IncreaseTextSize(), "index >= 0");
    EXPECT_ASSERTION(style.DecreaseTextSize(), "index >= 0");
}

TEST(UTQMLText, ArgumentsAndTheHandleForms) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 64);
    RHTMLWriter html(out);
    EXPECT_ASSERTION(UTQMLText::ConvertToHTML(nullptr, "x", 1, FALSE), "write");
    EXPECT_ASSERTION(UTQMLText::ConvertToHTML(&html, nullptr, 1, FALSE), "textPtr");
    EXPECT_ASSERTION(UTQMLText::ConvertToHTML(&html, "x", -1, FALSE), "textLen >= 0");
    EXPECT_ASSERTION(UTQMLText::ConvertToHTML(&html, Handle(nullptr), FALSE), "textPtr");

    std::string tqml = S("1") + "a" + S("=s.html") + "b";
    Handle h = XNewHandle(tqml.data(), SInt32(tqml.size()));
    out->Truncate(0);
    html.InsertMarkedText(h, TRUE);
    UTQMLText::ConvertToHTML(&html, h, FALSE);
    Handle result = out->GetStreamHandle();
    std::string once = "<FONT COLOR=\"#FF0000\">a</FONT><A HREF=\"s.html\">b</A>";
    EXPECT_EQ(std::string(*result, size_t(XGetHandleSize(result))), "<pre>" + once + "</pre>" + once);
    XDisposeHandle(h);
    CObject::ForgetCObject(&out);
}

// Random texts built from hostile pieces: whatever the comment holds, the
// page gets only the renderer's own tags and attributes, and no link that
// a browser would run as script. Python's HTML parser is the judge.
TEST(UTQMLText, HostileTextCannotInjectMarkup) {
    const std::vector<std::string> pieces = {
        kOpen, kClose, kOpen2, kClose2, kOpen + "=", kOpen2 + "=", kOpen + "U" + kClose, kOpen + "P" + kClose, "B", "U", "I", "P", "1", "2", "#", "=", "+", "-",
        "javascript:", "JaVaScRiPt:", " ", "\x01", "\t", "\r", "\n", "\"", "'", "<", ">", "&", "&#106;",
        "script", "onclick=", "Status", "Evil", "Help", "Reset", "a", "x.html", "/", "\xA5", "\xDB"};
    std::mt19937 rng(20240610);
    tqtest::TempDir dir;
    std::string file = dir.File("pages.txt");
    {
        std::ofstream f(file, std::ios::binary);
        for (int n = 0; n < 600; ++n) {
            std::string tqml;
            int count = 1 + int(rng() % 30);
            for (int i = 0; i < count; ++i) tqml += pieces[rng() % pieces.size()];
            f << tqtest::Hex(Render(tqml, n % 2 == 0)) << "\n";
        }
    }
    std::string verdict = tqtest::RunOracle(
        "/usr/bin/python3 -c \"\n"
        "import sys, re\n"
        "from html.parser import HTMLParser\n"
        "allowed = {'a': {'href'}, 'font': {'color'}, 'b': set(), 'i': set(), 'u': set(), 'pre': set(), 'br': set()}\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True); self.bad = []; self.links = 0\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag not in allowed: self.bad.append('tag ' + tag); return\n"
        "        for k, v in attrs:\n"
        "            if k not in allowed[tag]: self.bad.append('attr ' + k)\n"
        "            if k == 'href':\n"
        "                self.links += 1\n"
        "                u = re.sub('[\\\\t\\\\n\\\\r]', '', v.lstrip(''.join(map(chr, range(0x21)))))\n"
        "                if u.lower().startswith('javascript:'): self.bad.append('href ' + repr(v))\n"
        "    def handle_comment(self, d): self.bad.append('comment')\n"
        "    def handle_decl(self, d): self.bad.append('decl')\n"
        "    def handle_pi(self, d): self.bad.append('pi')\n"
        "links = 0\n"
        "for line in open(sys.argv[1]):\n"
        "    p = P(); p.feed(bytes.fromhex(line.strip()).decode('latin-1')); p.close()\n"
        "    links += p.links\n"
        "    if p.bad: print(p.bad, line.strip()); sys.exit(0)\n"
        "print('clean', links > 100)\n"
        "\" '" + file + "'");
    EXPECT_EQ(verdict, "clean True\n");
}

}  // namespace
