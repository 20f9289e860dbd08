// The colour table: its codes, names, dimming, binary and XML forms, and
// the preference store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CColorDefinitions.h"
#include "CHandleStream.h"
#include "TestSupport.h"
#include "support/SettingsFolder.h"
#include "XMemory.h"

namespace {

using tqtest::SettingsFolder;

// The caller owns the table and ends it with Dispose.
CColorDefinitions* NewTable() {
    return New<CColorDefinitions>([](CColorDefinitions* c) { c->IColorDefinitions(); });
}

// The text is copied out of the stream's handle before the stream is let go; the handle must not
// be used after that.
std::string XMLOf(const CColorDefinitions* table) {
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 2048);
    table->SaveXML(out);
    Handle h = out->GetStreamHandle();
    std::string text(*h, size_t(XGetHandleSize(h)));
    CObject::ForgetCObject(&out);
    return text;
}

// Loading leaves the handle with the caller, which frees it here. Errors in the text are not
// reported back, so the tests look at the colours afterwards.
void LoadXMLText(CColorDefinitions* table, const std::string& text) {
    Handle h = XNewHandle(text.data(), SInt32(text.size()));
    table->LoadXML(h);
    XDisposeHandle(h);
}

bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The search goes on one character after each hit, so overlapping hits count too. An empty part
// would match at every position.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(CColorDefinitions, AFreshTableHoldsTheConstantColoursAndBlackElsewhere) {
    CColorDefinitions* table = NewTable();
    const RGBColor constants[9] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0},           {0xB1A1, 0xB1A1, 0xB1A1},
                                   {0xD5FF, 0x0EDF, 0x0CD4}, {0xDEFF, 0x78CF, 0x08D4}, {0xD609, 0xD8FF, 0x0348},
                                   {0x019A, 0x84FF, 0x0572}, {0x0696, 0x0376, 0xE4FF}, {0x63A1, 0x617D, 0x2FAB}};
    for (int code = 0; code < CColorDefinitions::kColorCount; ++code) {
        RGBColor c;
        table->GetColor(code, &c);
        // Codes 0 to 8 have built-in colours; from 9 on a new table is black, which is why the
        // later tests take a black result as "nothing was loaded".
        EXPECT_TRUE(Same(c, code < 9 ? constants[code] : RGBColor{0, 0, 0})) << code;
    }
    // 20 elements: codes 0, 1 and 3 to 20; the user colours all zero.
    std::string xml = XMLOf(table);
    // The blank after "<color" keeps the root's "<colortable>" from being counted as a 21st
    // element.
    EXPECT_EQ(Count(xml, "<color "), 20u);
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the root and white.
    EXPECT_EQ(xml.rfind("<colortable><color name='white' r='255' g='255' b='255'/>", 0), 0u);
    EXPECT_NE(xml.find("<color name='unknown' r='0' g='0' b='0'/></colortable>"), std::string::npos);
    EXPECT_EQ(xml.find("name=''"), std::string::npos);
    // Codes 1 and 21 share the name black. A second hit would mean that code 21 was written as
    // well, and reading that back could not tell the two apart.
    EXPECT_EQ(Count(xml, "name='black'"), 1u);
    table->Dispose();
}

// Where an element must be ignored, the case looks at a code that starts out black, so any colour
// there betrays that it was taken. The XML's 8-bit values are widened by repeating the byte: 18 is
// 0x12 and becomes 0x1212, and 255 becomes the full 0xFFFF.
TEST(CColorDefinitions, XMLCasesAsTheTableReadsThem) {
    struct Case {
        const char* what;
        std::string xml;
        SInt16 code;
        RGBColor expected;
    } cases[] = {
        {"a high byte of 0x12 comes back as 0x1212", "<colortable><color name='alarm' r='18' g='255' b='0'/></colortable>",
         10, {0x1212, 0xFFFF, 0}},
        {"names ignore case", "<colortable><color name='WARNING' r='255' g='0' b='0'/></colortable>", 9, {0xFFFF, 0, 0}},
        {"the root must be colortable", "<color name='warning' r='255' g='0' b='0'/>", 9, {0, 0, 0}},
        {"only directly in the root",
         "<colortable><x><color name='warning' r='255' g='0' b='0'/></x></colortable>", 9, {0, 0, 0}},
        {"the empty name is the grey", "<colortable><color name='' r='1' g='2' b='3'/></colortable>", 2,
         {0x0101, 0x0202, 0x0303}},
        {"black is always code 1", "<colortable><color name='black' r='9' g='9' b='9'/></colortable>", 21, {0, 0, 0}},
        {"a missing attribute skips the element", "<colortable><color name='down' r='9' g='9'/></colortable>", 11,
         {0, 0, 0}},
        {"an unknown name skips it", "<colortable><color name='purple' r='9' g='9' b='9'/></colortable>", 11,
         {0, 0, 0}},
        {"values past 255 are 255", "<colortable><color name='up' r='256' g='70000' b='4294967295'/></colortable>",
         12, {0xFFFF, 0xFFFF, 0xFFFF}},
        {"no number is 0", "<colortable><color name='up' r='x' g='' b='-5'/></colortable>", 12, {0, 0, 0}},
        {"elements before a parse error stay",
         "<colortable><color name='links' r='1' g='1' b='1'/><color name='<'></colortable>", 16,
         {0x0101, 0x0101, 0x0101}},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, because loading changes just the colours it finds and would
        // leave those of the case before.
        CColorDefinitions* table = NewTable();
        LoadXMLText(table, c.xml);
        RGBColor got;
        table->GetColor(c.code, &got);
        EXPECT_TRUE(Same(got, c.expected)) << c.what << ": " << got.red << "," << got.green << "," << got.blue;
        table->Dispose();
    }
    // The grey's change shows nowhere in the XML.
    CColorDefinitions* table = NewTable();
    // Code 2 does take the new colour, as the case above shows, but an entry without a name is
    // left out on saving. A changed grey is therefore lost over a save and a load of the XML.
    LoadXMLText(table, "<colortable><color name='' r='1' g='2' b='3'/></colortable>");
    EXPECT_EQ(XMLOf(table).find("r='1' g='2' b='3'"), std::string::npos);
    table->Dispose();
}

TEST(CColorDefinitions, SettersReportChangeAndBlendsDimHalfway) {
    CColorDefinitions* a = NewTable();
    CColorDefinitions* b = NewTable();
    RGBColor red = {0xFFFF, 0, 0};
    EXPECT_TRUE(a->SetColor(9, &red));
    // The result says whether the stored colour differed, not whether the call worked: the same
    // red a second time is no change.
    EXPECT_FALSE(a->SetColor(9, &red));
    EXPECT_TRUE(b->CopyColorDefinitions(a));
    // After the first copy both tables are equal, so the second reports no change. The binary test
    // uses this result as its comparison of two tables.
    EXPECT_FALSE(b->CopyColorDefinitions(a));

    RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
    RGBColor c = white;
    CColorDefinitions::BlendColor(&c, &black);
    // The middle of 0 and 0xFFFF is no whole number, and the result leans to the colour passed
    // first. Half the difference, rounded down, is 0x7FFF: white less that is 0x8000, while black
    // plus that is 0x7FFF.
    EXPECT_TRUE(Same(c, RGBColor{0x8000, 0x8000, 0x8000}));
    c = black;
    CColorDefinitions::BlendColor(&c, &white);
    EXPECT_TRUE(Same(c, RGBColor{0x7FFF, 0x7FFF, 0x7FFF}));

    // No valid code is -1, so the 15 expected below must have been written by the lookup, which
    // ignores case here too.
    SInt16 code = -1;
    EXPECT_TRUE(CColorDefinitions::LookupColorCode("Background", &code));
    EXPECT_EQ(code, 15);
    EXPECT_FALSE(CColorDefinitions::LookupColorCode("purple", &code));
    EXPECT_STREQ(CColorDefinitions::LookupColorName(21), "black");
    // Codes from outside never reach the assertion; our own bad code does.
    EXPECT_EQ(CColorDefinitions::CheckColorCode(22), 1);
    EXPECT_EQ(CColorDefinitions::CheckColorCode(-1), 1);
    EXPECT_EQ(CColorDefinitions::CheckColorCode(20), 20);
    EXPECT_ASSERTION(a->GetColor(22), "ARRAY_INDEX(colorCode, itsColorTable)");
    EXPECT_ASSERTION(a->SetColor(-1, &red), "ARRAY_INDEX(colorCode, itsColorTable)");
    a->Dispose();
    b->Dispose();
}

// 13 colours in the order 15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20.
TEST(CColorDefinitions, TheBinaryFormHoldsThirteenColoursInItsOrder) {
    CColorDefinitions* table = NewTable();
    for (SInt16 code = 9; code <= 21; ++code) {
        // Red carries the code itself, so the first two bytes of a record tell which colour stands
        // there, and blue, three times the code, shows that the record's last component is in its
        // place.
        RGBColor c = {UInt16(code), UInt16(code * 2), UInt16(code * 3)};
        table->SetColor(code, &c);
    }
    CHandleStream* out = CHandleStream::OpenOutputStream(nullptr, 256);
    table->Save(out);
    Handle h = out->GetStreamHandle();
    // 13 colours of three 16-bit components: 13 * 3 * 2 = 78 bytes, with no header or count before
    // them.
    ASSERT_EQ(XGetHandleSize(h), 78);
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    const int order[13] = {15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20};
    for (int i = 0; i < 13; ++i) {
        // Components are written high byte first whatever the machine's order. For i = 1 bytes 6
        // and 7 give 21, and bytes 10 and 11 give 63.
        EXPECT_EQ((p[6 * i] << 8) | p[6 * i + 1], order[i]) << i;
        EXPECT_EQ((p[6 * i + 4] << 8) | p[6 * i + 5], order[i] * 3) << i;
    }
    CColorDefinitions* back = NewTable();
    CHandleStream* in = New<CHandleStream>(&CHandleStream::IHandleStream, h, 256);
    in->Open(ReadStream);
    back->Load(in, nullptr);
    // No change on copying means that the loaded table equals the saved one. The codes the binary
    // form leaves out hold the same built-in colours in both.
    EXPECT_FALSE(back->CopyColorDefinitions(table));
    CObject::ForgetCObject(&in);
    CObject::ForgetCObject(&out);
    table->Dispose();
    back->Dispose();
}

TEST(CColorDefinitions, PreferencesKeepTheXMLAndFallBackToTheOldRecord) {
    SettingsFolder settings;
    // Only the old 78-byte record: read in the binary order, big-endian.
    UInt8 record[78] = {};
    // Byte 6 * i + 1 is the low half of a big-endian red, so the reds are 1 to 13 in stored order;
    // green and blue stay 0.
    for (int i = 0; i < 13; ++i) record[6 * i + 1] = UInt8(i + 1);  // red = 1..13
    settings.Prefs()->SetPref(1002, record, sizeof record);
    CColorDefinitions* table = NewTable();
    table->LoadFromPrefs();
    const int order[13] = {15, 21, 16, 18, 17, 19, 14, 12, 9, 10, 11, 13, 20};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(table->GetColor(order[i])->red, i + 1) << order[i];

    // Saved: preference 2012 holds the XML, which wins from now on; 1002
    // is left as it was.
    RGBColor c = {0xAB00, 0, 0};
    table->SetColor(10, &c);
    table->SaveToPrefs();
    CColorDefinitions* again = NewTable();
    again->LoadFromPrefs();
    // 0xAB00 went into the XML as 171 and came back with the byte repeated. Reading the old record
    // instead would have given the 10th colour's red, 10.
    EXPECT_EQ(again->GetColor(10)->red, 0xABAB);
    // The old record still gives code 21 a red of 2, as its second entry. Black here shows that
    // the two forms are not merged: once the XML is there, the record is not read.
    EXPECT_EQ(again->GetColor(21)->red, 0);  // no XML form names code 21
    UInt8 still[78];
    SInt32 length = sizeof still;
    EXPECT_EQ(settings.Prefs()->GetPref(1002, still, &length), 78);
    EXPECT_EQ(memcmp(still, record, 78), 0);

    // The global table loads the preferences itself, hence the saved colour below. Disposing of it
    // also clears the pointer, so a null test tells whether it exists.
    CColorDefinitions::MakeGlobal();
    ASSERT_NE(gColorDefs, nullptr);
    EXPECT_EQ(gColorDefs->GetColor(10)->red, 0xABAB);
    CColorDefinitions::DisposeGlobal();
    EXPECT_EQ(gColorDefs, nullptr);
    table->Dispose();
    again->Dispose();
}
