#include "RXMLParser.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using tqtest::Hex;
using tqtest::P;

std::string Escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

struct Event {
    enum Kind { kStart, kEnd, kText, kError } kind;
    std::string name;  // element name, text or error message
    std::vector<std::pair<std::string, std::string>> attrs;
    SInt32 depth = 0;
};

// Records every event, and checks on the way what must hold for any input:
// reported elements nest properly, the depth follows them, pieces of text
// are 1 to 256 bytes, attributes are at most 20 and each can be found by
// its name, and nothing follows an error.
class Recorder : public RXMLParser::ContentHandler {
public:
    RXMLParser* itsParser = nullptr;
    std::vector<Event> itsEvents;
    std::vector<std::string> itsOpen;
    std::function<void(const Event&, RXMLAttrList*)> itsHook;  // runs inside the handler call

    void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
        CheckNotFailed();
        Event e{Event::kStart, P(name), {}, itsParser->GetElementDepth()};
        EXPECT_GE(name[0], 1);
        EXPECT_LE(attrs->GetAttrCount(), 20);
        for (SInt32 i = 1; i <= attrs->GetAttrCount(); ++i) {
            const unsigned char* attrName = attrs->GetAttrName(i);
            EXPECT_GE(attrName[0], 1);
            EXPECT_NE(attrs->GetAttrValue(attrName), nullptr);
            e.attrs.emplace_back(P(attrName), P(attrs->GetAttrValue(i)));
        }
        itsOpen.push_back(e.name);
        EXPECT_EQ(e.depth, SInt32(itsOpen.size())) << e.name;
        EXPECT_EQ(P(itsParser->GetElementAncestor(0)), e.name);
        itsEvents.push_back(e);
        if (itsHook) itsHook(e, attrs);
    }
    void EndElement(const unsigned char* name) override {
        CheckNotFailed();
        Event e{Event::kEnd, P(name), {}, itsParser->GetElementDepth()};
        if (itsOpen.empty() || itsOpen.back() != e.name)
            ADD_FAILURE() << "end of an element that is not open: " << e.name;
        else
            itsOpen.pop_back();
        EXPECT_EQ(e.depth, SInt32(itsOpen.size())) << e.name;
        itsEvents.push_back(e);
        if (itsHook) itsHook(e, nullptr);
    }
    void Characters(char* data, SInt32 length) override {
        CheckNotFailed();
        EXPECT_GE(length, 1);
        EXPECT_LE(length, 256);
        itsEvents.push_back(Event{Event::kText, std::string(data, size_t(length)), {}, itsParser->GetElementDepth()});
        if (itsHook) itsHook(itsEvents.back(), nullptr);
    }
    void Error(const char* message) override {
        CheckNotFailed();
        EXPECT_EQ(itsParser->GetState(), kXMLParseFailed);
        itsEvents.push_back(Event{Event::kError, message, {}, 0});
    }

    // Every event as delivered: text pieces apart, depths included.
    std::string Trace() const {
        std::string out;
        for (const Event& e : itsEvents) {
            switch (e.kind) {
                case Event::kStart:
                    out += "<" + e.name + ":" + std::to_string(e.depth);
                    for (const auto& [k, v] : e.attrs) out += " " + k + "='" + Escape(v) + "'";
                    out += ">";
                    break;
                case Event::kEnd: out += "</" + e.name + ":" + std::to_string(e.depth) + ">"; break;
                case Event::kText: out += "\"" + Escape(e.name) + "\""; break;
                case Event::kError: out += "!" + e.name; break;
            }
        }
        return out;
    }

    // The form the Python oracle prints: adjacent text joined, in hex.
    std::string OracleTrace() const {
        std::string out, text;
        auto flush = [&] {
            if (!text.empty()) out += "C " + Hex(text) + "\n";
            text.clear();
        };
        for (const Event& e : itsEvents) {
            if (e.kind == Event::kText) {
                text += e.name;
                continue;
            }
            flush();
            if (e.kind == Event::kStart) {
                out += "S " + e.name;
                for (const auto& [k, v] : e.attrs) out += " " + k + "=" + Hex(v);
                out += "\n";
            } else if (e.kind == Event::kEnd) {
                out += "E " + e.name + "\n";
            } else {
                out += "ERROR " + e.name + "\n";
            }
        }
        flush();
        return out;
    }

private:
    void CheckNotFailed() {
        if (!itsEvents.empty() && itsEvents.back().kind == Event::kError) ADD_FAILURE() << "event after an error";
    }
};

// Chunking of the input: all at once, one byte at a time, or random pieces.
enum Chunking { kWhole, kBytewise, kRandom };

// Feeds `doc` in pieces, each in a heap block of its own size, so that a
// read past the end of a piece is caught by the address sanitizer.
void Feed(RXMLParser& parser, const std::string& doc, Chunking chunking, std::mt19937* rng = nullptr) {
    size_t pos = 0;
    while (pos < doc.size()) {
        size_t n = doc.size() - pos;
        if (chunking == kBytewise) n = 1;
        if (chunking == kRandom) {
            // Mostly small pieces, sometimes large ones.
            size_t limit = (*rng)() % 4 == 0 ? 600 : 8;
            n = std::min(n, size_t(1 + (*rng)() % limit));
        }
        std::vector<char> piece(doc.begin() + long(pos), doc.begin() + long(pos + n));
        parser.Parse(piece.data(), SInt32(n));
        pos += n;
    }
}

Recorder Parsed(const std::string& doc, RXMLParserState mode = kXMLParseDocStrictInit, Chunking chunking = kWhole,
             std::mt19937* rng = nullptr) {
    Recorder r;
    RXMLParser parser(&r, mode);
    r.itsParser = &parser;
    Feed(parser, doc, chunking, rng);
    return r;
}

std::string Trace(const std::string& doc, RXMLParserState mode = kXMLParseDocStrictInit) {
    std::string whole = Parsed(doc, mode).Trace();
    EXPECT_EQ(Parsed(doc, mode, kBytewise).Trace(), whole) << "fed one byte at a time: " << Escape(doc);
    return whole;
}

const std::string kNotWellFormed = "!XML data is not well-formed.";

// ---------------------------------------------------------------------------
// Documents

// A random document of the dialect that a standard XML reader reads the
// same way: one root, distinct attribute names, no carriage returns, and
// in values no white space but blanks (standard readers fold the others).
class DocGenerator {
public:
    explicit DocGenerator(UInt32 seed) : itsRng(seed) {}

    std::string Document() {
        std::string doc;
        Element(doc, 0);
        return doc;
    }

    std::mt19937& Rng() { return itsRng; }

private:
    size_t Pick(size_t n) { return itsRng() % n; }
    bool Chance(size_t percent) { return Pick(100) < percent; }

    std::string Name() {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        static const char more[] = "abcXYZ0123456789_";
        size_t len = Chance(2) ? 200 + Pick(56) : 1 + Pick(10);
        std::string name(1, letters[Pick(sizeof letters - 1)]);
        while (name.size() < len) name += more[Pick(sizeof more - 1)];
        return name;
    }

    std::string Space(bool optional) {
        static const char spaces[] = " \t\n";
        std::string s;
        size_t n = optional ? Pick(3) : 1 + Pick(2);
        for (size_t i = 0; i < n; ++i) s += Chance(80) ? ' ' : spaces[Pick(3)];
        return s;
    }

    std::string Reference() {
        static const char* const named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
        // Code points: ASCII, Latin-1, characters Mac Roman has beyond it,
        // and ones it lacks, in and beyond the 16-bit range.
        static const UInt32 codes[] = {0x9,    0xA,    0xD,    0x20,   0x41,   0x7E,   0xA0,  0xA9,
                                       0xE9,   0xFF,   0x131,  0x152,  0x2C7,  0x3A9,  0x3C0, 0x2013,
                                       0x2022, 0x20AC, 0x2122, 0x221E, 0xF8FF, 0xFB01, 0x263A, 0x4E2D,
                                       0x100,  0x10041, 0x1F600};
        if (Chance(40)) return named[Pick(5)];
        UInt32 code = Chance(30) ? 0x20 + UInt32(Pick(95)) : codes[Pick(sizeof codes / sizeof codes[0])];
        char buf[32];
        switch (Pick(3)) {
            case 0: snprintf(buf, sizeof buf, "&#%u;", unsigned(code)); break;
            case 1: snprintf(buf, sizeof buf, "&#x%X;", unsigned(code)); break;
            default: snprintf(buf, sizeof buf, "&#x00%x;", unsigned(code)); break;
        }
        return buf;
    }

    std::string Characters(size_t maxLen, const std::string& forbidden) {
        std::string s;
        size_t len = Chance(10) ? 200 + Pick(500) : Pick(maxLen);
        while (s.size() < len) {
            if (Chance(8)) {
                s += Reference();
                continue;
            }
            char c = Chance(5) ? '\n' : char(0x20 + Pick(95));
            if (forbidden.find(c) == std::string::npos) s += c;
        }
        return s;
    }

    void Element(std::string& doc, int depth) {
        std::string name = Name();
        doc += "<" + name;
        std::set<std::string> used;
        size_t attrs = Chance(50) ? 0 : Pick(Chance(10) ? 21 : 4);
        for (size_t i = 0; i < attrs; ++i) {
            std::string attr = Name().substr(0, 1 + Pick(12));
            if (!used.insert(attr).second) continue;
            char quote = Chance(50) ? '\'' : '"';
            std::string value;
            size_t len = Pick(12);
            while (value.size() < len) {
                if (Chance(15)) {
                    value += Reference();
                    continue;
                }
                char c = char(0x20 + Pick(95));
                if (c != '<' && c != '>' && c != '&' && c != quote) value += c;
            }
            doc += Space(false) + attr + Space(true) + "=" + Space(true) + quote + value + quote;
        }
        doc += Space(true);
        if (Chance(20)) {
            doc += "/>";
            return;
        }
        doc += ">";
        size_t children = depth < 5 ? Pick(5) : 0;
        for (size_t i = 0; i < children; ++i) {
            if (Chance(60)) doc += Characters(40, "<&]\r");
            Element(doc, depth + 1);
        }
        if (Chance(60)) doc += Characters(40, "<&]\r");
        doc += "</" + name + Space(true) + ">";
    }

    std::mt19937 itsRng;
};

// Documents a standard reader reads as this parser does, written by hand
// for the features that random ones rarely combine.
const std::vector<std::string> kDialectDocs = {
    "<a x='1'>t&amp;u</a>",
    "<a/>",
    "<doc><empty/><empty x=\"\"/>\n  <b  c = 'it&apos;s'\td=\"say &quot;hi&quot;\"  >&lt;&gt;&amp;&quot;&apos;</b  >\n</doc>",
    "<m x=\"it's\" y='say \"hi\"'>a&#10;b&#x9;c&#13;d&#233;&#x20AC;&#9731;&#128512;</m>",
    "<r>" + std::string(600, 'z') + "<s>" + std::string(255, 'y') + "&amp;" + std::string(300, 'w') + "</s></r>",
};

// ---------------------------------------------------------------------------
// Events for the cases the format is built around

struct Case {
    std::string doc;
    std::string expected;
    RXMLParserState mode = kXMLParseDocStrictInit;
};

TEST(RXMLParser, EventsForEachConstruct) {
    const std::vector<Case> cases = {
        {"<a x='1'>t&amp;u</a>", "<a:1 x='1'>\"t&u\"</a:0>"},
        {"<a/>", "<a:1></a:0>"},
        {"<m/><m></m>\n<m/>", "<m:1></m:0><m:1></m:0>\"\\x0A\"<m:1></m:0>"},  // a stream of top-level elements
        {"<a>\n  <b/>\n</a>", "<a:1>\"\\x0A  \"<b:2></b:1>\"\\x0A\"</a:0>"},
        // White space inside tags, both quotes, and the other quote inside a value.
        {"< a\tx = \"it's\"\ny='say \"hi\"' / >", "<a:1 x='it's' y='say \"hi\"'></a:0>"},
        {"<a x=='1'></ a >", "<a:1 x='1'></a:0>"},
        {"<Ab_9 B7='' c_='&lt;&gt;'>", "<Ab_9:1 B7='' c_='<>'>"},
        // Bytes beyond ASCII pass through unchanged, in text and values.
        {"<a v='\xE9\x8E'>\x80\xFF</a>", "<a:1 v='\\xE9\\x8E'>\"\\x80\\xFF\"</a:0>"},
        // Text before the first tag is skipped only when lenient.
        {"junk & <a/>", "<a:1></a:0>", kXMLParseDocInit},
        {" <a/>", kNotWellFormed},
        {"<?xml version='1.0'?><a/>", "!Illegal first char in tag name."},
        {"<?xml version='1.0'?><a/>", "!Illegal first char in tag name.", kXMLParseDocInit},
        {"<!-- c --><a/>", "!Illegal first char in tag name.", kXMLParseDocInit},
        // End tags match exactly; nothing is reported for a mismatch.
        {"<a></b>", "<a:1>" + kNotWellFormed},
        {"<a></A>", "<a:1>" + kNotWellFormed},
        {"</a>", kNotWellFormed},
        {"<a/></a>", "<a:1></a:0>" + kNotWellFormed},
        // An end tag written with "/>" closes its element; the next tag is an
        // ordinary start tag again.
        {"<a></a/><b>", "<a:1></a:0><b:1>"},
        // Each error for its trigger.
        {"<a-b/>", "!Illegal char in tag name."},
        {"<a x='1>2'/>", "!Illegal char in attribute value."},
        {"<a x=\"<\"/>", "!Illegal char in attribute value."},
        {"<1a/>", "!Illegal first char in tag name."},
        {"</ 1a>", "!Illegal first char in tag name."},
        {"<a 1x='1'/>", "!Illegal first char in attribute name."},
        {"<a x='1'-/>", "!Illegal first char in attribute name."},
        {"<a x>", "!Illegal char in attribute name."},
        {"<a x-y='1'>", "!Illegal char in attribute name."},
        {"<a x=1>", "!Expected ' or \" char."},
        {"<a x />", "!Expected ' or \" char."},
        {"<a / x>", "!Expected '>' char."},
        {"<a>x&amp</a>", "<a:1>\"x\"!Incomplete entity - semicolon expected."},
        {"<a>&lt</a>", "<a:1>!Incomplete entity - semicolon expected."},
        {"<a x='&amp'/>", "!Incomplete entity - semicolon expected."},
        // Nothing after an error.
        {"<a><<b/></a>", "<a:1>!Illegal first char in tag name."},
    };
    for (const Case& c : cases) EXPECT_EQ(Trace(c.doc, c.mode), c.expected) << Escape(c.doc);
}

TEST(RXMLParser, ReferencesResolveToMacRoman) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&#65;&#x41;&#X41;&#x4a;&#x4A;", "AA)JJ"},  // after an upper-case X the rest is read as decimal
        {"&#233;&#xe9;&#8364;&#xF8FF;&#960;", "\x8E\x8E\xDB\xF0\xB9"},
        {"&#9731;&#x263A;&bogus;&LT;&;&#;", "\xA5\xA5\xA5\xA5\xA5\xA5"},
        {"&#4x1;&#x4g1;&#0065;", ")AA"},  // other characters between the digits are skipped
        // Numbers beyond 16 bits do not wrap round onto a character.
        {"&#65601;&#x10041;&#x1F600;&#99999999999999999999;", "\xA5\xA5\xA5\xA5"},
        {"&#65535;&#x;", std::string("\xA5\0", 2)},
    };
    for (const auto& [refs, expected] : cases) {
        Recorder text = Parsed("<a>" + refs + "</a>");
        ASSERT_EQ(text.itsEvents.size(), 3u) << refs;
        EXPECT_EQ(Escape(text.itsEvents[1].name), Escape(expected)) << refs;
        Recorder value = Parsed("<a v='" + refs + "'/>");
        ASSERT_EQ(value.itsEvents.size(), 2u) << refs;
        EXPECT_EQ(Escape(value.itsEvents[0].attrs.at(0).second), Escape(expected)) << refs;
    }
}

TEST(RXMLParser, TextArrivesInPiecesOfAtMost256Bytes) {
    const std::string a255(255, 'a'), x255(255, 'x');
    const std::vector<Case> cases = {
        {"<a>" + std::string(600, 't') + "</a>",
         "<a:1>\"" + std::string(256, 't') + "\"\"" + std::string(256, 't') + "\"\"" + std::string(88, 't') + "\"</a:0>"},
        {"<a>" + std::string(256, 't') + "</a>", "<a:1>\"" + std::string(256, 't') + "\"</a:0>"},
        // A reference is never split: the text before it goes first.
        {"<a>" + a255 + "&amp;b</a>", "<a:1>\"" + a255 + "\"\"&b\"</a:0>"},
        {"<a>" + std::string(252, 'a') + "&amp;b</a>", "<a:1>\"" + std::string(252, 'a') + "&b\"</a:0>"},
        // A reference may fill the whole area, but no more.
        {"<a>&" + x255 + ";</a>", "<a:1>\"\\xA5\"</a:0>"},
        {"<a>c&#" + std::string(250, '0') + "65;</a>", "<a:1>\"cA\"</a:0>"},
        {"<a>&" + x255 + "x;</a>", "<a:1>!Incomplete entity - semicolon expected."},
        {"<a>b&" + x255 + "x;</a>", "<a:1>\"b\"!Incomplete entity - semicolon expected."},
    };
    for (const Case& c : cases) EXPECT_EQ(Trace(c.doc, c.mode), c.expected) << c.doc.size();

    // Text never goes out because a chunk ended.
    Recorder r;
    RXMLParser parser(&r, kXMLParseDocStrictInit);
    r.itsParser = &parser;
    Feed(parser, "<a>" + std::string(100, 'q'), kBytewise);
    EXPECT_EQ(r.Trace(), "<a:1>");
}

TEST(RXMLParser, AttributesBeyondTwentyAreDroppedAndLookUpIgnoresCase) {
    std::string doc = "<a";
    for (int i = 1; i <= 21; ++i) doc += " n" + std::to_string(i) + "='v" + std::to_string(i) + "'";
    doc += " Mixed='m'/>";
    int calls = 0;
    Recorder r;
    RXMLParser parser(&r, kXMLParseDocStrictInit);
    r.itsParser = &parser;
    r.itsHook = [&](const Event& e, RXMLAttrList* attrs) {
        if (e.kind != Event::kStart) return;
        ++calls;
        EXPECT_EQ(attrs->GetAttrCount(), 20);
        EXPECT_EQ(P(attrs->GetAttrName(20)), "n20");
        EXPECT_EQ(P(attrs->GetAttrValue(20)), "v20");
        EXPECT_EQ(attrs->GetAttrValue("n21"_p), nullptr);
        EXPECT_EQ(attrs->GetAttrValue("mixed"_p), nullptr);
        EXPECT_EQ(P(attrs->GetAttrValue("N7"_p)), "v7");
        EXPECT_ASSERTION(attrs->GetAttrName(0), "index > 0");
        EXPECT_ASSERTION(attrs->GetAttrValue(SInt32(21)), "index <= itsCount");
    };
    Feed(parser, doc, kWhole);
    EXPECT_EQ(calls, 1);

    // The first of two names that differ in case only is the one found.
    r.itsHook = [&](const Event& e, RXMLAttrList* attrs) {
        if (e.kind == Event::kStart) {
            EXPECT_EQ(P(attrs->GetAttrValue("X"_p)), "1");
        }
    };
    std::string twice = "<b x='1' X='2'/>";
    Feed(parser, twice, kWhole);
    EXPECT_EQ(r.itsEvents.size(), 4u);
}

// Names, values, attribute sets and references larger than the work areas
// are refused as parse errors, fed whole or byte by byte.
TEST(RXMLParser, InputBeyondTheWorkAreasIsRefused) {
    const std::string n255 = "a" + std::string(254, 'b'), n256 = n255 + "c";
    const std::string v255(255, 'v');
    std::string attrs15, attrs16;  // each attribute takes 2 + 256 bytes of the 4096-byte block
    for (int i = 0; i < 16; ++i) (i < 15 ? attrs15 : attrs16) += std::string(" ") + char('a' + i) + "='" + v255 + "'";
    attrs16 = attrs15 + attrs16;
    std::string many;  // attributes beyond the twentieth still need room while read
    for (int i = 0; i < 20; ++i) many += " a" + std::to_string(i) + "='" + std::string(195, 'v') + "'";

    const std::vector<Case> cases = {
        {"<" + n255 + "/>", "<" + n255 + ":1></" + n255 + ":0>"},
        {"<" + n256 + "/>", "!Illegal char in tag name."},
        {"<a></" + n256 + ">", "<a:1>!Illegal char in tag name."},
        {"<a " + n255 + "='1'/>", "<a:1 " + n255 + "='1'></a:0>"},
        {"<a " + n256 + "='1'/>", "!Illegal char in attribute name."},
        {"<a x='" + v255 + "'/>", "<a:1 x='" + v255 + "'></a:0>"},
        {"<a x='" + v255 + "w'/>", "!Illegal char in attribute value."},
        {"<a x='" + v255.substr(1) + "&amp;'/>", "<a:1 x='" + v255.substr(1) + "&'></a:0>"},
        {"<a x='" + v255 + "&amp;'/>", "!Illegal char in attribute value."},
        {"<a x='&#" + std::string(252, '0') + "65;'/>", "<a:1 x='A'></a:0>"},
        {"<a x='&#" + std::string(253, '0') + "65;'/>", "!Incomplete entity - semicolon expected."},
        {"<a" + attrs15 + "/>", Parsed("<a" + attrs15 + "/>").Trace()},
        {"<a" + attrs16 + "/>", "!Illegal char in attribute value."},
        {"<a" + many + " b='" + std::string(40, 'w') + "'/>", Parsed("<a" + many + "/>").Trace()},
        {"<a" + many + " b='" + std::string(200, 'w') + "'/>", "!Illegal char in attribute value."},
    };
    ASSERT_EQ(cases[11].expected.substr(0, 6), "<a:1 a");
    ASSERT_EQ(cases[13].expected.substr(0, 6), "<a:1 a");
    for (const Case& c : cases) EXPECT_EQ(Trace(c.doc, c.mode), c.expected) << c.doc.size();
}

TEST(RXMLParser, NestingIsBoundedAndEveryOpenElementCanClose) {
    auto nest = [](const std::string& name, int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<" + name + ">";
            close += "</" + name + ">";
        }
        return std::make_pair(open, close);
    };
    const std::string ten = "abcdefghij", long255 = "n" + std::string(254, 'm');

    // 150 names of ten characters fit, the 151st does not.
    auto [open150, close150] = nest(ten, 150);
    Recorder ok = Parsed(open150 + "<x/>" + close150, kXMLParseDocStrictInit, kBytewise);
    EXPECT_EQ(ok.itsEvents.back().kind, Event::kError);
    EXPECT_EQ(ok.itsEvents.back().name, kXMLError_OutOfStackSpace);
    EXPECT_EQ(ok.itsEvents.size(), 151u);

    Recorder closed = Parsed(open150 + close150, kXMLParseDocStrictInit, kBytewise);
    ASSERT_EQ(closed.itsEvents.size(), 300u);
    EXPECT_EQ(closed.itsEvents.back().kind, Event::kEnd);
    EXPECT_EQ(closed.itsEvents.back().depth, 0);

    // Seven names of 255 characters fill the stack as far as it goes; the
    // innermost closes even though its name would not fit a start tag.
    auto [open7, close7] = nest(long255, 7);
    EXPECT_EQ(Parsed(open7 + "<b>").itsEvents.back().name, kXMLError_OutOfStackSpace);
    Recorder deep = Parsed(open7 + close7 + open7 + close7, kXMLParseDocStrictInit, kBytewise);
    EXPECT_EQ(deep.itsEvents.size(), 28u);
    EXPECT_TRUE(deep.itsOpen.empty());
}

TEST(RXMLParser, DepthAncestorsAndTagPatterns) {
    Recorder r;
    RXMLParser parser(&r, kXMLParseDocStrictInit);
    r.itsParser = &parser;
    std::vector<std::string> seen;
    r.itsHook = [&](const Event& e, RXMLAttrList*) {
        auto name = tqtest::MakeP(e.name);
        const unsigned char* n = name.data();
        if (e.kind == Event::kStart && e.name == "item") {
            EXPECT_EQ(P(parser.GetElementAncestor(0)), "item");
            EXPECT_EQ(P(parser.GetElementAncestor(1)), "list");
            EXPECT_EQ(P(parser.GetElementAncestor(2)), "doc");
            EXPECT_EQ(P(parser.GetElementAncestor(3)), "");
            EXPECT_TRUE(parser.StartTagEquals(n, "item"_p, 3));
            EXPECT_TRUE(parser.StartTagEquals(n, ".list.item"_p, 3));
            EXPECT_FALSE(parser.StartTagEquals(n, ".List.item"_p, 3));
            EXPECT_FALSE(parser.StartTagEquals(n, ".doc.item"_p, 3));
            EXPECT_FALSE(parser.StartTagEquals(n, "Item"_p, 3));
            EXPECT_FALSE(parser.StartTagEquals(n, "item"_p, 2));
            seen.push_back("start");
        }
        if (e.kind == Event::kEnd && e.name == "item") {
            EXPECT_EQ(e.depth, 2);
            EXPECT_TRUE(parser.EndTagEquals(n, "item"_p, 3));
            EXPECT_TRUE(parser.EndTagEquals(n, ".list.item"_p, 3));
            EXPECT_FALSE(parser.EndTagEquals(n, ".list.item"_p, 2));
            EXPECT_FALSE(parser.EndTagEquals(n, ".doc.item"_p, 3));
            EXPECT_FALSE(parser.StartTagEquals(n, "item"_p, 3));
            seen.push_back("end");
        }
        if (e.kind == Event::kStart && e.name == "doc") {
            EXPECT_TRUE(parser.StartTagEquals(n, ".doc"_p, 1) == FALSE);  // no second dot: no match
            EXPECT_TRUE(parser.StartTagEquals(n, "..doc"_p, 1));        // an empty parent above the top
        }
    };
    Feed(parser, "<doc><list><item/></list></doc>", kBytewise);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(parser.GetElementDepth(), 0);
    EXPECT_ASSERTION(parser.StartTagEquals("x"_p, ""_p, 0), "str[0] > 0");
    EXPECT_ASSERTION(parser.EndTagEquals("x"_p, ""_p, 0), "str[0] > 0");
}

// An exception from the handler reaches the caller of Parse; the parser
// has moved past the event and goes on with the next bytes.
TEST(RXMLParser, HandlerExceptionsPassThroughAndParsingGoesOn) {
    struct Thrower : Recorder {
        std::string itsThrowAt;
        void StartElement(const unsigned char* name, RXMLAttrList* attrs) override {
            Recorder::StartElement(name, attrs);
            if (P(name) == itsThrowAt) XThrow(-4711);
        }
        void Characters(char* data, SInt32 length) override {
            Recorder::Characters(data, length);
            if (itsThrowAt == "text") XThrow(-4712);
        }
    };
    Thrower t;
    RXMLParser parser(&t, kXMLParseDocStrictInit);
    t.itsParser = &parser;
    t.itsThrowAt = "boom";
    char doc[] = "<m><boom x='1'>";
    EXPECT_XTHROW(parser.Parse(doc, SInt32(strlen(doc))), -4711);
    char rest[] = "hi</boom></m><m/>";
    parser.Parse(rest, SInt32(strlen(rest)));
    EXPECT_EQ(t.Trace(), "<m:1><boom:2 x='1'>\"hi\"</boom:1></m:0><m:1></m:0>");

    t.itsThrowAt = "text";
    std::string longText = "<t>" + std::string(300, 'a') + "</t>";
    EXPECT_XTHROW(parser.Parse(longText.data(), SInt32(longText.size())), -4712);
    t.itsThrowAt.clear();
    char tail[] = "b</t>";
    parser.Parse(tail, SInt32(strlen(tail)));
    EXPECT_EQ(t.itsEvents.back().kind, Event::kEnd);
    // The rest of the throwing chunk is gone; the character whose arrival
    // reported the full area was kept.
    EXPECT_EQ(t.itsEvents[t.itsEvents.size() - 2].name, "ab");
}

TEST(RXMLParser, NothingIsReportedAfterAnError) {
    Recorder r;
    RXMLParser parser(&r, kXMLParseDocStrictInit);
    r.itsParser = &parser;
    char bad[] = "<a><1";
    parser.Parse(bad, 5);
    char good[] = "<b/>text<c></c>";
    parser.Parse(good, SInt32(strlen(good)));
    parser.Parse(good, SInt32(strlen(good)));
    EXPECT_EQ(r.Trace(), "<a:1>!Illegal first char in tag name.");
    EXPECT_EQ(parser.GetState(), kXMLParseFailed);
}

// ---------------------------------------------------------------------------
// Chunking, the standard reader, and mutated input

std::vector<std::string> Corpus(size_t generated) {
    std::vector<std::string> docs = kDialectDocs;
    DocGenerator gen(20240610);
    for (size_t i = 0; i < generated; ++i) docs.push_back(gen.Document());
    return docs;
}

TEST(RXMLParser, EventsDoNotDependOnHowTheInputIsCut) {
    std::mt19937 rng(77);
    std::vector<std::string> docs = Corpus(150);
    // Documents that end in errors of every kind, and bytes outside ASCII.
    for (const std::string d : {"<a x='1'>t&amp", "<a><b x='1' y=\"2\">text</b></c>", "<a x='\xE9&#233;'>\xE9</a><b>&#1", "junk<a>b</a>"})
        docs.push_back(d);
    for (const std::string& doc : docs) {
        for (RXMLParserState mode : {kXMLParseDocStrictInit, kXMLParseDocInit}) {
            std::string whole = Parsed(doc, mode).Trace();
            EXPECT_EQ(Parsed(doc, mode, kBytewise).Trace(), whole) << Escape(doc);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(Parsed(doc, mode, kRandom, &rng).Trace(), whole) << Escape(doc);
        }
    }
}

bool HavePythonSax() { return std::system("python3 -c 'import xml.sax' >/dev/null 2>&1") == 0; }

TEST(RXMLParser, AgreesWithPythonsReaderOnTheDialect) {
    if (!HavePythonSax()) GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> docs = Corpus(300);
    tqtest::TempDir dir;
    {
        std::ofstream f(dir.File("docs.hex"));
        for (const std::string& doc : docs) f << Hex(doc) << "\n";
    }
    std::string out = tqtest::RunOracle("python3 " TQ_TEST_DATA_DIR "/xml_sax_events.py " + dir.File("docs.hex"));
    std::vector<std::string> expected(1);
    for (size_t pos = 0; pos < out.size();) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos) eol = out.size();
        std::string line = out.substr(pos, eol - pos);
        pos = eol + 1;
        if (line == "END")
            expected.emplace_back();
        else
            expected.back() += line + "\n";
    }
    expected.pop_back();
    ASSERT_EQ(expected.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(expected[i].find("ERROR"), std::string::npos) << "outside the dialect: " << Escape(docs[i]);
        EXPECT_EQ(Parsed(docs[i]).OracleTrace(), expected[i]) << Escape(docs[i]);
    }
}

// Mutations of well-formed documents, parsed whole and in random pieces:
// the events agree and the recorder's checks hold; the address sanitizer
// watches for any read or write outside the parser's blocks.
TEST(RXMLParser, MutatedInputIsParsedSafely) {
    std::vector<std::string> seeds = Corpus(60);
    std::mt19937 rng(4242);
    auto pick = [&](size_t n) { return n ? rng() % n : 0; };
    const std::string special = "<>/&;'\"=#x \tab_Z9\xE9";
    // A fixed number of runs, not a time budget: on a loaded machine a
    // deadline would test less and say nothing.
    for (int runs = 0; runs < 400; ++runs) {
        std::string doc = seeds[pick(seeds.size())];
        for (size_t m = 1 + pick(4); m > 0; --m) {
            size_t at = pick(doc.size() + 1);
            switch (pick(6)) {
                case 0: if (at < doc.size()) doc[at] = char(rng()); break;
                case 1: doc.insert(at, 1, special[pick(special.size())]); break;
                case 2: doc.erase(at, pick(8)); break;
                case 3: {  // repeat a piece: longer names, values, references, deeper nesting
                    size_t len = 1 + pick(16);
                    std::string piece = doc.substr(at, len);
                    for (size_t k = pick(300); k > 0 && doc.size() < 20000; --k) doc.insert(at, piece);
                    break;
                }
                case 4: doc.insert(at, std::string(200 + pick(120), special[pick(special.size())])); break;
                default: {
                    const std::string& other = seeds[pick(seeds.size())];
                    size_t from = pick(other.size());
                    doc.insert(at, other.substr(from, pick(64)));
                }
            }
        }
        RXMLParserState mode = pick(2) ? kXMLParseDocStrictInit : kXMLParseDocInit;
        std::string whole = Parsed(doc, mode).Trace();
        ASSERT_EQ(Parsed(doc, mode, kRandom, &rng).Trace(), whole) << Escape(doc);
    }
}

}  // namespace
